#!/usr/bin/env bash
# Checks that every C++ source of the project (.h, .hpp, .cpp, .cc, .inl in git,
# tracked or new, build folders left out) is laid out as .clang-format says, with
# Debian 12's clang-format 14; other versions lay out some code differently.
#   tools/check-format.sh [file ...]         names each file that differs; exit 1
#   tools/check-format.sh --fix [file ...]   rewrites them in place
# Files are named from the repository root; none named means all of them.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
if [ "${1:-}" = "--fix" ]; then
  fix=1
  shift
fi

tool=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null; then
    tool=$candidate
    break
  fi
done
if [ -z "$tool" ]; then
  echo "format: clang-format is not installed (tools/install-deps.sh installs it)" >&2
  exit 1
fi
version=$("$tool" --version)
if ! [[ $version =~ version\ 14\. ]]; then
  echo "format: $tool is not version 14 ($version); the layout is checked with clang-format 14" >&2
  exit 1
fi

if [ $# -gt 0 ]; then
  files=("$@")
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
    '*.h' '*.hpp' '*.cpp' '*.cc' '*.inl' | sort -u | while IFS= read -r f; do [ ! -f "$f" ] || echo "$f"; done)
else
  # A copy without git: the source folders, build folders left out.
  mapfile -t files < <(find . -path './build*' -prune -o -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.inl' \) -print |
    sed 's|^\./||' | sort)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "format: no files to check"
  exit 0
fi
jobs=${ORV_JOBS:-$(nproc)}

if [ $fix -eq 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$jobs" "$tool" -i --style=file
  echo "format: ${#files[@]} files laid out as .clang-format says"
  exit 0
fi

# --dry-run prints "path:line:col: warning: code should be clang-formatted" for
# each place and exits 0; any other exit is clang-format failing on a file.
# Each batch writes a file of its own, so that parallel batches never mix lines.
out=$(mktemp -d)
export ORV_FORMAT_OUT=$out
trap 'rm -rf "$out"' EXIT
if ! printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$jobs" sh -c \
  '"$0" --dry-run --style=file "$@" >"$(mktemp -p "$ORV_FORMAT_OUT")" 2>&1' "$tool"; then
  cat "$out"/* | grep -v -e 'code should be clang-formatted' -e '^ ' | tail -n 20 >&2 || true
  echo "format: $tool failed (above); nothing was checked" >&2
  exit 1
fi
if ! grep -q -s 'code should be clang-formatted' "$out"/*; then
  echo "format: ${#files[@]} files checked, all laid out as .clang-format says"
  exit 0
fi
# One line a file: how many places and the first.
report=$(cat "$out"/* | sed -n 's/^\(.*\):\([0-9]*\):[0-9]*: warning: code should be clang-formatted.*/\1\t\2/p' |
  awk -F '\t' '{ if (!($1 in n)) { first[$1] = $2; order[++k] = $1 } n[$1]++ }
       END { for (i = 1; i <= k; i++) { f = order[i]; printf "  %s: %d place(s), first at line %d\n", f, n[f], first[f] } }' |
  sort)
count=$(printf '%s\n' "$report" | grep -c .)
echo "format: $count of ${#files[@]} files are not laid out as .clang-format says:" >&2
printf '%s\n' "$report" >&2
echo "format: 'clang-format --dry-run FILE' shows each place; 'tools/check-format.sh --fix' rewrites them" >&2
exit 1
