/*
 * Checks how camera and animation records are read from JSON text: which fields must be there,
 * which take a default, and which message a bad input gives. Tables pair a JSON text with the
 * expected message, or "ok" when the read succeeds, and go through record_failure. Direct
 * comparisons through record_of then check the values that were read. Records can also be written
 * as arrays, where a value's position stands for its field name, and those forms follow stricter
 * rules on what may be left out.
 */
#include <gtest/gtest.h>

#include "framework/assets/gltf/data.h"
#include "framework/assets/gltf/tests/data_test_support.h"

namespace {

using gltf_data_test::FailureCase;
using gltf_data_test::record_failure;
using gltf_data_test::record_of;
namespace gltf = vesk_assets::gltf;

// Reading checks shape only. A camera whose type is "perspective" but which carries just an
// orthographic object reads as "ok" here, and it is camera conversion that refuses the mismatch.
TEST(GltfCameraRecords, TypeRequiredProjectionsOptional) {
  // An optional projection may be absent or null in an object, but an array must still hold its
  // place: [null,"perspective"] fails at length 2, and adding two nulls makes it pass.
  const FailureCase cameras[] = {
      {R"({})", "missing field `type`"},
      {R"({"type":null})", "invalid type: null, expected a string"},
      {R"({"type":"perspective","orthographic":{"xmag":1,"ymag":1,"zfar":10,"znear":0.1}})", "ok"},
      {R"({"type":"x","perspective":null,"orthographic":null,"extensions":{},"extras":1})", "ok"},
      {R"({"type":"perspective","perspective":{}})", "missing field `yfov`"},
      {R"({"type":"perspective","perspective":{"yfov":1}})", "missing field `znear`"},
      {R"({"type":"orthographic","orthographic":{"xmag":1,"ymag":1,"znear":0.1}})", "missing field `zfar`"},
      {R"({"type":"orthographic","orthographic":{}})", "missing field `xmag`"},
      {R"([null,"perspective"])", "invalid length 2, expected struct Camera with 4 elements"},
      {R"([null,"perspective",null,null])", "ok"},
  };
  for (const auto& c : cameras) {
    // Adds the JSON text to a failure report, since all rows share the one EXPECT line. EXPECT
    // rather than ASSERT lets the remaining rows run.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::Camera>(c.text), c.message);
  }
  // Ranges are not checked at this level: a negative yfov and a zfar smaller than znear both read
  // as "ok".
  const FailureCase perspectives[] = {
      {R"([null,1])", "invalid length 2, expected struct Perspective with 4 elements"},
      {R"([null,1,null,0.1])", "ok"},
      {R"({"yfov":-1,"znear":5,"zfar":1})", "ok"},
  };
  for (const auto& c : perspectives) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::Perspective>(c.text), c.message);
  }
  // The elements stand for xmag, ymag, zfar and znear in that order, so three values leave znear,
  // at position 3, without one.
  EXPECT_EQ(record_failure<gltf::Orthographic>("[1,1,10]"), "invalid length 3, expected struct Orthographic with 4 elements");
  EXPECT_EQ(record_of<gltf::Perspective>(R"({"yfov":0.5,"znear":0.1})"), (gltf::Perspective{{}, 0.5f, {}, 0.1f}));
  const auto camera = record_of<gltf::Camera>(R"({"type":"orthographic","orthographic":{"xmag":1,"ymag":2,"zfar":3,"znear":4}})");
  // Four different values prove that each key reaches its own member, which equal numbers would
  // hide.
  EXPECT_EQ(camera.orthographic, (gltf::Orthographic{1, 2, 3, 4}));
  EXPECT_FALSE(camera.perspective.has_value());
}

// When several required fields are missing, the message names the first in the record's order: an
// empty object reports channels, and samplers is reported once channels is there.
TEST(GltfAnimationRecords, RequiredOrderDefaultsAndArrayForms) {
  // Errors inside nested channels and samplers come out with the inner record's own message and no
  // path to it, so a bad channel reads the same as it would alone.
  const FailureCase animations[] = {
      {R"({"channels":[],"samplers":[]})", "ok"},
      {R"({})", "missing field `channels`"},
      {R"({"channels":[]})", "missing field `samplers`"},
      {R"({"channels":null,"samplers":[]})", "invalid type: null, expected a sequence"},
      {R"({"channels":[{"sampler":0}],"samplers":[]})", "missing field `target`"},
      {R"({"channels":[{"target":{"path":"scale"}}],"samplers":[]})", "missing field `sampler`"},
      {R"({"channels":[{"sampler":-1,"target":{"path":"scale"}}],"samplers":[]})",
       "invalid value: integer `-1`, expected usize"},
      {R"({"channels":[{"sampler":1.5,"target":{"path":"scale"}}],"samplers":[]})",
       "invalid type: floating point `1.5`, expected usize"},
      {R"({"channels":[{"sampler":0,"target":null}],"samplers":[]})", "invalid type: null, expected struct ChannelTarget"},
      {R"({"channels":[{"sampler":0,"target":{"path":"scale"},"target":{}}],"samplers":[]})", "duplicate field `target`"},
      {R"({"channels":[{"sampler":0,"target":{"node":1}}],"samplers":[]})", "missing field `path`"},
      {R"({"channels":[],"samplers":[{"output":1}]})", "missing field `input`"},
      {R"({"channels":[],"samplers":[{"input":1,"interpolation":null,"output":2}]})",
       "invalid type: null, expected a string"},
      {R"(["a",[]])", "invalid length 2, expected struct Animation with 3 elements"},
      {R"(["a",[[0,[null,"weights"]]],[[1,"STEP",2]]])", "ok"},
  };
  for (const auto& c : animations) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::Animation>(c.text), c.message);
  }
  // The reported length is the position of the first element that cannot be filled in. For [1],
  // interpolation at position 1 takes its default and output at position 2 is missing, so the
  // message says 2 although the array holds one element.
  const FailureCase samplers[] = {
      {R"([1])", "invalid length 2, expected struct AnimationSampler with 3 elements"},
      {R"([1,"LINEAR"])", "invalid length 2, expected struct AnimationSampler with 3 elements"},
      {R"([1,"LINEAR",2,3])", "trailing characters"},
  };
  for (const auto& c : samplers) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::AnimationSampler>(c.text), c.message);
  }
  // The node is optional and may be null, but path, at position 1, has no default.
  EXPECT_EQ(record_failure<gltf::ChannelTarget>(R"([null])"), "invalid length 1, expected struct ChannelTarget with 2 elements");
  EXPECT_EQ(record_failure<gltf::Channel>(R"([0])"), "invalid length 1, expected struct Channel with 2 elements");

  // A left-out interpolation becomes "LINEAR", whereas the table above shows that an explicit null
  // is refused. A default covers absence only.
  EXPECT_EQ(record_of<gltf::AnimationSampler>(R"({"input":1,"output":2})"), (gltf::AnimationSampler{1, "LINEAR", 2}));
  // The text is kept as written. Neither the case is changed nor the name checked against a list
  // while reading.
  EXPECT_EQ(record_of<gltf::AnimationSampler>(R"({"input":1,"output":2,"interpolation":"linear"})").interpolation,
            "linear");
  const auto channel = record_of<gltf::Channel>(R"({"sampler":0,"target":{"path":"weights"}})");
  // The empty braces stand for the absent node, which stays unset and does not become index 0.
  EXPECT_EQ(channel, (gltf::Channel{0, {{}, "weights"}}));
}

}  // namespace
