#!/bin/sh
# Where datalog spends its time and memory on one generated workload.
#
#   bench/e2e/profile.sh BINARY WORKLOAD_DIR [time|memory|instructions]
#
# WORKLOAD_DIR is a folder that run.py generated (bench/e2e/work/join-1000000-s1
# and so on). BINARY should carry symbols and frame pointers, for example a
# build with -DCMAKE_CXX_FLAGS="-g -fno-omit-frame-pointer".
#
# time: perf samples the cpu-clock software event, which works where a
# virtual machine has no hardware counters, and prints the functions by self
# time and by inclusive time (their callees included).
# instructions: callgrind counts the instructions each function executes,
# itself and with its callees: figures that do not move with the machine's
# load, to judge a change by. It runs some 50 times slower: use a smaller N.
# memory: heaptrack records every allocation; its summary names the
# allocations that were live at the peak. Use a smaller N: it runs slowly.
set -eu
binary=$1
folder=$2
mode=${3:-time}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

case $mode in
time)
  perf record -q -e cpu-clock -F 499 -g -o "$out/perf.data" \
    "$binary" "$folder/input.txt" "$out/output.txt" > /dev/null
  # Symbols are cut to 100 characters: template names run to thousands.
  echo "== self time"
  perf report -i "$out/perf.data" --stdio --no-children --sort symbol -g none \
    --percent-limit 1 2> /dev/null | grep '%' | cut -c 1-100
  echo "== inclusive time"
  perf report -i "$out/perf.data" --stdio --children --sort symbol -g none \
    --percent-limit 3 2> /dev/null | grep '%' | cut -c 1-100
  ;;
memory)
  heaptrack -o "$out/heap" "$binary" "$folder/input.txt" "$out/output.txt" > /dev/null
  heaptrack_print -f "$out"/heap.* --print-peaks 1 --peak-limit 8 \
    --print-allocators 0 --print-temporary 0 --print-leaks 0 2> /dev/null > "$out/report"
  # The call sites that held the most at the peak, each with its nearest
  # frames of this program, then the totals.
  sed -n '/PEAK MEMORY CONSUMERS/,/^MOST TEMPORARY/p' "$out/report" |
    grep -E '^[0-9.]+[KMG]? (peak|consumed)|^  *(Table|Database|Matrix|read_|\(anonymous)' |
    grep -v '^ *at ' | head -60
  grep -E '^(peak heap|peak RSS|total memory)' "$out/report"
  ;;
instructions)
  valgrind -q --tool=callgrind --callgrind-out-file="$out/callgrind.out" \
    "$binary" "$folder/input.txt" "$out/output.txt" > /dev/null
  echo "== self"
  callgrind_annotate "$out/callgrind.out" 2> /dev/null | sed -n '/^Ir/,$p' | sed -n '1,25p' | cut -c 1-120
  echo "== inclusive"
  callgrind_annotate --inclusive=yes "$out/callgrind.out" 2> /dev/null | sed -n '/^Ir/,$p' |
    sed -n '1,40p' | cut -c 1-120
  ;;
*)
  echo "usage: $0 BINARY WORKLOAD_DIR [time|memory|instructions]" >&2
  exit 2
  ;;
esac
