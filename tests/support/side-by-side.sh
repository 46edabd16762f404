#!/usr/bin/env bash
# Runs shards FIRST .. FIRST+COUNT-1 of a GoogleTest program split into TOTAL shards, side by side,
# as one CTest entry: for programs that mostly wait on device time limits, so that their waiting
# overlaps. Prints each shard's output in turn and fails when any shard failed.
#
# Every shard first takes a slot of one pool that all such entries of the user share, whichever
# test run they belong to: CTest runs several entries at once (and a second run may run beside
# the first), and without the pool their shards would multiply with them until the device time
# limits of the cells no longer hold. A slot is a lock file held (flock) for as long as the shard
# runs, so a shard that ends in any way, or is killed, gives it back. A shard holds one slot and
# waits for no other while holding it, so runs side by side cannot deadlock; a waiting shard tries
# the slots from a random one on, so none is passed over for long.
#
# LUMEN_TEST_SLOTS sets the pool's size (default: twice the cores, as these programs mostly wait);
# LUMEN_TEST_SLOT_DIR its folder (default: a folder of the user's under TMPDIR or /tmp).
# usage: side-by-side.sh TOTAL FIRST COUNT PROGRAM [ARGS...]
set -u
total=$1 first=$2 count=$3
shift 3
cores=$(nproc 2>/dev/null || echo 2)
slots=${LUMEN_TEST_SLOTS:-$(( 2 * cores ))}
(( slots >= 1 )) || slots=1
slotDir=${LUMEN_TEST_SLOT_DIR:-${TMPDIR:-/tmp}/lumen-test-slots-$(id -u)}
mkdir -p -m 700 "$slotDir" || { echo "side-by-side.sh: no slot folder $slotDir" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Takes a free slot on file descriptor 9, waiting until one is free.
takeSlot() {
    local start=$(( RANDOM % slots )) i n
    while :; do
        for (( n = 0; n < slots; ++n )); do
            i=$(( (start + n) % slots ))
            exec 9>> "$slotDir/slot.$i" || return 1
            if flock -n 9; then
                return 0
            fi
            exec 9>&-
        done
        sleep 0.$(( 1 + RANDOM % 3 ))
        start=$(( RANDOM % slots ))
    done
}

for (( i = first; i < first + count; ++i )); do
    (
        if ! takeSlot; then
            echo "side-by-side.sh: cannot take a slot in $slotDir" > "$dir/$i.log"
            echo 1 > "$dir/$i.rc"
            exit
        fi
        GTEST_TOTAL_SHARDS=$total GTEST_SHARD_INDEX=$i "$@" > "$dir/$i.log" 2>&1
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
