/*
 * Checks how font settings travel from a ProductRoot into what is built from it.
 * ui_host_ensure_built carries the render environment and font handles into the root's host state,
 * and build_text_context picks between the root's configured faces and a single face loaded from
 * its font_source. Fixture files are read into shared byte buffers, so sharing can be told from
 * copying by pointer and use count.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/text/fonts/font_source.h"
#include "framework/text/fonts/loaded_face.h"

namespace vesk_app {
namespace {

// The stream is binary so that no byte is translated on the way in. A file that cannot be opened
// gives an empty buffer, because the iterator is at its end at once.
vesk_text::FontBytes fixture_data(const std::string& name) {
  std::ifstream in(std::filesystem::path(VESK_APP_FONT_FIXTURES) / name, std::ios::binary);
  return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>());
}

TEST(UiHostFonts, BuildingTheHostTakesTheRootsRenderEnvironmentAndSharesItsFontData) {
  ProductRoot root = product_root_new("App");
  const vesk_text::FontBytes data = fixture_data("two_faces.ttc");
  root.render_environment = RenderEnvironment{.emissive_glow = 0.5F};
  root.font_handles = {SharedFontHandle{.size = 14.0F, .data = data, .face_id = 9, .face_index = 1}};
  // Whatever an earlier state held gives way to the root's.
  root.ui_host.font_handles = {SharedFontHandle{.size = 3.0F, .data = data, .face_id = 1, .face_index = 0},
                               SharedFontHandle{.size = 4.0F, .data = data, .face_id = 2, .face_index = 0}};

  ui_host_ensure_built(root);

  ASSERT_TRUE(root.ui_host.render_environment.has_value());
  EXPECT_EQ(root.ui_host.render_environment->emissive_glow, 0.5F);
  // One handle, not three: the root's list replaces the two handles set on the host above instead
  // of being appended to them.
  ASSERT_EQ(root.ui_host.font_handles.size(), 1U);
  const SharedFontHandle& handle = root.ui_host.font_handles[0];
  EXPECT_EQ(handle.size, 14.0F);
  EXPECT_EQ(handle.face_id, 9U);
  EXPECT_EQ(handle.face_index, 1U);
  // One buffer held by the test, the root and the host.
  EXPECT_EQ(handle.data, data);
  // Before the build the count was 4: this variable, one handle in the root and two in the host.
  // The build releases the host's two and adds one, which gives 3. A copy of the bytes would leave
  // the count at 2.
  EXPECT_EQ(data.use_count(), 3);
}

TEST(UiHostFonts, AFontSourceWhoseFaceLoadsIsTheOnlyPrimaryFaceWithARegistryOfItsOwn) {
  const vesk_text::FontBytes configured_data = fixture_data("weight_400.ttf");
  const vesk_text::FontBytes collection = fixture_data("two_faces.ttc");
  const vesk_text::FontBytes not_a_font = fixture_data("random_bytes.bin");
  const std::optional<vesk_text::LoadedFace> configured = vesk_text::LoadedFace::from_data(configured_data, 0);
  ASSERT_TRUE(configured.has_value());
  // The expected id is derived from the hash of the whole collection and the face's index, so it
  // stays right if the fixture file is replaced.
  const std::uint64_t second_face_id = vesk_text::face_id(vesk_text::font_file_hash(*collection), 1);

  // Of the five rows, just the second names a face that loads. The others, including an index of 5
  // in a readable collection, must all end in the same fallback.
  const struct {
    const char* name;
    std::optional<vesk_text::FontSource> source;
    // The primary face the context holds; none: the configured one, with the root's registry.
    std::optional<std::uint64_t> source_face_id;
  } cases[] = {
      {"no source", std::nullopt, std::nullopt},
      {"second face of a collection", vesk_text::FontSource{collection, 1}, second_face_id},
      {"bytes that are no font", vesk_text::FontSource{not_a_font, 0}, std::nullopt},
      {"index past the collection", vesk_text::FontSource{collection, 5}, std::nullopt},
      {"no data", vesk_text::FontSource{}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProductRoot root = product_root_new("App");
    root.fonts = vesk_text::FontStack::make(vesk_text::FaceList{*configured});
    // One family is registered so that the root's registry is not empty. Otherwise the check below
    // for an empty registry could not tell a new one from the root's.
    root.fonts.registry->register_family(7, {vesk_text::FaceList{*configured}});
    root.font_source = c.source;

    const vesk_text::FontStack context = build_text_context(root);

    ASSERT_TRUE(context.primary_faces.has_value());
    ASSERT_EQ(context.primary_faces->size(), 1U);
    EXPECT_TRUE(context.system_ui_fallback);
    // A loaded source brings a separate, empty registry and leaves the family registered in the
    // root alone. The literal index 1 holds because the one row with an expected id asks for face
    // 1.
    if (c.source_face_id) {
      EXPECT_EQ(context.primary_faces->front().id, *c.source_face_id);
      EXPECT_EQ(context.primary_faces->front().index, 1U);
      EXPECT_NE(context.registry, root.fonts.registry);
      EXPECT_TRUE(context.registry->sorted_entries().empty());
      EXPECT_EQ(root.fonts.registry->sorted_entries().size(), 1U);
    } else {
      EXPECT_EQ(context.primary_faces->front().id, configured->id);
      EXPECT_EQ(context.registry, root.fonts.registry);
    }
  }
}

}  // namespace
}  // namespace vesk_app
