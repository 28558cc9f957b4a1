// Accessor decoding: every typed array of an import passes through these reads, so the tables
// cover each component conversion, the layout rules, the bounds tests (before anything is
// allocated) and sparse substitution.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <variant>

#include "framework/assets/gltf/accessor_type_info.h"
#include "framework/assets/gltf/accessors.h"
#include "framework/assets/gltf/glb_container.h"
#include "framework/assets/gltf/import_gltf.h"
#include "framework/assets/gltf/morph_target_names.h"
#include "framework/assets/gltf/tests/data_test_support.h"
#include "framework/assets/gltf/tests/gltf_fixture.h"
#include "framework/testing/alloc/count_allocations.h"
#include "framework/testing/bounded_child.h"

namespace vesk_assets::gltf {
namespace {

using gltf_fixture::Bytes;
using gltf_fixture::le_bytes;

// One document over one binary chunk, resolved and kept together (the views borrow the chunk).
class Loaded {
 public:
  // The parameter is moved into bin_ in the initialiser list, so the body must use bin_ from there
  // on; the parameter no longer holds the bytes.
  Loaded(Bytes bin, std::vector<std::string> views, std::vector<std::string> accessors) : bin_(std::move(bin)) {
    gltf_fixture::Document document;
    // The declared length is taken from the real chunk, so a bounds error in a test comes from its
    // views or accessors and not from the buffer.
    document.buffers = {R"({"byteLength":)" + std::to_string(bin_.size()) + "}"};
    document.buffer_views = std::move(views);
    document.accessors = std::move(accessors);
    auto root = read_gltf_root(document.text());
    if (!root) {
      // A constructor can't use the fatal ASSERT macros, so the failure is recorded and the object
      // is left with an empty root. The reads that follow in the test then fail as well.
      ADD_FAILURE() << document.text() << ": " << vesk_json::to_string(root.error());
      return;
    }
    root_ = std::move(*root);
    // The span is taken over the member, because the resolved buffers go on pointing at these
    // bytes after the constructor returns.
    auto resolved = resolve_buffers(root_, std::span<const std::uint8_t>(bin_), neighbours_.context());
    if (!resolved) {
      ADD_FAILURE() << gltf_fixture::outcome(resolved);
      return;
    }
    buffers_ = std::move(*resolved);
  }
  const Root& root() const { return root_; }
  const ResolvedBuffers& buffers() const { return buffers_; }

 private:
  // Declared before buffers_, and so destroyed after it: the borrowed bytes outlive the views into
  // them.
  Bytes bin_;
  gltf_fixture::Neighbours neighbours_;
  Root root_;
  ResolvedBuffers buffers_;
};

// Adds no padding between parts. Callers put in their own filler bytes where a following part
// needs an aligned offset.
Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// `more` is pasted in as raw JSON before the closing brace, so it has to begin with a comma, as in
// the byteStride cases.
std::string view(std::size_t offset, std::size_t length, std::string more = "") {
  return R"({"buffer":0,"byteOffset":)" + std::to_string(offset) + R"(,"byteLength":)" + std::to_string(length) + more +
         "}";
}

using Expected = std::variant<std::vector<float>, std::string>;

// One accessor over its own chunk and views. The accessor text is always accessor 0 of the
// document, which is why the expected errors name that index.
struct F32Case {
  const char* name;
  Bytes bin;
  std::vector<std::string> views;
  std::string accessor;
  // Compared only when values are expected; in the error cases it has no effect.
  std::size_t components;
  Expected expected;  // the values, or the error text
};

// Takes either path by what the case expects: an error text is compared with the outcome of the
// read, otherwise the component count, the length and then the values are compared.
void check_f32(const F32Case& c) {
  const Loaded loaded(c.bin, c.views, {c.accessor});
  const auto read = read_accessor_f32(loaded.root(), loaded.buffers(), 0);
  if (const auto* text = std::get_if<std::string>(&c.expected)) {
    EXPECT_EQ(gltf_fixture::outcome(read), *text) << c.name;
    return;
  }
  // A fatal assertion leaves only this function, so the caller's loop still goes on to the
  // remaining cases.
  ASSERT_TRUE(read) << c.name << ": " << gltf_fixture::outcome(read);
  EXPECT_EQ(read->components, c.components) << c.name;
  const auto& expected = std::get<std::vector<float>>(c.expected);
  // Has to be fatal, since the loop below indexes both lists with the same i.
  ASSERT_EQ(read->values.size(), expected.size()) << c.name;
  // Comparing bit patterns tells -0.0f from 0.0f, which == would treat as equal; the bit for bit
  // case depends on it.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Exact: conversions are defined to the bit.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read->values[i]), std::bit_cast<std::uint32_t>(expected[i]))
        << c.name << " value " << i << ": " << read->values[i] << " vs " << expected[i];
  }
}

TEST(GltfAccessors, ConvertEachComponentKind) {
  // Signed normalised values divide by the largest positive value and stop at -1: -32768 / 32767
  // is slightly below -1 and becomes -1, and the bytes 0x80 (-128) and 0x81 (-127) both give -1.
  // For U32, 16777217 is 2^24 + 1, halfway between two floats, and goes to the even one, 16777216;
  // 4294967295 rounds up to 2^32. The trailing zero bytes in the three-component cases only fill
  // the 4-byte view.
  const std::vector<F32Case> cases{
      {"I16 normalised", le_bytes<std::int16_t>({-32768, 32767, 0, -16384}), {view(0, 8)},
       R"({"bufferView":0,"componentType":5122,"normalized":true,"count":1,"type":"VEC4"})", 4,
       std::vector<float>{-1.0f, 1.0f, 0.0f, -16384.0f / 32767.0f}},
      {"I16 as written", le_bytes<std::int16_t>({-32768, 7}), {view(0, 4)},
       R"({"bufferView":0,"componentType":5122,"count":1,"type":"VEC2"})", 2, std::vector<float>{-32768.0f, 7.0f}},
      {"U8 normalised", Bytes{255, 0, 51, 0}, {view(0, 4)},
       R"({"bufferView":0,"componentType":5121,"normalized":true,"count":1,"type":"VEC3"})", 3,
       std::vector<float>{1.0f, 0.0f, 51.0f / 255.0f}},
      {"I8 normalised", Bytes{0x80, 0x7F, 0x81, 0}, {view(0, 4)},
       R"({"bufferView":0,"componentType":5120,"normalized":true,"count":1,"type":"VEC3"})", 3,
       std::vector<float>{-1.0f, 1.0f, -1.0f}},
      {"U16 normalised", le_bytes<std::uint16_t>({65535, 1}), {view(0, 4)},
       R"({"bufferView":0,"componentType":5123,"normalized":true,"count":1,"type":"VEC2"})", 2,
       std::vector<float>{1.0f, 1.0f / 65535.0f}},
      {"U32 to the nearest float, normalized ignored", le_bytes<std::uint32_t>({16777217, 4294967295u}), {view(0, 8)},
       R"({"bufferView":0,"componentType":5125,"normalized":true,"count":2,"type":"SCALAR"})", 1,
       std::vector<float>{16777216.0f, 4294967296.0f}},
      {"F32 bit for bit", le_bytes<float>({-0.0f, std::numeric_limits<float>::denorm_min()}), {view(0, 8)},
       R"({"bufferView":0,"componentType":5126,"count":1,"type":"VEC2"})", 2,
       std::vector<float>{-0.0f, std::numeric_limits<float>::denorm_min()}},
  };
  for (const F32Case& c : cases) check_f32(c);
}

TEST(GltfAccessors, LayoutStrideAndBounds) {
  // Value n stands at byte 4 * (n - 1), so expected values show directly which offsets were read.
  const Bytes floats = le_bytes<float>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // The 0xEE fillers must not turn up in the results: matrix columns start on 4-byte boundaries,
  // so a 16-bit MAT3 takes three columns of 6 + 2 bytes. With stride 16 and offset 4 the elements
  // start at bytes 4, 20 and 36, and the third ends at 48, exactly the view's end. The plain
  // overrun needs 4 + 2 * 12 + 12 = 40 bytes of 36. The offset 2^64 - 1 would wrap to 3 if 4 were
  // simply added, and the count 2^62 + 1 times 4 would wrap to 4, so both show that the tests
  // survive overflow.
  const std::vector<F32Case> cases{
      {"byte MAT3 skips a padding byte per column", Bytes{1, 2, 3, 0xEE, 4, 5, 6, 0xEE, 7, 8, 9, 0xEE}, {view(0, 12)},
       R"({"bufferView":0,"componentType":5121,"count":1,"type":"MAT3"})", 9,
       std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"byte MAT2 columns 4 bytes apart", Bytes{1, 2, 0xEE, 0xEE, 3, 4, 0xEE, 0xEE}, {view(0, 8)},
       R"({"bufferView":0,"componentType":5121,"count":1,"type":"MAT2"})", 4, std::vector<float>{1, 2, 3, 4}},
      {"16-bit MAT3 is 24 bytes", le_bytes<std::uint16_t>({1, 2, 3, 0xEE, 4, 5, 6, 0xEE, 7, 8, 9, 0xEE}), {view(0, 24)},
       R"({"bufferView":0,"componentType":5123,"count":1,"type":"MAT3"})", 9,
       std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"stride 0 is tightly packed", floats, {view(0, 48, R"(,"byteStride":0)")},
       R"({"bufferView":0,"componentType":5126,"count":4,"type":"VEC3"})", 3,
       std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"stride 16 over VEC3 skips a float", floats, {view(0, 48, R"(,"byteStride":16)")},
       R"({"bufferView":0,"byteOffset":4,"componentType":5126,"count":2,"type":"VEC3"})", 3,
       std::vector<float>{2, 3, 4, 6, 7, 8}},
      {"the last element may end the view exactly", floats, {view(0, 48, R"(,"byteStride":16)")},
       R"({"bufferView":0,"byteOffset":4,"componentType":5126,"count":3,"type":"VEC3"})", 3,
       std::vector<float>{2, 3, 4, 6, 7, 8, 10, 11, 12}},
      {"stride below the element size", floats, {view(0, 48, R"(,"byteStride":8)")},
       R"({"bufferView":0,"componentType":5126,"count":2,"type":"VEC3"})", 3,
       std::string("accessor 0: byteStride 8 is smaller than the element size 12")},
      {"overrun", floats, {view(12, 36)}, R"({"bufferView":0,"byteOffset":4,"componentType":5126,"count":3,"type":"VEC3"})",
       3, std::string("accessor 0: 3 elements at offset 4 with stride 12 overrun its 36-byte buffer view")},
      {"overrun by a huge offset", floats, {view(0, 48)},
       R"({"bufferView":0,"byteOffset":18446744073709551615,"componentType":5126,"count":1,"type":"SCALAR"})", 1,
       std::string("accessor 0: 1 elements at offset 18446744073709551615 with stride 4 overrun its 48-byte buffer view")},
      {"count 0 reads nothing", floats, {view(0, 48)}, R"({"bufferView":0,"componentType":5126,"count":0,"type":"VEC3"})",
       3, std::vector<float>{}},
      {"count 0 still needs its view", floats, {view(0, 48)},
       R"({"bufferView":3,"componentType":5126,"count":0,"type":"VEC3"})", 3,
       std::string("bufferView index 3 is out of range (1 defined)")},
      {"no view reads zeros", floats, {}, R"({"componentType":5126,"count":2,"type":"VEC2"})", 2,
       std::vector<float>{0, 0, 0, 0}},
      {"unknown componentType", floats, {}, R"({"componentType":5124,"count":1,"type":"SCALAR"})", 1,
       std::string("accessor 0: unknown componentType 5124")},
      {"unknown type, matched exactly", floats, {}, R"({"componentType":5126,"count":1,"type":"vec3"})", 1,
       std::string("accessor 0: unknown type \"vec3\"")},
      {"componentType before type", floats, {}, R"({"componentType":1,"count":1,"type":"vec3"})", 1,
       std::string("accessor 0: unknown componentType 1")},
      {"over the value limit", floats, {}, R"({"componentType":5126,"count":67108865,"type":"VEC4"})", 4,
       std::string("accessor 0: count 67108865 exceeds the import limit")},
      {"a count whose value count overflows", floats, {},
       R"({"componentType":5126,"count":4611686018427387905,"type":"VEC4"})", 4,
       std::string("accessor 0: count 4611686018427387905 exceeds the import limit")},
  };
  // The error cases also fix the order of the tests: with both fields wrong, the componentType is
  // reported and not the type.
  for (const F32Case& c : cases) check_f32(c);
}

TEST(GltfAccessors, SparseSubstitution) {
  // Indices (U8) at 0, values (F32) at 4, U16 indices at 16.
  const Bytes bin = join({Bytes{1, 3, 1, 0}, le_bytes<float>({10, 20, 30}), le_bytes<std::uint16_t>({2, 9})});
  // View 0 holds the U8 indices 1, 3, 1 and a spare 0, view 1 the floats 10, 20, 30, and view 2
  // the U16 indices 2 and 9.
  const std::vector<std::string> views{view(0, 4), view(4, 12), view(16, 4)};
  // The accessor built here has no view of its own, so its four values start as zeros and anything
  // else in a result came from a substitution. The count is passed as text so that a case can give
  // 2^64 - 1.
  const auto sparse = [](std::string count, std::string indices, std::string values) {
    return R"({"componentType":5126,"count":4,"type":"SCALAR","sparse":{"count":)" + count + R"(,"indices":)" + indices +
           R"(,"values":)" + values + "}}";
  };
  const std::string u8_indices = R"({"bufferView":0,"componentType":5121})";
  const std::string values = R"({"bufferView":1})";
  // In the first case the entries write 10 to position 1, 20 to position 3 and then 30 to position
  // 1, leaving 0, 30, 0, 20. An index outside its view is named by its entry number: from offset
  // 3, entry 0 is the last byte and entry 1 is past the end. An index that is too large is named
  // by its value, 9. With the huge count, entry 3 still finds the index 0 in the spare byte, but
  // its value would start at byte 12 of a 12-byte view, so the read ends there.
  const std::vector<F32Case> cases{
      {"later entries win", bin, views, sparse("3", u8_indices, values), 1, std::vector<float>{0, 30, 0, 20}},
      {"over dense data", bin, views,
       R"({"bufferView":1,"componentType":5126,"count":3,"type":"SCALAR","sparse":{"count":1,"indices":{"bufferView":2,"componentType":5123},"values":{"bufferView":1,"byteOffset":8}}})",
       1, std::vector<float>{10, 20, 30}},
      {"count 0 substitutes nothing", bin, views, sparse("0", u8_indices, values), 1, std::vector<float>{0, 0, 0, 0}},
      {"signed indices refused even with count 0", bin, views,
       sparse("0", R"({"bufferView":0,"componentType":5122})", values), 1,
       std::string("accessor 0: sparse indices must be unsigned integers")},
      {"the views must exist even with count 0", bin, views, sparse("0", u8_indices, R"({"bufferView":7})"), 1,
       std::string("bufferView index 7 is out of range (3 defined)")},
      {"an index entry outside its view", bin, views,
       sparse("2", R"({"bufferView":0,"byteOffset":3,"componentType":5121})", values), 1,
       std::string("accessor 0: sparse index 1 is outside its buffer view")},
      {"an index not below count", bin, views, sparse("2", R"({"bufferView":2,"componentType":5123})", values), 1,
       std::string("accessor 0: sparse index 9 is outside count 4")},
      {"a value outside its view", bin, views, sparse("3", u8_indices, R"({"bufferView":1,"byteOffset":4})"), 1,
       std::string("accessor 0: sparse value 2 is outside its buffer view")},
      {"a huge entry count stops at the view's end", bin, views,
       sparse("18446744073709551615", u8_indices, values), 1,
       std::string("accessor 0: sparse value 3 is outside its buffer view")},
  };
  // Passing the count 0 cases needs the index kind and both views tested before the entries are
  // looked at.
  for (const F32Case& c : cases) check_f32(c);
}

TEST(GltfAccessors, UnsignedReadsAcceptOnlyUnsignedKinds) {
  // The two zero bytes pad the first part to 4 bytes, so the views start at 0, 4 and 8. 4000000000
  // is above 2^31 and would come out negative from a signed read.
  const Bytes bin = join({Bytes{200, 1, 0, 0}, le_bytes<std::uint16_t>({65535, 2}), le_bytes<std::uint32_t>({4000000000u})});
  // The last two accessors reuse the views of valid ones and differ from them in the component
  // type, so their refusal follows from the declared kind and not from the bytes.
  const Loaded loaded(bin, {view(0, 4), view(4, 4), view(8, 4)},
                      {R"({"bufferView":0,"componentType":5121,"normalized":true,"count":2,"type":"SCALAR"})",
                       R"({"bufferView":1,"componentType":5123,"count":1,"type":"VEC2"})",
                       R"({"bufferView":2,"componentType":5125,"count":1,"type":"SCALAR"})",
                       R"({"bufferView":2,"componentType":5126,"count":1,"type":"SCALAR"})",
                       R"({"bufferView":1,"componentType":5122,"count":1,"type":"VEC2"})"});
  using Values = AccessorValues<std::uint32_t>;
  // The accessor is marked normalized, yet 200 comes back as 200: integer reads leave the values
  // unscaled.
  EXPECT_EQ(read_accessor_u32(loaded.root(), loaded.buffers(), 0), (Values{{200, 1}, 1}));
  EXPECT_EQ(read_accessor_u32(loaded.root(), loaded.buffers(), 1), (Values{{65535, 2}, 2}));
  EXPECT_EQ(read_accessor_u32(loaded.root(), loaded.buffers(), 2), (Values{{4000000000u}, 1}));
  EXPECT_EQ(gltf_fixture::outcome(read_accessor_u32(loaded.root(), loaded.buffers(), 3)),
            "accessor 3: expected unsigned integers, found F32");
  EXPECT_EQ(gltf_fixture::outcome(read_accessor_u32(loaded.root(), loaded.buffers(), 4)),
            "accessor 4: expected unsigned integers, found I16");
  // Five accessors are defined, 0 to 4, so 5 is the first index out of range.
  EXPECT_EQ(gltf_fixture::outcome(read_accessor_u32(loaded.root(), loaded.buffers(), 5)),
            "accessor index 5 is out of range (5 defined)");
}

TEST(GltfAccessorsDeathTest, TheLimitAndTheRangeAreTestedBeforeAllocating) {
  // Exactly 2^28 values pass the limit; the read itself is not made (it would claim 1 GiB).
  Accessor at_limit;
  at_limit.component_type = 5126;
  // 67108864 elements of four components make 268435456 values, the largest total accepted; the
  // first case below has one element more.
  at_limit.count = 67108864;
  at_limit.type = "VEC4";
  // Asks for the layout alone, which tests the limit without needing a buffer or an output array.
  EXPECT_TRUE(accessor_layout(at_limit, 0).has_value());

  struct Case {
    const char* name;
    std::string accessor;
    std::string error;
  };
  // The two cases stop at different tests. The first has 2^28 + 4 values and fails the limit; the
  // second has exactly 2^28, passes it, and must be refused because 2^30 bytes don't fit in the
  // 16-byte view.
  const std::vector<Case> cases{
      {"over the limit", R"({"bufferView":0,"componentType":5126,"count":67108865,"type":"VEC4"})",
       "accessor 0: count 67108865 exceeds the import limit"},
      {"2^28 values over a 16-byte view", R"({"bufferView":0,"componentType":5126,"count":268435456,"type":"SCALAR"})",
       "accessor 0: 268435456 elements at offset 0 with stride 4 overrun its 16-byte buffer view"},
  };
  // In a child under a 1 GiB address-space cap: a read that claimed the output first would fail
  // there instead of taking a gigabyte from the test run.
  vesk_testing::use_threadsafe_children();
  // The body runs in a child process, so the address-space cap doesn't affect the other tests; the
  // parent judges it by its exit code, which has to be 0.
  EXPECT_EXIT(
      {
        vesk_testing::bound_this_process({.seconds = 60, .address_space_bytes = std::uint64_t{1} << 30});
        for (const Case& c : cases) {
          // Parentheses matter here: Bytes(16, 0) is sixteen zero bytes, while braces would make a
          // two-byte list.
          const Loaded loaded(Bytes(16, 0), {view(0, 16)}, {c.accessor});
          // Declared outside the inner block, so that the results outlive the counter and the
          // comparisons run after counting has ended.
          std::size_t largest = 0;
          std::string outcome;
          {
            // Starts after the document has been parsed and resolved, so the allocations of that
            // set-up don't count towards the largest request.
            const vesk_testing::CountAllocations counting;
            const auto read = read_accessor_f32(loaded.root(), loaded.buffers(), 0);
            // Taken before the outcome text is built, so that only the read itself is measured.
            largest = counting.largest_request();
            outcome = gltf_fixture::outcome(read);
          }
          EXPECT_EQ(outcome, c.error) << c.name;
          EXPECT_LT(largest, 4096u) << c.name;  // the message, nothing near the claimed output
        }
        vesk_testing::end_child(true);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(GltfAccessors, TypeInfoReportsLayoutFailuresFirst) {
  // No views are given and the accessors name none: the type information comes from the root
  // alone.
  const Loaded loaded(Bytes(4, 0), {},
                      {R"({"componentType":5123,"normalized":true,"count":1,"type":"VEC3"})",
                       R"({"componentType":5124,"count":1,"type":"VEC3"})",
                       R"({"componentType":5126,"count":1,"type":"Vec3"})"});
  // The type is reported as the document writes it, the component type as its kind, and the
  // normalized flag as given.
  EXPECT_EQ(accessor_type_info(loaded.root(), 0), (AccessorTypeInfo{"VEC3", ComponentKind::U16, true}));
  EXPECT_EQ(gltf_fixture::outcome(accessor_type_info(loaded.root(), 1)), "accessor 1: unknown componentType 5124");
  EXPECT_EQ(gltf_fixture::outcome(accessor_type_info(loaded.root(), 2)), "accessor 2: unknown type \"Vec3\"");
  EXPECT_EQ(gltf_fixture::outcome(accessor_type_info(loaded.root(), 3)), "accessor index 3 is out of range (3 defined)");
}

TEST(GltfMorphTargetNames, MeshNamesWinThenTheFirstValidPrimitive) {
  // `names` is the expected list; an empty one stands both for no names found and for an array
  // that is present but empty.
  struct Case {
    const char* name;
    const char* mesh;
    std::vector<std::string> names;
  };
  // A list counts only as a whole: one number among the strings rejects the mesh's array, and the
  // search moves on to the primitives. There a plain string is passed over, so "q" from the second
  // primitive wins over "r" from the third. An empty mesh array is valid and ends the search,
  // which is why "p" is not used in that case.
  const std::vector<Case> cases{
      {"mesh names win", R"({"primitives":[{"attributes":{},"extras":{"targetNames":["p"]}}],"extras":{"targetNames":["a","b"]}})",
       {"a", "b"}},
      {"a mesh array with a number is ignored",
       R"({"primitives":[{"attributes":{},"extras":{"targetNames":["p"]}}],"extras":{"targetNames":["a",1]}})", {"p"}},
      {"the first valid primitive", R"({"primitives":[{"attributes":{},"extras":{"targetNames":"p"}},{"attributes":{},"extras":{"targetNames":["q"]}},{"attributes":{},"extras":{"targetNames":["r"]}}]})",
       {"q"}},
      {"extras not an object", R"({"primitives":[{"attributes":{}}],"extras":["targetNames"]})", {}},
      {"an empty array is names, none of them", R"({"primitives":[{"attributes":{},"extras":{"targetNames":["p"]}}],"extras":{"targetNames":[]}})",
       {}},
      {"none", R"({"primitives":[]})", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(morph_target_names(gltf_data_test::record_of<Mesh>(c.mesh)), c.names) << c.name;
  }
}

// One indexed triangle as a GLB, as a .gltf with a neighbouring .bin and with a data: URI: the
// three give the same bytes for every view and the same accessor values.
TEST(GltfAccessors, OneTriangleReadsAlikeFromEverySource) {
  // Nine floats take 36 bytes and four 16-bit values 8, together the 44 bytes declared below. The
  // last 0 is padding: the index view covers just the 6 bytes after the floats.
  const Bytes bin = join({le_bytes<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}), le_bytes<std::uint16_t>({0, 1, 2, 0})});
  // The buffer's JSON is the one part that differs between the three forms, so a difference in the
  // results must come from where the bytes were found.
  const auto document = [&](std::string buffer) {
    gltf_fixture::Document d;
    d.buffers = {buffer};
    d.buffer_views = {view(0, 36), view(36, 6)};
    d.accessors = {R"({"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"})",
                   R"({"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"})"};
    d.meshes = {R"({"primitives":[{"attributes":{"POSITION":0},"indices":1}]})"};
    return d.text();
  };
  struct Form {
    const char* name;
    Bytes file;
  };
  // Without a uri the buffer is taken from the GLB's binary chunk; the other two forms have no
  // chunk and rely on the uri.
  const std::vector<Form> forms{
      {"GLB", gltf_fixture::glb(document(R"({"byteLength":44})"), bin)},
      {".gltf and .bin", gltf_fixture::bytes_of(document(R"({"byteLength":44,"uri":"triangle.bin"})"))},
      {"data URI", gltf_fixture::bytes_of(document(R"({"byteLength":44,"uri":")" + gltf_fixture::data_uri(bin) + "\"}"))},
  };
  for (const Form& form : forms) {
    // The document gets a path in the models folder, so that the relative uri "triangle.bin" leads
    // to the file stored beside it. The file is there for the other two forms as well, though they
    // don't name it.
    gltf_fixture::Neighbours neighbours("models/triangle.gltf");
    neighbours.put("models/triangle.bin", bin);
    // Runs the complete import first. The steps after it repeat the loading one by one, because
    // the comparison needs the resolved buffers.
    EXPECT_EQ(gltf_fixture::outcome(import_gltf(form.file, GltfImportSettings{}, neighbours.context())), "ok")
        << form.name;
    std::string_view json(reinterpret_cast<const char*>(form.file.data()), form.file.size());
    // Stays empty for the two .gltf forms, which tells resolve_buffers that there is no binary
    // chunk.
    std::optional<std::span<const std::uint8_t>> chunk;
    // A GLB begins with the magic "glTF", while JSON text for an object begins with a brace, so
    // the first byte is enough to tell the forms apart.
    if (form.file[0] == 'g') {
      const auto chunks = split_glb(form.file);
      ASSERT_TRUE(chunks);
      json = chunks->json;
      chunk = chunks->bin;
    }
    const auto root = read_gltf_root(json);
    ASSERT_TRUE(root) << form.name;
    const auto resolved = resolve_buffers(*root, chunk, neighbours.context());
    ASSERT_TRUE(resolved) << form.name << ": " << gltf_fixture::outcome(resolved);
    const auto positions = view_bytes(*resolved, 0);
    const auto indices = view_bytes(*resolved, 1);
    // Has to be fatal, as both results are dereferenced in the comparisons that follow.
    ASSERT_TRUE(positions && indices) << form.name;
    EXPECT_EQ(Bytes(positions->begin(), positions->end()), Bytes(bin.begin(), bin.begin() + 36)) << form.name;
    // The range ends at byte 42 and not 44, which leaves out the padding.
    EXPECT_EQ(Bytes(indices->begin(), indices->end()), Bytes(bin.begin() + 36, bin.begin() + 42)) << form.name;
    // The 16-bit indices come back widened to 32 bits with one component per element.
    EXPECT_EQ(read_accessor_u32(*root, *resolved, 1), (AccessorValues<std::uint32_t>{{0, 1, 2}, 1})) << form.name;
    // Three VEC3 elements come back as one flat list of nine floats, with 3 as the component
    // count.
    EXPECT_EQ(read_accessor_f32(*root, *resolved, 0),
              (AccessorValues<float>{{0, 0, 0, 1, 0, 0, 0, 1, 0}, 3}))
        << form.name;
  }
}

}  // namespace
}  // namespace vesk_assets::gltf
