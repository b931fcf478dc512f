// The part of the program that needs the toolkit is a private library of its
// own, loaded only once the start (the copy lock, the settings, the first
// picture on the screen) is done: loading and relocating the toolkit's
// libraries takes longer than putting the first picture up does.
#pragma once

namespace platform {

// Loads the toolkit part, once; later calls do nothing. It is the one
// installed with this executable (found from the executable's own path, never
// from the working directory or the environment), or the one beside it in
// the build tree. When it cannot be loaded the program ends, with the reason.
void LoadToolkitPart();

// The address of the toolkit part's entry `name`, loading the part first; the
// program ends, with the reason, when there is no such entry.
void* ToolkitPartEntry(const char* name);

}  // namespace platform
