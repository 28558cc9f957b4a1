# shellcheck shell=bash
# Sourced by run.sh and test.sh: how many compilers may run at once, and a build that says when it
# failed for want of memory.
#
# The largest translation units (the Beast and Asio servers and clients of framework/loopback and
# framework/websocket at -O2, and the sanitizer builds' batches of sixteen test files) peak at 2.0
# to 2.4 GB resident with line tables (3.2 GB with full debug information, MURMEL_DEBUG_INFO=full), so a machine with many cores and little free memory cannot
# run a compiler per core: the kernel kills one, and the build fails with a message that says
# nothing of memory.

# MiB one compiler job may need; MURMEL_JOB_MEMORY_MB overrides it (3300 for full debug information).
murmel_job_memory_mb="${MURMEL_JOB_MEMORY_MB:-2600}"

# The memory the kernel says new work can use without swapping, in MiB (nothing when unknown).
available_memory_mb() {
  awk '/^MemAvailable:/ { printf "%d\n", $2 / 1024; found = 1 } END { if (!found) exit 1 }' /proc/meminfo 2>/dev/null
}

# The smaller of the cores and the available memory divided by <MiB per job>, at least 1; the cores
# when the memory is unknown. <override>, when not empty, is used as it is.
jobs_for_memory() {
  local override="$1" per_job_mb="$2"
  if [ -n "$override" ]; then
    echo "$override"
    return
  fi
  local cores memory by_memory
  cores="$(nproc)"
  if ! memory="$(available_memory_mb)"; then
    echo "$cores"
    return
  fi
  by_memory=$((memory / per_job_mb))
  [ "$by_memory" -lt 1 ] && by_memory=1
  [ "$by_memory" -lt "$cores" ] && echo "$by_memory" || echo "$cores"
}

# How many compilers may run at once; MURMEL_BUILD_JOBS, when set, is used as it is.
build_jobs() { jobs_for_memory "${MURMEL_BUILD_JOBS:-}" "$murmel_job_memory_mb"; }

# MiB one link of a sanitized test executable may need (the largest reach 6.5 GB resident);
# MURMEL_LINK_MEMORY_MB overrides it.
murmel_link_memory_mb="${MURMEL_LINK_MEMORY_MB:-7000}"

# How many links may run at once; MURMEL_LINK_JOBS, when set, is used as it is.
link_jobs() { jobs_for_memory "${MURMEL_LINK_JOBS:-}" "$murmel_link_memory_mb"; }

# Runs `cmake --build <dir> -j <jobs> [args...]`, its output kept in <dir>/build.log. When it fails
# and a compiler was killed, or the machine is short of memory or disk now, says so on standard
# error and in the log; the build's own status is returned.
build_with_memory_check() {
  local dir="$1" jobs="$2"
  shift 2
  local output="$dir/build.log" status=0
  mkdir -p "$dir"
  cmake --build "$dir" -j "$jobs" "$@" 2>&1 | tee "$output" || status=${PIPESTATUS[0]}
  if [ "$status" -ne 0 ]; then
    local memory
    memory="$(available_memory_mb || echo unknown)"
    local what=""
    if grep -q "Killed signal terminated program\|terminated with signal 9" "$output"; then
      what="a compiler or linker was killed, most likely for want of memory"
    elif [ "$memory" != unknown ] && [ "$memory" -lt "$murmel_job_memory_mb" ]; then
      what="failed while the machine is short of memory"
    fi
    if [ -n "$what" ]; then
      echo "build: ${what} (${memory} MiB available now, about ${murmel_job_memory_mb} MiB per compiler job," \
        "${murmel_link_memory_mb} MiB per link, ${jobs} jobs): close other programs, or set MURMEL_BUILD_JOBS" \
        "(compilers) or MURMEL_LINK_JOBS (links, when a linker was killed) to fewer, and run again" |
        tee -a "$output" >&2
    fi
    local disk
    disk="$(df -Pm "$dir" 2>/dev/null | awk 'NR == 2 { print $4 }')"
    if [ -n "$disk" ] && [ "$disk" -lt 2048 ]; then
      echo "build: the disk holding $dir has only ${disk} MiB free" | tee -a "$output" >&2
    fi
  fi
  return "$status"
}
