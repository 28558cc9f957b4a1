#include <gtest/gtest.h>

#include "framework/base/hash.h"
#include "framework/text/font_request.h"

namespace {

TEST(FontFamilyKey, DefaultNamesGiveZeroAndOthersTheirHash) {
  EXPECT_EQ(vesk_text::font_family_key(""), 0u);
  EXPECT_EQ(vesk_text::font_family_key("ui"), 0u);
  // FNV-1a 64 of "Inter", worked out byte by byte from the published basis and prime.
  EXPECT_EQ(vesk_text::font_family_key("Inter"), 0xbaaadff5b5886ee9ULL);
  EXPECT_EQ(vesk_text::font_family_key("Inter"), vesk::fnv1a_64("Inter"));
  EXPECT_NE(vesk_text::font_family_key("UI"), 0u);
}

}  // namespace
