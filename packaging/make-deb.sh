#!/usr/bin/env bash
# Builds the game and its Debian package: build/orvalis_<version>_<arch>.deb,
# then lintian on it when lintian is installed.
#   packaging/make-deb.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
tools/install-deps.sh
ORV_TARGETS=orvalis tools/build.sh "$dir"
(cd "$dir" && cpack -G DEB)
deb=$(ls -t "$dir"/orvalis_*.deb | head -n 1)
echo "make-deb: $deb"
if command -v lintian >/dev/null; then
  lintian --info "$deb"
else
  echo "make-deb: lintian is not installed (apt-get install lintian), the package was not checked"
fi
