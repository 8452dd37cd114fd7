#!/usr/bin/env bash
# The test pilot plays the long runs that ctest leaves out: the whole game on
# easy from the title's start to the ending and the bonus scene, and stage 1
# from stage select. Each run prints its game time, deaths and continues; any
# other pilot test runs here too by its gtest filter.
#   tools/playthrough.sh [build folder] [gtest filter]
# ORV_PILOT_PICTURES=DIR keeps pictures of each stage, the ending and the bonus
# scene; ORV_PILOT_KEEP=1 keeps each run's game folder (in the temp folder).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
filter=${2:-*DISABLED_*}
tools/build.sh "$build"
cd "$build/test-game"
exec "../orv_tests_pilot_play" --gtest_also_run_disabled_tests --gtest_filter="$filter"
