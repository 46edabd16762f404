#!/bin/sh
# The harness's drag of the current row with the cable pulled once the device took the swap:
# the program must see the cable go (a USB event, as a real cable's), and after the device is
# plugged back in, tell on its news card that the swap took effect.
# Usage: swap-cut-walk.sh LUMENFOLDSIM MODEL
set -u
sim="$1"
model="$2"
dir=$(mktemp -d "${TMPDIR:-/tmp}/lumenfold-walk-XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/home" || exit 1
# The X server's cookie is found through HOME unless XAUTHORITY names it: keep it reachable.
[ -n "${XAUTHORITY:-}" ] || export XAUTHORITY="${HOME:-}/.Xauthority"

out=$(HOME="$dir/home" "$sim" --model "$model" --screenshot "$dir/shots" --drag-current 0:1 --unplug-on swap:0:taking 2>&1)
rc=$?
printf '%s\n' "$out"
fail() { echo "swap-cut-walk: $model: $1"; exit 1; }
[ "$rc" -eq 0 ] || fail "the harness ended with $rc"
for step in pulled news newsClosed saved; do
    [ -s "$dir/shots/${model}_swapCurrent_${step}.png" ] || fail "no picture of $step"
done
printf '%s\n' "$out" | grep -q "the card: .*The device holds the change: it took effect." \
    || fail "no news card telling that the swap took effect"
exit 0
