#!/usr/bin/env bash
# Renders the --graph pictures (plain and --recursive) of every end-to-end
# case's input with Graphviz's dot, so that a picture dot cannot read fails:
# dot must exit 0 and say
# nothing. The input is made as for the case (copied, then its setup run); a
# case without an input file is passed over, and so is one with a file
# `not_rendered`, which says why (a picture larger than dot can lay out).
#
# usage: render_graphs.sh BINARY CASES_DIR [CASE...]
#   CASE is a case folder's path below CASES_DIR (picture/trap); without one,
#   every case below CASES_DIR is rendered.
set -u
binary=$(realpath "$1")
cases_dir=$(realpath "$2")
shift 2
if [ $# -gt 0 ]; then names=("$@"); else mapfile -t names < <(bash "$(dirname "$0")/case_folders.sh" "$cases_dir"); fi
command -v dot >/dev/null || { echo "dot (graphviz) is not installed"; exit 1; }

rendered=0
failed=0
render_case() {
  local case_dir="$cases_dir/$1" work ok=0
  if [ -f "$case_dir/not_rendered" ]; then
    echo "passed over: $1 ($(head -n 1 "$case_dir/not_rendered"))"
    return 3
  fi
  work=$(mktemp -d)
  (
    cd "$work" || exit 1
    [ -f "$case_dir/input.txt" ] && cp "$case_dir/input.txt" input.txt
    [ -f "$case_dir/setup" ] && bash "$case_dir/setup" "$case_dir" >/dev/null 2>&1
    [ -f input.txt ] || exit 3
    for recursive in "" --recursive; do
      "$binary" --graph $recursive input.txt >graph.dot 2>/dev/null
      status=$?
      if [ "$status" -gt 1 ]; then echo "  datalog --graph $recursive exited $status"; exit 1; fi
      if ! dot -Tsvg -o graph.svg graph.dot 2>dot.err || [ -s dot.err ]; then
        echo "  dot cannot render the picture of --graph $recursive:"
        head -n 5 dot.err | sed 's/^/    /'
        exit 1
      fi
    done
  ) || ok=$?
  chmod -R u+rwx "$work" 2>/dev/null
  rm -rf "$work"
  return $ok
}

for name in "${names[@]}"; do
  render_case "$name"
  case $? in
    0) rendered=$((rendered + 1)) ;;
    3) ;;
    *) echo "FAILED: $name"; failed=$((failed + 1)) ;;
  esac
done
echo "pictures: $rendered rendered by dot, $failed failed"
[ "$failed" -eq 0 ]
