#pragma once
// Windows shown on the fake shell with CPU presenters that keep what they were shown, and the
// window events sent to them as the shell would.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/present/tests/presenter_fakes.h"
#include "framework/app/window_loop/tests/empty_tree.h"
#include "framework/app/window_loop/tests/loop_fixture.h"
#include "framework/app/window_loop/window_events.h"

namespace vesk_app::loop_testing {

struct FrameHook final : LifecycleHook {
  void first_frame() override { calls.push_back("first frame"); }
  void first_ready_frame() override { calls.push_back("first ready"); }
  void frame_presented(std::size_t window, bool, double) override {
    calls.push_back("presented " + std::to_string(window));
  }
  void user_activity() override { calls.push_back("activity"); }
  void drawable_windows_changed(std::uint64_t) override {}
  std::vector<std::string> calls;
};

struct EventRig {
  explicit EventRig(std::vector<WindowSpec> specs = {}) : fixture(std::move(specs)) {
    factory->gpu_error = present_error::NoGpuBackend{};
    fixture.app().presenters = factory;
    fixture.app().hooks.push_back(hook);
    fixture.handle(shell_event::Resumed{});
    // An empty tree that counts as mounted: enough for frames to be produced and presented.
    for (HostWindow& window : fixture.app().windows) loop_testing::mount_empty_tree(window.product_root);
  }
  void send(std::size_t index, const WindowEvent& event) {
    handle_window_event(*fixture.loop, index, event, fixture.shell);
  }
  std::size_t shows() const {
    std::size_t count = 0;
    for (const std::string& call : factory->shown->calls) count += call == "show" ? 1 : 0;
    return count;
  }
  std::shared_ptr<FakeShellWindow> native(std::size_t index) {
    return std::static_pointer_cast<FakeShellWindow>(fixture.window(index).native_window);
  }
  std::size_t lifecycles() const {
    std::size_t count = 0;
    for (const std::string& call : fixture.ports->calls) count += call.starts_with("lifecycle main 0") ? 1 : 0;
    return count;
  }

  std::shared_ptr<presenter_fakes::ScriptedPresenterFactory> factory =
      std::make_shared<presenter_fakes::ScriptedPresenterFactory>();
  std::shared_ptr<FrameHook> hook = std::make_shared<FrameHook>();
  LoopFixture fixture;
};

}  // namespace vesk_app::loop_testing
