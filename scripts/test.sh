#!/usr/bin/env bash
# Installs what is needed, builds, starts the services the tests use, and runs every
# test through CTest. Services started here are stopped again on the way out.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh" --tests
bash "$root/scripts/build.sh"
cd "$root/build"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --timeout 600
