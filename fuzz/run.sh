#!/usr/bin/env bash
# Runs every fuzz target for a bounded number of inputs from a fixed seed, starting from
# inputs made of the generated data files (and the song reader's kept finds), so each run is short and the same every time.
#   fuzz/run.sh BUILD_DIR DATA_DIR [RUNS_SCALE]
set -euo pipefail
build=$1 data=$2 scale=${3:-1}
here=$(cd "$(dirname "$0")" && pwd)
work=$build/fuzz-run
rm -rf "$work"
mkdir -p "$work"/{song,zoom,scroller,world} "$work/crashes"

# The zoom: its row table, frame 48, its first chunk.
first=$(od -An -tu2 -N2 "$data/VELQUARY.007" | tr -d ' ')
{ cat "$data/VELQUARY.004"; printf '\060\000'; head -c "$first" "$data/VELQUARY.005"; } \
  >"$work/zoom/data"
# The scroller: speed figure 400, tiles, font file, no fire yet.
{ printf '\005'; cat "$data/VELQUARY.101" "$data/VELQUARY.103"; } >"$work/scroller/data"
# The world: a fast machine, three places inside it (x, y, heading), the world file.
{ printf '\001'
  printf '\000\000\014\000\000\000\010\000\000\010'
  printf '\000\200\014\000\000\100\010\000\000\040'
  printf '\000\000\016\000\000\000\006\000\000\300'
  cat "$data/VELQUARY.002"; } >"$work/world/data"

status=0
run() {  # target, max input length, runs, more starting inputs
  local t=$1 len=$2 runs=$(($3 * scale))
  shift 3
  printf '%s: ' "$t"
  if "$build/fuzz/${t}_fuzz" -seed=1 -runs="$runs" -max_len="$len" -len_control=0 \
    -max_total_time=120 -artifact_prefix="$work/crashes/$t-" "$work/$t" "$@" \
    >"$work/$t.log" 2>&1; then
    grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/$t.log" || echo done
  else
    echo "FAILED; the log is $work/$t.log, the input in $work/crashes"
    tail -30 "$work/$t.log"
    status=1
  fi
}
run song 4096 20000 "$here/../tests/music/fuzz_cases"
run zoom 24000 1000
run scroller 16000 1000
run world 70000 400
exit $status
