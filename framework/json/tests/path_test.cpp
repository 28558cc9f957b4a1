// Tracked tree reads: the segment path to the value a read refused, and its one text form.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <variant>
#include <vector>

#include "framework/json/json.h"

namespace {

using vesk_json::JsonPathSegment;
using vesk_json::JsonValue;

struct SpotCone {
  float angle = 0.0f;
};
// As the first alternative it is what a default LampKind holds, so a new Lamp starts as a point
// lamp.
struct PointLamp {};
using LampKind = std::variant<PointLamp, SpotCone>;

// A field whose codec reads a copy of its node, as codecs with rules of their own may.
struct CopiedCone {
  SpotCone cone;
};

// Each member lengthens the path in its own way: a fixed array and a vector by index, the variant
// by its name, and the copied cone by an unknown step.
struct Lamp {
  std::array<float, 3> translation{};
  LampKind kind;
  std::vector<SpotCone> cones;
  CopiedCone copied;
};

}  // namespace

// Specialisations must stand in a namespace that encloses the template, so the unnamed namespace
// is closed before them and reopened afterwards.
template <>
struct vesk_json::JsonRecord<SpotCone> {
  static constexpr std::string_view name = "SpotCone";
  static constexpr auto fields = std::tuple{vesk_json::defaulted("angle", &SpotCone::angle)};
  // Makes a key without a field an error; the "width" case below depends on it.
  static constexpr bool deny_unknown_fields = true;
};
template <>
struct vesk_json::JsonCodec<LampKind> {
  // Accepts the string "Point" or an object whose one member is "Spot". Any other string falls
  // through to the kind check and is refused there as the wrong type.
  static std::expected<LampKind, vesk_json::JsonError> read(const vesk_json::JsonNode& node) {
    if (node.kind() == vesk_json::JsonKind::string && node.as_string() == "Point") return PointLamp{};
    if (node.kind() != vesk_json::JsonKind::object) return std::unexpected(node.invalid_type("a lamp kind"));
    // An object with a second member fails here, and the error names the object itself: "$.kind".
    auto member = node.single_member();
    if (!member) return std::unexpected(member.error());
    // Raising the error from the key puts that key on the path, as in "$.kind.Cone".
    if (member->key != "Spot") return std::unexpected(member->key_error("unknown variant"));
    // Reading through the member's own node keeps the position, so a bad angle is reported at
    // "$.kind.Spot.angle".
    auto cone = member->value.read<SpotCone>();
    if (!cone) return std::unexpected(cone.error());
    return *cone;
  }
  static void write(vesk_json::JsonWriter& out, const LampKind&) { out.string("Point"); }
};
template <>
struct vesk_json::JsonCodec<CopiedCone> {
  static std::expected<CopiedCone, vesk_json::JsonError> read(const vesk_json::JsonNode& node) {
    // to_value gives a separate tree, and the plain read of it returns an error that carries no
    // path. The tracked read can then only report "$.?" for whatever fails inside.
    auto cone = vesk_json::record_from_tree<SpotCone>(node.to_value());
    if (!cone) return std::unexpected(cone.error());
    return CopiedCone{*cone};
  }
  static void write(vesk_json::JsonWriter& out, const CopiedCone&) { out.null(); }
};
template <>
struct vesk_json::JsonRecord<Lamp> {
  static constexpr std::string_view name = "Lamp";
  // The order matters: a record may also be written as an array, whose elements are matched to
  // these fields by position, so element 0 is the translation.
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("translation", &Lamp::translation), vesk_json::defaulted("kind", &Lamp::kind),
      vesk_json::defaulted("cones", &Lamp::cones), vesk_json::defaulted("copied", &Lamp::copied)};
};

namespace {

// The first segment follows "$." whatever its kind, which is why a leading index reads "$.[1]".
// Later indexes attach without a dot, and an empty path is just "$".
TEST(JsonPathText, JoinsSegmentsByKind) {
  struct Case {
    std::vector<JsonPathSegment> path;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{}, "$"},
      {{JsonPathSegment::key("translation"), JsonPathSegment::at(1)}, "$.translation[1]"},
      {{JsonPathSegment::at(1)}, "$.[1]"},
      {{JsonPathSegment::key("kind"), JsonPathSegment::variant("Spot")}, "$.kind.Spot"},
      {{JsonPathSegment::unknown()}, "$.?"},
      {{JsonPathSegment::key("cones"), JsonPathSegment::at(0), JsonPathSegment::unknown()}, "$.cones[0].?"},
      {{JsonPathSegment::at(0), JsonPathSegment::at(2)}, "$.[0][2]"},
  };
  for (const Case& c : cases) EXPECT_EQ(vesk_json::json_path_text(c.path), c.text) << c.text;
}

TEST(TrackedTreeRead, NamesTheRefusedValueAndKeepsTheMessage) {
  struct Case {
    const char* json;
    std::string path;
    // Kept beside the text because a key and a variant both print as ".name"; only the segments
    // tell them apart.
    std::vector<JsonPathSegment> segments;
  };
  const std::vector<Case> cases = {
      {R"({"translation":[0,"x",0]})", "$.translation[1]", {JsonPathSegment::key("translation"), JsonPathSegment::at(1)}},
      {R"({"kind":{"Spot":{"angle":true}}})", "$.kind.Spot.angle",
       {JsonPathSegment::key("kind"), JsonPathSegment::variant("Spot"), JsonPathSegment::key("angle")}},
      // An unknown or refused key names the key itself.
      {R"({"kind":{"Cone":{}}})", "$.kind.Cone", {JsonPathSegment::key("kind"), JsonPathSegment::variant("Cone")}},
      {R"({"cones":[{},{"angle":1,"width":2}]})", "$.cones[1].width",
       {JsonPathSegment::key("cones"), JsonPathSegment::at(1), JsonPathSegment::key("width")}},
      // A missing or wrongly shaped whole names the object.
      {R"({"kind":{"Spot":{},"extra":1}})", "$.kind", {JsonPathSegment::key("kind")}},
      {R"("lamp")", "$", {}},
      // The array form of a record: positions instead of keys.
      {R"([[0,0,"x"]])", "$.[0][2]", {JsonPathSegment::at(0), JsonPathSegment::at(2)}},
      // Below a copy the position is lost.
      {R"({"copied":{"angle":"wide"}})", "$.?", {JsonPathSegment::unknown()}},
  };
  for (const Case& c : cases) {
    // Dereferenced unchecked, so each case must be well-formed JSON that fails only when read as a
    // Lamp.
    const JsonValue tree = *vesk_json::parse_tree(c.json);
    const auto tracked = vesk_json::record_from_tree_tracked<Lamp>(tree);
    ASSERT_FALSE(tracked) << c.json;
    EXPECT_EQ(tracked.error().path, c.segments) << c.json;
    EXPECT_EQ(vesk_json::json_path_text(tracked.error().path), c.path) << c.json;
    // The plain read of the same tree must fail with an equal error: tracking adds the path and
    // changes nothing else.
    const auto plain = vesk_json::record_from_tree<Lamp>(tree);
    ASSERT_FALSE(plain);
    EXPECT_EQ(tracked.error().error, plain.error()) << c.json;
  }
}

TEST(TrackedTreeRead, ReadsWhatThePlainReadReads) {
  // "cones" and "copied" are left out, which defaulted fields allow.
  const JsonValue tree = *vesk_json::parse_tree(R"({"translation":[1,2,3],"kind":{"Spot":{"angle":0.5}}})");
  const auto tracked = vesk_json::record_from_tree_tracked<Lamp>(tree);
  ASSERT_TRUE(tracked);
  EXPECT_EQ(tracked->translation, (std::array<float, 3>{1, 2, 3}));
  // Asserted before std::get, which throws if the variant holds the other alternative.
  ASSERT_TRUE(std::holds_alternative<SpotCone>(tracked->kind));
  EXPECT_EQ(std::get<SpotCone>(tracked->kind).angle, 0.5f);
}

}  // namespace
