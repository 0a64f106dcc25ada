#!/usr/bin/env bash
# Fuzzes for a bounded time, starting from the seed corpus that the fuzz
# build makes beside FUZZER (the end-to-end inputs and the examples) and from
# what earlier runs in WORK_DIR found. New inputs go to WORK_DIR/corpus,
# findings to WORK_DIR/artifacts; the status is libFuzzer's (0 when nothing
# was found).
# usage: run_fuzzer.sh FUZZER WORK_DIR SECONDS [PROCESSES]
set -eu
fuzzer=$(realpath "$1")
seeds=$(dirname "$fuzzer")/seed_corpus
if [ ! -d "$seeds" ]; then
  echo "run_fuzzer.sh: no seed corpus at $seeds (configure the fuzz build first)" >&2
  exit 2
fi
work=$2
seconds=$3
processes=${4:-1}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work/corpus" "$work/artifacts"
options=(-max_total_time="$seconds" -max_len=4096 -timeout=30 -rss_limit_mb=4096
         -dict="$here/datalog.dict" -artifact_prefix="$work/artifacts/" -print_final_stats=1)
[ "$processes" -gt 1 ] && options+=(-fork="$processes")
exec "$fuzzer" "${options[@]}" "$work/corpus" "$seeds"
