#!/usr/bin/env bash
# Installs what is missing, builds the game and its tests, and runs every test:
# first the checks that includes point down the layers and that the sources are
# laid out as .clang-format says, then a plain build, each of its sources
# compiled on its own, the whole game played in a real X window (its own
# Xvfb), the tests that read outside data, run threads or save under
# AddressSanitizer and UndefinedBehaviorSanitizer in a second build folder,
# and the ThreadSanitizer run. Both builds treat compiler warnings as errors.
# Only a failed plain build stops the run; every other step runs whatever
# failed before it, and the end names each step that failed (exit status 1).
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
# background_step <what> <log> <niceness> <command...>: starts the command at
# that priority, its output in <log>; finish_step <what> <log> waits for it,
# prints the log and notes a failure as step does.
declare -A background=()
background_step() {
  local what=$1 log=$2 niceness=$3
  shift 3
  echo "test: $what (started beside the tests, output in $log)"
  nice -n "$niceness" "$@" >"$log" 2>&1 &
  background[$what]=$!
}
finish_step() {
  local what=$1 log=$2 status=0
  wait "${background[$what]}" || status=$?
  echo "test: $what (its output follows)"
  cat "$log"
  if [ $status -ne 0 ]; then
    echo "test: FAILED: $what"
    failed+=("$what")
    return 1
  fi
}

step "include layering" python3 tools/check_floors.py || true
step "formatting" tools/check-format.sh || true

echo "test: plain build"
tools/build.sh build -DORV_WERROR=ON

# The sanitized builds need nothing of the plain one, so they compile while its
# tests run, at a lower priority: the tests keep the processors they use and
# the compilers take what they leave idle (the pilot's last long runs, a test
# waiting on a window or a thread). The ThreadSanitizer build, needed last,
# comes after. The sanitizer build leaves the pilot out, also when
# tools/playthrough.sh has built it there to play the game sanitized.
background_step "sanitizer build (address, undefined)" build/sanitizer-build.log 10 \
  tools/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_BENCH=OFF -DORV_WERROR=ON \
  -DORV_PILOT_TESTS=OFF -DORV_ALL_TESTS=OFF
background_step "ThreadSanitizer build" build/tsan-build.log 19 tools/tsan-tests.sh build
# The plain build compiles its sources in batches; this compiles each one
# alone (syntax only), so a file that leans on a neighbour's include or
# `using namespace` fails here, not when the batches shift.
background_step "each source on its own" build/compile-each.log 10 python3 tools/compile_each.py build -j "$jobs"

step "plain build's tests" tests_in build || true
step "the game in a real X window" python3 tests/desktop/real_window.py build/game || true
finish_step "each source on its own" build/compile-each.log || true

if finish_step "sanitizer build (address, undefined)" build/sanitizer-build.log; then
  step "sanitizer build's tests" tests_in build-asan || true
fi
if finish_step "ThreadSanitizer build" build/tsan-build.log; then
  step "ThreadSanitizer" tools/tsan-tests.sh run || true
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "test: ${#failed[@]} step(s) failed:"
  printf 'test:   %s\n' "${failed[@]}"
  exit 1
fi
echo "test: all tests passed"
