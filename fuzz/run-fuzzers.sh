#!/usr/bin/env bash
# Runs one fuzz target for a bounded time over its seed corpus and whatever it finds on the way.
#
#   fuzz/run-fuzzers.sh [-b BINDIR] [-j PROCESSES] [-k] [-w WORKDIR] TARGET SECONDS [OPTION...]
#
# TARGET is a target's short name (layout_copy, api): the executable BINDIR/TARGET_fuzzer
# (default: build/fuzz/fuzz, from the fuzz preset), seeded from fuzz/corpus/TARGET. Further
# options go to libFuzzer unchanged. New inputs go to WORKDIR/corpus, findings
# (crashes, leaks, timeouts, inputs over the memory limit) to WORKDIR/findings and the log to
# WORKDIR/TARGET.log; without -w a temporary directory is used and removed afterwards unless
# something was found. -j runs that many fuzzing processes at once; -k keeps going after a
# finding (for long runs) instead of stopping at the first. Long runs take a copy of the
# executables as BINDIR, since -j starts new processes from it all along.
# Exits 0 when nothing was found, 1 on a finding, 2 when the run could not be made.
set -uo pipefail
cd "$(dirname "$0")/.."

bindir=build/fuzz/fuzz
processes=1
keep_going=0
workdir=
while getopts "b:j:kw:" option; do
  case "$option" in
    b) bindir=$OPTARG ;;
    j) processes=$OPTARG ;;
    k) keep_going=1 ;;
    w) workdir=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if (($# < 2)); then
  echo "usage: $0 [-b BINDIR] [-j PROCESSES] [-k] [-w WORKDIR] TARGET SECONDS [OPTION...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
binary=$bindir/${target}_fuzzer
seeds=fuzz/corpus/$target
if [ ! -x "$binary" ] || [ ! -d "$seeds" ]; then
  echo "no fuzz target $target (build the fuzz preset first)" >&2
  exit 2
fi

temporary=0
if [ -z "$workdir" ]; then
  workdir=$(mktemp -d)
  temporary=1
fi
mkdir -p "$workdir/corpus" "$workdir/findings"
log=$workdir/$target.log

# Per input: at most 10 s and 2 GiB; a single allocation of more than 1 GiB is a finding too.
options=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 -max_total_time="$seconds"
  -print_final_stats=1 -artifact_prefix="$workdir/findings/" "$@")
if ((processes > 1)); then
  options+=(-fork="$processes")
  ((keep_going)) && options+=(-ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
fi

echo "== fuzz $target: ${seconds}s, $processes process(es), log $log"
# The outer limit only catches a fuzzer that fails to stop by itself.
timeout --kill-after=30 $((seconds + 300)) \
  "$binary" "${options[@]}" "$workdir/corpus" "$seeds" >"$log" 2>&1
status=$?

# A single process prints its count in the final statistics; with -fork the last status line
# ("#N: cov: ...") carries the count of all processes.
if ((processes > 1)); then
  executions=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
else
  executions=$(awk '/stat::number_of_executed_units/ {n = $2} END {print n}' "$log")
fi
findings=$(find "$workdir/findings" -type f | wc -l)
echo "== fuzz $target: ${executions:-0} executions, $findings finding(s), exit status $status"

if ((status != 0 || findings != 0)); then
  grep -E 'ERROR|invariant broken|SUMMARY' "$log" | head -n 20
  find "$workdir/findings" -type f | head -n 20
  echo "== fuzz $target: FAILED (kept in $workdir)"
  exit 1
fi
((temporary)) && rm -rf "$workdir"
exit 0
