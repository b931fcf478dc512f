#!/usr/bin/env bash
# The Wayland session lock under a private headless sway 1.10 (the tree that
# scripts/install-wayland-compositor builds): start to the session locked,
# a key to the prompt, the right password to the desktop, and a killed
# locking process to the prompt again. Each time is read by polling
# screenshots (grim), so it carries up to one screenshot's time (about
# 40 ms at 1920x1080 here) of slack; medians of RUNS (default 5). Run as root from
# the repository after `make build`.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-5}
root=${MURAL_WAYLAND_ROOT:-/var/cache/mural/wayland-trixie}
mural=$PWD/${BUILD:-build}/mural
user=64201

mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
mountpoint -q "$root/dev/shm" || mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
rt=$(mktemp -d "$root/tmp/mural-bench-XXXXXX"); chown $user:$user "$rt"; chmod 700 "$rt"
inner=/tmp/$(basename "$rt")
printf 'xwayland disable\noutput HEADLESS-1 resolution 1920x1080 bg #336699 solid_color\n' > "$rt/config"
sandbox=$(mktemp -d)
trap 'kill $sway 2>/dev/null; rm -rf "$rt" "$sandbox"' EXIT
in_tree() { chroot --userspec=$user:$user "$root" env -i PATH=/usr/bin:/bin HOME="$inner" XDG_RUNTIME_DIR="$inner" "$@"; }
# Started directly, not through in_tree: chroot and env exec, so $! is sway's
# own pid for the trap to end.
chroot --userspec=$user:$user "$root" env -i PATH=/usr/bin:/bin HOME="$inner" XDG_RUNTIME_DIR="$inner" \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$inner/config" >/dev/null 2>&1 &
sway=$!
for _ in $(seq 100); do [ -S "$rt/wayland-1" ] && break; sleep 0.05; done
sleep 0.5

mkdir -p "$sandbox/config/mural" "$sandbox/c/pics" "$sandbox/rt"; chmod 700 "$sandbox/rt"
python3 - "$sandbox/c/pics/show.bmp" <<'PY'
import struct, sys
w, h = 1920, 1080
row = bytes([0, 0, 255]) * w
data = row * h
hdr = b'BM' + struct.pack('<IHHI', 54 + len(data), 0, 0, 54) + struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
open(sys.argv[1], 'wb').write(hdr + data)
PY
printf '[MURAL]\nGFileDir=C:\\pics\nGFile=show.bmp\nFileType=Bitmap\nShowAll=False\nPwdEnabled=-1\nPwdCurrent=secret\nUseOverlay=False\nUseSound=False\n' > "$sandbox/config/mural/mural.ini"

# What the screen shows, from two pixels of a screenshot: the corner (the
# desktop's blue) and the centre (the picture's red, or some part of the
# prompt, drawn over black).
pixel() {  # x y: the pixel's bytes in hex, from grim's PPM ("P6\n1920 1080\n255\n")
  dd if="$rt/s.ppm" bs=1 skip=$(( 17 + ($2 * 1920 + $1) * 3 )) count=3 2>/dev/null | od -An -tx1 | tr -d ' \n'
}
shows() {
  in_tree WAYLAND_DISPLAY=wayland-1 grim -t ppm "$inner/s.ppm" 2>/dev/null
  local corner centre
  corner=$(pixel 2 2); centre=$(pixel 960 540)
  if [ "$corner" = 336699 ]; then echo desktop
  elif [ "$centre" = ff0000 ]; then echo picture
  elif [ "$corner" = 000000 ] && [ "$centre" != 000000 ]; then echo prompt
  else echo other; fi
}
now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
until_shows() {
  local deadline=$(( $(date +%s) + 20 ))
  while [ "$(shows)" != "$1" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "bench/wayland: $1 never showed" >&2; exit 1; }
  done
}
# wtype makes a virtual keyboard, whose keymap must reach the lock before a
# key: it waits 300 ms first, taken off the times below.
typed() { in_tree WAYLAND_DISPLAY=wayland-1 wtype -s 300 "$@"; }
less_wait() { echo $(( $1 - 300 )); }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

for i in $(seq "$runs"); do
  t0=$(now)
  (cd "$sandbox/c" && exec env -i PATH=/usr/bin:/bin HOME="$sandbox" XDG_CONFIG_HOME="$sandbox/config" \
    XDG_RUNTIME_DIR="$sandbox/rt" MURAL_DRIVE_C="$sandbox/c" SDL_AUDIODRIVER=dummy \
    WAYLAND_DISPLAY="$rt/wayland-1" XDG_SESSION_TYPE=wayland "$mural" /S >/dev/null 2>&1) &
  sup=$!
  until_shows picture; t1=$(now); echo "$(ms $t0 $t1)" >> "$sandbox/start"
  t0=$(now); typed -k a; until_shows prompt; t1=$(now)
  less_wait "$(ms $t0 $t1)" >> "$sandbox/prompt"
  t0=$(now); kill -9 "$(pgrep -P $sup)"; sleep 0.05; until_shows prompt; t1=$(now)
  echo "$(ms $t0 $t1)" >> "$sandbox/restart"
  typed secret
  t0=$(now); typed -k Return; until_shows desktop; t1=$(now)
  less_wait "$(ms $t0 $t1)" >> "$sandbox/unlock"
  wait "$sup" || true
done
echo "Wayland session lock, 1920x1080 bitmap, medians of $runs (ms, each with a screenshot's slack):"
for m in start prompt restart unlock; do
  printf '  %-8s %s\n' "$m" "$(median < "$sandbox/$m")"
done
echo "  (start: exec to the picture shown in the lock; prompt: a key to the prompt;"
echo "  restart: SIGKILL of the locking process to the prompt again; unlock: Return"
echo "  to the desktop)"
