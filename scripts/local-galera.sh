#!/usr/bin/env bash
# A MariaDB Galera cluster of three nodes on this machine, from Debian's packages, for trying
# the export against several servers (and for the tests). Node N (1-3) keeps its data in
# FOLDER/nodeN and listens for SQL on 127.0.0.1:BASE+N only; the nodes talk to each other on
# 127.0.0.1 ports BASE+10+N (group) and BASE+20+N (incremental state transfer), and a node
# that joins copies the others' data with rsync. Every node holds the database "tarvik" with
# the collector's tables and a user "tarvik" with the password PASSWORD. In the collector's
# options, "Server Host or IP": 127.0.0.1:BASE+1,127.0.0.1:BASE+2,127.0.0.1:BASE+3.
#
#   bash scripts/local-galera.sh start FOLDER [BASE [PASSWORD]]   (3340, "tarvik")
#   bash scripts/local-galera.sh stop FOLDER
#   bash scripts/local-galera.sh kill FOLDER N      (node N, as a crash would: SIGKILL)
#
# "start" begins from empty data folders. The nodes run until "stop".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
command="${1:-}"
folder="${2:?usage: local-galera.sh start|stop|kill FOLDER [BASE [PASSWORD]] | kill FOLDER N}"
mkdir -p "$folder"
folder="$(cd "$folder" && pwd)"

pid_of() { cat "$folder/node$1/mariadbd.pid" 2> /dev/null; }
running() { local pid; pid="$(pid_of "$1")" && kill -0 "$pid" 2> /dev/null; }
stop_node() { # N SIGNAL
    running "$1" || return 0
    local pid
    pid="$(pid_of "$1")"
    kill "-$2" "$pid" 2> /dev/null || true
    for _ in $(seq 1 300); do
        kill -0 "$pid" 2> /dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2> /dev/null || true
}
client() { # N ARGS...
    local n="$1"
    shift
    mariadb --no-defaults --socket="$folder/node$n/mariadbd.sock" --user=root "$@"
}

case "$command" in
stop)
    # The last node to stop is the one that could start the cluster again.
    for n in 3 2 1; do stop_node "$n" TERM; done
    exit 0
    ;;
kill)
    stop_node "${3:?which node}" KILL
    exit 0
    ;;
start) ;;
*)
    echo "usage: local-galera.sh start|stop|kill FOLDER ..." >&2
    exit 2
    ;;
esac

base="${3:-3340}"
password="${4:-tarvik}"
if [[ ! -x /usr/sbin/mariadbd ]] || [[ ! -e /usr/lib/galera/libgalera_smm.so ]] ||
    ! command -v rsync > /dev/null || ! command -v wsrep_sst_rsync > /dev/null; then
    bash "$root/scripts/setup.sh" --galera
fi
for n in 3 2 1; do stop_node "$n" TERM; done
cluster="gcomm://127.0.0.1:$((base + 11)),127.0.0.1:$((base + 12)),127.0.0.1:$((base + 13))"
as=()
[[ $EUID -eq 0 ]] && as=(user=root)

configure() { # N: the node's folder and option file
    local n="$1" dir="$folder/node$1"
    rm -rf "$dir"
    mkdir -p "$dir/data"
    # mariadbd ignores an option file that anybody may write.
    cat > "$dir/my.cnf" << CNF
[mariadbd]
datadir=$dir/data
socket=$dir/mariadbd.sock
pid-file=$dir/mariadbd.pid
log-error=$dir/error.log
port=$((base + n))
bind-address=127.0.0.1
skip-name-resolve
${as[*]:-}
innodb_buffer_pool_size=64M
innodb_log_file_size=48M
binlog_format=ROW
default_storage_engine=InnoDB
innodb_autoinc_lock_mode=2
wsrep_on=ON
wsrep_provider=/usr/lib/galera/libgalera_smm.so
wsrep_cluster_name=tarvik-test
wsrep_cluster_address=$cluster
wsrep_node_name=node$n
wsrep_node_address=127.0.0.1:$((base + 10 + n))
wsrep_provider_options="gmcast.listen_addr=tcp://127.0.0.1:$((base + 10 + n));ist.recv_addr=127.0.0.1:$((base + 20 + n));gcache.size=64M"
wsrep_sst_method=rsync
wsrep_sst_receive_address=127.0.0.1:$((base + 30 + n))
CNF
    chmod 0644 "$dir/my.cnf"
    # The state transfer runs unprivileged: it must be able to read and write the data.
    chmod 0777 "$dir" "$dir/data"
}

synced() { # N
    client "$1" -N -e "show status like 'wsrep_local_state_comment'" 2> /dev/null | grep -q Synced
}
wait_synced() { # N
    for _ in $(seq 1 1200); do
        synced "$1" && return 0
        [[ -f "$folder/node$1/mariadbd.pid" ]] && ! running "$1" && break
        sleep 0.1
    done
    echo "local-galera.sh: node $1 did not join; see $folder/node$1/error.log" >&2
    tail -20 "$folder/node$1/error.log" >&2 || true
    exit 1
}

for n in 1 2 3; do configure "$n"; done
installer_as=()
[[ $EUID -eq 0 ]] && installer_as=(--user=root)
mariadb-install-db --defaults-file="$folder/node1/my.cnf" "${installer_as[@]}" \
    --auth-root-authentication-method=normal > "$folder/node1/install.log" 2>&1
chmod -R a+rwX "$folder/node1/data"
/usr/sbin/mariadbd --defaults-file="$folder/node1/my.cnf" --wsrep-new-cluster > /dev/null 2>&1 &
wait_synced 1
client 1 << SQL
create database if not exists tarvik;
create user if not exists 'tarvik'@'127.0.0.1' identified by '$password';
alter user 'tarvik'@'127.0.0.1' identified by '$password';
grant all on tarvik.* to 'tarvik'@'127.0.0.1';
SQL
client 1 tarvik < "$root/export/schema.sql"
for n in 2 3; do
    /usr/sbin/mariadbd --defaults-file="$folder/node$n/my.cnf" > /dev/null 2>&1 &
    wait_synced "$n"
done
echo "Galera cluster of three nodes on 127.0.0.1:$((base + 1)),127.0.0.1:$((base + 2)),127.0.0.1:$((base + 3)) (data in $folder): database tarvik, user tarvik"
