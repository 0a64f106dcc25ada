#!/usr/bin/env bash
# The stored tables on other servers: three private PostgreSQL servers (a
# coordinator and two shards, each a cluster of tests/sql/private_postgres.sh
# in a folder of its own, run by an unprivileged user, reachable by a Unix
# socket only). On the coordinator every stored table datalog_t<k> is a table
# partitioned by the hash of its first column, c0, whose two partitions are
# postgres_fdw foreign tables, one on each shard; the rows are loaded through
# the coordinator, which sends each row to its shard. Then the rules-only
# script (--sql-rules-only=postgresql), plain and with --recursive, runs on
# the coordinator twice, and what it prints must be the program's output file
# byte for byte.
#
# usage: sharded_postgres.sh [--servers 1|3] BINARY INPUT...
#   --servers 1 keeps the stored tables on the coordinator, unpartitioned,
#   for a comparison of times; the default is 3.
# Prints one line per input and mode with the seconds of the load and of the
# rules-only script's first run. Exits 0 when every output was the program's,
# 1 otherwise; 77 when PostgreSQL or postgres_fdw is not installed.
set -euo pipefail
servers=3
if [ "${1:-}" = --servers ]; then servers=$2; shift 2; fi
binary=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ] || [ ! -f "$("$bin/pg_config" --pkglibdir)/postgres_fdw.so" ]; then
  echo "sharded_postgres.sh: PostgreSQL with postgres_fdw is not installed"
  exit 77
fi
export PATH=$bin:$PATH

work=$(mktemp -d)
chmod 755 "$work"
names=(coordinator shard1 shard2)
[ "$servers" = 1 ] && names=(coordinator)
stop_all() {
  for name in "${names[@]}"; do "$here/private_postgres.sh" stop "$work/$name" >/dev/null 2>&1 || true; done
  rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 1' INT TERM HUP
for name in "${names[@]}"; do "$here/private_postgres.sh" start "$work/$name"; done
# As root the servers run as another user, and the coordinator's server
# reaches the shards as that user (peer authentication): it gets a role there.
server_user=$(stat -c %U "$work/coordinator/data")

on() {  # server database psql-argument...
  local server=$1 db=$2
  shift 2
  PGHOST=$work/$server PGOPTIONS="-c client_min_messages=warning" psql -X -q -A -t -v ON_ERROR_STOP=1 -d "$db" "$@"
}

# A fresh database "sharded" on every server; on the coordinator, the shards
# as foreign servers.
fresh_databases() {
  local name shard
  for name in "${names[@]}"; do
    PGHOST=$work/$name PGOPTIONS="-c client_min_messages=warning" dropdb --if-exists sharded
    PGHOST=$work/$name createdb -T template0 -E SQL_ASCII --locale=C sharded
  done
  [ "$servers" = 1 ] && return
  on coordinator sharded -c "CREATE EXTENSION postgres_fdw"
  for shard in shard1 shard2; do
    if [ "$server_user" != "$(id -un)" ]; then
      on "$shard" sharded -c "DO \$\$BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '$server_user')
        THEN CREATE ROLE \"$server_user\" SUPERUSER LOGIN; END IF; END\$\$"
    fi
    # batch_size sends the rows of a load a thousand to a message;
    # fetch_size reads them back as many at a time.
    on coordinator sharded -c "CREATE SERVER $shard FOREIGN DATA WRAPPER postgres_fdw
      OPTIONS (host '$work/$shard', dbname 'sharded', batch_size '1000', fetch_size '10000');
      CREATE USER MAPPING FOR CURRENT_USER SERVER $shard OPTIONS (user '$server_user')"
  done
}

# The statements of a whole script that create the stored tables, each
# turned into a partitioned table of foreign partitions, and those that make
# the partitions on the shards.
partition_tables() {  # script coordinator-out shard1-out shard2-out
  : >"$3"
  : >"$4"
  grep -E '^CREATE TABLE datalog_t[0-9]+ \(' "$1" | while read -r _ _ table columns; do
    columns=${columns%;}
    echo "CREATE TABLE $table $columns PARTITION BY HASH (c0);"
    for remainder in 0 1; do
      echo "CREATE TABLE ${table}_p$remainder $columns;" >>"$(if [ $remainder = 0 ]; then echo "$3"; else echo "$4"; fi)"
      echo "CREATE FOREIGN TABLE ${table}_p$remainder PARTITION OF $table FOR VALUES WITH (MODULUS 2, REMAINDER $remainder)
        SERVER shard$((remainder + 1)) OPTIONS (table_name '${table}_p$remainder');"
    done
  done >"$2"
}

# The stored tables' part of a whole script (its settings, the tables and
# their rows), without the statements that drop and create the tables.
stored_rows() {  # script
  sed -n '1,/^-- The rules\.$/p' "$1" | grep -Ev '^(DROP TABLE IF EXISTS|CREATE TABLE) datalog_t[0-9]+' | sed '$d'
  echo 'COMMIT;'
}

# The rows that the partitions on a shard hold.
rows_on() {  # shard
  on "$1" sharded -c "SELECT COALESCE(SUM((xpath('/row/c/text()', query_to_xml(
    'SELECT count(*) AS c FROM ' || quote_ident(tablename), false, true, '')))[1]::text::bigint), 0)
    FROM pg_tables WHERE tablename LIKE 'datalog\_t%\_p_'"
}

# The rows of each COPY go to a temporary table on the coordinator first,
# and from there to the partitioned table in one INSERT, which postgres_fdw
# sends to the shards in batches (a COPY into a foreign table goes row by
# row).
staged() {
  awk '
    copying && $0 == "\\." { print; print "INSERT INTO " table " SELECT * FROM " table "_load;"; copying = 0; next }
    !copying && /^COPY datalog_t[0-9]+ \(/ {
      table = $2
      print "CREATE TEMP TABLE " table "_load (LIKE " table ");"
      sub(/^COPY datalog_t[0-9]+/, "COPY " table "_load")
      copying = 1
    }
    { print }'
}

seconds_since() {  # start
  awk -v start="$1" -v now="$(date +%s.%N)" 'BEGIN { print now - start }'
}

failed=0
for input in "$@"; do
  fresh_databases
  "$binary" --sql=postgresql -- "$input" >"$work/whole.sql" 2>/dev/null || true
  start=$(date +%s.%N)
  if [ "$servers" = 1 ]; then
    sed -n '1,/^-- The rules\.$/p' "$work/whole.sql" | sed '$d' >"$work/stored.sql"
    echo 'COMMIT;' >>"$work/stored.sql"
  else
    partition_tables "$work/whole.sql" "$work/coordinator.sql" "$work/shard1.sql" "$work/shard2.sql"
    on shard1 sharded -f "$work/shard1.sql"
    on shard2 sharded -f "$work/shard2.sql"
    { stored_rows "$work/whole.sql" | sed -n '1,/^-- The stored tables and their rows\.$/p'
      cat "$work/coordinator.sql"
      stored_rows "$work/whole.sql" | sed '1,/^-- The stored tables and their rows\.$/d' | staged; } >"$work/stored.sql"
  fi
  on coordinator sharded -f "$work/stored.sql"
  load=$(seconds_since "$start")
  held=
  [ "$servers" = 1 ] || held=", rows on the shards: $(rows_on shard1) + $(rows_on shard2)"
  for mode in plain recursive; do
    recursive=
    [ $mode = recursive ] && recursive=--recursive
    "$binary" -q $recursive -- "$input" "$work/expected.txt" 2>/dev/null || true
    "$binary" --sql-rules-only=postgresql $recursive -- "$input" >"$work/rules.sql" 2>/dev/null || true
    if [ ! -s "$work/rules.sql" ]; then
      echo "FAILED: $input ($mode): no rules-only script"
      failed=1
      continue
    fi
    for run in 1 2; do
      start=$(date +%s.%N)
      if ! on coordinator sharded -f "$work/rules.sql" >"$work/printed.txt" 2>"$work/psql.err" ||
        ! cmp -s "$work/printed.txt" "$work/expected.txt"; then
        echo "FAILED: $input ($mode, run $run) is not the program's output file:"
        head -n 5 "$work/psql.err"
        failed=1
      fi
      [ $run = 1 ] && rules=$(seconds_since "$start")
    done
    printf '%s (%s, %s server%s): load %.2f s, rules %.2f s%s\n' "$input" "$mode" "$servers" \
      "$([ "$servers" = 1 ] || echo s)" "$load" "$rules" "$held"
  done
done
exit $failed
