// Our plural rules against ICU's, which serve as an outside reference here and nowhere else.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include "framework/locale/plural.h"

namespace {

using namespace vesk_locale;

class IcuRules {
 public:
  IcuRules(const char* locale, UPluralType type) {
    UErrorCode status = U_ZERO_ERROR;
    rules_.reset(icu::PluralRules::forLocale(icu::Locale(locale), type, status));
    EXPECT_TRUE(U_SUCCESS(status)) << locale << ": " << u_errorName(status);
  }
  std::string select(double n) const {
    std::string out;
    rules_->select(n).toUTF8String(out);
    return out;
  }

 private:
  std::unique_ptr<icu::PluralRules> rules_;
};

TEST(PluralOracle, IntegersAgreeWithIcuForTheLanguagesWhereTheRulesMatch) {
  for (const char* locale : {"en", "fr", "ar", "ru", "pl", "ja", "zh", "ko", "de", "es", "it", "nl", "sv", "tr"}) {
    const IcuRules icu(locale, UPLURAL_TYPE_CARDINAL);
    for (std::int64_t n = 0; n <= 200; ++n) {
      ASSERT_EQ(plural_keyword(cardinal_category(locale, n)), icu.select(static_cast<double>(n)))
          << locale << " " << n;
    }
  }
  const IcuRules english_ordinals("en", UPLURAL_TYPE_ORDINAL);
  for (std::int64_t n = 0; n <= 200; ++n) {
    ASSERT_EQ(plural_keyword(ordinal_category("en", n)), english_ordinals.select(static_cast<double>(n))) << n;
  }
}

// Where ICU's data knows more than our rules, ours hold: each language here falls to the plain
// "one for 1" rule, fractions count by their integer part, and millions are not "many".
TEST(PluralOracle, OurRulesHoldWhereIcuDiffers) {
  struct Case {
    const char* locale;
    double n;
    std::string_view ours;
    std::string_view icu_72;
  } cases[] = {
      {"cs", 2, "other", "few"},   {"uk", 2, "other", "few"},   {"lv", 0, "other", "zero"},
      {"he", 2, "other", "two"},   {"pt", 0, "other", "one"},   {"hi", 0, "other", "one"},
      {"fr", 1e6, "other", "many"}, {"es", 1e6, "other", "many"}, {"it", 1e6, "other", "many"},
      {"pt", 1e6, "other", "many"}, {"en", 1.5, "one", "other"}, {"ru", 1.5, "one", "other"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plural_keyword(cardinal_category(c.locale, static_cast<std::int64_t>(c.n))), c.ours)
        << c.locale << " " << c.n;
    EXPECT_EQ(IcuRules(c.locale, UPLURAL_TYPE_CARDINAL).select(c.n), c.icu_72) << c.locale << " " << c.n;
  }
}

}  // namespace
