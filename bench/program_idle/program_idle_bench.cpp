// The real program at rest against the same program drawing every frame. Each iteration is one
// second of wall time; the counters are the program's CPU time in that second (from /proc, so
// what the program spends, not what this process waits) as a percentage of one core.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
// After the other headers: Xlib's macros (None, Bool) would break them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/testing/dbus_session.h"
#include "framework/testing/process_cost.h"
#include "framework/testing/xvfb_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::uint64_t cpu_ticks(pid_t pid) {
  const std::optional<vesk_testing::ProcessCost> cost = vesk_testing::process_cost(pid);
  return cost ? cost->cpu_ticks : 0;
}

// One program on a private desktop for the whole run: a first run, so that its window opens.
struct RunningProgram {
  std::unique_ptr<vesk_testing::XvfbServer> xvfb;
  std::unique_ptr<vesk_testing::DbusSession> bus;
  fs::path home;
  pid_t pid = -1;
  Display* pointer = nullptr;
  std::string failure;

  RunningProgram() {
    auto started = vesk_testing::XvfbServer::start();
    if (!started) {
      failure = started.error();
      return;
    }
    xvfb = std::move(*started);
    auto session = vesk_testing::DbusSession::start();
    if (!session) {
      failure = session.error();
      return;
    }
    bus = std::move(*session);
    home = fs::temp_directory_path() / fmt::format("bench-program-idle-{}", ::getpid());
    fs::create_directories(home);
    const std::vector<std::string> environment = {
        "HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
        "XDG_DATA_HOME=" + (home / "data").string(), "XDG_RUNTIME_DIR=" + home.string(),
        "DISPLAY=" + xvfb->display(), "DBUS_SESSION_BUS_ADDRESS=" + bus->address(),
        "PULSE_SERVER=unix:" + (home / "no-pulse").string()};
    pid = ::fork();
    if (pid == 0) {
      std::vector<char*> envp;
      for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
      envp.push_back(nullptr);
      char* argv[] = {const_cast<char*>(MURMEL_BINARY), nullptr};
      ::execve(MURMEL_BINARY, argv, envp.data());
      ::_exit(127);
    }
    pointer = XOpenDisplay(xvfb->display().c_str());
    // The start's frames and settling: the program rests once a second costs it under 2 ticks.
    for (int second = 0; second < 30; ++second) {
      const std::uint64_t before = cpu_ticks(pid);
      std::this_thread::sleep_for(1s);
      if (second >= 3 && cpu_ticks(pid) - before <= 2) break;
    }
  }
  ~RunningProgram() {
    if (pointer != nullptr) XCloseDisplay(pointer);
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
  }
};

RunningProgram& program() {
  static RunningProgram running;
  return running;
}

double idle_percent = 0.0;

void BM_ProgramAtRest(benchmark::State& state) {
  RunningProgram& running = program();
  if (!running.failure.empty()) {
    state.SkipWithError(running.failure.c_str());
    return;
  }
  const std::uint64_t before = cpu_ticks(running.pid);
  for (auto _ : state) std::this_thread::sleep_for(1s);
  idle_percent = vesk_testing::core_percent(cpu_ticks(running.pid) - before, static_cast<double>(state.iterations()));
  state.counters["cpu_percent"] = idle_percent;
}
BENCHMARK(BM_ProgramAtRest)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

// The pointer crosses the window's rows 60 times a second: every second draws at the display's
// rate, as every second did before the frames came to rest.
void BM_ProgramDrawingEveryFrame(benchmark::State& state) {
  RunningProgram& running = program();
  if (!running.failure.empty() || running.pointer == nullptr) {
    state.SkipWithError(running.failure.empty() ? "no pointer connection" : running.failure.c_str());
    return;
  }
  const std::uint64_t before = cpu_ticks(running.pid);
  int step = 0;
  for (auto _ : state) {
    const auto until = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < until) {
      XTestFakeMotionEvent(running.pointer, -1, 40 + (step % 40) * 12, 100 + (step % 8) * 40, CurrentTime);
      XFlush(running.pointer);
      ++step;
      std::this_thread::sleep_for(16ms);
    }
  }
  const double drawing = vesk_testing::core_percent(cpu_ticks(running.pid) - before, static_cast<double>(state.iterations()));
  state.counters["cpu_percent"] = drawing;
  if (drawing > 0.0) state.counters["rest_over_drawing"] = idle_percent / drawing;
}
BENCHMARK(BM_ProgramDrawingEveryFrame)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
