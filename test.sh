#!/usr/bin/env bash
# Installs what is missing, builds the game and its tests, and runs every test:
# first the checks that includes point down the layers and that the sources are
# laid out as .clang-format says, then a plain build, the whole game played in a
# real X window (its own Xvfb), and the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer in a second build folder. Both builds treat
# compiler warnings as errors.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
jobs=$(nproc)

echo "test: include layering"
python3 tools/check_floors.py

echo "test: formatting"
tools/check-format.sh

echo "test: plain build"
tools/build.sh build -DORV_WERROR=ON
(cd build && ctest --output-on-failure -j "$jobs")

echo "test: the game in a real X window"
python3 tests/desktop/real_window.py build/game

echo "test: sanitizer build (address, undefined)"
tools/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_BENCH=OFF -DORV_WERROR=ON
log=build-asan/ctest-output.log
if ! (cd build-asan && ctest --output-on-failure -j "$jobs") 2>&1 | tee "$log"; then
  # LeakSanitizer's own tracer now and then crashes while it stops the threads
  # at exit ("Tracer caught signal 11"), after the test has passed: when every
  # failure is that crash, those tests run once more; any other failure stands.
  failed=$(cat build-asan/Testing/Temporary/LastTestsFailed.log 2>/dev/null | grep -c . || true)
  crashes=$(grep -c "LeakSanitizer has encountered a fatal error" "$log" || true)
  if [ "$failed" -gt 0 ] && [ "$failed" = "$crashes" ]; then
    echo "test: $failed test(s) ended in LeakSanitizer's tracer crash; running them again"
    (cd build-asan && ctest --rerun-failed --output-on-failure)
  else
    exit 1
  fi
fi

if [ -x tools/tsan-tests.sh ]; then
  tools/tsan-tests.sh
fi
echo "test: all tests passed"
