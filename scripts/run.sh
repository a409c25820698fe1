#!/usr/bin/env bash
# Installs what is needed, builds, and starts the collector in the current directory
# (where it keeps tarvik.cfg).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" tarvik
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "No display found: starting the collector without a window (offscreen)."
    echo "It listens on UDP 2055 and 2056; stop it with Ctrl+C (its configuration is saved)."
    export QT_QPA_PLATFORM=offscreen
fi
exec "$root/build/tarvik"
