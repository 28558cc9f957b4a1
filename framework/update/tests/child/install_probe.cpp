// Runs the real installation of the release staged in <updates folder>/state.json into <bundle>,
// with the system's ports, as version 1.0.0 of "ai.murmel.app" would at its exit. Every finished
// step (each file copied, then each named step) is written as one line to standard output. Paced
// ("paced" after the folders), the next step waits for one byte on standard input, so that the
// test can kill this process with SIGKILL as it begins the step after a chosen one; unpaced, the
// installation runs on and the kill lands wherever it has got to.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "framework/base/clock.h"
#include "framework/update/installation.h"
#include "framework/update/update_shared.h"
#include "framework/update/update_state_files.h"

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::string_view(argv[3]) == "paced")) {
    std::fputs("usage: vesk_update_install_probe <bundle> <updates folder> [paced]\n", stderr);
    return 2;
  }
  const bool paced = argc == 4;
  vesk_update::UpdateConfig config;
  config.app_id = "ai.murmel.app";
  config.version = "1.0.0";
  config.bundle_path = argv[1];
  config.exe_relative_path = "bin/murmel";
  config.updates_dir = argv[2];
  vesk_update::Saved saved = vesk_update::load_update_state(config.updates_dir);
  vesk_update::UpdateShared shared(std::move(config), std::move(saved), std::make_shared<vesk::SystemClock>());
  vesk_update::InstallPorts ports = vesk_update::system_install_ports();
  ports.step_done = [paced](std::string_view step) {
    const std::string line = std::string(step) + "\n";
    if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
    char go = 0;
    if (paced && ::read(STDIN_FILENO, &go, 1) != 1) _exit(4);
  };
  if (auto installed = vesk_update::install_pending_update(shared, ports); !installed) {
    std::fprintf(stderr, "%s\n", vesk_update::to_string(installed.error()).c_str());
    return 1;
  }
  return 0;
}
