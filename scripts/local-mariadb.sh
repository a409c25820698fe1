#!/usr/bin/env bash
# A MariaDB server of Debian's packages on this machine, for trying the export (and for
# the tests): its data lives in FOLDER, it listens on 127.0.0.1:PORT only, and it holds the
# database "tarvik" with the collector's tables (export/schema.sql) and a user "tarvik"
# with the password PASSWORD. In the collector's options: host 127.0.0.1, user tarvik.
#
#   bash scripts/local-mariadb.sh start FOLDER [PORT [PASSWORD]]   (3306, "tarvik")
#   bash scripts/local-mariadb.sh stop FOLDER
#   bash scripts/local-mariadb.sh kill FOLDER       (as a crash would: SIGKILL)
#
# "start --fresh" removes what FOLDER held first. The server keeps running until "stop".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

fresh=false
command="${1:-}"
shift || true
if [[ "${1:-}" == "--fresh" ]]; then
    fresh=true
    shift
fi
folder="${1:?usage: local-mariadb.sh start|stop|kill FOLDER [PORT [PASSWORD]]}"
port="${2:-3306}"
password="${3:-tarvik}"
mkdir -p "$folder"
folder="$(cd "$folder" && pwd)"
pidfile="$folder/mariadbd.pid"
socket="$folder/mariadbd.sock"

running() { [[ -f "$pidfile" ]] && kill -0 "$(cat "$pidfile")" 2> /dev/null; }

stop() { # signal
    running || return 0
    local pid
    pid="$(cat "$pidfile")"
    kill "-$1" "$pid" 2> /dev/null || true
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2> /dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2> /dev/null || true
}

client() { mariadb --no-defaults --socket="$socket" --user=root "$@"; }

case "$command" in
stop)
    stop TERM
    exit 0
    ;;
kill)
    stop KILL
    exit 0
    ;;
start) ;;
*)
    echo "usage: local-mariadb.sh start|stop|kill FOLDER [PORT [PASSWORD]]" >&2
    exit 2
    ;;
esac

if ! command -v mariadbd > /dev/null && [[ ! -x /usr/sbin/mariadbd ]]; then
    bash "$root/scripts/setup.sh" --database
fi
stop TERM
if $fresh; then
    rm -rf "${folder:?}/data"
fi
as=()
[[ $EUID -eq 0 ]] && as=(--user=root)
if [[ ! -d "$folder/data" ]]; then
    mariadb-install-db --no-defaults --datadir="$folder/data" "${as[@]}" \
        --auth-root-authentication-method=normal > "$folder/install.log" 2>&1
fi
/usr/sbin/mariadbd --no-defaults --datadir="$folder/data" --socket="$socket" \
    --port="$port" --bind-address=127.0.0.1 --skip-name-resolve --pid-file="$pidfile" \
    --log-error="$folder/error.log" "${as[@]}" > /dev/null 2>&1 &
for _ in $(seq 1 300); do
    client -e 'select 1' > /dev/null 2>&1 && break
    sleep 0.1
done
if ! client -e 'select 1' > /dev/null 2>&1; then
    echo "local-mariadb.sh: the server did not start; see $folder/error.log" >&2
    exit 1
fi
client <<SQL
create database if not exists tarvik;
create user if not exists 'tarvik'@'127.0.0.1' identified by '$password';
alter user 'tarvik'@'127.0.0.1' identified by '$password';
grant all on tarvik.* to 'tarvik'@'127.0.0.1';
SQL
client tarvik < "$root/export/schema.sql"
echo "MariaDB is running on 127.0.0.1:$port (data in $folder/data): database tarvik, user tarvik"
