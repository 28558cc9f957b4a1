#!/usr/bin/env bash
# Sets up, builds and runs the program. Arguments are passed to murmel.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
source scripts/build_jobs.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
build_with_memory_check build "$(build_jobs)" --target murmel
exec build/main/murmel "$@"
