#!/usr/bin/env bash
# Shows a build's progress in one line while its whole output goes to a log:
#   <build command> 2>&1 | tools/build-progress.sh <log> <label>
# Ninja's "[N/M] ..." lines become "<label>: N of M steps (P %)": on a terminal
# one line rewritten in place, elsewhere (a pipe, a file, CI) a new line at
# each tenth of the build. The configure step's lines show as "configuring".
# The log is appended to, byte for byte.
set -uo pipefail
log=$1
label=$2
shown=""        # what the terminal's line holds now
printed=-1      # elsewhere: the last tenth printed, of the count in $total
total=""        # the steps ninja counts, once it has begun
configuring=""  # shown already
show() {
  if [ -t 1 ]; then
    # Spaces over what is left of a longer line shown before.
    local pad=$((${#shown} - ${#1}))
    [ $pad -gt 0 ] || pad=0
    printf '\r%s%*s' "$1" $pad ''
    shown=$1
  else
    printf '%s\n' "$1"
  fi
}
tee -a "$log" | {
  while IFS= read -r line || [ -n "$line" ]; do
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]]; then
      done_steps=${BASH_REMATCH[1]}
      all_steps=${BASH_REMATCH[2]}
      # "[0/M]" is ninja checking whether CMake must run again: no step yet.
      [ "$done_steps" -gt 0 ] || continue
      if [ "$all_steps" != "$total" ]; then
        # Ninja began again (CMake ran again and rewrote the build), or the
        # first count.
        total=$all_steps
        printed=-1
      fi
      tenth=$((done_steps * 10 / all_steps))
      if [ -t 1 ] || [ $tenth -gt $printed ]; then
        show "$label: $done_steps of $all_steps steps ($((done_steps * 100 / all_steps))%)"
        printed=$tenth
      fi
    elif [ -z "$total$configuring" ] && [[ $line == "-- "* ]]; then
      show "$label: configuring"
      configuring=1
    fi
  done
  if [ -n "$shown" ]; then
    printf '\n'
  fi
}
