#!/usr/bin/env bash
# tools/run without a display says so before it installs or builds anything,
# and `tools/run --stop` with no simulated NC of its folder says there is none.
set -uo pipefail
run=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tools"
cp "$run" "$scratch/tools/run"
# Stand-ins that leave a mark when called.
for tool in install-deps; do
    printf '#!/bin/sh\ntouch "%s/called-%s"\n' "$scratch" "$tool" >"$scratch/tools/$tool"
    chmod +x "$scratch/tools/$tool"
done
mkdir -p "$scratch/bin"
printf '#!/bin/sh\ntouch "%s/called-cmake"\n' "$scratch" >"$scratch/bin/cmake"
chmod +x "$scratch/bin/cmake"

failed=0
fail() { echo "FAIL: $*"; failed=1; }

output=$(env -u DISPLAY -u WAYLAND_DISPLAY PATH="$scratch/bin:$PATH" bash "$scratch/tools/run" 2>&1)
status=$?
[[ $status -eq 2 ]] || fail "without a display the exit status is $status, not 2"
[[ $output == *"no display"*"xvfb-run"* ]] || fail "without a display it says: $output"
ls "$scratch"/called-* >/dev/null 2>&1 && fail "it installed or built before looking for a display: $(ls "$scratch")"

output=$(PATH="$scratch/bin:$PATH" bash "$scratch/tools/run" --stop 2>&1)
status=$?
[[ $status -eq 0 ]] || fail "--stop without a simulated NC exits with $status"
[[ $output == *"no simulated NC"* ]] || fail "--stop without a simulated NC says: $output"
ls "$scratch"/called-* >/dev/null 2>&1 && fail "--stop installed or built something"

exit $failed
