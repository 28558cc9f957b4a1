#!/usr/bin/env bash
# Sets up, builds and runs every test: once in a normal build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Benchmarks are built in the normal build but not run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/setup.sh

jobs="$(nproc)"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

run_suite() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja -DMURMEL_WERROR="$werror" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300
}

status=0
echo "== tests: normal build"
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo || status=1
echo "== tests: AddressSanitizer + UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DMURMEL_SANITIZE=ON -DMURMEL_BENCHMARKS=OFF || status=1
exit $status
