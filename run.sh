#!/usr/bin/env bash
# Installs what is missing, builds the game (not its tests) and starts it from
# build/game/. With no display it runs offscreen for a fixed number of frames and
# saves the last one as a PNG. Extra arguments go to the game. What the install
# and the build print goes to build/run-build.log; the terminal keeps a few
# lines of its own and the game's.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p build
log=build/run-build.log
: >"$log"
step() {
  echo "run: $1"
  if ! "${@:2}" >>"$log" 2>&1; then
    tail -n 30 "$log"
    echo "run: $1 failed (the whole output: $PWD/$log)"
    exit 1
  fi
}
step "installing the Debian packages that are missing" tools/install-deps.sh
step "building the game (the first build takes several minutes)" env ORV_TARGETS=orvalis tools/build.sh build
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
