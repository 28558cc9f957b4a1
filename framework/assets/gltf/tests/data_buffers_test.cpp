/*
 * Checks the reading of buffers, buffer views, accessors with their sparse parts, and the asset
 * info record. Each table row runs a JSON text through record_failure and compares the message,
 * with "ok" for success, and record_of then supplies whole records for comparison by value.
 * Together the rows separate three kinds of field: required, optional (absent or null) and
 * defaulted (absent, but not null). They also fix what array forms may leave out and how keys
 * outside the record are treated.
 */
#include <gtest/gtest.h>

#include "framework/assets/gltf/data.h"
#include "framework/assets/gltf/tests/data_test_support.h"

namespace {

using gltf_data_test::FailureCase;
using gltf_data_test::record_failure;
using gltf_data_test::record_of;
namespace gltf = vesk_assets::gltf;

TEST(GltfBufferRecords, MissingFieldsNullRulesAndArrayForms) {
  // Keys that the record does not hold, such as name and extras here, are passed over even when
  // repeated. A repeated key that it does hold is an error. In array form the elements are uri,
  // byteLength and extensions, and only the last of these may be dropped.
  const FailureCase buffers[] = {
      {R"({"byteLength":4})", "ok"},
      {R"({"uri":"a.bin"})", "missing field `byteLength`"},
      {R"({"byteLength":4,"name":"a","name":"b","extras":1,"extras":2})", "ok"},
      {R"({"byteLength":4,"uri":null})", "ok"},
      // Keys match after their escapes are decoded.
      {R"({"byte\u004cength":4,"byteLength":5})", "duplicate field `byteLength`"},
      {R"(["a.bin",16])", "ok"},
      {R"(["a.bin"])", "invalid length 1, expected struct Buffer with 3 elements"},
      {R"([null,16])", "ok"},
      {R"(["a.bin",16,{},1])", "trailing characters"},
      {R"(7)", "invalid type: integer `7`, expected struct Buffer"},
  };
  for (const auto& c : buffers) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::Buffer>(c.text), c.message);
  }
  // byteStride and byteOffset look alike but differ on null: the stride is optional and accepts
  // it, while the offset is a plain number with a default and refuses it.
  const FailureCase views[] = {
      {R"({})", "missing field `buffer`"},
      {R"({"buffer":0})", "missing field `byteLength`"},
      {R"({"buffer":0,"byteLength":4,"byteStride":null})", "ok"},
      {R"({"buffer":0,"byteLength":4,"byteOffset":null})", "invalid type: null, expected usize"},
      {R"({"buffer":0,"byteLength":4,"byteOffset":1,"byteOffset":2})", "duplicate field `byteOffset`"},
      {R"({"buffer":0,"byteLength":4,"target":34962,"name":"v"})", "ok"},
      // byteOffset is defaulted, byteStride is not: the count is the stride's position.
      {R"([0])", "invalid length 2, expected struct BufferView with 5 elements"},
      {R"([0,8,4])", "invalid length 3, expected struct BufferView with 5 elements"},
      {R"([0,8,4,null])", "ok"},
  };
  for (const auto& c : views) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::BufferView>(c.text), c.message);
  }
  // The object and array forms lead to the same record. The left-out extensions become an empty
  // map.
  EXPECT_EQ(record_of<gltf::Buffer>(R"(["a.bin",16])"), (gltf::Buffer{"a.bin", 16, {}}));
  // The missing byteOffset reads as 0, the second member, while byteStride keeps its 12.
  EXPECT_EQ(record_of<gltf::BufferView>(R"({"buffer":2,"byteLength":4,"byteStride":12})"),
            (gltf::BufferView{2, 0, 4, 12, {}}));
}

// Required fields are reported in the order componentType, count, type, whatever order the text
// has them in.
TEST(GltfAccessorRecords, KindsRequiredOrderAndSparse) {
  // The value 4294967296 is one more than a u32 can hold, so it is refused and not wrapped to 0.
  // The min and max fields are outside the record, so even a nested max of the wrong shape passes.
  // For [null,0,5126] the message says 4 because normalized at position 3 has a default and count
  // at position 4 has none.
  const FailureCase accessors[] = {
      {R"({})", "missing field `componentType`"},
      {R"({"componentType":5126,"count":1})", "missing field `type`"},
      {R"({"count":1,"type":"VEC3"})", "missing field `componentType`"},
      {R"({"componentType":5126,"count":1,"type":"VEC3","normalized":1})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"componentType":5126,"count":-1,"type":"VEC3"})", "invalid value: integer `-1`, expected usize"},
      {R"({"componentType":4294967296,"count":1,"type":"VEC3"})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"componentType":5126,"count":1,"type":7})", "invalid type: integer `7`, expected a string"},
      {R"({"componentType":5126,"count":1,"type":"VEC3","sparse":null})", "ok"},
      {R"({"componentType":5126,"count":1,"type":"VEC3","min":[0,0,0],"max":[[{}]],"name":"a"})", "ok"},
      {R"({"componentType":5126,"count":1,"type":"VEC3","sparse":{"count":1,"indices":null,"values":{"bufferView":0}}})",
       "invalid type: null, expected struct SparseIndices"},
      {R"({"componentType":5126,"count":1,"type":"VEC3","sparse":{"count":1,"indices":{"bufferView":0},"values":{"bufferView":0}}})",
       "missing field `componentType`"},
      {R"({"componentType":5126,"count":1,"type":"VEC3","sparse":{"count":1,"indices":{"bufferView":0,"componentType":5123}}})",
       "missing field `values`"},
      {R"([null,0,5126,false,1,"SCALAR"])", "invalid length 6, expected struct Accessor with 7 elements"},
      {R"([null,0,5126])", "invalid length 4, expected struct Accessor with 7 elements"},
  };
  for (const auto& c : accessors) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::Accessor>(c.text), c.message);
  }
  // In [0] the byteOffset at position 1 is filled with its default, so the failure falls on
  // componentType at position 2.
  const FailureCase sparse_parts[] = {
      {R"([0])", "invalid length 2, expected struct SparseIndices with 3 elements"},
      {R"([0,0,5125])", "ok"},
  };
  for (const auto& c : sparse_parts) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::SparseIndices>(c.text), c.message);
  }
  // One element is enough here because the byteOffset that follows bufferView has a default.
  EXPECT_EQ(record_failure<gltf::SparseValues>("[3]"), "ok");
  EXPECT_EQ(record_failure<gltf::Sparse>("[2,[0,0,5125]]"), "invalid length 2, expected struct Sparse with 3 elements");

  // The indices leave out byteOffset and the values give 8, so both the default and the written
  // offset are checked inside one sparse part.
  const auto accessor = record_of<gltf::Accessor>(
      R"({"bufferView":1,"componentType":5126,"count":3,"type":"VEC3",
          "sparse":{"count":2,"indices":{"bufferView":2,"componentType":5123},"values":{"bufferView":3,"byteOffset":8}}})");
  // Members stand in the record's order: bufferView, byteOffset, componentType, normalized, count,
  // type, sparse. The 0 and false are the defaults for the two fields missing from the text.
  gltf::Accessor expected{1, 0, 5126, false, 3, "VEC3", gltf::Sparse{2, {2, 0, 5123}, {3, 8}}};
  EXPECT_EQ(accessor, expected);
}

TEST(GltfAssetInfoRecord, VersionRequiredMinVersionOptional) {
  const FailureCase cases[] = {
      {R"({})", "missing field `version`"},
      {R"({"version":"2.0","generator":"g","copyright":"c","extensions":{},"extras":null})", "ok"},
      {R"({"version":2})", "invalid type: integer `2`, expected a string"},
      {R"(["2.0"])", "invalid length 1, expected struct AssetInfo with 2 elements"},
      {R"(["2.0",null])", "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::AssetInfo>(c.text), c.message);
  }
  // The text gives minVersion first, yet version comes first in the record: keys are matched by
  // name in object form, and order matters only in arrays.
  EXPECT_EQ(record_of<gltf::AssetInfo>(R"({"minVersion":"2.0","version":"2.1"})"), (gltf::AssetInfo{"2.1", "2.0"}));
}

}  // namespace
