#!/usr/bin/env bash
# Runs shards FIRST .. FIRST+COUNT-1 of a GoogleTest program split into TOTAL shards, side by side
# (no more at once than the machine has cores), as one CTest entry: for programs that mostly wait
# on device time limits, so that their waiting overlaps. Prints each shard's output in turn and
# fails when any shard failed.
# usage: side-by-side.sh TOTAL FIRST COUNT PROGRAM [ARGS...]
set -u
total=$1 first=$2 count=$3
shift 3
cores=$(nproc 2>/dev/null || echo 2)
atOnce=$(( count < cores ? count : cores ))
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

running=0
for (( i = first; i < first + count; ++i )); do
    if (( running >= atOnce )); then
        wait -n
        running=$(( running - 1 ))
    fi
    ( GTEST_TOTAL_SHARDS=$total GTEST_SHARD_INDEX=$i "$@" > "$dir/$i.log" 2>&1; echo $? > "$dir/$i.rc" ) &
    running=$(( running + 1 ))
done
wait

status=0
for (( i = first; i < first + count; ++i )); do
    echo "=== shard $(( i + 1 )) of $total"
    cat "$dir/$i.log"
    [ "$(cat "$dir/$i.rc" 2>/dev/null)" = 0 ] || status=1
done
exit $status
