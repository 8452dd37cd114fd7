#!/usr/bin/env bash
# Configures and builds one build folder: tools/build.sh <folder> [cmake options...]
# Options given are applied to a folder configured before too. ORV_TARGETS
# names the targets to build (default: all of them); ORV_JOBS the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
export CCACHE_BASEDIR=$PWD
if [ ! -f "$dir/build.ninja" ]; then
  echo "build: configuring $dir"
  cmake -S . -B "$dir" -G Ninja "$@"
elif [ $# -gt 0 ]; then
  cmake "$dir" "$@" >/dev/null
fi
echo "build: building $dir"
targets=()
for t in ${ORV_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j "${ORV_JOBS:-$(nproc)}" "${targets[@]}"
