#!/usr/bin/env bash
# Sets up, builds and runs every test through ctest.
#   ./test.sh [ctest options]             the normal build in build/
#   ./test.sh --sanitize [ctest options]  (or ORVELLE_SANITIZE=1 ./test.sh) the same suite built
#                                         with AddressSanitizer and UndefinedBehaviorSanitizer in
#                                         build-asan/; any report fails the run
set -euo pipefail
cd "$(dirname "$0")"
sanitize="${ORVELLE_SANITIZE:-0}"
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
fi
bash scripts/install-deps.sh
if [ "$sanitize" != 1 ]; then
  bash scripts/build.sh
  cd "${BUILD_DIR:-build}"
  ctest --output-on-failure --parallel "$(nproc)" "$@"
  exit
fi

export BUILD_DIR="${BUILD_DIR:-build-asan}"
ORVELLE_CMAKE_ARGS="-DORVELLE_SANITIZE=ON" bash scripts/build.sh
cd "$BUILD_DIR"
# AddressSanitizer reports are also written to a log: one in a program a test starts
# (orvelle-cli, a helper) fails the run even when the test itself does not notice.
# (UndefinedBehaviorSanitizer reports go to standard error and end the program with a
# failure status.) Leaks are not looked for: the system's libraries (GStreamer,
# fontconfig) keep memory to the end on purpose.
logs="$PWD/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:log_path=$logs/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan"
status=0
ctest --output-on-failure --parallel "$(nproc)" "$@" || status=$?
if [ -n "$(ls -A "$logs")" ]; then
  echo "Sanitizer reports:" >&2
  for f in "$logs"/*; do
    echo "==== $f" >&2
    cat "$f" >&2
  done
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
