#!/usr/bin/env bash
# Installs what building the collector needs on Debian 12, as root; with --tests also what
# its tests and the package check need, with --package what building the Debian package
# needs, with --database a MariaDB server to try the export with, with --bench
# what the benchmarks compare against. Safe to run again.
set -euo pipefail

packages=(g++ cmake make pkg-config libmariadb-dev libsqlite3-dev libcurl4-openssl-dev
          libmaxminddb-dev
          qt6-base-dev qt6-charts-dev libqt6opengl6-dev libqt6sql6-mysql
          qt6-httpserver-dev qt6-websockets-dev
          fonts-dejavu-core fonts-dejavu-extra ieee-data)
case "${1:-}" in
    --tests) packages+=(softflowd mariadb-server-core mariadb-client-core
                        busybox socat netcat-openbsd shellcheck dpkg-dev file xvfb xauth
                        openssl curl python3 chromium prometheus
                        mariadb-server galera-4 rsync sqlite3 faketime libfaketime
                        python3-aiosmtpd libmaxmind-db-writer-perl mmdb-bin pmacct) ;;
    --database) packages+=(mariadb-server-core mariadb-client-core) ;;
    --galera) packages+=(mariadb-server mariadb-client-core galera-4 rsync) ;;
    --bench) packages+=(softflowd nfdump pmacct mariadb-server-core mariadb-client-core) ;;
    --package) packages+=(dpkg-dev file) ;;
    --screenshot) packages+=(xvfb xauth imagemagick) ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    # Packages of servers (MariaDB, Prometheus) start their system services when installed;
    # the tests start their own, on their own ports, and want none running beside them.
    guard=/usr/sbin/policy-rc.d
    made_guard=false
    if [[ ! -e $guard ]]; then
        printf '#!/bin/sh\nexit 101\n' > "$guard"
        chmod 0755 "$guard"
        made_guard=true
    fi
    status=0
    apt-get update && apt-get install -y --no-install-recommends "${missing[@]}" || status=$?
    if $made_guard; then rm -f "$guard"; fi
    if ((status != 0)); then exit "$status"; fi
fi
