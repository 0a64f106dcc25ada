#!/usr/bin/env bash
# Installs a build into a fresh temporary prefix and checks what a user gets:
# bin/datalog, which prints the project's version and runs an installed
# example as the build's own binary does; the man page, which groff formats
# without a warning (and man too, where it is installed) and which names
# every option of --help; and the README with the documents it links to.
# usage: check_install.sh BUILD_DIR
# The status is 0 when all holds, 1 when something does not, 77 (skipped)
# when groff is not installed.
set -euo pipefail
build=$(realpath "$1")
command -v groff >/dev/null || { echo "groff is not installed: skipped"; exit 77; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() { echo "install: $*"; failed=1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
binary=$prefix/bin/datalog
docs=$prefix/share/doc/datalog
page=$prefix/share/man/man1/datalog.1
[ -x "$binary" ] || { echo "install: no bin/datalog"; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$("$binary" --version)" = "datalog $version" ] || fail "--version does not print 'datalog $version'"

# The installed program on an installed example, against the build's.
"$binary" -q "$docs/examples/family.txt" "$prefix/installed.txt" || fail "the installed binary failed on family.txt"
"$build/datalog" -q "$docs/examples/family.txt" "$prefix/built.txt"
cmp -s "$prefix/installed.txt" "$prefix/built.txt" || fail "the installed binary wrote another output"

for file in README.md docs/diagnostics.md docs/output.md docs/family_graph.png examples/courses.txt; do
  [ -f "$docs/$file" ] || fail "share/doc/datalog/$file is missing"
done

[ -f "$page" ] || { echo "install: no share/man/man1/datalog.1"; exit 1; }
warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff warns about the man page: $warnings"
if command -v man >/dev/null; then
  warnings=$(MANPAGER=cat man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about the man page: $warnings"
fi
grep -q "datalog $version" "$page" || fail "the man page does not name version $version"
for option in $("$binary" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -qF -- "${option//-/\\-}" "$page" || fail "the man page does not name $option"
done
exit "$failed"
