#!/usr/bin/env bash
# Runs the datalog binary on every case folder and compares, byte for byte,
# its stdout, its exit status, the output file and (when given) its stderr.
#
# The cases are grouped by subject, one folder each (CASES/rules/cycle); a
# case folder is one that holds expected_status (tools/case_folders.sh). A
# case goes to the first subject that fits:
#   picture/       a run with --graph
#   sql/           a run with --sql or --sql-rules-only
#   limits/        sizes far beyond the ordinary (10 MB lines, 10,000 items),
#                  memory and file-size limits, the caps on diagnostics
#   output_file/   OUTPUT: where it is written, its replacement, in-place runs,
#                  links, permissions, an OUTPUT that cannot be written
#   command_line/  options, operands, usage, help, version, the console
#   input/         the input file: its kinds (pipe, fifo, standard input),
#                  bytes, line ends, the table section and the loader
#   rules/         the rule language and the evaluation: rule lines, their
#                  warnings and errors, the order and the results
# A case about a file (an OUTPUT or the kind of file INPUT is) runs with -q,
# so that its expected_stdout does not repeat the transcript; the transcript
# of a missing input is input/missing_input's.
# A case folder holds:
#   input.txt         the input file (copied into a fresh temporary directory)
#   args              optional: the command line (default: input.txt output.txt)
#   setup             optional: bash commands run in the temporary directory
#                     first, with the case folder as their argument; they are
#                     sourced by the shell that then starts the binary, so a
#                     limit they set (ulimit -f) or a DATALOG_WRAPPER they
#                     change holds for the run; $binary is the binary
#   stdin             optional: fed to the binary's standard input through a
#                     pipe (default: /dev/null)
#   stdout_to         optional: where the binary's standard output goes
#                     instead of .stdout (such as /dev/full)
#   memory_limit      optional: the run's address space in KiB (ulimit -v);
#                     valgrind and AddressSanitizer need far more than the
#                     program, so under DATALOG_WRAPPER or with a sanitized
#                     binary such a case is skipped
#   requires_root     optional: the case runs only as root, who alone can make
#                     files that belong to another user; otherwise it is
#                     skipped
#   not_rendered      optional: why tools/render_graphs.sh passes the case's
#                     --graph pictures over (too large for dot to lay out);
#                     the cases themselves ignore it
#   expected_stdout   the console transcript (not for a case with stdout_to)
#   expected_status   the exit status
#   expected_output   the file named by the second operand of the command line
#                     (options left out; none for --graph or --sql INPUT); when
#                     absent, that file must not exist
#   expected_stderr   optional: the diagnostics
#   check             optional: bash commands run in the temporary directory
#                     after the run, with the case folder as their argument;
#                     the run's stdout and stderr are in .stdout and .stderr,
#                     and the commands must exit 0. A case whose input is made
#                     by `setup` and whose results are too large to commit
#                     leaves out expected_stdout or expected_output and judges
#                     them here instead.
#
# usage: run_cases.sh BINARY CASES_DIR [CASE...]
#   CASE is a case folder's path below CASES_DIR (rules/cycle); without one,
#   every case below CASES_DIR runs (CASES_DIR may be one subject's folder).
# The status is 0 when no case failed, 77 when every case was skipped.
# DATALOG_WRAPPER, when set, is put before the binary (e.g. a valgrind command).
set -u
binary=$(realpath "$1")
cases_dir=$(realpath "$2")
shift 2
if [ $# -gt 0 ]; then names=("$@"); else mapfile -t names < <(bash "$(dirname "$0")/tools/case_folders.sh" "$cases_dir"); fi

passed=0
failed=0
skipped=0
sanitized=0
grep -q __asan_init "$binary" && sanitized=1
report() {  # label expected actual
  if ! cmp -s "$2" "$3"; then
    echo "  $1 differs:"
    diff -u --label expected --label actual "$2" "$3" | head -n 40 | cat -A | sed 's/^/    /'
    return 1
  fi
}

# The second operand of a command line: the words that are no options
# (those starting with "-", but "-" itself), every word after "--"; nothing
# for --graph and --sql, which write no file.
output_operand() {
  local word operands=0 ended=0
  for word in $1; do
    if [ $ended = 0 ] && [ "$word" = "--" ]; then ended=1; continue; fi
    if [ $ended = 0 ] && case $word in --graph | --sql | --sql=* | --sql-rules-only) true ;; *) false ;; esac; then
      return
    fi
    if [ $ended = 0 ] && [ "${word#-}" != "$word" ] && [ "$word" != "-" ]; then continue; fi
    operands=$((operands + 1))
    if [ $operands = 2 ]; then echo "$word"; return; fi
  done
}

run_case() {
  local case_dir="$cases_dir/$1" work
  work=$(mktemp -d)
  [ -f "$case_dir/input.txt" ] && cp "$case_dir/input.txt" "$work/input.txt"
  local args="input.txt output.txt"
  [ -f "$case_dir/args" ] && args=$(cat "$case_dir/args")
  local stdout_to="$work/.stdout"
  [ -f "$case_dir/stdout_to" ] && stdout_to=$(cat "$case_dir/stdout_to")
  local ok=0 memory_limit=unlimited
  [ -f "$case_dir/memory_limit" ] && memory_limit=$(cat "$case_dir/memory_limit")
  (
    cd "$work" || exit 1
    # shellcheck disable=SC1090
    [ -f "$case_dir/setup" ] && . "$case_dir/setup" "$case_dir"
    ulimit -v "$memory_limit"
    if [ -f "$case_dir/stdin" ]; then
      # shellcheck disable=SC2086
      cat "$case_dir/stdin" | ${DATALOG_WRAPPER:-} "$binary" $args >"$stdout_to" 2>"$work/.stderr"
    else
      # shellcheck disable=SC2086
      ${DATALOG_WRAPPER:-} "$binary" $args >"$stdout_to" 2>"$work/.stderr" </dev/null
    fi
    echo $? >"$work/.status"
  )
  if [ -f "$case_dir/expected_stdout" ]; then
    report stdout "$case_dir/expected_stdout" "$work/.stdout" || ok=1
  elif [ ! -f "$case_dir/check" ] && [ ! -f "$case_dir/stdout_to" ]; then
    echo "  neither expected_stdout nor check is given"; ok=1
  fi
  report status "$case_dir/expected_status" "$work/.status" || ok=1
  if [ -f "$case_dir/expected_stderr" ]; then
    report stderr "$case_dir/expected_stderr" "$work/.stderr" || ok=1
  fi
  local output
  output=$(output_operand "$args")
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
  if [ -f "$cases_dir/$name/memory_limit" ] && { [ -n "${DATALOG_WRAPPER:-}" ] || [ $sanitized = 1 ]; }; then
    echo "skipped: $name (a memory limit needs the plain binary)"
    skipped=$((skipped + 1))
  elif [ -f "$cases_dir/$name/requires_root" ] && [ "$(id -u)" != 0 ]; then
    echo "skipped: $name (it needs root, to act as another user)"
    skipped=$((skipped + 1))
  elif run_case "$name"; then
    passed=$((passed + 1))
  else
    echo "FAILED: $name"
    failed=$((failed + 1))
  fi
done
echo "end-to-end: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] || exit 1
# 77 tells CTest that every case asked for was skipped.
[ "$passed" -eq 0 ] && [ "$skipped" -gt 0 ] && exit 77
exit 0
