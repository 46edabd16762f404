#!/usr/bin/env bash
# Runs every fuzz harness of a fuzz build for a bounded time (FUZZ_SECONDS each, default 60) on a
# working copy of its seed corpus. Every harness runs, whatever the ones before it found; the input
# of a finding (crash-*, leak-*, timeout-*, oom-*) stays in
# build-fuzz/fuzz/findings/<harness>. At the end it lists every harness's figures and findings and
# exits non-zero when any harness failed or found something.
# FUZZ_PARALLEL (default 1) harnesses run at a time.
# Usage: run-fuzzers.sh <fuzz build folder> [harness...]
set -uo pipefail
build="$(cd "$1" && pwd)"; shift
seconds="${FUZZ_SECONDS:-60}"
parallel="${FUZZ_PARALLEL:-1}"
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -gt 0 ]; then targets=("$@"); else read -r -a targets <<< "$(tr ';' ' ' < "$build/fuzz/targets.txt")"; fi
# A quarantine of 64 MiB still holds every block an input frees many inputs over (an input of the
# largest harnesses frees a few MiB), while the default 256 MiB makes the allocator hand out fresh
# pages for most of a run: a harness then spends more on page faults than on its input. For the
# same reason the allocator keeps the pages it has (allocator_release_to_os_interval_ms=-1): handed
# back to the system every few seconds, they are faulted in again by the next inputs (a fifth more
# inputs a second on the reply harnesses).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0:quarantine_size_mb=64:allocator_release_to_os_interval_ms=-1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# One harness: its whole log in findings/<harness>/run.log, its exit status in .../status.
run_one() {
  local t="$1"
  local work="$build/fuzz/work/$t" findings="$build/fuzz/findings/$t"
  mkdir -p "$work" "$findings"
  rm -f "$findings/run.log" "$findings/status"
  # What an earlier run found is kept aside, so that the summary counts this run's findings.
  for f in "$findings"/crash-* "$findings"/leak-* "$findings"/timeout-* "$findings"/oom-* "$findings"/slow-unit-*; do
    [ -e "$f" ] && mkdir -p "$findings/earlier" && mv "$f" "$findings/earlier/"
  done
  local seeds="$here/fuzz/corpus/$t"
  [ -d "$seeds" ] && cp -n "$seeds"/* "$work"/ 2>/dev/null
  local dict=()
  [ -f "$here/fuzz/$t.dict" ] && dict=("-dict=$here/fuzz/$t.dict")
  (cd "$findings" && "$build/fuzz/$t" "$work" "${dict[@]}" -max_total_time="$seconds" -timeout=20 \
      -rss_limit_mb=2048 -max_len="${FUZZ_MAX_LEN:-65536}" -print_final_stats=1 > run.log 2>&1)
  echo $? > "$findings/status"
}

running=0
for t in "${targets[@]}"; do
  echo "== $t (${seconds} s)"
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then wait -n; running=$((running - 1)); fi
done
wait

failed=0
echo
echo "== summary"
for t in "${targets[@]}"; do
  findings="$build/fuzz/findings/$t"
  status="$(cat "$findings/status" 2>/dev/null || echo '?')"
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$findings/run.log" 2>/dev/null | grep -o '[0-9]*$')"
  cov="$(grep -o 'cov: [0-9]* ft: [0-9]*' "$findings/run.log" 2>/dev/null | tail -n 1)"
  found=(); slow=()
  for f in "$findings"/crash-* "$findings"/leak-* "$findings"/timeout-* "$findings"/oom-*; do
    [ -e "$f" ] && found+=("$(basename "$f")")
  done
  for f in "$findings"/slow-unit-*; do [ -e "$f" ] && slow+=("$(basename "$f")"); done
  echo "$t: exit ${status}, ${runs:-?} executions, ${cov:-no coverage line}, findings: ${#found[@]} ${found[*]:-}${slow[*]:+ (slow units: ${slow[*]})}"
  if [ "$status" != "0" ] || [ "${#found[@]}" -gt 0 ]; then
    failed=1
    echo "---- $t: last lines of $findings/run.log"
    tail -n 40 "$findings/run.log" 2>/dev/null
  fi
done
exit "$failed"
