#!/usr/bin/env bash
# Runs the datalog binary on every case folder and compares, byte for byte,
# its stdout, its exit status, the output file and (when given) its stderr.
#
# A case folder holds:
#   input.txt         the input file (copied into a fresh temporary directory)
#   args              optional: the command line (default: input.txt output.txt)
#   setup             optional: bash commands run in the temporary directory
#                     first, with the case folder as their argument
#   expected_stdout   the console transcript
#   expected_status   the exit status
#   expected_output   the file named by the second argument (none for
#                     --graph INPUT); when absent, that file must not exist
#   expected_stderr   optional: the diagnostics
#   check             optional: bash commands run in the temporary directory
#                     after the run, with the case folder as their argument;
#                     the run's stdout and stderr are in .stdout and .stderr,
#                     and the commands must exit 0. A case whose input is made
#                     by `setup` and whose results are too large to commit
#                     leaves out expected_stdout or expected_output and judges
#                     them here instead.
#
# usage: run_cases.sh BINARY CASES_DIR [CASE_NAME...]
# DATALOG_WRAPPER, when set, is put before the binary (e.g. a valgrind command).
set -u
binary=$(realpath "$1")
cases_dir=$(realpath "$2")
shift 2
if [ $# -gt 0 ]; then names=("$@"); else names=($(ls "$cases_dir")); fi

passed=0
failed=0
report() {  # label expected actual
  if ! cmp -s "$2" "$3"; then
    echo "  $1 differs:"
    diff -u --label expected --label actual "$2" "$3" | head -n 40 | cat -A | sed 's/^/    /'
    return 1
  fi
}

run_case() {
  local case_dir="$cases_dir/$1" work
  work=$(mktemp -d)
  [ -f "$case_dir/input.txt" ] && cp "$case_dir/input.txt" "$work/input.txt"
  local args="input.txt output.txt"
  [ -f "$case_dir/args" ] && args=$(cat "$case_dir/args")
  local ok=0
  (
    cd "$work" || exit 1
    [ -f "$case_dir/setup" ] && bash "$case_dir/setup" "$case_dir"
    # shellcheck disable=SC2086
    ${DATALOG_WRAPPER:-} "$binary" $args >"$work/.stdout" 2>"$work/.stderr" </dev/null
    echo $? >"$work/.status"
  )
  if [ -f "$case_dir/expected_stdout" ]; then
    report stdout "$case_dir/expected_stdout" "$work/.stdout" || ok=1
  elif [ ! -f "$case_dir/check" ]; then
    echo "  neither expected_stdout nor check is given"; ok=1
  fi
  report status "$case_dir/expected_status" "$work/.status" || ok=1
  if [ -f "$case_dir/expected_stderr" ]; then
    report stderr "$case_dir/expected_stderr" "$work/.stderr" || ok=1
  fi
  local output
  output=$(echo "$args" | awk '$1 != "--graph" && $1 !~ /^--sql/ {print $2}')  # --graph and --sql write no file
  if [ -f "$case_dir/expected_output" ]; then
    if [ -f "$work/$output" ]; then
      report "output file" "$case_dir/expected_output" "$work/$output" || ok=1
    else
      echo "  output file $output was not written"; ok=1
    fi
  elif [ -n "$output" ] && [ -f "$work/$output" ] && [ ! -f "$case_dir/check" ]; then
    echo "  output file $output was written but no expected_output is given"; ok=1
  fi
  if [ -f "$case_dir/check" ]; then
    local verdict
    if ! verdict=$(cd "$work" && bash "$case_dir/check" "$case_dir" 2>&1); then
      echo "  check failed:"
      echo "$verdict" | head -n 20 | sed 's/^/    /'
      ok=1
    fi
  fi
  chmod -R u+rwx "$work" 2>/dev/null
  rm -rf "$work"
  return $ok
}

for name in "${names[@]}"; do
  if run_case "$name"; then
    passed=$((passed + 1))
  else
    echo "FAILED: $name"
    failed=$((failed + 1))
  fi
done
echo "end-to-end: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
