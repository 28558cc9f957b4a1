#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "framework/platform/linux/session_bus.h"
#include "framework/testing/dbus_session.h"
#include "main/data_folder.h"
#include "main/main_window_bus.h"

namespace murmel_main {
namespace {

using vesk_platform::GErrorPtr;
using vesk_platform::GVariantPtr;

constexpr std::chrono::seconds kCallLimit{30};

// The name answers the show and nothing else: a caller can neither pass it anything nor reach any
// other member, and every refusal leaves the window alone.
TEST(MainWindowBus, ShowsTheWindowForTheOneMethodAndRefusesEverythingElse) {
  auto session = vesk_testing::DbusSession::start();
  VESK_END_TEST_WITHOUT(session);
  const std::string address = (*session)->address();
  std::atomic<int> shows{0};
  auto name = MainWindowBusName::start([&] { ++shows; }, address);
  ASSERT_TRUE(name.has_value()) << name.error();

  auto bus = vesk_platform::connect_session_bus(address, kCallLimit);
  ASSERT_TRUE(bus.has_value()) << bus.error();
  struct Case {
    const char* interface;
    const char* method;
    const char* arguments;  // GVariant text, none when null
    bool answered;
  };
  const Case cases[] = {
      {kBundleId, kShowMainWindowMethod, nullptr, true},
      {kBundleId, kShowMainWindowMethod, "('--quit',)", false},
      {kBundleId, "Quit", nullptr, false},
      {"org.freedesktop.DBus.Properties", "Set", "('ai.murmel.app', 'Visible', <true>)", false},
  };
  for (const Case& c : cases) {
    const int before = shows.load();
    GVariant* arguments = c.arguments ? g_variant_parse(nullptr, c.arguments, nullptr, nullptr, nullptr) : nullptr;
    GError* raw = nullptr;
    GVariantPtr reply(g_dbus_connection_call_sync(bus->get(), kBundleId, kMainWindowObjectPath, c.interface, c.method,
                                                  arguments, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  static_cast<int>(std::chrono::milliseconds(kCallLimit).count()),
                                                  nullptr, &raw));
    GErrorPtr error(raw);
    EXPECT_EQ(reply != nullptr, c.answered) << c.method << " " << (error ? error->message : "");
    // The show runs before the answer leaves, so the count is final once the call returned.
    EXPECT_EQ(shows.load(), before + (c.answered ? 1 : 0)) << c.method;
  }

  // A second start asks through the same method.
  ASSERT_TRUE(ask_running_to_show_main_window(address, kCallLimit).has_value());
  EXPECT_EQ(shows.load(), 2);
  // A second owner of the name is refused while the first holds it.
  auto second = MainWindowBusName::start([] {}, address);
  EXPECT_FALSE(second.has_value());
  // Once the run let go, no one answers, and the ask says so instead of waiting.
  name->reset();
  auto unanswered = ask_running_to_show_main_window(address, kCallLimit);
  ASSERT_FALSE(unanswered.has_value());
  EXPECT_NE(unanswered.error().find(kBundleId), std::string::npos) << unanswered.error();
}

}  // namespace
}  // namespace murmel_main
