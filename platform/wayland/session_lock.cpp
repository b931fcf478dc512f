/*
 * Locks a Wayland session by driving the compositor through libwayland callbacks that share one
 * State object. Lock() connects, binds the globals, requests the lock, covers the outputs and
 * waits for the compositor's verdict; an owner exists only after that succeeds. Each surface's
 * configure event sets its output's size and triggers Paint, which draws into a shared-memory
 * buffer and commits it. Show() keeps a copy of the newest frame so that a later configure can
 * draw it again. Callbacks run while this connection dispatches events, inside Dispatch() or a
 * roundtrip, so the caller has to keep calling Dispatch() when the descriptor is readable.
 */
#include "platform/wayland/session_lock.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "ext-session-lock-v1-client-protocol.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace platform::wayland {

bool InWaylandSession() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const char* type = std::getenv("XDG_SESSION_TYPE");
  // Either variable is enough, and an empty WAYLAND_DISPLAY counts as unset: "" with
  // XDG_SESSION_TYPE=x11 gives false, unset with XDG_SESSION_TYPE=wayland gives true.
  return (display && *display) || (type && std::string_view(type) == "wayland");
}

namespace {

// A shared-memory picture the compositor reads: one per frame shown, kept
// until the compositor releases it.
struct Buffer {
  wl_buffer* buffer = nullptr;
  // The mapping of the same memory the compositor reads, `size` bytes long; DestroyBuffer unmaps
  // it.
  void* data = nullptr;
  size_t size = 0;
  int width = 0, height = 0;
  // Set by Paint after the commit and cleared by the release event. While it is true the pixels
  // must not be written and the buffer must not be destroyed for reuse of its slot.
  bool busy = false;
};

// One output and the lock surface that covers it.
struct Output {
  SessionLock::State* state = nullptr;
  // The registry's number for this output, the only thing GlobalRemove is given to find it by.
  uint32_t name = 0;
  wl_output* output = nullptr;
  wl_surface* surface = nullptr;
  ext_session_lock_surface_v1* lockSurface = nullptr;
  int width = 0, height = 0;
  // True from the first configure on. Paint does nothing before that, because a lock surface may
  // not be committed until a configure has been acknowledged.
  bool configured = false;
  std::vector<Buffer*> buffers;
};

}  // namespace

// Everything the callbacks need, passed to them as their data pointer. It is held by unique_ptr
// and must stay at one address, since listeners, Output::state and the registry keep raw pointers
// to it.
struct SessionLock::State {
  // Null until Lock() has succeeded, so each callback tests it before reporting anything.
  SessionLock* owner = nullptr;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_pointer* pointer = nullptr;
  ext_session_lock_manager_v1* manager = nullptr;
  // Non-null from the lock request until Unlock(). Global reads it to decide whether a new output
  // has to be covered.
  ext_session_lock_v1* lock = nullptr;
  bool locked = false, finished = false, unlocked = false;
  // Owned here and freed by ForgetOutput. The front one shows the frame and gives Width() and
  // Height(); when it goes, the next one takes its place.
  std::vector<Output*> outputs;
  Output* pointerOver = nullptr;
  double pointerX = 0, pointerY = 0;

  xkb_context* xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* keymap = nullptr;
  xkb_state* keyState = nullptr;

  // The last frame shown on the first output, to draw again when a buffer
  // is wanted at a new size.
  std::vector<uint32_t> frame;
  // The size of `frame`, whose rows are packed: row y starts at y * frameWidth.
  int frameWidth = 0, frameHeight = 0;

  ~State();
  void Cover(Output* output);
  void Paint(Output* output);
  Buffer* FreeBuffer(Output* output);
};

namespace {

// Buffers -----------------------------------------------------------------

void BufferReleased(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener = {BufferReleased};

// The wl_buffer goes first: once its proxy is destroyed, no release event can reach the deleted
// Buffer.
void DestroyBuffer(Buffer* b) {
  if (b->buffer) wl_buffer_destroy(b->buffer);
  if (b->data) munmap(b->data, b->size);
  delete b;
}

// Makes a picture in anonymous shared memory, or returns null when the memory cannot be had. Width
// and height must be positive, which Paint checks. At 4 bytes a pixel, 1920 x 1080 has a stride of
// 7,680 and a size of 8,294,400 bytes.
Buffer* MakeBuffer(wl_shm* shm, int width, int height) {
  const int stride = width * 4;
  const size_t size = size_t(stride) * size_t(height);
  const int fd = memfd_create("mural-lock-frame", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  // A new memfd is empty; without this length, writing through the mapping would raise SIGBUS.
  if (ftruncate(fd, off_t(size)) != 0) {
    close(fd);
    return nullptr;
  }
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(size));
  auto* b = new Buffer;
  b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive and the mapping does not need the descriptor, so both
  // handles can go now.
  wl_shm_pool_destroy(pool);
  close(fd);
  b->data = data;
  b->size = size;
  b->width = width;
  b->height = height;
  wl_buffer_add_listener(b->buffer, &kBufferListener, b);
  return b;
}

// Lock surfaces ------------------------------------------------------------

void LockSurfaceConfigure(void* data, ext_session_lock_surface_v1* surface, uint32_t serial,
                          uint32_t width, uint32_t height) {
  auto* output = static_cast<Output*>(data);
  // The acknowledgement has to precede the commit that Paint makes for this size.
  ext_session_lock_surface_v1_ack_configure(surface, serial);
  const bool resized = output->width != int(width) || output->height != int(height);
  output->width = int(width);
  output->height = int(height);
  output->configured = true;
  SessionLock::State* state = output->state;
  // The new size is already stored, so the owner reads it from Width() and Height() inside
  // onResize. The configures that arrive during Lock() find no owner: they only paint, black since
  // no frame exists yet, and that first commit is what the compositor waits for.
  if (resized && !state->outputs.empty() && state->outputs.front() == output &&
      state->owner && state->owner->onResize)
    state->owner->onResize();
  state->Paint(output);
}
const ext_session_lock_surface_v1_listener kLockSurfaceListener = {LockSurfaceConfigure};

// Outputs -------------------------------------------------------------------

void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {}
void OutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OutputDone(void*, wl_output*) {}
void OutputScale(void*, wl_output*, int32_t) {}
void OutputName(void*, wl_output*, const char*) {}
// Libwayland aborts when an event arrives for a null listener entry, so events of no interest
// still get empty handlers. The last two entries, name and description, share one because their
// signatures match.
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone, OutputScale,
                                            OutputName, OutputName};

// Frees the output and all it owns; the caller must have taken it out of State::outputs or be done
// with that list. The lock surface is destroyed before the wl_surface it gives a role to.
void ForgetOutput(Output* output) {
  for (Buffer* b : output->buffers) DestroyBuffer(b);
  if (output->lockSurface) ext_session_lock_surface_v1_destroy(output->lockSurface);
  if (output->surface) wl_surface_destroy(output->surface);
  if (output->output) wl_output_release(output->output);
  delete output;
}

// Keyboard ------------------------------------------------------------------

void KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  // The descriptor belongs to this client, so every path closes it. The old keymap is replaced
  // only once the new one has compiled; a bad one leaves the keyboard working as before.
  auto* state = static_cast<SessionLock::State*>(data);
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    close(fd);
    return;
  }
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED) return;
  xkb_keymap* keymap = xkb_keymap_new_from_string(state->xkb, static_cast<const char*>(text),
                                                  XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (!keymap) return;
  if (state->keyState) xkb_state_unref(state->keyState);
  if (state->keymap) xkb_keymap_unref(state->keymap);
  state->keymap = keymap;
  state->keyState = xkb_state_new(keymap);
}
void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
// Reports presses only, and none before a keymap has arrived. Key repeat is left to the client by
// the protocol and is not done here, so a held key is reported once.
void KeyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t pressed) {
  auto* state = static_cast<SessionLock::State*>(data);
  if (pressed != WL_KEYBOARD_KEY_STATE_PRESSED || !state->keyState) return;
  // For example, evdev's KEY_A is 30 and its XKB keycode is 38.
  const xkb_keycode_t code = key + 8;  // evdev to XKB
  Key k;
  k.keysym = xkb_state_key_get_one_sym(state->keyState, code);
  // Stays empty for a key without text, whose zero first byte fails the test below. That test
  // needs the unsigned cast: "é" starts with 0xC3, which is negative where char is signed and
  // would be dropped as a control character.
  char text[64] = {};
  xkb_state_key_get_utf8(state->keyState, code, text, sizeof text);
  // Control characters (Return, Escape, Backspace) are keys, not text.
  if (static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7f) k.text = text;
  // The call returns -1 when the keymap lacks the modifier; comparing with 0 makes that count as
  // not held.
  k.shift = xkb_state_mod_name_is_active(state->keyState, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0;
  k.control = xkb_state_mod_name_is_active(state->keyState, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
  k.alt = xkb_state_mod_name_is_active(state->keyState, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
  if (state->owner && state->owner->onKey) state->owner->onKey(k);
}
void KeyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                       uint32_t locked, uint32_t group) {
  auto* state = static_cast<SessionLock::State*>(data);
  // The modifier state comes from these events alone, as KeyboardKey never updates it. The
  // compositor sends one effective layout, passed as the locked layout, with the other two left at
  // 0.
  if (state->keyState) xkb_state_update_mask(state->keyState, depressed, latched, locked, 0, 0, group);
}
void KeyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener = {KeyboardKeymap, KeyboardEnter, KeyboardLeave,
                                                KeyboardKey, KeyboardModifiers, KeyboardRepeat};

// Pointer -------------------------------------------------------------------

void PointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                  wl_fixed_t y) {
  auto* state = static_cast<SessionLock::State*>(data);
  // The cursor is undefined after every enter, so it has to be hidden each time, with that enter's
  // serial.
  wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);  // no pointer over the lock
  state->pointerOver = nullptr;
  for (Output* o : state->outputs)
    if (o->surface == surface) state->pointerOver = o;
  // Fixed-point values hold 1/256 of a pixel: 2,560 becomes 10.0.
  state->pointerX = wl_fixed_to_double(x);
  state->pointerY = wl_fixed_to_double(y);
}
void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
  static_cast<SessionLock::State*>(data)->pointerOver = nullptr;
}
void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  auto* state = static_cast<SessionLock::State*>(data);
  state->pointerX = wl_fixed_to_double(x);
  state->pointerY = wl_fixed_to_double(y);
  if (state->owner && state->owner->onPointerMotion) state->owner->onPointerMotion(state->pointerX, state->pointerY);
}
void PointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t pressed) {
  auto* state = static_cast<SessionLock::State*>(data);
  // Button events carry no position, so the one stored by the last enter or motion is reported.
  if (pressed == WL_POINTER_BUTTON_STATE_PRESSED && state->owner && state->owner->onPointerButton)
    state->owner->onPointerButton(state->pointerX, state->pointerY);
}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointerListener = {PointerEnter,      PointerLeave,      PointerMotion,
                                              PointerButton,     PointerAxis,       PointerFrame,
                                              PointerAxisSource, PointerAxisStop,   PointerAxisDiscrete,
                                              PointerAxisDiscrete};

// Seat ----------------------------------------------------------------------

void SeatCapabilities(void* data, wl_seat* seat, uint32_t caps) {
  auto* state = static_cast<SessionLock::State*>(data);
  // The event lists all current capabilities each time, not the changes; the null tests keep a
  // repeated one from creating a second object.
  if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !state->keyboard) {
    state->keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(state->keyboard, &kKeyboardListener, state);
  }
  if ((caps & WL_SEAT_CAPABILITY_POINTER) && !state->pointer) {
    state->pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(state->pointer, &kPointerListener, state);
  }
  // A keyboard or mouse unplugged (the last one of the seat) takes the
  // capability away; one plugged in again brings it back, with a new object.
  if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && state->keyboard) {
    wl_keyboard_release(state->keyboard);
    state->keyboard = nullptr;
  }
  if (!(caps & WL_SEAT_CAPABILITY_POINTER) && state->pointer) {
    wl_pointer_release(state->pointer);
    state->pointer = nullptr;
    state->pointerOver = nullptr;
  }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

// The lock ------------------------------------------------------------------

void Locked(void* data, ext_session_lock_v1*) { static_cast<SessionLock::State*>(data)->locked = true; }
void Finished(void* data, ext_session_lock_v1*) { static_cast<SessionLock::State*>(data)->finished = true; }
const ext_session_lock_v1_listener kLockListener = {Locked, Finished};

// Registry ------------------------------------------------------------------

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  auto* state = static_cast<SessionLock::State*>(data);
  const std::string_view iface(interface);
  if (iface == wl_compositor_interface.name) {
    state->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (iface == wl_shm_interface.name) {
    state->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (iface == wl_seat_interface.name && !state->seat) {
    // Caps the version at 5: a compositor offering 9 is bound at 5, one offering 3 at 3. The
    // keyboard and pointer inherit it, so they send no events newer than that.
    state->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5));
    wl_seat_add_listener(state->seat, &kSeatListener, state);
  } else if (iface == ext_session_lock_manager_v1_interface.name) {
    state->manager = static_cast<ext_session_lock_manager_v1*>(
        wl_registry_bind(registry, name, &ext_session_lock_manager_v1_interface, 1));
  } else if (iface == wl_output_interface.name && version >= 3) {
    auto* output = new Output;
    output->state = state;
    output->name = name;
    // Version 3 brought wl_output_release, which ForgetOutput calls. Binding no higher also means
    // the name and description events of version 4 do not come.
    output->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 3));
    wl_output_add_listener(output->output, &kOutputListener, output);
    state->outputs.push_back(output);
    // An output that appears while the session is locked is covered at once.
    if (state->lock) state->Cover(output);
  }
}
void GlobalRemove(void* data, wl_registry*, uint32_t name) {
  auto* state = static_cast<SessionLock::State*>(data);
  for (auto it = state->outputs.begin(); it != state->outputs.end(); ++it) {
    if ((*it)->name != name) continue;
    Output* gone = *it;
    // Erased before onResize runs, so the owner already sees the next output's size if the first
    // one went. The callback runs whichever output was removed.
    state->outputs.erase(it);
    if (state->pointerOver == gone) state->pointerOver = nullptr;
    ForgetOutput(gone);
    if (state->owner && state->owner->onResize) state->owner->onResize();
    return;
  }
}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

}  // namespace

// Gives the output its lock surface, once; a second call does nothing. `lock` must be set. Nothing
// is committed here: the compositor answers with a configure, and that paints.
void SessionLock::State::Cover(Output* output) {
  if (output->surface) return;
  output->surface = wl_compositor_create_surface(compositor);
  output->lockSurface = ext_session_lock_v1_get_lock_surface(lock, output->surface, output->output);
  ext_session_lock_surface_v1_add_listener(output->lockSurface, &kLockSurfaceListener, output);
}

// Returns a buffer of the output's current size that may be written, or null when none can be had.
// Idle buffers of another size met on the way are destroyed; busy ones stay and count towards the
// limit of three. After a resize with one old buffer idle and one busy, the idle one goes, the
// busy one stays and a new one is made.
Buffer* SessionLock::State::FreeBuffer(Output* output) {
  for (auto it = output->buffers.begin(); it != output->buffers.end();) {
    Buffer* b = *it;
    if (b->width == output->width && b->height == output->height) {
      if (!b->busy) return b;
      ++it;
    } else if (!b->busy) {
      DestroyBuffer(b);  // of an older size
      it = output->buffers.erase(it);
    } else {
      ++it;
    }
  }
  if (output->buffers.size() >= 3) return nullptr;  // the compositor still reads them all
  Buffer* b = MakeBuffer(shm, output->width, output->height);
  if (b) output->buffers.push_back(b);
  return b;
}

// Draws and commits one output. With no buffer to be had it leaves the surface as it is; the kept
// frame is drawn by the next Paint.
void SessionLock::State::Paint(Output* output) {
  if (!output->configured || output->width <= 0 || output->height <= 0 || unlocked) return;
  Buffer* b = FreeBuffer(output);
  if (!b) return;
  auto* pixels = static_cast<uint32_t*>(b->data);
  // Buffers are reused, so old pixels must go where the frame does not reach. XRGB ignores the top
  // byte, so zero is opaque.
  std::memset(pixels, 0, b->size);  // black
  if (!outputs.empty() && outputs.front() == output && !frame.empty()) {
    // Only the overlap is copied. A 1280 x 720 frame on a 1920 x 1080 output gives w = 1280 and h
    // = 720; row 1 is read from pixel 1,280 and written at pixel 1,920.
    const int w = std::min(frameWidth, output->width), h = std::min(frameHeight, output->height);
    for (int y = 0; y < h; ++y)
      std::memcpy(pixels + size_t(y) * size_t(output->width), frame.data() + size_t(y) * size_t(frameWidth),
                  size_t(w) * 4);
  }
  wl_surface_attach(output->surface, b->buffer, 0, 0);
  wl_surface_damage(output->surface, 0, 0, output->width, output->height);
  wl_surface_commit(output->surface);
  b->busy = true;
}

// Does not end the lock: without an earlier Unlock() the connection closes with the session still
// locked. The flush sends the queued release requests before the disconnect.
SessionLock::State::~State() {
  for (Output* o : outputs) ForgetOutput(o);
  if (keyboard) wl_keyboard_release(keyboard);
  if (pointer) wl_pointer_release(pointer);
  if (seat) wl_seat_release(seat);
  if (keyState) xkb_state_unref(keyState);
  if (keymap) xkb_keymap_unref(keymap);
  if (xkb) xkb_context_unref(xkb);
  if (display) {
    wl_display_flush(display);
    wl_display_disconnect(display);
  }
}

SessionLock::SessionLock(std::unique_ptr<State> state) : state_(std::move(state)) { state_->owner = this; }
// Defined here because unique_ptr needs the complete State to delete it.
SessionLock::~SessionLock() = default;

std::unique_ptr<SessionLock> SessionLock::Lock(std::string* error) {
  auto state = std::make_unique<State>();
  state->display = wl_display_connect(nullptr);
  if (!state->display) {
    *error = std::string("cannot connect to the Wayland compositor: ") + std::strerror(errno);
    return nullptr;
  }
  state->registry = wl_display_get_registry(state->display);
  wl_registry_add_listener(state->registry, &kRegistryListener, state.get());
  // The first roundtrip brings the globals and binds them; the second brings the first events of
  // the objects just bound, such as the seat's capabilities.
  if (wl_display_roundtrip(state->display) < 0 || wl_display_roundtrip(state->display) < 0) {
    *error = "the Wayland compositor closed the connection";
    return nullptr;
  }
  if (!state->manager) {
    *error = "this compositor offers no session lock; use its own locker";
    return nullptr;
  }
  // A missing seat is no error: Global binds one that appears later.
  if (!state->compositor || !state->shm) {
    *error = "the Wayland compositor offers no surfaces to draw in";
    return nullptr;
  }
  // Requested after the roundtrips, when the manager is known whatever order the globals came in.
  // Outputs found until now were only recorded, as `lock` was null, and are covered below.
  state->lock = ext_session_lock_manager_v1_lock(state->manager);
  ext_session_lock_v1_add_listener(state->lock, &kLockListener, state.get());
  for (Output* o : state->outputs) state->Cover(o);
  // Locked comes once every output shows a lock surface's first frame.
  while (!state->locked && !state->finished)
    if (wl_display_dispatch(state->display) < 0) break;
  if (!state->locked) {
    *error = "the compositor refused the lock (another screen locker holds the session)";
    return nullptr;
  }
  return std::unique_ptr<SessionLock>(new SessionLock(std::move(state)));
}

int SessionLock::Descriptor() const { return wl_display_get_fd(state_->display); }

bool SessionLock::Dispatch() {
  wl_display* d = state_->display;
  // Preparing a read fails while events are still queued, so those are handled first.
  while (wl_display_prepare_read(d) != 0)
    if (wl_display_dispatch_pending(d) < 0) return false;
  // A timeout of 0 only asks whether data waits, so Dispatch() never blocks here.
  pollfd p = {wl_display_get_fd(d), POLLIN, 0};
  if (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
    if (wl_display_read_events(d) < 0) return false;
  } else {
    // A prepared read must end in a read or a cancel; left open, a later read could wait for it
    // forever.
    wl_display_cancel_read(d);
  }
  if (wl_display_dispatch_pending(d) < 0) return false;
  // EAGAIN means the socket is full; the unsent requests stay queued for the next flush.
  if (wl_display_flush(d) < 0 && errno != EAGAIN) return false;
  // The compositor may end a lock on its own (finished): this one is over.
  return !state_->finished && !(p.revents & (POLLHUP | POLLERR));
}

int SessionLock::Width() const { return state_->outputs.empty() ? 0 : state_->outputs.front()->width; }
int SessionLock::Height() const { return state_->outputs.empty() ? 0 : state_->outputs.front()->height; }

void SessionLock::Show(const uint32_t* pixels, int width, int height, int stride) {
  State& s = *state_;
  // The rows are copied without their padding, so the caller may reuse its pixels at once. With a
  // width of 1,280 and a stride of 5,200, each row gives 5,120 bytes and 80 are skipped. The
  // stride must be at least width * 4.
  s.frame.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    std::memcpy(s.frame.data() + size_t(y) * size_t(width),
                reinterpret_cast<const char*>(pixels) + size_t(y) * size_t(stride), size_t(width) * 4);
  s.frameWidth = width;
  s.frameHeight = height;
  if (!s.outputs.empty()) s.Paint(s.outputs.front());
  // Paint only queues its requests; this sends them without waiting for the next Dispatch().
  wl_display_flush(s.display);
}

void SessionLock::Unlock() {
  State& s = *state_;
  if (s.unlocked) return;
  // Stops Paint from committing to surfaces whose lock has ended, and makes a second Unlock() do
  // nothing.
  s.unlocked = true;
  ext_session_lock_v1_unlock_and_destroy(s.lock);
  s.lock = nullptr;
  // Waits until the compositor has handled the unlock, so a process that exits right after this
  // does not leave the session locked.
  wl_display_roundtrip(s.display);
}

bool CompositorReachable() {
  wl_display* display = wl_display_connect(nullptr);
  if (display) wl_display_disconnect(display);
  return display != nullptr;
}

bool CompositorOffersSessionLock() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return false;
  bool offered = false;
  wl_registry* registry = wl_display_get_registry(display);
  // Static because libwayland keeps the pointer to the listener, not a copy.
  static const wl_registry_listener listener = {
      [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
        if (std::string_view(interface) == ext_session_lock_manager_v1_interface.name)
          *static_cast<bool*>(data) = true;
      },
      [](void*, wl_registry*, uint32_t) {}};
  wl_registry_add_listener(registry, &listener, &offered);
  // The registry announces its globals before the roundtrip's answer, so `offered` is settled when
  // this returns; on a failed connection it stays false unless the manager was already seen.
  wl_display_roundtrip(display);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return offered;
}

}  // namespace platform::wayland
