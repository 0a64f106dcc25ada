#!/usr/bin/env bash
# Writes the expected files of a case folder from a run of the binary. Use it
# only to start a new case: read every recorded byte against what the program
# must do before committing it.
# usage: record_case.sh BINARY CASE_DIR
set -u
binary=$(realpath "$1")
case_dir=$(realpath "$2")
work=$(mktemp -d)
[ -f "$case_dir/input.txt" ] && cp "$case_dir/input.txt" "$work/input.txt"
args="input.txt output.txt"
[ -f "$case_dir/args" ] && args=$(cat "$case_dir/args")
(
  cd "$work" || exit 1
  [ -f "$case_dir/setup" ] && bash "$case_dir/setup" "$case_dir"
  # shellcheck disable=SC2086
  "$binary" $args >"$case_dir/expected_stdout" 2>"$case_dir/expected_stderr" </dev/null
  echo $? >"$case_dir/expected_status"
)
output=$(echo "$args" | awk '$1 != "--graph" {print $2}')  # --graph writes no file
rm -f "$case_dir/expected_output"
[ -n "$output" ] && [ -f "$work/$output" ] && cp "$work/$output" "$case_dir/expected_output"
chmod -R u+rwx "$work"; rm -rf "$work"
