#!/usr/bin/env bash
# Configures and builds into build/. With no argument: the program and the set-up tool only.
# "scripts/build.sh all" builds the tests as well (the test command does).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "${1:-}" = "all" ]; then
  cmake --build build --parallel "$(nproc)"
else
  cmake --build build --parallel "$(nproc)" --target vezizeder vzadmin
fi
