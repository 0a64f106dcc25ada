#!/usr/bin/env bash
# Checks that each layer of src/ links, in CMakeLists.txt, exactly the layers
# that its files include: no link that no include needs, no include that only
# a link further down makes visible.
# usage: layer_links.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
status=0
# The words of the arguments, one set: sorted, each once, on one line.
word_set() { tr ' ' '\n' | { grep -v '^$' || true; } | sort -u | tr '\n' ' '; }
while read -r layer links; do
  included=$(cat "$source_dir/src/$layer"/*.h "$source_dir/src/$layer"/*.cpp |
    sed -n 's/^#include "\([a-z_]*\)\/.*/\1/p' | { grep -vx "$layer" || true; } | tr '\n' ' ' | word_set)
  linked=$(word_set <<<"$links")
  if [ "$included" != "$linked" ]; then
    echo "layer $layer links: $linked; its files include: $included"
    status=1
  fi
done < <(sed -n 's/^datalog_layer(\([a-z_]*\) *\([a-z_ ]*\))$/\1 \2/p' "$source_dir/CMakeLists.txt")
exit $status
