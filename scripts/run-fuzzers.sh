#!/usr/bin/env bash
# Runs every fuzz harness of a fuzz build for a bounded time (FUZZ_SECONDS each, default 60) on a
# working copy of its seed corpus. Stops at the first harness that finds something and leaves the
# input that did it (crash-*, leak-*, timeout-*, oom-*) in build-fuzz/fuzz/findings/<harness>.
# Usage: run-fuzzers.sh <fuzz build folder> [harness...]
set -euo pipefail
build="$(cd "$1" && pwd)"; shift
seconds="${FUZZ_SECONDS:-60}"
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -gt 0 ]; then targets=("$@"); else read -r -a targets <<< "$(tr ';' ' ' < "$build/fuzz/targets.txt")"; fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
for t in "${targets[@]}"; do
  work="$build/fuzz/work/$t"; findings="$build/fuzz/findings/$t"
  mkdir -p "$work" "$findings"
  seeds="$here/fuzz/corpus/$t"
  [ -d "$seeds" ] && cp -n "$seeds"/* "$work"/ 2>/dev/null || true
  dict=()
  [ -f "$here/fuzz/$t.dict" ] && dict=("-dict=$here/fuzz/$t.dict")
  echo "== $t (${seconds} s)"
  (cd "$findings" && "$build/fuzz/$t" "$work" "${dict[@]}" -max_total_time="$seconds" -timeout=20 \
      -rss_limit_mb=2048 -max_len="${FUZZ_MAX_LEN:-65536}" -print_final_stats=1 2>&1 | tail -n 12)
done
