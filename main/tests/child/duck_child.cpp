// Ducks the default sink for the crash-recovery tests, recording into the journal given, and
// waits on standard input to be killed:
//
//   murmel_duck_child <journal> <factor>...   one ducker per factor; says "ducked" once all hold
//   murmel_duck_child --stop-at <n> <journal> runs two overlapping ducks (0.5, then 0.2, released
//                                             in reverse) and stops before its n-th call to the
//                                             sound server, saying "stopped <call>"; "done" when
//                                             the run has fewer calls
//   murmel_duck_child --loop <journal>        repeats those ducks until killed, writing one "."
//                                             before each call to the sound server
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/platform/linux/sink_volume_control.h"

namespace {

using vesk_platform::AudioLevel;
using vesk_platform::AudioTarget;
using vesk_platform::OutputControls;
using vesk_platform::SystemAudioError;

// The sink control with a hook before every call, so that a test can stop the child between any
// two steps of an operation.
class HookedControl final : public vesk_platform::VolumeControl {
 public:
  HookedControl(std::shared_ptr<VolumeControl> inner, std::function<void(std::string_view)> before)
      : inner_(std::move(inner)), before_(std::move(before)) {}

  std::expected<AudioTarget, SystemAudioError> default_output() override {
    before_("default_output");
    return inner_->default_output();
  }
  std::expected<AudioLevel, SystemAudioError> read_level(const AudioTarget& target) override {
    before_("read_level");
    return inner_->read_level(target);
  }
  std::expected<OutputControls, SystemAudioError> controls(const AudioTarget& target) override {
    before_("controls");
    return inner_->controls(target);
  }
  std::expected<void, SystemAudioError> set_volumes(const AudioTarget& target, std::span<const float> volumes) override {
    before_("set_volumes");
    return inner_->set_volumes(target, volumes);
  }
  std::expected<void, SystemAudioError> set_mute(const AudioTarget& target, bool muted) override {
    before_("set_mute");
    return inner_->set_mute(target, muted);
  }

 private:
  std::shared_ptr<VolumeControl> inner_;
  std::function<void(std::string_view)> before_;
};

void say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

[[noreturn]] void wait_for_the_kill() {
  char byte;
  while (::read(0, &byte, 1) > 0) {
  }
  std::_Exit(0);
}

// Two holds on one sink: the second lowers it further, and releasing it raises it again.
bool overlapping_ducks(const std::shared_ptr<vesk_platform::DuckTable>& table, const std::filesystem::path& journal) {
  auto outer = vesk_platform::make_audio_ducker(table, journal);
  auto inner = vesk_platform::make_audio_ducker(table, journal);
  return outer->attenuate(vesk_platform::DuckLevel::scale(0.5f)) &&
         inner->attenuate(vesk_platform::DuckLevel::scale(0.2f)) && inner->restore() && outer->restore();
}

int stop_at(long stop, const std::filesystem::path& journal) {
  long calls = 0;
  auto control = std::make_shared<HookedControl>(vesk_platform::make_sink_volume_control(), [&](std::string_view call) {
    if (++calls == stop) {
      say("stopped " + std::string(call) + "\n");
      wait_for_the_kill();
    }
  });
  if (!overlapping_ducks(std::make_shared<vesk_platform::DuckTable>(control), journal)) {
    say("failed\n");
    return 1;
  }
  say("done\n");
  wait_for_the_kill();
}

int loop(const std::filesystem::path& journal) {
  auto control = std::make_shared<HookedControl>(vesk_platform::make_sink_volume_control(),
                                                 [](std::string_view) { (void)::write(1, ".", 1); });
  auto table = std::make_shared<vesk_platform::DuckTable>(control);
  while (overlapping_ducks(table, journal)) {
  }
  say("failed\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "--stop-at") return stop_at(std::strtol(args[1].c_str(), nullptr, 10), args[2]);
  if (args.size() == 2 && args[0] == "--loop") return loop(args[1]);
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: murmel_duck_child <journal> <factor>...\n");
    return 2;
  }
  std::vector<std::unique_ptr<vesk_platform::AudioDucker>> duckers;
  for (std::size_t i = 1; i < args.size(); ++i) {
    duckers.push_back(vesk_platform::make_system_ducker(std::filesystem::path(args[0])));
    auto ducked = duckers.back()->attenuate(vesk_platform::DuckLevel::scale(std::strtof(args[i].c_str(), nullptr)));
    if (!ducked || ducked->empty()) {
      std::printf("failed: %s\n", ducked ? "nothing ducked" : vesk_platform::to_string(ducked.error()).c_str());
      return 1;
    }
  }
  std::printf("ducked\n");
  std::fflush(stdout);
  char byte;
  while (::read(0, &byte, 1) > 0) {
  }
  // Standard input closed without a kill: leave the duckers to restore on the way out.
  return 0;
}
