#!/usr/bin/env bash
# Runs shards FIRST .. FIRST+COUNT-1 of a GoogleTest program split into TOTAL shards, side by side,
# as one CTest entry: for programs that mostly wait on device time limits, so that their waiting
# overlaps. Prints each shard's output in turn and fails when any shard failed.
#
# Every shard first takes a slot of one pool that all such entries of the user share, whichever
# test run they belong to: CTest runs several entries at once (and a second run may run beside
# the first), and without the pool their shards would multiply with them until the device time
# limits of the cells no longer hold. A slot is a lock file that the shard's process holds
# locked (flock) for as long as it runs, so a shard that ends in any way, or is killed, gives it
# back. The test program takes it itself before it starts (the shared main, takePoolSlot in
# tests/support/TestSupport.cpp): a shard holds one slot and waits for no other while holding
# it, so runs side by side cannot deadlock, and a waiting shard costs no process of its own.
#
# LUMEN_TEST_SLOTS sets the pool's size (default: four times the cores: a shard waits on the
# device's time limits far more than it computes, about a tenth of a core);
# LUMEN_TEST_SLOT_DIR its folder (default: a folder of the user's under TMPDIR or /tmp).
# usage: side-by-side.sh TOTAL FIRST COUNT PROGRAM [ARGS...]
set -u
total=$1 first=$2 count=$3
shift 3
cores=$(nproc 2>/dev/null || echo 2)
slots=${LUMEN_TEST_SLOTS:-$(( 4 * cores ))}
(( slots >= 1 )) || slots=1
slotDir=${LUMEN_TEST_SLOT_DIR:-${TMPDIR:-/tmp}/lumen-test-slots-$(id -u)}
mkdir -p -m 700 "$slotDir" || { echo "side-by-side.sh: no slot folder $slotDir" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

for (( i = first; i < first + count; ++i )); do
    (
        LUMEN_TEST_SLOT_POOL=$slotDir LUMEN_TEST_SLOTS=$slots GTEST_TOTAL_SHARDS=$total GTEST_SHARD_INDEX=$i \
            "$@" > "$dir/$i.log" 2>&1
        echo $? > "$dir/$i.rc"
    ) &
done
wait

status=0
for (( i = first; i < first + count; ++i )); do
    echo "=== shard $(( i + 1 )) of $total"
    cat "$dir/$i.log"
    [ "$(cat "$dir/$i.rc" 2>/dev/null)" = 0 ] || status=1
done
exit $status
