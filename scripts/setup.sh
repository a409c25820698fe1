#!/usr/bin/env bash
# Installs what building the collector needs on Debian 12, as root; with --tests also what
# its tests and the package check need, with --package what building the Debian package
# needs, with --database a MariaDB server to try the export with, with --bench
# what the benchmarks compare against. Safe to run again.
set -euo pipefail

packages=(g++ cmake make pkg-config libmariadb-dev
          qt6-base-dev qt6-charts-dev libqt6opengl6-dev libqt6sql6-mysql
          fonts-dejavu-core fonts-dejavu-extra ieee-data)
case "${1:-}" in
    --tests) packages+=(softflowd mariadb-server-core mariadb-client-core
                        busybox socat netcat-openbsd shellcheck dpkg-dev file xvfb xauth
                        openssl) ;;
    --database) packages+=(mariadb-server-core mariadb-client-core) ;;
    --bench) packages+=(softflowd nfdump mariadb-server-core mariadb-client-core) ;;
    --package) packages+=(dpkg-dev file) ;;
    --screenshot) packages+=(xvfb xauth imagemagick) ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
