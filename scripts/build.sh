#!/usr/bin/env bash
# Builds the program. With no argument: the program, the set-up tool, the GDB file viewer and the
# survey-file reader only,
# in build-demo/, for running (optimised as the tested build, without debug information, no tests
# configured): what scripts/demo.sh starts. "scripts/build.sh all" configures build/ for
# development (with debug information) and builds everything with the tests (the test command does);
# "scripts/build.sh sanitize" the readers of outside files with their tests under AddressSanitizer
# and UBSan, in build-sanitize/.
set -euo pipefail
cd "$(dirname "$0")/.."
# CMake's words are shown only when it fails (a missing package is named there).
configure() {
  local log
  log=$(mktemp)
  if ! cmake "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "The build cannot be configured: see above." >&2
    exit 1
  fi
  rm -f "$log"
}
if [ "${1:-}" = "all" ]; then
  configure -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build --parallel "$(nproc)"
elif [ "${1:-}" = "sanitize" ]; then
  configure -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVZ_SANITIZE_READERS=ON
  cmake --build build-sanitize --parallel "$(nproc)"
else
  configure -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
        "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" -DVZ_BUILD_TESTS=OFF
  cmake --build build-demo --parallel "$(nproc)" --target vezizeder vzadmin TerravueViewer vzgisread
fi
