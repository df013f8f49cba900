#!/usr/bin/env bash
# Installs a build into a fresh prefix and uses the installed copy once, as a
# user whose program folder is read only: every shipped file is there, the
# launchers, menu entry and icon are in place, nothing carries debug
# information, ncsim keeps its state and log in the user's state folder, and
# the host starts on it offscreen and writes only into its per-user folder.
#   install_smoke.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
# Under /tmp, which every account can reach (a build tree may lie in a private
# home folder that the unprivileged account cannot enter).
work=$(mktemp -d /tmp/axiotune-install-smoke.XXXXXX)
chmod 755 "$work"
prefix=$work/prefix
program_dir=$prefix/lib/axiotune

fail() {
    echo "install smoke: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" --strip >/dev/null

# What runs in a build tree's dist folder leaves files that do not ship.
listing() { (cd "$1" && find . ! -name '*.state' ! -name '*.log' ! -path './system*' | sort); }
if ! diff <(listing "$build/dist") <(listing "$program_dir") >"$work/missing.txt"; then
    cat "$work/missing.txt" >&2
    fail "the installed program folder differs from the build's dist folder"
fi
for program in axiotune ncsim ncpanel; do
    [[ -L $prefix/bin/$program && -x $prefix/bin/$program ]] || fail "bin/$program is not a launcher"
    [[ $(readlink -f "$prefix/bin/$program") == "$program_dir/$program" ]] || fail "bin/$program does not lead to the program folder"
done
desktop=$prefix/share/applications/axiotune.desktop
[[ -f $desktop ]] || fail "no menu entry"
grep -qx "Exec=$prefix/bin/axiotune" "$desktop" || fail "the menu entry does not start the installed launcher"
grep -qx "Icon=axiotune" "$desktop" || fail "the menu entry names no icon"
for side in 16 32 48 256; do
    [[ -s $prefix/share/icons/hicolor/${side}x${side}/apps/axiotune.png ]] || fail "no ${side}x${side} icon"
done
if command -v readelf >/dev/null; then
    for binary in "$program_dir"/axiotune "$program_dir"/libAxiotune.so "$program_dir"/pin/SpeedGain.pin; do
        if readelf -S "$binary" | grep -q '\.debug_info'; then fail "$binary keeps its debug information"; fi
    done
fi

# A user who cannot write the program folder: as root, the nobody account.
run_as=()
user_dirs=$work/user
mkdir -p "$user_dirs"/{data,state,runtime,home}
chmod 700 "$user_dirs/runtime"
if [[ $(id -u) -eq 0 ]]; then
    chown -R 65534:65534 "$user_dirs"
    run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
else
    chmod -R a-w "$prefix"
fi
env_vars=(env -i PATH="$PATH" HOME="$user_dirs/home" XDG_STATE_HOME="$user_dirs/state"
          XDG_RUNTIME_DIR="$user_dirs/runtime" AXIOTUNE_DATA_HOME="$user_dirs/data"
          AXIOTUNE_NAME_PREFIX="install-smoke-$$." QT_QPA_PLATFORM=offscreen LANG=C.UTF-8)
touch "$work/before-run"

"${run_as[@]}" "${env_vars[@]}" "$prefix/bin/ncsim" --daemon >"$work/ncsim.out" 2>&1 || {
    cat "$work/ncsim.out" >&2
    fail "the installed ncsim did not start"
}
stop_ncsim() { pkill -TERM -x -f "$prefix/bin/ncsim --daemon" 2>/dev/null || true; }
cleanup() {
    stop_ncsim
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
logs=("$user_dirs"/state/axiotune/ncsim/ncsim.ini-*.log)
[[ -f ${logs[0]} ]] || fail "ncsim keeps no log in the user's state folder"
grep -q "^ncsim: serving $program_dir/ncsim.ini" "${logs[0]}" || fail "ncsim's log does not say what it serves"

"${run_as[@]}" "${env_vars[@]}" "$prefix/bin/axiotune" >"$work/axiotune.out" 2>&1 &
host=$!
started=0
for _ in $(seq 300); do
    if [[ -f $user_dirs/data/KVT.ini ]]; then started=1; break; fi
    kill -0 "$host" 2>/dev/null || break
    sleep 0.1
done
sleep 1
alive=0
kill -0 "$host" 2>/dev/null && alive=1
kill -TERM "$host" 2>/dev/null || true
wait "$host" 2>/dev/null || true
[[ $started -eq 1 && $alive -eq 1 ]] || {
    cat "$work/axiotune.out" >&2
    fail "the installed host did not start and keep running (settings copied: $started, running: $alive)"
}
stop_ncsim
for _ in $(seq 50); do
    pgrep -x -f "$prefix/bin/ncsim --daemon" >/dev/null || break
    sleep 0.1
done
states=("$user_dirs"/state/axiotune/ncsim/ncsim.ini-*.state)
[[ -f ${states[0]} ]] || fail "ncsim saved no state in the user's state folder"
written=$(find "$prefix" -newer "$work/before-run" -print)
[[ -z $written ]] || fail "the installed programs wrote into the prefix: $written"
echo "install smoke: passed"
