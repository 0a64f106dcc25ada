#!/usr/bin/env bash
# Holds `datalog --recursive` to the plain run on every input where the two
# must agree: for the input of each end-to-end case (made by its setup, when
# it has one) and each example, both modes run `INPUT OUTPUT` and must write
# the same stdout and the same output file, byte for byte.
#
# They need not agree where the plain run reports what --recursive does
# otherwise: a cycle, a body atom written unlike its head or reading its own
# rule's table, a result's columns that are not the head's variables in the
# head's order, a result merged into a table of another width, a form that
# --recursive reads in the standard meaning of Datalog (a variable twice in
# an atom, "_", a double-quoted term, a comparison of two terms, a negated
# atom); nor where the plain run derives a repeated row, which --recursive,
# whose tables are sets, leaves out. Such inputs are listed as set aside,
# with the reason.
#
# usage: recursive_equals_plain.sh BINARY CASES_DIR EXAMPLES_DIR
set -u
binary=$(realpath "$1")
cases_dir=$(realpath "$2")
examples_dir=$(realpath "$3")

# The plain run's diagnostics that let the two modes differ.
differing='in a cycle, which is never evaluated|is written like no rule head|which its own rule derives'
differing+='|stays in the result only because|has its columns in the body.s order|is bound by no body column'
differing+='|its rows are merged column by column'
differing+='|plain run[^;]*; under --recursive'

# The number of data lines of an output file that repeat a line of their
# table before them (the rule section, up to the first empty line, aside).
repeated_rows() {  # file
  awk 'rules && $0 == "" { rules = 0; header = 1; next }
       rules { next }
       $0 == "" { delete seen; header = 1; next }
       header { header = 0; next }
       seen[$0]++ { repeats++ }
       END { print repeats + 0 }' rules=1 "$1" 2>/dev/null
}

compared=0
set_aside=0
failed=0

# Runs one mode in the current directory: .NAME.stdout, .NAME.stderr and
# NAME.txt, the output file.
run_mode() {  # name [option]
  local name=$1
  shift
  "$binary" "$@" input.txt "$name.txt" >".$name.stdout" 2>".$name.stderr" </dev/null
}

# Compares the two modes on input.txt in the current directory.
compare_modes() {  # label
  run_mode plain
  run_mode recursive --recursive
  local reason
  reason=$(grep -Eo "$differing" .plain.stderr | head -n 1)
  if [ -z "$reason" ] && [ -f plain.txt ] && [ "$(repeated_rows plain.txt)" != "$(repeated_rows recursive.txt)" ]; then
    reason="the plain run derives a repeated row"
  fi
  if [ -n "$reason" ]; then
    echo "set aside: $1 ($reason)"
    return 2
  fi
  local ok=0
  if ! cmp -s .plain.stdout .recursive.stdout; then
    echo "  stdout differs:"
    diff -u --label plain --label recursive .plain.stdout .recursive.stdout | head -n 30 | sed 's/^/    /'
    ok=1
  fi
  if [ -f plain.txt ] || [ -f recursive.txt ]; then
    if ! cmp -s plain.txt recursive.txt; then
      echo "  output file differs:"
      diff -u --label plain --label recursive plain.txt recursive.txt 2>&1 | head -n 30 | sed 's/^/    /'
      ok=1
    fi
  fi
  return $ok
}

tally() {  # label status
  case $2 in
    0) compared=$((compared + 1)) ;;
    2) set_aside=$((set_aside + 1)) ;;
    *) echo "FAILED: $1"; failed=$((failed + 1)) ;;
  esac
}

# Each case's input, made as the case makes it, under the case's memory limit.
while read -r case_dir; do
  label=${case_dir#"$cases_dir"/}
  work=$(mktemp -d)
  (
    cd "$work" || exit 1
    [ -f "$case_dir/input.txt" ] && cp "$case_dir/input.txt" input.txt
    # shellcheck disable=SC1090
    [ -f "$case_dir/setup" ] && . "$case_dir/setup" "$case_dir" >/dev/null 2>&1
    unset DATALOG_WRAPPER
    [ -f "$case_dir/memory_limit" ] && ulimit -v "$(cat "$case_dir/memory_limit")"
    # Inputs that are no regular file (a FIFO, a directory) are read once.
    [ -f input.txt ] && [ -r input.txt ] || exit 3
    compare_modes "$label"
  )
  status=$?
  [ $status = 3 ] || tally "$label" $status
  chmod -R u+rwx "$work" 2>/dev/null
  rm -rf "$work"
done < <(find "$cases_dir" -name expected_status -printf '%h\n' | sort)

for example in "$examples_dir"/*.txt; do
  work=$(mktemp -d)
  (cd "$work" && cp "$example" input.txt && compare_modes "examples/${example##*/}")
  tally "examples/${example##*/}" $?
  rm -rf "$work"
done

echo "recursive against plain: $compared compared, $set_aside set aside, $failed failed"
[ "$failed" -eq 0 ]
