// A server that goes away in the middle of a client's conversation: while Xlib opens the
// connection, and while libXi first reads the server's XInput version. Either point is met by
// chance when a real server dies; a stand-in server hangs up at exactly that request.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>

#include <atomic>
#include <string>

#include "framework/platform/linux/tests/scripted_x_server.h"
#include "framework/platform/linux/x11_errors.h"
#include "framework/platform/linux/x11_xinput.h"
#include "framework/testing/real_components.h"
#include "framework/testing/xvfb_server.h"

namespace vesk_platform::x11 {
namespace {

using testing::answer_core;
using testing::ScriptedXServer;
using testing::XAnswer;
using testing::XRequest;

class X11ConnectionLoss : public ::testing::Test {
 protected:
  // As in the program, which ignores SIGPIPE: a request written to the dead socket fails instead.
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }
};

TEST_F(X11ConnectionLoss, AServerGoingAwayWhileTheConnectionOpensIsADisplayThatCannotBeOpened) {
  // Xlib's default for a loss while it opens a connection ends the process; this test would
  // then end without a result. The server goes away while Xlib waits for the root window's
  // resources, once the screens' graphics contexts are made: a loss inside XCreateGC would leave
  // that one unreachable, which the leak checker reports.
  auto dying = ScriptedXServer::start([](const XRequest& request) {
    constexpr std::uint8_t kGetProperty = 20;
    return request.opcode == kGetProperty ? XAnswer::hang_up() : answer_core(request);
  });
  ASSERT_NE(dying, nullptr);
  std::atomic<bool> lost{false};
  EXPECT_EQ(open_display(dying->display(), lost), nullptr);

  // Xlib is left usable: the next connection opens and talks.
  auto healthy = ScriptedXServer::start(answer_core);
  ASSERT_NE(healthy, nullptr);
  std::atomic<bool> healthy_lost{false};
  Display* display = open_display(healthy->display(), healthy_lost);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(DefaultScreenOfDisplay(display)->width, 640);
  XSync(display, False);
  EXPECT_FALSE(healthy_lost);
  close_display(display, healthy_lost);
}

// The requests of a connection's first XInput query, each a point where the server may go away;
// the stand-in has XInput 2.3.
enum class HangUpAt { Never, QueryExtension, FirstVersionRead, SecondVersionRead, XIQueryVersion };

// One connection's query against a stand-in that hangs up at `hang_up_at`.
void query_against(HangUpAt hang_up_at) {
  constexpr std::uint8_t kOpcode = 131, kGetExtensionVersion = 1, kXIQueryVersion = 47;
  int version_reads = 0;
  auto server = ScriptedXServer::start([&](const XRequest& request) {
    if (request.opcode == 98 && request.extension_name() == "XInputExtension") {
      if (hang_up_at == HangUpAt::QueryExtension) return XAnswer::hang_up();
      return XAnswer::reply(testing::extension_present_reply(request.sequence, kOpcode, 66, 129));
    }
    if (request.opcode == kOpcode && request.minor == kGetExtensionVersion) {
      ++version_reads;
      if ((hang_up_at == HangUpAt::FirstVersionRead && version_reads == 1) ||
          (hang_up_at == HangUpAt::SecondVersionRead && version_reads == 2)) {
        return XAnswer::hang_up();
      }
      return XAnswer::reply(testing::version_reply(request.sequence, kGetExtensionVersion, 2, 3));
    }
    if (request.opcode == kOpcode && request.minor == kXIQueryVersion) {
      if (hang_up_at == HangUpAt::XIQueryVersion) return XAnswer::hang_up();
      return XAnswer::reply(testing::version_reply(request.sequence, kXIQueryVersion, 2, 2));
    }
    return answer_core(request);
  });
  ASSERT_NE(server, nullptr);
  std::atomic<bool> lost{false};
  Display* display = open_display(server->display(), lost);
  ASSERT_NE(display, nullptr);

  const auto version = query_xinput2(display, lost, 2, 2);
  if (hang_up_at == HangUpAt::Never) {
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->opcode, kOpcode);
    EXPECT_EQ(version->major, 2);
    EXPECT_EQ(version->minor, 2);
    EXPECT_FALSE(lost);
  } else {
    EXPECT_FALSE(version.has_value());
    EXPECT_TRUE(lost);
  }
  close_display(display, lost);
}

// One after another in one process, as the program's connections are: after a loss Xlib answers
// from replies it never got, and libXi's records of one connection were seen to spoil the next.
TEST_F(X11ConnectionLoss, TheFirstXInputQueryLosingItsServerAtAnyPointIsNoXInput) {
  for (const HangUpAt point : {HangUpAt::Never, HangUpAt::QueryExtension, HangUpAt::FirstVersionRead,
                               HangUpAt::SecondVersionRead, HangUpAt::XIQueryVersion, HangUpAt::Never}) {
    SCOPED_TRACE(static_cast<int>(point));
    query_against(point);
  }
}

TEST(XInputQuery, ARealServerSpeaksXInput22) {
  auto started = vesk_testing::XvfbServer::start();
  VESK_END_TEST_WITHOUT(started);
  std::atomic<bool> lost{false};
  Display* display = open_display((*started)->display(), lost);
  ASSERT_NE(display, nullptr);
  const auto version = query_xinput2(display, lost, 2, 2);
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->major, 2);
  EXPECT_EQ(version->minor, 2);
  close_display(display, lost);
}

}  // namespace
}  // namespace vesk_platform::x11
