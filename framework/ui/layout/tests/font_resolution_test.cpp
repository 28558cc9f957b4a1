// Font family resolution: the list that applies, the faces each entry contributes, the installed
// family cache (absence cached), and the registration under the stack name; first on an in-memory
// family provider, then on fontconfig over a private font set.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/testing/scratch_dir.h"
#include "framework/text/font_family_provider.h"
#include "framework/text/font_request.h"
#include "framework/text/fontconfig/fontconfig_families.h"
#include "framework/text/fonts/font_file_cache.h"
#include "framework/text/fonts/font_stack.h"
#include "framework/ui/layout/font_resolution.h"
#include "framework/ui/measure/measure_slot.h"

namespace {

using namespace vesk_ui;
using vesk_text::FontFaceHandle;
using vesk_text::FontFamily;
using vesk_text::GenericFamily;

// The tests compare face ids read from real font files, so both directories must hold these fonts
// on the machine that runs them.
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/";

FontFaceHandle file(std::string path) { return FontFaceHandle{std::move(path), 0, nullptr}; }

FontFamily installed(std::string name) { return FontFamily{FontFamily::Installed{std::move(name)}}; }
FontFamily generic(GenericFamily family) { return FontFamily{FontFamily::Generic{family}}; }

Style with_family(std::string family) {
  Style style;
  style.set_family(std::move(family));
  return style;
}

// Gives the id the font file cache holds for the first face of a file, to compare with the ids
// found in the registry. The result is 0 when the file yields no faces.
std::uint64_t first_face_id(const std::string& path) {
  const auto faces = vesk_text::font_file_faces(path);
  return faces && faces->faces && !faces->faces->empty() ? faces->faces->front().id : 0;
}

// The groups registered for the style's stack name in the slot's stack.
std::vector<vesk_text::FaceList> registered_groups(const Style& resolved) {
  // An empty result has two possible causes: the slot holds no font stack, or the registry knows
  // nothing under the style's family name. Tests that expect emptiness cannot tell these apart
  // here.
  const auto slot = MeasureSlot::read();
  if (!slot->has_value()) return {};
  return (*slot)->registry->face_lists(vesk_text::font_family_key(resolved.family())).value_or(
      std::vector<vesk_text::FaceList>{});
}

// Installs a provider for one test, with an empty cache, and a font stack in the measuring slot.
class ProviderTest : public ::testing::Test {
 protected:
  // Call this from `SetUp`, once the provider is ready. The `stack` member already exists by then,
  // as googletest constructs the fixture before `SetUp` runs.
  void install(std::shared_ptr<vesk_text::FontFamilyProvider> provider) { install_font_family_provider(std::move(provider)); }
  // The provider is process-wide, so it is taken out after each test and cannot answer for the
  // next one.
  void TearDown() override { install_font_family_provider(nullptr); }
  ScopedMeasureFontStack stack{vesk_text::FontStack::make_default()};
};

class FontResolutionFake : public ProviderTest {
 protected:
  void SetUp() override {
    fake = std::make_shared<vesk_text::InMemoryFontFamilyProvider>();
    // The generic families resolve to "Arial" and "Times New Roman", so both are registered here
    // under those names. They are backed by different DejaVu files, which lets a face id tell
    // which family was loaded.
    fake->add_family("DejaVu Sans", {file(kDejaVu + "DejaVuSans.ttf"), file(kDejaVu + "DejaVuSans-Bold.ttf")});
    fake->add_family("Arial", {file(kDejaVu + "DejaVuSansMono.ttf")});
    fake->add_family("Times New Roman", {file(kDejaVu + "DejaVuSerif.ttf")});
    // The literal is split because a hex escape takes in as many hex digits as follow, and the "c"
    // of "cran" is one: unsplit, the escape would read 89c.
    fake->add_family("\xC3\x89" "cran", {file(kDejaVu + "DejaVuSerif-Bold.ttf")});  // Écran
    // The same face twice: the second is dropped.
    fake->add_family("Twice", {file(kDejaVu + "DejaVuSans.ttf"), file(kDejaVu + "DejaVuSans.ttf")});
    install(fake);
    theme.font_families = {installed("DejaVu Sans"), generic(GenericFamily::SansSerif)};
    theme.family_lists["Serif list"] = {generic(GenericFamily::Serif)};
    theme.family_lists["Accents"] = {installed("\xC3\xA9" "cran")};  // écran
    theme.family_lists["Lower"] = {installed("dejavu sans")};
    theme.family_lists["Missing"] = {installed("No Such Family")};
    theme.family_lists["Twice"] = {installed("Twice")};
  }
  std::shared_ptr<vesk_text::InMemoryFontFamilyProvider> fake;
  theme::Theme theme;
};

// Follows one style through the whole resolution: the theme's list is attached to it, a name is
// derived from that list, and the faces are registered under that name in the slot's stack.
TEST_F(FontResolutionFake, UiTakesTheThemesListAndRegistersEachEntrysFaces) {
  const Style style = with_family("ui");
  const Style resolved = resolve_font_family(style, theme);
  ASSERT_TRUE(resolved.font_stack().has_value());
  EXPECT_EQ(resolved.font_stack()->families, theme.font_families);
  EXPECT_EQ(resolved.family(), vesk_text::stack_family_name(theme.font_families));
  EXPECT_TRUE(resolved.family().starts_with("vesk-stack-"));
  // The name is the 11-character prefix plus 16 more, 27 in all, however long the family list is.
  EXPECT_EQ(resolved.family().size(), std::string("vesk-stack-").size() + 16);
  EXPECT_EQ(style.family(), "ui");  // the element's list is left alone

  const auto groups = registered_groups(resolved);
  // One group per list entry, in list order: "DejaVu Sans" brings two faces, then the sans-serif
  // generic brings the one face held by "Arial".
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups[0].size(), 2u);
  EXPECT_EQ(groups[0][0].id, first_face_id(kDejaVu + "DejaVuSans.ttf"));
  EXPECT_EQ(groups[0][1].id, first_face_id(kDejaVu + "DejaVuSans-Bold.ttf"));
  ASSERT_EQ(groups[1].size(), 1u);
  EXPECT_EQ(groups[1][0].id, first_face_id(kDejaVu + "DejaVuSansMono.ttf"));  // "Arial"

  // Resolving what resolution produced changes nothing; the name is the same every time.
  const Style again = resolve_font_family(resolved, theme);
  // Sharing the list is stronger than being equal: the second pass must hand back the same
  // property list, not a rebuilt copy.
  EXPECT_TRUE(again.shares_list_with(resolved));
  EXPECT_EQ(resolve_font_family(with_family(""), theme).family(), resolved.family());
}

TEST_F(FontResolutionFake, ANameTheThemeDoesNotHoldIsLeftAsItIs) {
  const Style style = with_family("Nowhere");
  EXPECT_TRUE(resolve_font_family(style, theme).shares_list_with(style));
  const Style empty_list = with_family("ui");
  EXPECT_TRUE(resolve_font_family(empty_list, theme::Theme{}).shares_list_with(empty_list));
  // The sum is zero only if both counts are, so the provider was neither listed nor asked to load.
  EXPECT_EQ(fake->list_calls() + fake->load_calls(), 0u);
}

// "dejavu sans" finds "DejaVu Sans" because only A to Z are folded. The accented pair differs in
// its second byte, A9 against 89, which lies outside ASCII, so that lookup finds nothing and
// registers no faces.
TEST_F(FontResolutionFake, NamesMatchWithoutAsciiCaseOnly) {
  const auto lower = registered_groups(resolve_font_family(with_family("Lower"), theme));
  ASSERT_EQ(lower.size(), 1u);
  EXPECT_EQ(lower[0].size(), 2u);
  EXPECT_EQ(fake->loaded_names().back(), "DejaVu Sans");  // loaded by the listed name
  EXPECT_TRUE(registered_groups(resolve_font_family(with_family("Accents"), theme)).empty());
}

// A generic already names its concrete family, so there is nothing to match against the installed
// names and the load comes straight away. An installed entry needs the list first, to find the
// spelling to load by.
TEST_F(FontResolutionFake, AGenericLoadsItsConcreteFamilyWithoutTheList) {
  const auto groups = registered_groups(resolve_font_family(with_family("Serif list"), theme));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0][0].id, first_face_id(kDejaVu + "DejaVuSerif.ttf"));
  EXPECT_EQ(fake->list_calls(), 0u);
  EXPECT_EQ(fake->loaded_names(), std::vector<std::string>{"Times New Roman"});
}

// The first resolution lists the families, finds no match and therefore loads nothing. The second
// is answered from the cached absence, so the list count stays at 1 and the cache holds one entry.
TEST_F(FontResolutionFake, AMissingFamilyIsLookedUpOnce) {
  resolve_font_family(with_family("Missing"), theme);
  const Style resolved = resolve_font_family(with_family("Missing"), theme);
  EXPECT_EQ(fake->list_calls(), 1u);
  EXPECT_EQ(fake->load_calls(), 0u);
  EXPECT_TRUE(registered_groups(resolved).empty());
  EXPECT_EQ(installed_family_cache_size(), 1u);
}

TEST_F(FontResolutionFake, ADuplicateFaceIsDropped) {
  const auto groups = registered_groups(resolve_font_family(with_family("Twice"), theme));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].size(), 1u);
}

TEST_F(FontResolutionFake, WithoutAFontStackNoFacesAreGathered) {
  const ScopedMeasureFontStack none_yet{vesk_text::FontStack::make_default()};
  // Empties the slot that the scoped stack has just filled. The taken stack is swapped back at the
  // end of the test, before `none_yet` goes out of scope.
  std::optional<vesk_text::FontStack> taken = MeasureSlot::swap(std::nullopt);
  const Style resolved = resolve_font_family(with_family("ui"), theme);
  // The name depends on the family list alone, so it is still derived when there is no registry to
  // fill.
  EXPECT_TRUE(resolved.family().starts_with("vesk-stack-"));
  EXPECT_EQ(fake->list_calls() + fake->load_calls(), 0u);
  MeasureSlot::swap(std::move(taken));
}

// Both threads want the same uncached family. One lookup has to serve them both, yet each must
// still register the faces in its own stack.
TEST_F(FontResolutionFake, ThreadsResolvingOneFamilyAtOnceAskTheSystemOnce) {
  std::latch start(2);
  const auto resolve = [&] {
    const ScopedMeasureFontStack own_stack{vesk_text::FontStack::make_default()};
    // Each thread builds its stack before waiting, so what overlaps after the latch opens is the
    // resolution itself.
    start.arrive_and_wait();
    EXPECT_EQ(registered_groups(resolve_font_family(with_family("Lower"), theme)).size(), 1u);
  };
  std::thread first(resolve);
  std::thread second(resolve);
  first.join();
  second.join();
  // Read only after both joins, when no thread can still be adding to the counts.
  EXPECT_EQ(fake->list_calls(), 1u);
  EXPECT_EQ(fake->load_calls(), 1u);
}

// A counting pass-through, so the fontconfig tests can see what was asked.
class Counting final : public vesk_text::FontFamilyProvider {
 public:
  explicit Counting(std::shared_ptr<vesk_text::FontFamilyProvider> inner) : inner_(std::move(inner)) {}
  std::vector<std::string> family_names() override {
    ++lists;
    return inner_->family_names();
  }
  std::vector<FontFaceHandle> load_family(std::string_view name) override { return inner_->load_family(name); }
  // Counts only list requests that come through this wrapper. Calls a test makes directly on the
  // shared families object leave it unchanged.
  int lists = 0;

 private:
  std::shared_ptr<vesk_text::FontFamilyProvider> inner_;
};

// fontconfig over DejaVu and Liberation only, with Debian's metric-alias rules.
class FontResolutionFontconfig : public ProviderTest {
 protected:
  // The configuration is written and loaded once for the whole suite; each test then wraps the
  // same families object in a new counter.
  static void SetUpTestSuite() {
    scratch = new vesk_testing::ScratchDir("fontconfig");
    const std::string file = (scratch->path() / "fonts.conf").string();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before fontconfig reads it below.
    std::ofstream(file) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                        << "<fontconfig>\n  <dir>" << kDejaVu << "</dir>\n  <dir>" << kLiberation << "</dir>\n"
                        << "  <cachedir>" << (scratch->path() / "cache").string() << "</cachedir>\n"
                        << "  <include>/usr/share/fontconfig/conf.avail/30-metric-aliases.conf</include>\n"
                        << "</fontconfig>\n";
    families = new std::shared_ptr<vesk_text::FontconfigFamilies>(std::make_shared<vesk_text::FontconfigFamilies>(file));
  }
  static void TearDownTestSuite() {
    // The families object goes before the directory that holds its configuration and cache.
    delete families;
    delete scratch;
  }
  void SetUp() override {
    // A fatal failure in `SetUp` keeps the test body from running, so a configuration that did not
    // load is reported once, here.
    ASSERT_TRUE((*families)->loaded());
    counting = std::make_shared<Counting>(*families);
    install(counting);
  }
  static inline vesk_testing::ScratchDir* scratch = nullptr;
  static inline std::shared_ptr<vesk_text::FontconfigFamilies>* families = nullptr;
  std::shared_ptr<Counting> counting;
};

TEST_F(FontResolutionFontconfig, FamiliesAreListedOnceInByteOrderWithFacesUnderTheirMostSpecificName) {
  const std::vector<std::string> names = (*families)->family_names();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // In a sorted list equal names are neighbours, so finding no equal pair proves there are no
  // duplicates.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  for (const char* expected : {"DejaVu Sans", "DejaVu Sans Condensed", "Liberation Sans", "Liberation Serif"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  }
  const auto sans = (*families)->load_family("DejaVu Sans");
  ASSERT_FALSE(sans.empty());
  // The condensed faces are listed under "DejaVu Sans Condensed" alone. If they also counted as
  // "DejaVu Sans", a plain request could end up with a narrow face.
  for (const FontFaceHandle& face : sans) EXPECT_EQ(face.path.find("Condensed"), std::string::npos) << face.path;
  // Path order makes the first face predictable, and the id checks in later tests depend on it.
  EXPECT_TRUE(std::is_sorted(sans.begin(), sans.end(), [](const FontFaceHandle& a, const FontFaceHandle& b) {
    return a.path < b.path;
  }));
  const auto condensed = (*families)->load_family("DejaVu Sans Condensed");
  EXPECT_EQ(condensed.size(), 4u);
  EXPECT_TRUE((*families)->load_family("No Such Family").empty());
}

TEST_F(FontResolutionFontconfig, TheMetricNamesGoToTheSubstitutesFontconfigPicks) {
  EXPECT_EQ((*families)->substitute("Arial"), std::optional<std::string>("Liberation Sans"));
  EXPECT_EQ((*families)->substitute("Times New Roman"), std::optional<std::string>("Liberation Serif"));
  EXPECT_EQ((*families)->substitute("Courier New"), std::optional<std::string>("Liberation Mono"));
  // Loading applies the substitution itself, so asking for a metric name gives the very faces of
  // its substitute.
  EXPECT_EQ((*families)->load_family("Arial"), (*families)->load_family("Liberation Sans"));
}

// The generic goes to "Arial", which fontconfig substitutes with "Liberation Sans", so the second
// group holds that family's four faces.
TEST_F(FontResolutionFontconfig, UiRegistersDejaVuSansAndTheArialStandIn) {
  theme::Theme theme;
  theme.font_families = {installed("DejaVu Sans"), generic(GenericFamily::SansSerif)};
  const Style resolved = resolve_font_family(with_family("ui"), theme);
  EXPECT_TRUE(resolved.family().starts_with("vesk-stack-"));
  const auto groups = registered_groups(resolved);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].size(), (*families)->load_family("DejaVu Sans").size());
  // The bold file comes before "DejaVuSans.ttf" because "-" sorts before "." in ASCII.
  EXPECT_EQ(groups[0][0].id, first_face_id(kDejaVu + "DejaVuSans-Bold.ttf"));  // sorted by path
  EXPECT_EQ(groups[1].size(), 4u);
  EXPECT_EQ(groups[1][0].id, first_face_id(kLiberation + "LiberationSans-Bold.ttf"));
}

TEST_F(FontResolutionFontconfig, CaseFoldedNamesFindTheFamilyAndSerifSkipsTheList) {
  theme::Theme theme;
  theme.family_lists["lower"] = {installed("dejavu sans")};
  theme.family_lists["serif"] = {generic(GenericFamily::Serif)};
  const auto lower = registered_groups(resolve_font_family(with_family("lower"), theme));
  ASSERT_EQ(lower.size(), 1u);
  EXPECT_EQ(lower[0].size(), (*families)->load_family("DejaVu Sans").size());
  // The `load_family` call above goes to the families object directly; the one list request
  // counted is the one made to match "dejavu sans".
  EXPECT_EQ(counting->lists, 1);
  const auto serif = registered_groups(resolve_font_family(with_family("serif"), theme));
  ASSERT_EQ(serif.size(), 1u);
  EXPECT_EQ(serif[0][0].id, first_face_id(kLiberation + "LiberationSerif-Bold.ttf"));
  // Still 1: the serif generic was loaded by its concrete name and never consulted the list.
  EXPECT_EQ(counting->lists, 1);
  // An installed name is matched against the list only: no substitute stands in for Arial.
  theme.family_lists["arial"] = {installed("Arial")};
  EXPECT_TRUE(registered_groups(resolve_font_family(with_family("arial"), theme)).empty());
}

}  // namespace
