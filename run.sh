#!/usr/bin/env bash
# Installs what is missing, builds the game (not its tests) and starts it from
# build/game/. With no display it runs offscreen for a fixed number of frames and
# saves the last one as a PNG. Extra arguments go to the game. What the install
# and the build print goes to build/run-build.log; the terminal keeps a few
# lines of its own, the build's progress and the game's lines.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p build
log=build/run-build.log
: >"$log"
echo "run: what the install and the build print goes to $PWD/$log"
failed() {
  tail -n 30 "$log"
  echo "run: $1 failed (the whole output: $PWD/$log)"
  exit 1
}
step() {
  echo "run: $1"
  "${@:2}" >>"$log" 2>&1 || failed "$1"
}
step "installing the Debian packages that are missing" tools/install-deps.sh
# The build's steps counted on one line (ninja's "[N/M]" status, asked for in
# that form).
echo "run: building the game (the first build takes several minutes)"
env ORV_TARGETS=orvalis NINJA_STATUS="[%f/%t] " tools/build.sh build 2>&1 |
  tools/build-progress.sh "$log" "run: building the game" || failed "building the game"
cd build/game
args=("$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER=offscreen
  echo "run: no display, running offscreen"
  if [ ${#args[@]} -eq 0 ]; then
    args=(-windowed -quitafterframe:600 -screenshot:shot.png)
  fi
fi
echo "run: starting build/game/orvalis ${args[*]}"
status=0
./orvalis "${args[@]}" || status=$?
for a in "${args[@]}"; do
  case "$a" in -screenshot:*) [ -f "${a#-screenshot:}" ] && echo "run: last frame saved to $PWD/${a#-screenshot:}";; esac
done
echo "run: the game ended with code $status (log: $PWD/MsgLog.txt)"
exit $status
