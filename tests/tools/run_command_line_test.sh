#!/usr/bin/env bash
# tools/run's and ncpanel's command lines, with no display: help, version and
# bad options; a start on a chosen machine (with stand-ins for the build and
# for axiotune), the panel's commands through tools/run on that simulated NC,
# and --stop finding that NC and its machine.
# Arguments: the source folder, the dist folder of a build holding ncsim and ncpanel.
set -uo pipefail
source_dir=$1
built=$2

scratch=$(mktemp -d /tmp/axiotune-run-test.XXXXXX)
failures=0
ncsim=""
host=""
cleanup() {
    [[ -z $ncsim ]] || kill "$ncsim" 2>/dev/null || true
    [[ -z $host ]] || kill "$host" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# expect CODE PATTERN COMMAND...: the exit code, and a line of stdout+stderr matching PATTERN.
expect() {
    local code=$1 pattern=$2 output rc
    shift 2
    output=$("$@" 2>&1)
    rc=$?
    [[ $rc -eq $code ]] || fail "$* exited $rc, not $code: $output"
    grep -qE -- "$pattern" <<<"$output" || fail "$* printed no line matching '$pattern': $output"
}

# Whether a process has ended: gone, or a zombie its parent has not reaped yet.
ended() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null)
    [[ -z $state || $state == Z* ]]
}

# A folder laid out as a clone with a run build: tools/run takes the folder it lies in.
tree="$scratch/tree"
dist="$tree/build/run/dist"
mkdir -p "$tree/tools" "$tree/sim" "$dist/machines"
cp "$source_dir/tools/run" "$tree/tools/run"
cp "$source_dir/CMakeLists.txt" "$tree/"
cp -r "$source_dir/sim/machines" "$tree/sim/machines"
# A copy, not a link: ncsim takes its installation's own addresses from the
# folder it runs from.
cp "$built/ncsim" "$dist/ncsim"
# Stand-ins: the build does nothing, axiotune notes its arguments.
printf '#!/bin/sh\n' >"$tree/tools/install-deps"
mkdir -p "$scratch/bin"
printf '#!/bin/sh\n' >"$scratch/bin/cmake"
printf '#!/bin/sh\necho "$@" >"%s/axiotune-args"\n[ -z "$AXIOTUNE_TEST_STAY" ] || exec sleep 60\n' "$scratch" \
    >"$dist/axiotune"
chmod +x "$tree/tools/install-deps" "$scratch/bin/cmake" "$dist/axiotune"
export PATH="$scratch/bin:$PATH"
ln -s "$built/ncpanel" "$dist/ncpanel"
cp "$built/ncsim.ini" "$built/KVT.ini" "$dist/"
cp "$built"/machines/*.ini "$dist/machines/"
export AXIOTUNE_NCSIM_SOCKET="$scratch/nc.sock"
run="$tree/tools/run"

expect 0 '^usage: tools/run' "$run" --help
for machine in default tandem two_systems tcp; do
    expect 0 "^ +$machine +[a-z]" "$run" --help
done
expect 0 '^tools/run \(Axiotune\) [0-9]+\.[0-9]+' "$run" --version
expect 2 '^usage: tools/run' "$run" --bogus
expect 2 'unknown machine "nope"' "$run" --machine nope
expect 2 'needs a machine' "$run" --machine
expect 2 'takes no other option' "$run" --stop --machine tandem
expect 2 'needs a command' "$run" --nc
expect 2 'no display' env -u DISPLAY -u WAYLAND_DISPLAY "$run" --machine tandem
expect 0 'no simulated NC of this folder is running' "$run" --stop
expect 1 'no simulated NC of this folder is running' "$run" --nc status

expect 0 '^usage: ncpanel' "$dist/ncpanel" --help
expect 0 '^ncpanel [0-9]' "$dist/ncpanel" --version
expect 2 'unknown option --frob' "$dist/ncpanel" --frob
expect 1 'does not answer' "$dist/ncpanel" status

# Axiotune already running for this user (from another clone: here a process
# that holds its instance lock) and this folder's NC stopped, as for a tuning
# waiting for its NC: tools/run brings the NC back (and the panel, which finds
# no display here), then says that Axiotune runs and how to reach it, and
# starts no axiotune that would end without a window.
export AXIOTUNE_NAME_PREFIX="axiotune-run-test-$$."
lock="/dev/shm/${AXIOTUNE_NAME_PREFIX}l.KVTInstance"
(exec 9>"$lock" && flock 9 && exec sleep 60) >/dev/null 2>&1 &
holder=$!
for _ in $(seq 100); do
    flock -n "$lock" true 2>/dev/null || break
    sleep 0.05
done
expect 1 "Axiotune already runs for this user \(pid [0-9]+.*Switch to its window" \
    env DISPLAY=:none "$run" --machine two_systems
[[ -e $scratch/axiotune-args ]] && fail "axiotune was started beside the running one"
ncsim=$(pgrep -u "$(id -u)" -f "^$dist/ncsim --daemon --machine $dist/machines/two_systems.ini\$" | head -n 1)
[[ -n $ncsim ]] || fail "the NC was not brought back while Axiotune runs"
expect 0 '^machine two_systems$' "$run" --nc status
expect 0 'simulated NC \(machine two_systems\) has stopped' "$run" --stop
ended "$ncsim" && ncsim=""
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
rm -f "$lock"

# An ncsim started by hand, from another folder and with relative paths, is this
# folder's NC for --nc status and --stop.
for start in "build|run/dist/ncsim --daemon --machine run/dist/machines/tandem.ini|tandem" \
             "build/run/dist|./ncsim --daemon --machine ncsim.ini|default"; do
    IFS='|' read -r folder command machine <<<"$start"
    (cd "$tree/$folder" && $command) || fail "ncsim did not start by hand as $command"
    ncsim=""
    for pid in $(pgrep -u "$(id -u)" -x ncsim); do
        [[ $(readlink "/proc/$pid/cwd") == "$(realpath "$tree/$folder")" ]] && ncsim=$pid
    done
    [[ -n $ncsim ]] || fail "the ncsim started by hand as $command is not found"
    expect 0 "^machine $machine\$" "$run" --nc status
    expect 1 "runs the machine $machine;" env DISPLAY=:none "$run" --machine \
        "$([[ $machine == tandem ]] && echo two_systems || echo tandem)"
    expect 0 "simulated NC \(machine $machine\) has stopped" "$run" --stop
    ended "$ncsim" && ncsim=""
done

# A start on the tandem machine: its NC, then axiotune with the arguments given.
# (The panel finds no display here and ends at once.)
expect 0 'runs the machine tandem' env DISPLAY=:none "$run" --machine tandem -- -x file.kvt
[[ $(cat "$scratch/axiotune-args" 2>/dev/null) == "-x file.kvt" ]] || fail "axiotune got: $(cat "$scratch/axiotune-args" 2>&1)"
ncsim=$(pgrep -u "$(id -u)" -f "^$dist/ncsim --daemon --machine $dist/machines/tandem.ini\$" | head -n 1)
[[ -n $ncsim ]] || fail "tools/run started no ncsim on the tandem machine"
for _ in $(seq 100); do
    [[ -S $AXIOTUNE_NCSIM_SOCKET ]] && break
    sleep 0.05
done
# Another machine is refused while this one runs; none named takes the running one.
expect 1 'runs the machine tandem;.*tools/run --stop' env DISPLAY=:none "$run" --machine two_systems
expect 0 'runs the machine tandem' env DISPLAY=:none "$run"
[[ $(pgrep -u "$(id -u)" -c -f "^$dist/ncsim --daemon") == 1 ]] || fail "a second ncsim was started"

expect 0 '^machine tandem$' "$run" --nc status
# A process that ends while tools/run looks at it is passed over without a
# word: here one that pgrep lists and that has ended since.
sleep 0 &
gone=$!
wait "$gone"
mkdir -p "$scratch/gone"
printf '#!/bin/sh\ncase "$*" in *"-x ncsim"*) echo %s ;; esac\nexec %s "$@"\n' "$gone" "$(command -v pgrep)" \
    >"$scratch/gone/pgrep"
chmod +x "$scratch/gone/pgrep"
output=$(env PATH="$scratch/gone:$PATH" "$run" --nc status 2>&1)
rc=$?
[[ $rc -eq 0 && $output == "machine tandem"$'\n'* && $output != *"/proc/"* && $output != *"No such"* ]] ||
    fail "--nc status beside a process that ended while it looked exited $rc: $output"
expect 0 '^\$1 MEM RDY program -$' "$run" --nc status
expect 0 '^\$1 MDI RDY' "$run" --nc mode mdi
expect 0 '^\$1 MDI' "$dist/ncpanel" status
expect 0 'emergency stop pressed' "$run" --nc emergency on
expect 0 '^\$1 MDI EMG' "$run" --nc status
expect 0 'emergency stop released' "$run" --nc emergency off
expect 2 'not a panel command: mode' "$run" --nc mode
expect 2 'unknown mode "fast"' "$run" --nc mode fast
# A host left open with its panel (offscreen here). tools/run became the
# host, so the host is the panel's parent and, not reaping it, keeps the ended
# panel as a zombie: --stop takes it as closed at once, then ends the NC.
# Its screen, 1600 x 1000, leaves Axiotune the rest beside the panel.
printf '{ "screens": [ { "name": "s", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1 } ] }\n' \
    >"$scratch/screen.json"
rm -f "$scratch/axiotune-args"
env DISPLAY=:none QT_QPA_PLATFORM="offscreen:configfile=$scratch/screen.json" AXIOTUNE_TEST_STAY=1 "$run" >/dev/null 2>&1 &
host=$!
panel=""
for _ in $(seq 200); do
    panel=$(pgrep -u "$(id -u)" -f "^$dist/ncpanel --machine tandem\$" | head -n 1)
    [[ -n $panel ]] && break
    sleep 0.05
done
[[ -n $panel ]] || fail "tools/run opened no panel beside the host"
for _ in $(seq 100); do
    [[ -s $scratch/axiotune-args ]] && break
    sleep 0.05
done
args=$(cat "$scratch/axiotune-args" 2>/dev/null)
if [[ $args =~ ^-qwindowgeometry\ ([0-9]+)x1000\+0\+0$ ]]; then
    # The rest of the screen, less the panel's column and the gaps at its sides.
    width=${BASH_REMATCH[1]}
    ((width >= 1000 && width <= 1600 - 3 * 16 - 200)) || fail "Axiotune was given a width of $width beside the panel"
else
    fail "Axiotune was not given the place beside the panel: $args"
fi
output=$("$run" --stop 2>&1)
rc=$?
[[ $rc -eq 0 ]] || fail "--stop with the host open exited $rc: $output"
for said in "operator's panel has closed" 'simulated NC \(machine tandem\) has stopped'; do
    grep -qE -- "$said" <<<"$output" || fail "--stop with the host open did not say '$said': $output"
done
grep -qE 'did not stop|still runs' <<<"$output" && fail "--stop with the host open: $output"
[[ -z $panel ]] || ended "$panel" || fail "the panel still runs after --stop"
kill "$host" 2>/dev/null
wait "$host" 2>/dev/null
host=""
if ! ended "$ncsim"; then
    fail "ncsim still runs after --stop"
else
    ncsim=""
fi
expect 1 'no simulated NC of this folder is running' "$run" --nc status

# Two clones of one user, each on the tcp machine at once: the controller's
# ports are fixed, so each folder's ncsim listens on a loopback address of its
# own, and KVT.ini's route to the NC on this computer names the address of the
# folder whose Axiotune starts. A route to an NC on the network stays.
tree2="$scratch/tree2"
cp -r "$tree" "$tree2"
export AXIOTUNE_DATA_HOME="$scratch/data"
settings="$AXIOTUNE_DATA_HOME/KVT.ini"
route() { tr -d '\r' <"$settings" | sed -n "s/^$1=//p"; }
answers() { (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; }
loopback='^127\.[0-9]+\.[0-9]+\.[0-9]+$'
expect 0 'runs the machine tcp' env DISPLAY=:none "$run" --machine tcp
[[ $(tr -d '\r' <"$settings" | grep -c '^VersionNo=100$') == 1 ]] || fail "KVT.ini was not made from the shipped one"
first=$(route TCP1)
[[ ${first%,*} =~ $loopback && ${first%,*} != 127.0.0.1 && ${first#*,} == 683 ]] ||
    fail "the first folder's route is $first"
# The user switches to the TCP controller (R47), and keeps a route to a real NC.
sed -i "s/^TCP1=.*\r\$/TCP1=${first%,*},64758\r/; s/^Controller=.*\r\$/Controller=R31\r/" "$settings"
sed -i 's/^\[KezIoSetting\]\r$/&\nTCP2=192.168.200.1,64758\r/' "$settings"
expect 0 'runs the machine tcp' env DISPLAY=:none AXIOTUNE_NCSIM_SOCKET="$scratch/nc2.sock" \
    "$tree2/tools/run" --machine tcp
second=$(route TCP1)
[[ ${second%,*} =~ $loopback && ${second%,*} != "${first%,*}" && ${second#*,} == 64758 ]] ||
    fail "the second folder's route is $second beside the first's $first"
[[ $(route TCP2) == 192.168.200.1,64758 && $(route Controller) == R31 ]] ||
    fail "the other settings changed: $(tr -d '\r' <"$settings" | sed -n '/KezIoSetting/,/^\[L/p')"
for address in "${first%,*}" "${second%,*}"; do
    for port in 64760 64761; do
        answers "$address" "$port" || fail "no controller answers on $address:$port beside the other folder's"
    done
done
expect 0 'simulated NC \(machine tcp\) has stopped' env AXIOTUNE_NCSIM_SOCKET="$scratch/nc2.sock" "$tree2/tools/run" --stop
answers "${second%,*}" 64760 && fail "the second folder's controller still answers after its --stop"
answers "${first%,*}" 64760 || fail "the first folder's controller went with the second's"
expect 0 'simulated NC \(machine tcp\) has stopped' "$run" --stop

# Another local user listening first on this folder's tcp address, as any
# local user may: ncsim does not start and says that another program holds the
# address, and tools/run starts no Axiotune whose route (here the TCP
# controller's on this computer) would reach that program instead.
# (The system's python: the other user cannot reach one under root's home.)
if [[ $(id -u) == 0 && -x /usr/bin/python3 ]]; then
    own=$("$dist/ncsim" --tcp-address)
    setpriv --reuid=65534 --regid=65534 --clear-groups -- /usr/bin/python3 -c '
import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind((sys.argv[1], 64760))
s.listen()
print("listening", flush=True)
time.sleep(60)' "$own" >"$scratch/other-user" 2>&1 &
    other=$!
    for _ in $(seq 100); do
        grep -q listening "$scratch/other-user" && break
        sleep 0.05
    done
    grep -q listening "$scratch/other-user" || fail "the other user's program did not listen: $(cat "$scratch/other-user")"
    rm -f "$scratch/axiotune-args"
    output=$(env DISPLAY=:none "$run" --machine tcp 2>&1)
    rc=$?
    [[ $rc -eq 1 ]] || fail "tools/run with another user's program on its NC's address exited $rc: $output"
    for said in "cannot listen on $own:64760: another program holds the address \(a program of user 65534" \
                "Axiotune is not started"; do
        grep -qE -- "$said" <<<"$output" || fail "tools/run with the address taken did not say '$said': $output"
    done
    [[ -e $scratch/axiotune-args ]] && fail "axiotune was started on a route another user's program holds"
    kill "$other" 2>/dev/null
    wait "$other" 2>/dev/null
fi

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "every check passed"
