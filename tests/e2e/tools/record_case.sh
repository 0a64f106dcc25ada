#!/usr/bin/env bash
# Writes the expected files of a case folder from a run of the binary. Use it
# only to start a new case: read every recorded byte against what the program
# must do before committing it. The case's setup, stdin, stdout_to and
# memory_limit are used as run_cases.sh uses them.
# usage: record_case.sh BINARY CASE_DIR (tests/e2e/cases/SUBJECT/NAME)
set -u
binary=$(realpath "$1")
case_dir=$(realpath "$2")
work=$(mktemp -d)
[ -f "$case_dir/input.txt" ] && cp "$case_dir/input.txt" "$work/input.txt"
args="input.txt output.txt"
[ -f "$case_dir/args" ] && args=$(cat "$case_dir/args")
stdout_to="$case_dir/expected_stdout"
[ -f "$case_dir/stdout_to" ] && stdout_to=$(cat "$case_dir/stdout_to")
stdin=/dev/null
[ -f "$case_dir/stdin" ] && stdin="$case_dir/stdin"
memory_limit=unlimited
[ -f "$case_dir/memory_limit" ] && memory_limit=$(cat "$case_dir/memory_limit")
(
  cd "$work" || exit 1
  # shellcheck disable=SC1090
  [ -f "$case_dir/setup" ] && . "$case_dir/setup" "$case_dir"
  ulimit -v "$memory_limit"
  # shellcheck disable=SC2086
  cat "$stdin" | ${DATALOG_WRAPPER:-} "$binary" $args >"$stdout_to" 2>"$case_dir/expected_stderr"
  echo $? >"$case_dir/expected_status"
)
# The second operand: options (words starting with "-", but "-") left out;
# none for --graph, which writes no file.
output=
operands=0
ended=0
for word in $args; do
  if [ $ended = 0 ] && [ "$word" = "--" ]; then ended=1; continue; fi
  if [ $ended = 0 ] && [ "$word" = "--graph" ]; then output=; break; fi
  if [ $ended = 0 ] && [ "${word#-}" != "$word" ] && [ "$word" != "-" ]; then continue; fi
  operands=$((operands + 1))
  if [ $operands = 2 ]; then output=$word; break; fi
done
rm -f "$case_dir/expected_output"
[ -n "$output" ] && [ -f "$work/$output" ] && cp "$work/$output" "$case_dir/expected_output"
chmod -R u+rwx "$work"; rm -rf "$work"
