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
    if [ ! -s "$DATA/million.keys" ]; then
        generate_million
    fi
    flock -u 9
}

# write_records N KEYS SEED SCATTERED: N 100-byte records, a 10-byte key
# of KEYS values in columns 1-10, a 2-byte code of 50 values in 11-12,
# filler after. The first SCATTERED records hold each key once in a
# scattered order; the others draw their keys at random.
write_records()
{
    mawk -v n="$1" -v keys="$2" -v seed="$3" -v scattered="$4" 'BEGIN {
        srand(seed)
        filler = "";
        for (i = 0; i < 88; i++) filler = filler sprintf("%c", 97 + i % 26)
        for (i = 0; i < n; i++) {
            k = i < scattered ? (i * 7919) % keys : int(rand() * keys); c = int(rand() * 50)
            printf "K%09d%02d%s\n", k, c, filler
        }
    }'
}

generate_data()
{
    echo "generating data in $DATA" >&2
    write_records 5000000 100000 42 0 > "$DATA/records.txt"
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

# A million distinct values: 2 million 100-byte records of the layout above
# whose first million hold each of 1 million keys once (in a scattered
# order) and whose second million draw keys at random, about 2 million
# (code, key) pairs; the key file of the 1 million keys; and the first 1
# million records of records.txt, whose 50 codes times 100,000 keys give
# about 906,000 pairs.
generate_million()
{
    echo "generating the million-value data in $DATA" >&2
    write_records 2000000 1000000 11 1000000 > "$DATA/million.txt"
    head -n 1000000 "$DATA/records.txt" > "$DATA/pairs.txt"
    mawk 'NR <= 1000000 { print substr($0, 1, 10) }' "$DATA/million.txt" > "$DATA/million.keys.part"
    mv "$DATA/million.keys.part" "$DATA/million.keys"
}

# compare LABEL OURS THEIRS...: times our command beside each standard one
# in one hyperfine run and prints how many times faster ours is. With
# BASELINE set to the bin directory of another build, that build's program
# runs in the same hyperfine run, for a before and after.
compare()
{
    local label=$1 ours=$2
    shift 2
    local commands=(-n "$label" "$ours")
    if [ -n "${BASELINE:-}" ]; then
        commands+=(-n "$label, baseline" "${ours//$BIN/$BASELINE}")
    fi
    local json
    json=$(mktemp)
    hyperfine --style basic --runs "$RUNS" --warmup 1 --export-json "$json" \
        "${commands[@]}" "$@" >/dev/null 2>&1 || { echo "$label: a command failed" >&2; rm -f "$json"; return 1; }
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

# compare_memory LABEL OURS THEIRS: the peak resident sizes of our command
# (and of the BASELINE build's) and of a standard one doing the same job.
compare_memory()
{
    local line="    peak memory $1: $(peak_memory "$2") KiB"
    if [ -n "${BASELINE:-}" ]; then
        line+=", baseline $(peak_memory "${2//$BIN/$BASELINE}") KiB"
    fi
    echo "$line, mawk $(peak_memory "$3") KiB"
}
