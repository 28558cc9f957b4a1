/*
 * Checks that launch and exit hooks reach the registered extensions in order, using extensions
 * that write what they hear into one common list.
 */
#include "framework/app/launch_extension.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk_app {
namespace {

// Writes each hook it hears, with its name, into one list shared by all of them.
class RecordingExtension final : public LaunchExtension {
 public:
  RecordingExtension(std::string name, std::vector<std::string>& heard) : name_(std::move(name)), heard_(heard) {}
  void launched(const ExtensionHandles& handles) override {
    heard_.push_back(name_ + " launched at " + std::to_string(handles.launch_time_ns) +
                     (handles.sink ? " with the sink" : " without a sink"));
  }
  void exited(RunExit reason) override {
    heard_.push_back(name_ + " exited " + std::to_string(static_cast<int>(reason)));
  }

 private:
  std::string name_;
  std::vector<std::string>& heard_;
};

TEST(LaunchExtensions, HooksRunInRegistrationOrderAndAnExitCodeOfThreeCallsNone) {
  std::vector<std::string> heard;
  // The null entry in the middle must be skipped without disturbing its neighbours.
  const LaunchExtensions extensions{std::make_shared<RecordingExtension>("first", heard), nullptr,
                                    std::make_shared<RecordingExtension>("second", heard)};
  call_launch_hooks(extensions, ExtensionHandles{new_app_event_sink(), {}, 42});
  EXPECT_EQ(heard, (std::vector<std::string>{"first launched at 42 with the sink", "second launched at 42 with the sink"}));

  // Exit hooks run in the same order as launch hooks, not in reverse. Code 3 reaches no extension
  // at all.
  const struct {
    int code;
    std::vector<std::string> heard;
  } cases[] = {
      {0, {"first exited 0", "second exited 0"}},
      {1, {"first exited 1", "second exited 1"}},
      {2, {"first exited 2", "second exited 2"}},
      {3, {}},
  };
  for (const auto& c : cases) {
    // Clears the earlier entries, so that each row is compared with its own calls only.
    heard.clear();
    call_exit_hooks(extensions, static_cast<RunExit>(c.code));
    EXPECT_EQ(heard, c.heard) << "exit code " << c.code;
  }
}

}  // namespace
}  // namespace vesk_app
