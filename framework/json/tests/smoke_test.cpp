/*
 * Describes two plain structs and an enum to the JSON layer through template specialisations, then
 * reads one document into them and writes it out again.
 */
#include <gtest/gtest.h>

#include "framework/json/json.h"

namespace {
enum class Mood { calm, loud };
struct Inner {
  std::uint64_t a = 1;
  std::optional<Mood> mood;
};
struct Outer {
  std::string name;
  std::vector<Inner> items;
  std::size_t size = 3;
  float f = 1.0f;
};
}  // namespace

// A specialisation has to come before the first use that would instantiate the template, so these
// stand ahead of the test.
template <>
struct vesk_json::JsonEnum<Mood> {
  static constexpr std::array names = {EnumName{Mood::calm, "calm"}, EnumName{Mood::loud, "loud"}};
};
template <>
struct vesk_json::JsonRecord<Inner> {
  static constexpr std::string_view name = "Inner";
  static constexpr auto fields = std::tuple{defaulted("a", &Inner::a), optional("mood", &Inner::mood)};
};
template <>
struct vesk_json::JsonRecord<Outer> {
  static constexpr std::string_view name = "Outer";
  static constexpr auto fields = std::tuple{required("name", &Outer::name), defaulted("items", &Outer::items),
                                            defaulted("size", &Outer::size).as_usize(), defaulted("f", &Outer::f)};
};

TEST(JsonSmoke, RoundTrip) {
  // The text leaves out size and f, which keep their initialisers, 3 and 1.0f, and are still
  // written.
  auto r = vesk_json::record_from_text<Outer>(R"({"name":"x","items":[{"a":2,"mood":"loud"}]})");
  ASSERT_TRUE(r) << vesk_json::to_string(r.error());
  EXPECT_EQ(vesk_json::write_compact(*r), R"({"name":"x","items":[{"a":2,"mood":"loud"}],"size":3,"f":1.0})");
}
