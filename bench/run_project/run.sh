#!/usr/bin/env bash
# Builds and runs the project-run benchmark, installing the comparison runner
# into this folder first (never globally, never for the tests).
#   bench/run_project/run.sh [build dir] [benchmark arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
shift || true
if [ ! -f "$here/node_modules/newman/bin/newman.js" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target run_project_bench -j"$(nproc)"
exec "$build/bench/run_project/run_project_bench" "$@"
