#!/usr/bin/env bash
# Sets up, builds and runs every test: a source check and every test under AddressSanitizer and
# UndefinedBehaviorSanitizer; then the threaded components' tests under ThreadSanitizer (at -O1),
# and a stress run of those tests with more jobs than cores. Benchmarks are built but not run, in
# the ThreadSanitizer build, which keeps them compiling (they are measured in a release build, as
# the README says); the address sanitizer's executables of a GB each would need some 30 GB of disk
# for them alone. Each build is a whole build of the project on a fresh machine, so there are two
# (the sanitizers cannot share one), not a third unsanitized one: everything an unsanitized run
# would check, the sanitized runs check as well.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
source scripts/build_jobs.sh

# Tests run one per core; compilers only as many as the free memory holds (build_jobs.sh).
jobs="$(nproc)"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

# The test executables of the threaded components, one line each: their tests also run under
# ThreadSanitizer and in the stress run.
threaded_tests=(
  vesk_base_tests
  vesk_runtime_tests
  vesk_net_tests
  vesk_websocket_tests
  vesk_loopback_tests
  murmel_speech_tests
  murmel_engine_tests
  murmel_app_tests
  vesk_audio_tests
  vesk_platform_tests
  vesk_gpu_tests
  vesk_gpu_render_tests
  vesk_update_tests
  vesk_ui_tests
  murmel_i18n_tests
  murmel_ui_tests
  vesk_text_fonts_tests
  vesk_app_tests
  vesk_app_x11_tests
  vesk_font_manifest_cell_tests
  vesk_ecs_tests
  vesk_assets_tests
  vesk_global_asset_server_tests
  vesk_paint_images_cell_tests
)
threaded_list="$(IFS=';'; echo "${threaded_tests[*]}")"
# The stress run runs each threaded test this many times, with twice as many ctest jobs as cores,
# so that the tests compete for every core (once: a second round cost 1.3 of the 30 minutes the
# whole command may take).
stress_repeats=1

configure() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja -DMURMEL_WERROR="$werror" -DMURMEL_THREADED_TESTS="$threaded_list" \
    -DMURMEL_LINK_JOBS="$(link_jobs)" "$@" >/dev/null
}

# What failed, kept for a summary at the very end: a long run's log is often read from its tail,
# and the stress run's passing lines would otherwise bury an earlier stage's failure.
failures=()
# ctest writes the list only when it runs, so a stage whose build fails would show the list an
# earlier run left behind.
clear_failed_list() { rm -f "$1/Testing/Temporary/LastTestsFailed.log"; }
record_failure() {
  local stage="$1" dir="$2" failed="$2/Testing/Temporary/LastTestsFailed.log"
  failures+=("$stage")
  if [ -s "$failed" ]; then
    while IFS= read -r line; do failures+=("  $line"); done <"$failed"
    # Why they failed, in a few lines each: the assertions' and the sanitizers' own words.
    if [ -s "$dir/Testing/Temporary/LastTest.log" ]; then
      while IFS= read -r line; do failures+=("    $line"); done < <(
        grep -E -A6 ': Failure$|ERROR: (Address|Leak)Sanitizer|runtime error:|WARNING: ThreadSanitizer' \
          "$dir/Testing/Temporary/LastTest.log" | grep -v '^--$' | cut -c1-240 | head -n 48)
    fi
  else
    failures+=("  (no test failed: the build or the configuration did)")
    # The build's own words, which the tail of a long log would not show otherwise.
    if [ -s "$dir/build.log" ]; then
      while IFS= read -r line; do failures+=("  $line"); done < <(
        grep -E '^FAILED:|error:|Error [0-9]|Killed|terminated with signal|No space left|^build: ' "$dir/build.log" |
          cut -c1-400 | head -n 40)
    fi
  fi
}

# Minutes and seconds since <start> (a value of $SECONDS): each stage says how long it took.
elapsed() { local s=$((SECONDS - $1)); printf '%dm%02ds' $((s / 60)) $((s % 60)); }
# Each stage's time, repeated at the end beside the outcome.
timings=()
timed() { timings+=("$1 $(elapsed "$2")"); echo "== $1 took $(elapsed "$2")"; }

# CTest starts the tests it knows to be slowest first; a fresh folder knows none, and a test of a
# minute and a half that happens to start last would end the run alone.
seed_test_costs() {
  local costs="$1/Testing/Temporary/CTestCostData.txt"
  [ -e "$costs" ] && return
  mkdir -p "$(dirname "$costs")"
  { grep -v '^#' scripts/test_costs.txt; echo "---"; } >"$costs"
}

status=0
stage_started=$SECONDS
echo "== tests: AddressSanitizer + UndefinedBehaviorSanitizer (with the source check for coroutine shapes)"
# What LeakSanitizer may not report: memory that uninstrumented libraries keep until exit.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
clear_failed_list build-asan
clear_failed_list build-tsan
asan_built=0
# -Og: a fifth less compiler time than -O0 and quicker tests, with every frame still in the
# sanitizers' reports. Its flow analysis reports "may be used uninitialised" falsely in g++ 12, as
# ThreadSanitizer's instrumentation does; the program's own build keeps the warning.
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DMURMEL_SANITIZE=ON -DMURMEL_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG="-Og -g -Wno-maybe-uninitialized" -DCMAKE_C_FLAGS_DEBUG="-Og -g" &&
  build_with_memory_check build-asan "$(build_jobs)" && asan_built=1
timed "AddressSanitizer build" "$stage_started"

# The ThreadSanitizer build compiles while the address sanitizer's tests run when the free memory
# holds its compilers beside the tests (about 8 GB for a test run on every core); at a lower
# priority, so that the tests keep the cores they ask for and the compilers take what is idle.
# -O1, as ThreadSanitizer's own guide has it: a fifth less compiler time than the program's -O2,
# with the accesses and their orders that the optimiser leaves still checked.
build_tsan() {
  configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMURMEL_TSAN=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" &&
    build_with_memory_check build-tsan "$1" --target "${threaded_tests[@]}" murmel_benchmarks
}
test_memory_mb=8000
tsan_jobs_beside_tests=0
if memory="$(available_memory_mb)"; then
  tsan_jobs_beside_tests=$(((memory - test_memory_mb) / murmel_job_memory_mb))
  [ "$tsan_jobs_beside_tests" -gt "$(build_jobs)" ] && tsan_jobs_beside_tests="$(build_jobs)"
fi
tsan_log="$(mktemp)"
tsan_pid=""
tsan_started=$SECONDS
if [ "$asan_built" -eq 1 ] && [ "$tsan_jobs_beside_tests" -ge 2 ]; then
  echo "== ThreadSanitizer build: ${tsan_jobs_beside_tests} jobs beside the tests (its output follows them)"
  # In a process group of its own (job control on while it starts), so that it can be stopped as
  # a whole when the tests end.
  set -m
  (
    renice -n 10 -p "$BASHPID" >/dev/null 2>&1 || true
    build_tsan "$tsan_jobs_beside_tests"
    echo "== ThreadSanitizer build took $(elapsed "$tsan_started")"
  ) </dev/null >"$tsan_log" 2>&1 &
  tsan_pid=$!
  set +m
fi

stage_started=$SECONDS
if [ "$asan_built" -eq 1 ]; then
  seed_test_costs build-asan
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 300 ||
    { status=1; record_failure "AddressSanitizer run" build-asan; }
else
  status=1
  record_failure "AddressSanitizer run" build-asan
fi

timed "AddressSanitizer tests" "$stage_started"

echo "== tests: ThreadSanitizer (threaded components)"
tsan_options="suppressions=$root/scripts/tsan.supp:halt_on_error=1:second_deadlock_stack=1"
tsan_built=0
if [ -n "$tsan_pid" ]; then
  # The build beside the tests runs as many compilers as the tests left memory for. Once the tests
  # are done, what is left builds faster with a compiler per core: ninja stops at an interrupt
  # without leaving a half-written object, and the build goes on where it stopped.
  still_building=0
  kill -0 "$tsan_pid" 2>/dev/null && still_building=1
  [ "$still_building" -eq 1 ] && kill -INT -- "-$tsan_pid" 2>/dev/null
  wait "$tsan_pid" && tsan_built=1
  cat "$tsan_log"
  [ "$tsan_built" -eq 1 ] && timings+=("ThreadSanitizer build (beside the tests) $(elapsed "$tsan_started")")
  if [ "$tsan_built" -eq 0 ]; then
    # Stopped here, or failed beside the tests: a compiler or linker there may have met a test's
    # peak of memory and been killed.
    if [ "$still_building" -eq 1 ]; then
      echo "== ThreadSanitizer build: the tests are done; the rest builds on every core"
    else
      echo "== ThreadSanitizer build beside the tests failed; building what is left alone"
    fi
    build_tsan "$(build_jobs)" && tsan_built=1
    timed "ThreadSanitizer build" "$tsan_started"
  fi
else
  tsan_started=$SECONDS
  build_tsan "$(build_jobs)" && tsan_built=1
  timed "ThreadSanitizer build" "$tsan_started"
fi
rm -f "$tsan_log"
stage_started=$SECONDS
{
  [ "$tsan_built" -eq 1 ] &&
    TSAN_OPTIONS="$tsan_options" ctest --test-dir build-tsan -L threaded -j "$jobs" --output-on-failure --timeout 300
} || { status=1; record_failure "ThreadSanitizer run" build-tsan; }
timed "ThreadSanitizer tests" "$stage_started"

clear_failed_list build-asan
stage_started=$SECONDS
echo "== tests: stress run (threaded components under the address sanitizer, ${stress_repeats} round(s), $((jobs * 2)) jobs)"
ctest --test-dir build-asan -L threaded -j "$((jobs * 2))" --repeat "until-fail:${stress_repeats}" \
  --output-on-failure --timeout 300 || { status=1; record_failure "stress run" build-asan; }
timed "stress run" "$stage_started"
timings+=("the whole test command $(elapsed 0)")

echo "== times: $(IFS=','; echo "${timings[*]}" | sed 's/,/; /g')"
if [ "$status" -ne 0 ]; then
  echo "== failed:"
  printf '%s\n' "${failures[@]}"
else
  echo "== every stage passed"
fi
exit $status
