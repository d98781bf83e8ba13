#!/usr/bin/env bash
# Builds the program. With no argument: the program, the set-up tool and the GDB file viewer only,
# in build-demo/, for running (optimised as the tested build, without debug information, no tests
# configured): what scripts/demo.sh starts. "scripts/build.sh all" configures build/ for
# development (with debug information) and builds everything with the tests (the test command does).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "all" ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --parallel "$(nproc)"
else
  cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
        "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" -DVZ_BUILD_TESTS=OFF >/dev/null
  cmake --build build-demo --parallel "$(nproc)" --target vezizeder vzadmin TerravueViewer vzgisread
fi
