#!/usr/bin/env bash
# tools/test's verdict on a suite, on a small project of stand-in tests run by
# ctest as tools/test runs a suite: a test that fails once on timing passes on
# its second try and is listed as such; a sanitizer's report fails the suite
# whatever the second try says, whether a process wrote it to the report
# folder (as the asan preset's log_path has it) or to the test's output.
# Argument: tools/test.
set -uo pipefail
judge=$1

scratch=$(mktemp -d /tmp/axiotune-verdict-test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
# What a failure shows of the stand-ins' planted reports is reworded, so that
# the test run around this test does not take them for reports of its own.
fail() {
    echo "FAIL: $*" | sed 's/Sanitizer/Sanitiser/g; s/runtime error:/runtime error -/g' >&2
    failures=$((failures + 1))
}

project="$scratch/project"
mkdir -p "$project"
cat >"$project/CMakePresets.json" <<'JSON'
{
  "version": 6,
  "configurePresets": [ { "name": "stand-in", "binaryDir": "${sourceDir}/build/stand-in" } ],
  "testPresets": [
    {
      "name": "stand-in",
      "configurePreset": "stand-in",
      "environment": { "ASAN_OPTIONS": "verify_asan_link_order=0$penv{AXIOTUNE_SANITIZER_LOG}" }
    }
  ]
}
JSON
# Each stand-in fails its first try (marked by a file) as told, and passes the
# second. A report goes where the sanitizer would write it: the log_path of
# ASAN_OPTIONS, with the program's name and the process id.
cat >"$project/stand_in.sh" <<'SH'
#!/bin/sh
name=$1 first=$2
marker="$(dirname "$0")/build/tried-$name"
if [ -e "$marker" ]; then exit 0; fi
touch "$marker"
case $first in
    timing) exit 1 ;;
    report-file)
        path=$(printf '%s\n' "$ASAN_OPTIONS" | tr ':' '\n' | sed -n 's/^log_path=//p')
        printf '==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x1\n' >"$path.stand_in.$$"
        exit 1 ;;
    report-output)
        echo "stand_in.cpp:1:1: runtime error: signed integer overflow" >&2
        exit 0 ;;
esac
exit 0
SH
cat >"$project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(stand_in NONE)
enable_testing()
foreach(test timing report-file report-output steady)
    add_test(NAME ${test} COMMAND sh ${CMAKE_SOURCE_DIR}/stand_in.sh ${test} ${test})
endforeach()
CMAKE
(cd "$project" && cmake --preset stand-in >/dev/null) || fail "the stand-in project does not configure"

# verdict CODE PATTERN TESTS: run_suite over the tests named by the regex,
# each first try anew; its code and a line of its output matching PATTERN.
verdict() {
    local code=$1 pattern=$2 tests=$3 output rc
    rm -f "$project"/build/tried-*
    output=$(cd "$project" && source "$judge" && run_suite stand-in -R "$tests" 2>&1)
    rc=$?
    [[ $rc -eq $code ]] || fail "run_suite -R '$tests' ended with $rc, not $code: $output"
    grep -qE -- "$pattern" <<<"$output" || fail "run_suite -R '$tests' said no line matching '$pattern': $output"
}

verdict 0 'stand-in: passed only on the second try: timing$' '^(timing|steady)$'
verdict 0 'stand-in: no test needed a second try$' '^steady$'
verdict 1 'sanitizer-reports/report\.stand_in\.[0-9]+: ==1==ERROR: AddressSanitizer: heap-use-after-free' \
    '^(report-file|steady)$'
verdict 1 'stand-in: passed only on the second try: report-file$' '^report-file$'
verdict 1 'test report-output: stand_in.cpp:1:1: runtime error: signed integer overflow' '^report-output$'

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "every check passed"
