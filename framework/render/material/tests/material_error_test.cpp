/*
 * Checks the texts that to_string gives for material errors, and how InMaterial copies, assigns
 * and moves the error it holds. The text cases build a MaterialError and compare the whole string,
 * so any change of wording fails here. The ownership case works on InMaterial directly, since it
 * has to look at the pointer to the inner error.
 */
#include "framework/render/material/material_error.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vesk_render::material {
namespace {

// A value is printed with the fewest digits that still give the same float, and without an
// exponent: 3.4028235e38 becomes 34028235 followed by 31 zeros. The limits print the same way,
// 1024.0f as 1024.
TEST(MaterialError, NumbersPrintShortestPlainDecimal) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.001f, "0.001"},
      {1024.0f, "1024"},
      {-1000000.0f, "-1000000"},
      {3.4028235e38f, "340282350000000000000000000000000000000"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {kInf, "inf"},
      {-kInf, "-inf"},
  };
  for (const auto& c : cases) {
    const MaterialError error = material_error::OutOfRange{"procedural.scale", c.value, 0.001f, 1024.0f};
    EXPECT_EQ(to_string(error), std::string("material procedural.scale is ") + c.text +
                                    "; it must be finite and in 0.001..=1024");
  }
}

TEST(MaterialError, EveryKindShowsItsText) {
  // InMaterial puts its name before the text of the error it holds, so nested ones read from the
  // outermost name inwards.
  const std::pair<MaterialError, std::string> cases[] = {
      {material_error::VolumeWithoutTransmission{},
       "material volume needs transmission: set `transmission` or drop `volume`"},
      {material_error::TextureNotUploaded{AssetLease{3, 7}, "clearcoat.normal_texture"},
       "material clearcoat.normal_texture names texture AssetLease { index: 3, generation: 7 }, which the presenter "
       "has not uploaded; upsert the texture first"},
      {material_error::InMaterial("stone", material_error::VolumeWithoutTransmission{}),
       "material `stone`: material volume needs transmission: set `transmission` or drop `volume`"},
      {material_error::InMaterial("outer", material_error::InMaterial("inner", material_error::OutOfRange{
                                                                                   "metallic", 2.0f, 0.0f, 1.0f})),
       "material `outer`: material `inner`: material metallic is 2; it must be finite and in 0..=1"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(to_string(error), text);
}

TEST(MaterialError, CopiesOfANamedFailureOwnTheirInnerError) {
  const material_error::InMaterial original("stone", material_error::OutOfRange{"ior", 0.5f, 1.0f, 5.0f});
  material_error::InMaterial copy = original;
  EXPECT_EQ(copy, original);
  // Equal by value, yet held at different addresses: the comparison looks through the pointer.
  // Were the pointer shared, the write through the copy below would change the original as well.
  ASSERT_NE(copy.error.get(), original.error.get());
  std::get<material_error::OutOfRange>(*copy.error).value = 9.0f;
  EXPECT_NE(copy, original);
  EXPECT_EQ(std::get<material_error::OutOfRange>(*original.error).value, 0.5f);

  // The target starts with another name and another kind of error, so the assignment has to
  // replace both.
  material_error::InMaterial assigned("other", material_error::VolumeWithoutTransmission{});
  assigned = original;
  EXPECT_EQ(assigned, original);
  ASSERT_NE(assigned.error.get(), original.error.get());

  // A moved-from failure has no inner error; copying it gives another without one.
  material_error::InMaterial moved = std::move(assigned);
  EXPECT_EQ(moved, original);
  const material_error::InMaterial copy_of_moved_from = assigned;  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(copy_of_moved_from.error, nullptr);
}

}  // namespace
}  // namespace vesk_render::material
