#pragma once
// The presenter tests' fixture: a private Xvfb, the shell's event loop on it (never run: the
// presenters' window calls answer at once) and its windows opened and shown.
#include <gtest/gtest.h>

#include <memory>

#include "framework/app/shell_x11/x11_shell.h"
#include "framework/testing/xvfb_server.h"

namespace vesk_app::x11_shell {

class X11PresenterWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = vesk_testing::XvfbServer::start();
    VESK_END_TEST_WITHOUT(started);
    xvfb_ = std::move(*started);
    auto opened = open_x11_event_loop(xvfb_->display());
    ASSERT_TRUE(opened) << opened.error();
    loop_ = std::move(*opened);
  }
  NativeWindow open_window(bool transparent, std::uint32_t width, std::uint32_t height) {
    auto created = loop_->create_window(
        ordinary_window_request("presenter", {double(width), double(height)}, false, transparent));
    EXPECT_TRUE(created) << created.error();
    if (!created) return nullptr;
    (*created)->set_visible(true);
    return *created;
  }

  std::unique_ptr<vesk_testing::XvfbServer> xvfb_;
  std::unique_ptr<ShellEventLoop> loop_;
};

}  // namespace vesk_app::x11_shell
