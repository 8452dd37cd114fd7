#!/usr/bin/env bash
# Runs the render pipeline's device-free tests (tests/engine/render/: the object
# manager, its jobs, draw builders and the live object set) under
# ThreadSanitizer. Only those: Mesa's own threads are not instrumented, so a
# test that draws with the GL device would report noise. That binary runs on
# SDL's dummy video driver, which has no GL, so a device test put there fails
# here and in ctest instead of slipping in.
#   tools/tsan-tests.sh [build|run]   (without either: build, then run)
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR=$PWD
what=${1:-all}
case $what in
  all|build|run) ;;
  *) echo "tsan: build, run or nothing (both)" >&2; exit 2 ;;
esac
dir=build-tsan
options=(-DCMAKE_BUILD_TYPE=Debug -DORV_TSAN=ON -DORV_BENCH=OFF -DORV_WERROR=ON)
if [ "$what" != run ]; then
  if [ ! -f "$dir/build.ninja" ]; then
    echo "tsan: configuring $dir"
    cmake -S . -B "$dir" -G Ninja "${options[@]}"
  else
    cmake "$dir" "${options[@]}" >/dev/null
  fi
  echo "tsan: building the render pipeline's device-free tests"
  cmake --build "$dir" -j "${ORV_JOBS:-$(nproc)}" --target orv_tests_engine_render
fi
if [ "$what" != build ]; then
  echo "tsan: running them"
  (cd "$dir/test-game" && SDL_VIDEODRIVER=dummy TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ../orv_tests_engine_render --gtest_repeat=3 --gtest_brief=1)
fi
