/*
 * Runs the startup steps once per language and checks that LANG reaches first the settings and
 * then the process-wide localizer, which each pass through the loop reads back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/locale/global.h"
#include "framework/platform/in_process_volume_control.h"
#include "main/startup.h"
#include "main/tests/temp_folder.h"

namespace murmel_main {
namespace {

using testing::TempFolder;

// A first run takes its settings from LANG; the installed Localizer follows those settings.
TEST(StartupInterfaceLocale, FollowsTheSettingsInterfaceLanguage) {
  struct Case {
    std::string lang;
    murmel::InterfaceLanguage language;
    std::string locale;
  };
  // Several languages can share one catalog locale: zh_TW gives ZhTw in the settings but
  // "zh-Hant-HK" in the localizer, and en_GB gives EnGb but "en".
  const Case cases[] = {
      {"zh_TW.UTF-8", murmel::InterfaceLanguage::ZhTw, "zh-Hant-HK"},
      {"en_GB.UTF-8", murmel::InterfaceLanguage::EnGb, "en"},
      {"zh_HK.UTF-8", murmel::InterfaceLanguage::ZhHk, "zh-Hant-HK"},
  };
  for (const auto& c : cases) {
    TempFolder temp;
    const Environment env{temp.path().string(), (temp.path() / "data").string(), c.lang, temp.path().string()};
    vesk_platform::InProcessVolumeControl control;
    std::vector<std::string> lines;
    const auto state = run_startup_steps(env, [&](std::string_view line) { lines.emplace_back(line); }, control);
    ASSERT_TRUE(state.has_value()) << c.lang;
    ASSERT_EQ(state->settings.interface_language, c.language) << c.lang;
    const auto localizer = vesk_locale::global_localizer();
    EXPECT_EQ(localizer->locale(), c.locale) << c.lang;
    EXPECT_TRUE(localizer->has_catalog("zh-Hant-HK"));
  }
  // The localizer is global to the process, and the last case leaves it at zh-Hant-HK; an English
  // one goes back in for tests that run later.
  vesk_locale::install_localizer(std::make_shared<vesk_locale::Localizer>("en"));
}

}  // namespace
}  // namespace murmel_main
