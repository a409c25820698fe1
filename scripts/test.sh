#!/usr/bin/env bash
# Installs what is needed, builds, starts the services the tests use, and runs every
# test through CTest; builds the Debian package and tries it installed; then builds the
# tests that run threads with ThreadSanitizer and runs them again. Services started here
# are stopped again on the way out.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh" --tests
bash "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
(cd "$root/build" && ctest --output-on-failure --timeout 600)
bash "$root/scripts/package-check.sh"

werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_TSAN=ON \
    -DTARVIK_BENCH=OFF -DTARVIK_WERROR="$werror"
cmake --build "$root/build-tsan" -j"$(nproc)" --target threads
(cd "$root/build-tsan" && ctest --output-on-failure --timeout 600 -L threads)
