#!/usr/bin/env bash
# A private PostgreSQL server for the SQL checker: a new cluster in a
# temporary folder, reachable only through a Unix socket in that folder (no
# TCP), run by an unprivileged user, with peer authentication (the connecting
# operating-system user is the database user).
#
#   private_postgres.sh start FOLDER   creates the cluster and starts it
#   private_postgres.sh stop FOLDER    stops it and removes FOLDER
#
# After start, PGHOST=FOLDER reaches the server as the user who started it;
# that user is the cluster's superuser. As root, the server runs as the
# user postgres (created by Debian's package), or datalog-postgres when that
# user is missing.
set -euo pipefail
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/pg_ctl" ] || { echo "private_postgres.sh: no PostgreSQL server binaries under /usr/lib/postgresql" >&2; exit 1; }
folder=$2
client=$(id -un)

as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u "$server_user" -- "$@"; else "$@"; fi
}

server_user=$client
if [ "$(id -u)" -eq 0 ]; then
  server_user=postgres
  if ! id -u postgres >/dev/null 2>&1; then
    server_user=datalog-postgres
    id -u "$server_user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$server_user"
  fi
fi

case $1 in
  start)
    mkdir -p "$folder"
    chmod 700 "$folder"
    [ "$server_user" != "$client" ] && chown "$server_user" "$folder"
    as_server "$bin/initdb" -D "$folder/data" -U "$client" -E SQL_ASCII --locale=C \
      --auth-local=peer --auth-host=reject >"$folder/initdb.log" 2>&1 ||
      { cat "$folder/initdb.log" >&2; exit 1; }
    # Durability is of no use to a throw-away cluster; a runaway query must
    # fail before its temporary files fill the disk.
    as_server "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -s start \
      -o "-c listen_addresses='' -c unix_socket_directories='$folder' -c fsync=off -c full_page_writes=off \
          -c temp_file_limit=8GB" ||
      { cat "$folder/server.log" >&2; exit 1; }
    ;;
  stop)
    [ -d "$folder/data" ] && as_server "$bin/pg_ctl" -D "$folder/data" -w -s -m fast stop || true
    rm -rf "$folder"
    ;;
  *) echo "usage: private_postgres.sh start|stop FOLDER" >&2; exit 2 ;;
esac
