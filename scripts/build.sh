#!/usr/bin/env bash
# Configures and builds into build/ (the program directory is build/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
launcher=()
# A compiler cache, when there is one, makes rebuilds in several work trees cheap.
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# ORVELLE_CMAKE_ARGS: more configure options (test.sh --sanitize passes -DORVELLE_SANITIZE=ON).
read -r -a extra <<<"${ORVELLE_CMAKE_ARGS:-}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" "${extra[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
