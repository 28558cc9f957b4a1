/*
 * Checks how a FontStack finds faces by family and by key, what its copies share, and how
 * fingerprints and stack names are hashed. Copies share the registry and the face cache, so a
 * change made through one shows in the others, while cjk_class belongs to each copy. The expected
 * hashes are worked out here step by step, which pins their exact values. The system fallback
 * chains are shared by the whole process, so a test that loads one affects later tests that expect
 * it unloaded.
 */
#include "framework/text/fonts/font_stack.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "framework/testing/alloc/count_allocations.h"
#include "framework/testing/real_components.h"
#include "framework/text/fonts/font_file_cache.h"
#include "framework/text/fonts/tests/font_fixtures.h"

namespace vesk_text {
namespace {

using vesk_text_test::fixture;

// 64-bit FNV-1a, written out here so that the keys are checked against a separate computation. The
// cast to unsigned char matters for bytes above 0x7F: a negative char would be sign-extended and
// flip the upper bits of the hash.
std::uint64_t fnv(std::string_view text) {
  std::uint64_t h = 14695981039346656037ULL;
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return h;
}

// Unlike the loading helpers elsewhere, this reports no failure: a file that cannot be read gives
// an empty list, and the calling test fails later.
FaceList fixture_faces(const char* name) {
  const auto faces = font_file_faces(fixture(name));
  return faces ? *faces->faces : FaceList{};
}

TEST(FontFamilyKey, TheDefaultFamilyAndOrdinaryNames) {
  EXPECT_EQ(font_family_key(""), 0u);
  // Only the exact "ui" shares key 0 with the empty name; another case or a trailing space makes
  // an ordinary name with its own hash.
  EXPECT_EQ(font_family_key("ui"), 0u);
  EXPECT_EQ(font_family_key("UI"), fnv("UI"));
  EXPECT_EQ(font_family_key("ui "), fnv("ui "));
  // Computed on every style lookup, so it must not allocate.
  const std::string name = "A family name longer than any short string buffer";
  // The name is built before counting starts and the checks run after it ends, as strings and test
  // macros may allocate themselves.
  std::uint64_t key = 0;
  vesk_testing::AllocationCounts counts;
  {
    const vesk_testing::CountAllocations counting;
    key = font_family_key(name);
    counts = counting.counts();
  }
  EXPECT_EQ(counts, vesk_testing::AllocationCounts{});
  EXPECT_EQ(key, fnv(name));
}

TEST(FontStack, ADefaultStackFindsNothing) {
  const FontStack stack = FontStack::make_default();
  const auto lists = stack.family_face_lists(font_family_key("Inter"));
  EXPECT_FALSE(lists.found);
  EXPECT_TRUE(lists.face_lists.empty());
  EXPECT_FALSE(faces_for_family(stack, 0));
  EXPECT_FALSE(faces_for_family(stack, 42));
  EXPECT_FALSE(stack.face_by_key(42));
}

TEST(FontStack, EmptyStacksShareNothing) {
  FontStack a = FontStack::new_empty();
  const FontStack b = FontStack::new_empty();
  // The cast gives both pointers the same type; otherwise the braced list would mix FontStack*
  // with const FontStack* and not compile.
  for (const FontStack* stack : {static_cast<const FontStack*>(&a), &b}) {
    EXPECT_TRUE(stack->families.empty() && stack->fallbacks.empty());
    EXPECT_FALSE(stack->primary_faces);
    EXPECT_FALSE(stack->system_ui_fallback);
    EXPECT_EQ(stack->cjk_class, kCjkNone);
    EXPECT_EQ(stack->cjk_class, 255);
  }
  // These compare the pointers: equal contents in one shared object would fail.
  EXPECT_NE(a.registry, b.registry);
  EXPECT_NE(a.roles, b.roles);
  EXPECT_NE(a.face_cache, b.face_cache);
  EXPECT_NE(a.missing_code_points, b.missing_code_points);
  // A registration in one is not seen by the other.
  a.registry->register_family(9, {fixture_faces("typographic_family.ttf")});
  a.missing_code_points->add(U'\u4e00');
  EXPECT_TRUE(a.family_face_lists(9).found);
  EXPECT_FALSE(b.family_face_lists(9).found);
  EXPECT_FALSE(b.missing_code_points->contains(U'\u4e00'));
}

TEST(FontStack, FamiliesRegistryAndPrimaryFaces) {
  FontStack stack = FontStack::make(fixture_faces("mac_roman.ttf"));
  stack.families.push_back({7, {fixture_faces("two_faces.ttc")}});
  stack.registry->register_family(9, {fixture_faces("typographic_family.ttf")});
  const auto declared = stack.family_face_lists(7);
  ASSERT_TRUE(declared.found);
  ASSERT_EQ(declared.face_lists.size(), 1u);
  EXPECT_EQ(declared.face_lists[0].size(), 2u);
  EXPECT_TRUE(stack.family_face_lists(9).found);
  // An unknown family is not found, yet the primary faces still come back as its one list. A
  // default stack, having no primary faces, gives no list at all.
  const auto missing = stack.family_face_lists(0);
  EXPECT_FALSE(missing.found);
  ASSERT_EQ(missing.face_lists.size(), 1u);
  EXPECT_EQ(missing.face_lists[0][0].id, stack.primary_faces->front().id);
  // The id of an unadapted face also serves as its key.
  for (const auto& face : fixture_faces("two_faces.ttc")) EXPECT_TRUE(stack.face_by_key(face.id));
}

TEST(FontStack, WithoutPrimaryFacesTheSystemUiFacesStandIn) {
  const auto noto = vesk_text_test::system_font(vesk_text_test::kNotoSans);
  VESK_END_TEST_WITHOUT(noto);
  const FontStack stack = FontStack::make(std::nullopt);
  const auto faces = faces_for_family(stack, 0);
  ASSERT_TRUE(faces);
  ASSERT_TRUE(system_ui_faces());
  // Lists are compared by hash, which stands for the ids of their faces in order.
  EXPECT_EQ(face_list_hash(*faces), face_list_hash(*system_ui_faces()));
  EXPECT_TRUE(stack.face_by_key(faces->front().id));
}

TEST(FontStack, FaceByKeyFindsAMatchedFaceInTheCacheWithoutLoadingTheChain) {
  FontStack stack = FontStack::make_default();
  LoadedFace synthesised = fixture_faces("mac_roman.ttf").front();
  synthesised.variant = 1;
  synthesised.embolden = 0.5f;
  stack.face_cache->store_face(synthesised);
  const auto found = stack.face_by_key(face_key(synthesised));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->embolden, 0.5f);
  // loaded() shows whether a candidate's faces were read, without reading them. All must still be
  // null, or the lookup went through the chain before the cache. This also fails if an earlier
  // test in the process loaded the same chain.
  for (const auto& candidate : system_fallback_chain(stack.cjk_class)) EXPECT_EQ(candidate.faces->loaded(), nullptr);
}

// Itemised glyphs refer to the matched face the cache keeps: it must stay the same object with the
// same value, whatever is stored under its key later, for every copy of the stack.
TEST(FaceCache, AStoredMatchStaysWhereItIsUnchanged) {
  FontStack stack = FontStack::make_default();
  const LoadedFace plain = fixture_faces("mac_roman.ttf").front();
  LoadedFace other = plain;
  other.variant = 1;
  other.embolden = 0.5f;
  const FaceMatchKey key = face_match_key(face_list_hash({plain}), FontRequest{});
  int computed = 0;
  // The callback counts its runs, to show that a kept match is not computed again.
  const LoadedFace& kept = stack.face_cache->match_or_compute(key, [&] {
    ++computed;
    return plain;
  });
  const FontStack copy = stack;
  // Storing another face under a key already in use must leave the first one in place, as
  // references to it are still held.
  copy.face_cache->store_match(key, other);
  const LoadedFace& again = copy.face_cache->match_or_compute(key, [&] {
    ++computed;
    return other;
  });
  EXPECT_EQ(computed, 1);
  // The addresses are compared, since an equal copy elsewhere would leave the earlier reference
  // dangling or out of date.
  EXPECT_EQ(&again, &kept);
  EXPECT_EQ(face_key(kept), face_key(plain));
  EXPECT_EQ(kept.embolden, 0.0f);
  EXPECT_EQ(face_key(*stack.face_cache->match(key)), face_key(plain));
}

TEST(FontStack, Fingerprints) {
  FontStack stack = FontStack::make_default();
  const FontStack copy = stack;
  EXPECT_EQ(stack.fingerprint(), copy.fingerprint());
  const std::uint64_t before = copy.fingerprint();
  // The registry is shared, so registering through one stack also changes the fingerprint of its
  // copy, and the two stay equal.
  stack.registry->register_family(font_family_key("vesk-stack-x"), {fixture_faces("mac_roman.ttf")});
  EXPECT_NE(copy.fingerprint(), before);
  EXPECT_EQ(stack.fingerprint(), copy.fingerprint());
  FontStack simplified = copy;
  // The class is a plain value of each copy, so changing it here leaves the other stack's
  // fingerprint alone.
  simplified.cjk_class = kCjkSimplified;
  EXPECT_NE(simplified.fingerprint(), copy.fingerprint());

  // Keys 7 and 3 mix 3 first, whichever is registered first.
  const FaceList faces = fixture_faces("two_faces.ttc");
  FontStack forward = FontStack::make_default();
  forward.registry->register_family(7, {faces});
  forward.registry->register_family(3, {faces});
  FontStack backward = FontStack::make_default();
  backward.registry->register_family(3, {faces});
  backward.registry->register_family(7, {faces});
  const std::uint64_t p = 1099511628211ULL;
  std::uint64_t list = 14695981039346656037ULL;
  // The hash of a face list folds in the face ids in order, starting from the FNV offset.
  for (const auto& face : faces) list = (list ^ face.id) * p;
  // Mixing a 0 still multiplies by the prime, so an absent part is not the same as a skipped step.
  // After this one come the families, each as its key and then its list hash, in ascending order
  // of key.
  std::uint64_t h = (14695981039346656037ULL ^ 0) * p;
  h = (h ^ 3) * p;
  h = (h ^ list) * p;
  h = (h ^ 7) * p;
  h = (h ^ list) * p;
  h = (h ^ 0) * p;  // cjk_class none mixes 0
  h = (h ^ 0) * p;  // no system fallback
  EXPECT_EQ(forward.fingerprint(), backward.fingerprint());
  EXPECT_EQ(forward.fingerprint(), h);
}

TEST(StackFamilyName, HashesTheListsTextForm) {
  const std::vector<FontFamily> list = {{FontFamily::Installed{"X"}}, {FontFamily::Generic{GenericFamily::SansSerif}}};
  const std::string text = stack_family_text(list);
  EXPECT_TRUE(text.starts_with("[Installed(")) << text;
  EXPECT_TRUE(text.ends_with(", Generic(SansSerif)]")) << text;
  const std::string name = stack_family_name(list);
  EXPECT_EQ(name, stack_family_name(list));
  // "vesk-stack-" has 11 characters and the 64-bit hash 16 hex digits, 27 in all; the digit check
  // below therefore starts at index 11.
  ASSERT_EQ(name.size(), 11u + 16u);
  EXPECT_TRUE(name.starts_with("vesk-stack-"));
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 11), std::string::npos);

  // Quotes and tabs are escaped before hashing: the tab enters the hash as a backslash and a "t".
  const std::vector<FontFamily> escaped = {{FontFamily::Installed{"a\"b\tc"}}};
  // Room for 16 digits and the terminating zero.
  char expected[17];
  std::snprintf(expected, sizeof expected, "%016llx",
                static_cast<unsigned long long>(fnv("[Installed(\"a\\\"b\\tc\")]")));
  EXPECT_EQ(stack_family_name(escaped), std::string("vesk-stack-") + expected);
  // An empty list is hashed as "[]", so it still gets a full name.
  EXPECT_EQ(stack_family_name({}), "vesk-stack-" + [] {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(fnv("[]")));
    return std::string(digits);
  }());
}

}  // namespace
}  // namespace vesk_text

namespace vesk_text {
namespace {

// The Japanese chain: the default stacks of the other tests use the chain of no class, which must
// stay unloaded for the test of face lookup by key.
TEST(SystemFaces, SixteenThreadsReadEachFileOnce) {
  const auto noto = vesk_text_test::system_font(vesk_text_test::kNotoSans);
  VESK_END_TEST_WITHOUT(noto);
  const CandidateList& chain = system_fallback_chain(kCjkJapanese);
  // A set, because a path named by several candidates should be read just once.
  std::set<std::string> paths;
  for (const auto& candidate : system_ui_candidates()) {
    paths.insert(candidate.path);
    for (const auto& extra : candidate.extras) paths.insert(extra.path);
  }
  for (const auto& candidate : chain) paths.insert(candidate.path);
  // Earlier tests may have read files through the process cache, so only the reads from here on
  // are counted.
  const std::size_t before = process_font_file_cache().files_read();
  std::vector<std::uint64_t> ui(16);
  std::vector<std::size_t> loaded(16);
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < ui.size(); ++i) {
      threads.emplace_back([&, i] {
        const auto& faces = system_ui_faces();
        // 0 marks a thread that got no faces. The check after the loop rules it out, as sixteen
        // equal zeros would otherwise pass.
        ui[i] = faces ? face_list_hash(*faces) : 0;
        // Each thread walks the whole chain and counts the candidates that loaded; the counts must
        // agree whichever thread came first.
        for (const auto& candidate : chain) loaded[i] += load_candidate_faces(candidate) ? 1 : 0;
      });
    }
  }
  for (std::size_t i = 0; i < ui.size(); ++i) {
    EXPECT_EQ(ui[i], ui[0]);
    EXPECT_EQ(loaded[i], loaded[0]);
  }
  EXPECT_NE(ui[0], 0u);
  // An upper bound, not an exact number: files already in the cache are not read again.
  EXPECT_LE(process_font_file_cache().files_read() - before, paths.size());
}

}  // namespace
}  // namespace vesk_text
