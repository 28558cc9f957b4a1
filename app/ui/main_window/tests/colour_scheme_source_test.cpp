/*
 * Exercises the two colour-scheme sources without a desktop: the in-process one through set, read
 * and watch, and the portal one through its reply parser and a bus path that leads nowhere. The
 * parser cases build their GVariants by hand, so they need no bus at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/main_window/colour_scheme_source.h"
#include "app/ui/main_window/portal_colour_scheme.h"

namespace murmel_app::ui::settings {
namespace {

TEST(ColourSchemeSource, TheInProcessSourceAnswersWhatWasSetAndReportsEachChange) {
  InProcessColourSchemeSource source;
  EXPECT_EQ(source.read(), "no_preference");
  std::vector<std::string> seen;
  // The callback reads the source again from inside the report, so `set` has to store the new text
  // before it reports it.
  source.watch([&] { seen.push_back(source.read()); });
  source.set("dark");
  source.set("light");
  EXPECT_EQ(seen, (std::vector<std::string>{"dark", "light"}));
}

TEST(ColourSchemeSource, PortalRepliesGiveTheirPreference) {
  struct Case {
    const char* what;
    GVariant* reply;  // floating; taken by the ref below
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"ReadOne, dark", g_variant_new("(v)", g_variant_new_uint32(1)), "dark"},
      {"ReadOne, light", g_variant_new("(v)", g_variant_new_uint32(2)), "light"},
      {"ReadOne, no preference", g_variant_new("(v)", g_variant_new_uint32(0)), "no_preference"},
      {"an unknown number", g_variant_new("(v)", g_variant_new_uint32(7)), "no_preference"},
      {"Read, a variant in a variant", g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(1))), "dark"},
      {"another type", g_variant_new("(v)", g_variant_new_string("dark")), "no_preference"},
      {"another shape", g_variant_new("(u)", 1U), "no_preference"},
  };
  for (const Case& c : cases) {
    // Sinking turns the floating reference into one the pointer owns, so each reply is released at
    // the end of its pass.
    const vesk_platform::GVariantPtr reply(g_variant_ref_sink(c.reply));
    EXPECT_EQ(colour_scheme_from_reply(reply.get()), c.expected) << c.what;
  }
  EXPECT_EQ(colour_scheme_from_reply(nullptr), "no_preference");
}

TEST(ColourSchemeSource, NoBusReadsAsNoPreference) {
  PortalColourSchemeSource source(std::string("unix:path=/nonexistent/murmel-test-bus"));
  EXPECT_EQ(source.read(), "no_preference");
  // Without a connection, `watch` and then the destructor must still return.
  source.watch([] {});
}

}  // namespace
}  // namespace murmel_app::ui::settings
