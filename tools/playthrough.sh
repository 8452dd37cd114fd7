#!/usr/bin/env bash
# The test pilot plays the long runs that ctest leaves out. Without options:
# the whole game on easy from the title's start to the ending and the bonus
# scene, and stage 1 from stage select. With options, the chosen run, once for
# each difficulty given:
#   tools/playthrough.sh [-b build folder] [-d difficulties] [-f fighter] [-s set] [-r run]
#   tools/playthrough.sh [build folder] [gtest filter]
#     -b build-asan plays under AddressSanitizer and UndefinedBehaviorSanitizer
#        (builds that folder's pilot, configuring the folder first if need be)
#     -d easy,normal,hard,veryhard (or 1 to 4; a list plays one run after another)
#     -f velrin, toska or bramel (the settings file offers the one chosen)
#     -s 1 or 2 (Velrin's equipment)
#     -r game (a new game to the ending), extra (the extra start) or stage1, stage2, stage4, stage5, stage6
#        (from stage select, after a new game's character select has set the difficulty)
# Each run prints its game time, wall time, and per stage the deaths, the
# continues and the boss phases ended by damage, by their clocks and by the
# stage. ORV_PILOT_PICTURES=DIR keeps pictures of each stage, the ending and
# the bonus scene; ORV_PILOT_KEEP=1 keeps each run's game folder (in the temp
# folder); ORV_PILOT_TRACE=1 prints where the pilot is and what hit it;
# ORV_PILOT_MAX_LOSSES=N ends a run once one stage was lost N times running.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
difficulties="" fighter="" set="" run=""
while getopts "b:d:f:s:r:" option; do
  case $option in
    b) build=$OPTARG ;;
    d) difficulties=$OPTARG ;;
    f) fighter=$OPTARG ;;
    s) set=$OPTARG ;;
    r) run=$OPTARG ;;
    *) echo "playthrough: see the head of $0 for the options" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
chosen=${difficulties}${fighter}${set}${run}
if [ -z "$chosen" ]; then
  build=${1:-$build}
  filter=${2:-*DISABLED_*-Playthrough.DISABLED_Chosen}
else
  [ $# -eq 0 ] || { echo "playthrough: options and a gtest filter do not mix" >&2; exit 2; }
  filter=Playthrough.DISABLED_Chosen
fi

difficulty_number() {
  case $1 in
    1|easy) echo 1 ;;
    2|normal) echo 2 ;;
    3|hard) echo 3 ;;
    4|veryhard|very-hard) echo 4 ;;
    *) echo "playthrough: unknown difficulty '$1'" >&2; return 1 ;;
  esac
}
case ${fighter:-velrin} in
  1|velrin) character=1 ;;
  2|toska) character=2 ;;
  3|bramel) character=3 ;;
  *) echo "playthrough: unknown fighter '$fighter'" >&2; exit 2 ;;
esac
case ${set:-1} in
  1|2) ;;
  *) echo "playthrough: the set is 1 or 2" >&2; exit 2 ;;
esac
case ${run:-game} in
  game|extra|stage1|stage2|stage4|stage5|stage6) ;;
  *) echo "playthrough: unknown run '$run'" >&2; exit 2 ;;
esac
numbers=()
for d in ${difficulties//,/ }; do numbers+=("$(difficulty_number "$d")"); done
[ ${#numbers[@]} -gt 0 ] || numbers=(1)

# A sanitizer build (build-asan, or a folder configured with ORV_SANITIZE)
# leaves the pilot out of its tests; here the pilot alone is built into it.
if grep -qs '^ORV_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" ||
  { [ "$(basename "$build")" = build-asan ] && [ ! -f "$build/CMakeCache.txt" ]; }; then
  ORV_TARGETS=orv_tests_pilot_play tools/build.sh "$build" -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON \
    -DORV_BENCH=OFF -DORV_PILOT_TESTS=ON
else
  tools/build.sh "$build"
fi
cd "$build/test-game"
if [ -z "$chosen" ]; then
  exec "../orv_tests_pilot_play" --gtest_also_run_disabled_tests --gtest_filter="$filter"
fi
status=0
for number in "${numbers[@]}"; do
  echo "playthrough: ${run:-game}, difficulty $number, fighter $character, set ${set:-1}"
  ORV_PILOT_RUN=${run:-game} ORV_PILOT_DIFFICULTY=$number ORV_PILOT_CHARACTER=$character \
    ORV_PILOT_EQUIPMENT=${set:-1} "../orv_tests_pilot_play" --gtest_also_run_disabled_tests \
    --gtest_filter="$filter" || status=1
done
exit $status
