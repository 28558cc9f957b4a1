/*
 * Drives WarmRealtime against loopback servers and checks when a pre-opened connection is used,
 * released or never kept. Opening with the header "e-1" also starts a connection labelled
 * "e-1-next", so the tests tell connections apart by their dictation header in the server's
 * records. A manual clock sets the age of the kept connection without real waiting. Since
 * pre-connections run in the background, a test waits for them before it looks at has_idle.
 */
#include "core/speech/warm.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <thread>

#include "core/speech/tests/realtime_test_support.h"
#include "framework/base/clock.h"

namespace murmel::testing {
namespace {

using vesk_loopback::WsConnectionRecord;
using vesk_loopback::WsReceived;
using vesk_loopback::WsSendClose;
using vesk_loopback::WsSendPing;
using vesk_loopback::WsSendText;
using vesk_loopback::WsServer;
using Records = std::vector<WsConnectionRecord>;

// The first match, or null while no such upgrade is recorded. The pointer goes into `records` and
// is valid only as long as that vector is.
const WsConnectionRecord* by_header(const Records& records, const std::string& header) {
  for (const auto& r : records) {
    if (r.upgrade && r.upgrade->header("x-murmel-dictation") == header) return &r;
  }
  return nullptr;
}

// A pong shows that the client has read up to the ping, and so also whatever was sent before it.
// Null gives false, so a wait can poll this before the connection exists.
bool received_pong(const WsConnectionRecord* r) {
  if (!r) return false;
  for (const auto& m : r->received) {
    if (m.kind == WsReceived::Kind::Pong) return true;
  }
  return false;
}

UtteranceContext labelled(std::string header) {
  UtteranceContext context;
  context.dictation_header = std::move(header);
  return context;
}

using WarmTest = RealtimeTest;

TEST_F(WarmTest, ThePreOpenedConnectionIsUsedOnlyWhileYoungAndOpen) {
  struct Case {
    const char* name;
    std::vector<vesk_loopback::WsStep> script;  // what every connection is sent after the upgrade
    // When the client has certainly read what the pre-opened connection was sent.
    std::function<bool(const WsConnectionRecord*)> settled;
    std::chrono::seconds age;
    bool reused;
  };
  const auto upgraded = [](const WsConnectionRecord* r) { return r != nullptr; };
  // The age must be below the limit: 5 s is reused, exactly 6 s is not. The closed and message
  // cases use 1 s, so that age cannot be what rules them out.
  const Case cases[] = {
      {"nothing arrived", {}, upgraded, 5s, true},
      {"only a ping", {WsSendPing{"p"}}, received_pong, 5s, true},
      {"six seconds old", {}, upgraded, 6s, false},
      {"closed by the server", {WsSendClose{1000, "idle"}},
       [](const WsConnectionRecord* r) { return r && r->ended; }, 1s, false},
      {"a message arrived", {WsSendText{R"({"type":"transcript.partial"})"}, WsSendPing{"p"}}, received_pong, 1s,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WsServer server(scripted(c.script));
    auto clock = std::make_shared<vesk::ManualClock>();
    auto warm = std::make_shared<WarmRealtime>(client_for(server), runtime_->handle(), WARM_MAX_IDLE, clock);
    EXPECT_EQ(warm->name(), "orbent");

    auto first = open(*warm, labelled("e-1"));
    ASSERT_TRUE(server.wait_until([&](const Records& cs) { return c.settled(by_header(cs, "e-1-next")); }));
    // The server can see the upgrade before the client has stored the connection, so both waits
    // are needed before has_idle is checked.
    warm->wait_for_preconnect();
    ASSERT_TRUE(warm->has_idle());

    // The clock stood still while the connection was opened, so its age at the next open is
    // exactly c.age.
    clock->advance(c.age);
    auto second = open(*warm, labelled("e-2"));
    if (c.reused) {
      ASSERT_TRUE(second) << to_string(second.error());
      EXPECT_EQ(second->dictation_header(), "e-1-next");
      // One data message on the kept connection, and no connection labelled "e-2", show that the
      // session really runs on it.
      ASSERT_TRUE(server.wait_until(
          [](const Records& cs) { return by_header(cs, "e-1-next") && by_header(cs, "e-1-next")->data_messages() == 1; }));
      EXPECT_EQ(by_header(server.connections(), "e-2"), nullptr);
    } else {
      // A session all the same, on a fresh connection (also when the kept one was closed by the
      // server just before it was taken).
      ASSERT_TRUE(second) << to_string(second.error());
      EXPECT_EQ(second->dictation_header(), "e-2");
      ASSERT_TRUE(server.wait_until([](const Records& cs) {
        return by_header(cs, "e-2") && by_header(cs, "e-1-next") && by_header(cs, "e-1-next")->ended;
      }));
      EXPECT_EQ(by_header(server.connections(), "e-1-next")->data_messages(), 0u);  // released, not used
    }
    // Every open starts the pre-connection for the one after it.
    EXPECT_TRUE(server.wait_until([](const Records& cs) { return by_header(cs, "e-2-next") != nullptr; }));
  }
}

TEST_F(WarmTest, TheFirstOpenFindsNothingAndTheWrapperKeepsTheInterfaceDefaults) {
  WsServer server(scripted({}));
  auto warm = std::make_shared<WarmRealtime>(client_for(server), runtime_->handle());
  EXPECT_FALSE(warm->has_idle());
  // The wrapper does not override preconnect, and the inherited one succeeds with an empty result.
  auto prepared = run(warm->preconnect({}, 1s));
  ASSERT_TRUE(prepared);
  EXPECT_FALSE(*prepared);

  // The wrapper hands out no prepared connection, so a real one comes from the inner service. The
  // refused call takes ownership of it, and the server must then see it end.
  auto direct = run(warm->inner()->preconnect(labelled("x"), 1s));
  ASSERT_TRUE(direct && *direct);
  auto refused = run(warm->open_on_connection(std::move(**direct), {}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (SpeechError{SpeechError::Unexpected{"no idle connection support"}}));
  EXPECT_TRUE(server.wait_until([](const Records& cs) { return by_header(cs, "x") && by_header(cs, "x")->ended; }));
}

TEST_F(WarmTest, AFailedPreConnectionLeavesNoTrace) {
  auto warm = std::make_shared<WarmRealtime>(client_for("http://127.0.0.1:1"), runtime_->handle());
  auto opened = open(*warm, labelled("e-1"), 1s);
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().is<SpeechError::Connect>());
  // Without this wait, an empty slot could just mean that the background attempt, started before
  // the direct one, is still running.
  warm->wait_for_preconnect();
  EXPECT_FALSE(warm->has_idle());
}

}  // namespace
}  // namespace murmel::testing
