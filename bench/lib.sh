# Shared pieces of the benchmarks: the generated data and the timing helper.
# Sourced by bench/run; each bench/*.bench file holds the comparisons of one
# group of programs.

BIN=${BIN:-$ROOT/build/bin}
DATA=${DATA:-$ROOT/bench/data}
RUNS=${RUNS:-5}

# 5 million 100-byte records: a 10-byte key of about 100,000 values in
# columns 1-10, a 2-byte code of 50 values in 11-12, filler after; a sorted
# copy; and a sorted second file of 1 million records sharing 50,000 keys.
make_data()
{
    mkdir -p "$DATA"
    # One generator at a time; the others wait for its files.
    exec 9>"$DATA/.lock"
    flock 9
    if [ ! -s "$DATA/sorted2.txt" ]; then
        generate_data
    fi
    flock -u 9
}

generate_data()
{
    echo "generating data in $DATA" >&2
    mawk -v n=5000000 -v keys=100000 -v seed=42 'BEGIN {
        srand(seed)
        filler = "";
        for (i = 0; i < 88; i++) filler = filler sprintf("%c", 97 + i % 26)
        for (i = 0; i < n; i++) {
            k = int(rand() * keys); c = int(rand() * 50)
            printf "K%09d%02d%s\n", k, c, filler
        }
    }' > "$DATA/records.txt"
    LC_ALL=C sort "$DATA/records.txt" > "$DATA/sorted.txt"
    mawk -v n=1000000 -v seed=7 'BEGIN {
        srand(seed)
        for (i = 0; i < n; i++) {
            k = int(rand() * 50000) * 2
            printf "K%09d%s\n", k, "ZZZZZZZZZZZZZZZZZZZZ"
        }
    }' | LC_ALL=C sort > "$DATA/sorted2.txt.part"
    mv "$DATA/sorted2.txt.part" "$DATA/sorted2.txt"
}

# compare LABEL OURS THEIRS...: times our command beside each standard one
# in one hyperfine run and prints how many times faster ours is.
compare()
{
    local label=$1 ours=$2
    shift 2
    local json
    json=$(mktemp)
    hyperfine --style basic --runs "$RUNS" --warmup 1 --export-json "$json" \
        -n "$label" "$ours" "$@" >/dev/null 2>&1 || { echo "$label: a command failed" >&2; rm -f "$json"; return 1; }
    python3 - "$json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
ours = r[0]
print("%-28s %8.3f s" % (ours["command"], ours["mean"]))
for other in r[1:]:
    print("    %-60s %8.3f s   ratio %.2fx" % (other["command"][:60], other["mean"], other["mean"] / ours["mean"]))
PY
    rm -f "$json"
}

# peak_memory COMMAND: the largest resident size in KiB.
peak_memory()
{
    /usr/bin/time -f "%M" bash -c "$1" 2>&1 >/dev/null | tail -n 1
}
