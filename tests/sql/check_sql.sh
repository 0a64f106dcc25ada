#!/usr/bin/env bash
# Proves `datalog --sql` equal to a run: for each input, runs the program
# (datalog INPUT OUTPUT) and the translation (datalog --sql INPUT, and the
# dialect of each engine), executes every script twice in one database of
# sqlite3 and of PostgreSQL (a fresh one per script; psql stops at the first
# error), and compares what each run prints, byte for byte, with the
# program's OUTPUT file: a script replaces the tables it makes. The
# translation's diagnostics and exit status must be the run's. Where the
# translation refuses (a cycle, a malformed rule line), it must write no
# script, exit 1 and give the run's diagnostics. The script of
# --sql-rules-only, run twice after the stored tables of the whole script,
# must print the same each time; where the whole script refused an empty
# cell that a recursive component reads, the rules-only script must stop at
# it. A dialect that refuses a text or a recursion another dialect writes
# leaves the others to be checked. Every script must hold printable ASCII and
# white space only, and every script that PostgreSQL runs runs also under the
# client encodings SJIS and BIG5 (where a byte from 0x80 up may swallow the
# next), printing the same bytes and making no file.
#
# usage: check_sql.sh [--engines sqlite,postgresql,duckdb] BINARY PATH...
#   PATH is an input file, an end-to-end case folder (tests/e2e/cases/rules/
#   cycle) or a folder of them (tests/e2e/cases: every case below it). Of a
#   case, its input.txt, setup and the INPUT of its args are used; a case whose
#   args are not INPUT OUTPUT is not a run and is passed over, and so is a
#   case about the program's own limits: one run under a memory limit, or a
#   run that skips a rule whose result a grid cannot hold or that memory
#   cannot, since the script computes it). A case run with --recursive is
#   checked against the script of --sql --recursive.
# PostgreSQL is reached through the usual libpq variables (PGHOST, PGPORT,
# PGUSER); the user needs the right to create databases. Each script runs in
# a database created with the encoding SQL_ASCII and the locale C. DuckDB
# (not a default engine: it holds only UTF-8 texts) runs through the
# benchmark's node runner, bench/e2e/duckdb_script.mjs, once its package is
# installed there (npm install in bench/e2e); it keeps its database in
# memory, so there each run of a script starts from an empty one.
# The status is 0 when every input passed, 77 (skipped) when an engine's
# client is not installed, 1 otherwise.
set -u
engines=sqlite,postgresql
if [ "${1:-}" = --engines ]; then engines=$2; shift 2; fi
binary=$(realpath "$1")
shift
duckdb_runner=$(realpath "$(dirname "$0")/../../bench/e2e/duckdb_script.mjs")
case_folders=$(dirname "$0")/../e2e/tools/case_folders.sh

# The commands that ENGINE runs through.
clients_of() {  # engine
  case "$1" in
    sqlite) echo sqlite3 ;;
    postgresql) echo psql createdb dropdb ;;
    duckdb) echo node ;;
    *) echo "check_sql.sh: unknown engine '$1' (sqlite, postgresql, duckdb)" >&2; return 1 ;;
  esac
}
for engine in ${engines//,/ }; do
  clients=$(clients_of "$engine") || exit 1
  for client in $clients; do
    command -v "$client" >/dev/null && continue
    echo "check_sql.sh: $client is not installed, so $engine cannot run the scripts"
    exit 77
  done
done

passed=0
failed=0
refused=0
skipped=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The diagnostics that only a run can give (they need the rows or an output
# file) and those that only the translation gives, left out of the comparison;
# where any is, the closing count of errors and warnings differs too.
run_only='(of the result has an empty first cell|cannot (create|write) output file)'
sql_only='the script is not written'
closing_count='^datalog: [0-9]+ (error|warning)'
beyond_limits="(more rows than a table can hold|memory ran out)"
# A text that one dialect cannot write, or a recursion that only the
# PostgreSQL dialect writes: the others still write the script.
dialect_refusal='(holds bytes outside printable ASCII|is no UTF-8, which DuckDB cannot hold|writes them as a fixpoint in PL/pgSQL|a PostgreSQL row holds)' 

# Keeps the lines of FILE that do not match PATTERN, and drops the closing
# count when it dropped any line.
only_shared() {  # pattern file out
  if grep -Eq "$1" "$2"; then
    grep -Ev "$1|$closing_count" "$2" >"$3"
  else
    cp "$2" "$3"
  fi
}

differs() {  # label expected actual
  if ! cmp -s "$2" "$3"; then
    echo "  $1 differs:"
    diff -u --label expected --label actual "$2" "$3" | head -n 20 | cat -A | sed 's/^/    /'
    return 0
  fi
  return 1
}

# Runs each SCRIPT in turn in one database of ENGINE; what the k-th prints
# goes to OUT.k, the diagnostics of all to ERR.
execute() {  # engine out err script...
  local engine=$1 out=$2 err=$3 db="datalog_check_$$_$RANDOM" k=0 status=0 script
  shift 3
  : >"$err"
  rm -f engine.db
  if [ "$engine" = postgresql ]; then
    createdb -T template0 -E SQL_ASCII --locale=C "$db" 2>>"$err" || return 1
  fi
  for script in "$@"; do
    k=$((k + 1))
    case "$engine" in
      sqlite) sqlite3 engine.db <"$script" >"$out.$k" 2>>"$err" || status=1 ;;
      duckdb) node "$duckdb_runner" "$script" "$out.$k" 2>>"$err" || status=1 ;;
      # The portable script drops a table that may not be there yet: the
      # notice that PostgreSQL gives for it is no failure.
      postgresql) PGOPTIONS="-c client_min_messages=warning" psql -X -q -A -t -v ON_ERROR_STOP=1 -d "$db" \
                    -f "$script" >"$out.$k" 2>>"$err" || status=1 ;;
    esac
  done
  rm -f engine.db
  if [ "$engine" = postgresql ]; then dropdb "$db" 2>>"$err" || status=1; fi
  return $status
}

# The client encodings that each engine runs a script under: psql's own, then
# two in which a byte from 0x80 up starts a character of two bytes.
encodings_of() {  # engine
  if [ "$1" = postgresql ]; then echo default SJIS BIG5; else echo default; fi
}

# Runs the SCRIPTs in turn in one database of ENGINE and compares what each
# after the first SKIP prints with the run's output file; LABEL names the
# script in the report. The engine runs in a folder of its own, which must be
# left empty: no statement may reach a shell.
check_engine() {  # engine label skip script...
  local engine=$1 label=$2 skip=$3 ok=0 k encoding had_x shown script
  shift 3
  local scripts=()
  for script in "$@"; do scripts+=("$(realpath "$script")"); done
  for encoding in $(encodings_of "$engine"); do
    shown=$label
    [ "$encoding" = default ] || shown="$label (client encoding $encoding)"
    mkdir engine_folder
    had_x=0
    [ -e /tmp/x ] && had_x=1
    if ! (cd engine_folder && if [ "$encoding" != default ]; then export PGCLIENTENCODING=$encoding; fi &&
      execute "$engine" ../engine.out ../engine.err "${scripts[@]}") || [ -s engine.err ]; then
      echo "  $engine failed on the script of $shown:"
      head -n 5 engine.err | sed 's/^/    /'
      ok=1
    fi
    # /tmp/x is where the hostile end-to-end case's text would write.
    if [ -n "$(ls -A engine_folder)" ] || { [ $had_x = 0 ] && [ -e /tmp/x ]; }; then
      echo "  $engine made a file running the script of $shown"
      ok=1
    fi
    rm -rf engine_folder
    for ((k = skip + 1; k <= $#; ++k)); do
      differs "$engine's output for $shown, run $((k - skip))" run_output.txt "engine.out.$k" && ok=1
    done
  done
  return $ok
}

# Whether a script holds bytes other than printable ASCII and white space.
beyond_ascii() {  # script
  LC_ALL=C grep -qP '[^\t\x0b\f\r\x20-\x7e]' "$1"
}

# Checks the scripts of one input (in the current folder) against its run.
check_input() {  # input
  local input=$1 ok=0 refusals=0
  "$binary" $recursive -- "$input" run_output.txt >/dev/null 2>run.stderr </dev/null
  echo $? >run.status
  # A rule or a load beyond the program's own limits is skipped or stopped by
  # a run; the script computes it, which is what a larger engine is for.
  grep -Eq "$beyond_limits" run.stderr && return 3
  only_shared "$run_only" run.stderr run.expected_stderr
  for dialect in "" ${engines//,/ }; do
    "$binary" --sql${dialect:+=$dialect} $recursive -- "$input" >script.sql 2>sql.stderr </dev/null
    echo $? >sql.status
    only_shared "$sql_only" sql.stderr sql.compared_stderr
    # A line either side dropped changes the other's closing count as well.
    if ! cmp -s run.stderr run.expected_stderr; then grep -Ev "$closing_count" sql.compared_stderr >sql.tmp; mv sql.tmp sql.compared_stderr; fi
    if ! cmp -s sql.stderr sql.compared_stderr; then grep -Ev "$closing_count" run.expected_stderr >run.tmp; cp run.tmp run.compared_stderr; else cp run.expected_stderr run.compared_stderr; fi
    differs "diagnostics of --sql${dialect:+=$dialect}" run.compared_stderr sql.compared_stderr && ok=1
    if [ ! -s script.sql ]; then
      if [ "$(cat sql.status)" != 1 ] || ! grep -q ': error: ' sql.stderr; then
        echo "  --sql${dialect:+=$dialect} wrote no script but gave no error (exit $(cat sql.status))"
        ok=1
      fi
      # A text beyond what one dialect can write leaves the others to check.
      if grep -Eq "$dialect_refusal" sql.stderr; then refusals=$((refusals + 1)); continue; fi
      [ $ok = 0 ] && return 2
      return $ok
    fi
    if beyond_ascii script.sql; then
      echo "  --sql${dialect:+=$dialect} wrote bytes beyond printable ASCII"
      ok=1
    fi
    differs "exit status of --sql${dialect:+=$dialect}" run.status sql.status && ok=1
    for engine in ${engines//,/ }; do
      [ -n "$dialect" ] && [ "$dialect" != "$engine" ] && continue
      check_engine "$engine" "--sql${dialect:+=$dialect}" 0 script.sql script.sql || ok=1
    done
  done
  check_rules_only "$input" || ok=1
  [ $ok = 0 ] && [ $refusals -gt 0 ] && return 2
  return $ok
}

# The rules-only script, twice, over the stored tables that the whole script
# makes; where the portable script cannot hold a text, in the engine's own
# dialect.
check_rules_only() {  # input
  local ok=0 option
  for engine in ${engines//,/ }; do
    [ "$engine" = duckdb ] && continue
    option=--sql
    "$binary" "$option" $recursive -- "$1" >full.sql 2>/dev/null </dev/null
    [ -s full.sql ] || option=--sql=$engine
    "$binary" "$option" $recursive -- "$1" >full.sql 2>/dev/null </dev/null
    "$binary" "$option" --sql-rules-only $recursive -- "$1" >rules.sql 2>rules.stderr </dev/null
    # A recursion beyond the engine's dialect has no script to check, with
    # the stored rows or without.
    if [ ! -s full.sql ] && [ ! -s rules.sql ]; then continue; fi
    # Without the stored rows, the script cannot know that no cell is empty,
    # which a recursive component's closure query needs.
    if [ -n "$recursive" ] && [ ! -s rules.sql ] && grep -q 'may hold an empty cell' rules.stderr; then continue; fi
    if [ ! -s full.sql ]; then
      # The whole script refused rows that the rules-only one, which cannot
      # see them, must refuse when it meets them.
      "$binary" "$option" -- "$1" >full.sql 2>/dev/null </dev/null
      stored_part full.sql >stored.sql
      check_stops "$engine" "$option --sql-rules-only" stored.sql rules.sql || ok=1
      continue
    fi
    stored_part full.sql >stored.sql
    check_engine "$engine" "$option --sql-rules-only" 1 stored.sql rules.sql rules.sql || ok=1
  done
  return $ok
}

# The part of a whole script that makes the stored tables.
stored_part() {  # script
  sed -n '1,/^-- The stored tables and their rows\.$/p' "$1"
  sed -n '/^-- The stored tables and their rows\.$/,/^-- The rules\.$/p' "$1" | sed '1d;$d'
  echo 'COMMIT;'
}

# The script SCRIPT, run after STORED in one database of ENGINE, must stop
# with the error of a recursion that reads an empty cell and print nothing.
check_stops() {  # engine label stored script
  if (execute "$1" engine.out engine.err "$(realpath "$3")" "$(realpath "$4")") ||
    ! grep -q 'read a table that holds an empty cell' engine.err || [ -s engine.out.2 ]; then
    echo "  $1 did not stop the script of $2 at the empty cell it reads:"
    head -n 5 engine.err | sed 's/^/    /'
    return 1
  fi
}

# The INPUT of a case's command line when it is a run over a file: options
# (such as -q) stand anywhere before "--"; one that asks for no run (help,
# the picture, the script) or an INPUT read from standard input is no run.
run_input() {  # args...
  local word ended=0
  local operands=()
  for word in "$@"; do
    if [ $ended = 0 ] && [ "$word" = "--" ]; then ended=1; continue; fi
    if [ $ended = 0 ] && [ "${word#-}" != "$word" ] && [ "$word" != "-" ]; then
      case $word in -q | --quiet | --recursive) continue ;; *) return 1 ;; esac
    fi
    operands+=("$word")
  done
  [ ${#operands[@]} -ge 2 ] && [ "${operands[0]}" != "-" ] && echo "${operands[0]}"
}

checked=0
recursive=
check_path() {  # path
  checked=$((checked + 1))
  local path folder=$work/$checked input=input.txt
  recursive=
  path=$(realpath "$1")
  mkdir "$folder"
  if [ -d "$path" ]; then
    local args="input.txt output.txt"
    [ -f "$path/args" ] && args=$(cat "$path/args")
    input=$(run_input $args) || return 3
    case " $args " in *" --recursive "*) recursive=--recursive ;; esac
    # A case run under a memory limit is about the program's own limits.
    [ -f "$path/memory_limit" ] && return 3
    [ -f "$path/input.txt" ] && cp "$path/input.txt" "$folder/input.txt"
    [ -f "$path/setup" ] && (cd "$folder" && bash "$path/setup" "$path" >/dev/null 2>&1)
    # A pipe or a device yields its bytes once, to the run: the script could
    # only wait for more.
    if [ ! -f "$folder/$input" ]; then
      rm -rf "$folder"
      return 3
    fi
  else
    cp "$path" "$folder/input.txt"
  fi
  (cd "$folder" && check_input "$input")
  local status=$?
  chmod -R u+rwx "$folder" 2>/dev/null
  rm -rf "$folder"
  return $status
}

# Each PATH, a folder of cases given as the cases below it.
paths=()
for path in "$@"; do
  if [ -d "$path" ] && [ ! -f "$path/expected_status" ]; then
    mapfile -t -O ${#paths[@]} paths < <(bash "$case_folders" "$path" | sed "s#^#${path%/}/#")
  else
    paths+=("$path")
  fi
done

for path in "${paths[@]}"; do
  check_path "$path"
  case $? in
    0) passed=$((passed + 1)) ;;
    2) refused=$((refused + 1)); passed=$((passed + 1)); echo "refused (as a run would fail, or by a dialect that cannot hold a text): $path" ;;
    3) skipped=$((skipped + 1)) ;;
    *) failed=$((failed + 1)); echo "FAILED: $path" ;;
  esac
done
echo "sql: $passed passed, $failed failed ($refused of them refused; $skipped passed over: no run, or a run beyond the program's limits)"
[ "$failed" -eq 0 ]
