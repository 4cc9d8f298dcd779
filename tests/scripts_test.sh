#!/usr/bin/env bash
# bench/run and fuzz/run answer --help and wrong arguments at once: no data
# made, nothing left behind.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/empty" "$tmp/t"
failures=0

# expect LABEL STATUS STDOUT_FIRST_LINE STDERR -- COMMAND...
expect()
{
    local label=$1 status=$2 first=$3 err=$4
    shift 5
    local got
    "$@" >"$tmp/out" 2>"$tmp/err"
    got=$?
    if [ "$got" != "$status" ] || [ "$(head -n 1 "$tmp/out")" != "$first" ] ||
            [ "$(cat "$tmp/err")" != "$err" ]; then
        echo "FAIL $label: status $got, stdout $(head -c 200 "$tmp/out" | od -c | head -3), stderr $(cat "$tmp/err")"
        failures=$((failures + 1))
    fi
}

expect "bench/run --help" 0 "Usage: bench/run [-h|--help] [GROUP...]" "" -- \
    env DATA="$tmp/data" "$root/bench/run" --help
expect "bench/run with an unknown group" 2 "" \
    "bench/run: unknown group 'nosuch'
the groups are: layout listing scale select tabulate (bench/run --help for more)" -- \
    env DATA="$tmp/data" "$root/bench/run" tabulate nosuch
[ ! -e "$tmp/data" ] || { echo "FAIL bench/run made data before it refused"; failures=$((failures + 1)); }

expect "fuzz/run --help" 0 "Usage: fuzz/run [-h|--help] [SECONDS [BUILD_DIR]]" "" -- \
    "$root/fuzz/run" --help
expect "fuzz/run without fuzz targets" 1 "" \
    "fuzz/run: $tmp/empty holds no fuzz targets (no bin/fuzz_*); build them from the source directory with
  cmake -S . -B $tmp/empty -DKOL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ && cmake --build $tmp/empty" -- \
    env TMPDIR="$tmp/t" "$root/fuzz/run" 1 "$tmp/empty"
[ -z "$(ls -A "$tmp/t")" ] || { echo "FAIL fuzz/run left $(ls -A "$tmp/t")"; failures=$((failures + 1)); }

echo "$failures failures"
[ "$failures" -eq 0 ]
