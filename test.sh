#!/usr/bin/env bash
# Installs what is missing, builds the game and its tests, and runs every test:
# first the checks that includes point down the layers and that the sources are
# laid out as .clang-format says, then a plain build, the whole game played in a
# real X window (its own Xvfb), the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer in a second build folder, and the ThreadSanitizer
# run. Both builds treat compiler warnings as errors. Only a failed plain build
# stops the run; every other step runs whatever failed before it, and the end
# names each step that failed (exit status 1).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
jobs=$(nproc)

failed=()
# step <what> <command...>: runs the command and notes it when it fails.
step() {
  local what=$1
  shift
  echo "test: $what"
  if ! "$@"; then
    echo "test: FAILED: $what"
    failed+=("$what")
    return 1
  fi
}
tests_in() {  # tests_in <build folder> [ctest options...]
  local dir=$1
  shift
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "$@")
}

step "include layering" python3 tools/check_floors.py || true
step "formatting" tools/check-format.sh || true

echo "test: plain build"
tools/build.sh build -DORV_WERROR=ON
step "plain build's tests" tests_in build || true
step "the game in a real X window" python3 tests/desktop/real_window.py build/game || true

# Without the pilot, also when tools/playthrough.sh has built it there to play
# the game sanitized.
if step "sanitizer build (address, undefined)" tools/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON \
  -DORV_BENCH=OFF -DORV_WERROR=ON -DORV_PILOT_TESTS=OFF; then
  step "sanitizer build's tests" tests_in build-asan || true
fi

if [ -x tools/tsan-tests.sh ]; then
  step "ThreadSanitizer" tools/tsan-tests.sh || true
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "test: ${#failed[@]} step(s) failed:"
  printf 'test:   %s\n' "${failed[@]}"
  exit 1
fi
echo "test: all tests passed"
