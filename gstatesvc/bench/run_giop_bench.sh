#!/usr/bin/env bash
# Builds the broker benchmark (bench preset) and runs it: our server and
# omniORB with the same servant, in interleaved rounds, with the ratios.
#   gstatesvc/bench/run_giop_bench.sh [round ms] [rounds] [workers] [ours or omniORB alone]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset bench >/dev/null
cmake --build --preset bench --target gstatesvc_giop_bench -j "${JOBS:-6}" >/dev/null
exec build/bench/gstatesvc/bench/gstatesvc_giop_bench "${1:-1000}" "${2:-5}" "${3:-0}" ${4:+"$4"}
