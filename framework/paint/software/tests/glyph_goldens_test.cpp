// Pins of every byte of a few glyph masks and distance fields of Debian 12's Noto fonts, hinted
// by its FreeType 2.12: the rule tests say what is right, these say nothing moved. Masks are PGM
// and fields PAM images, with the glyph's offset in a comment line, so they open in ordinary
// viewers; MURMEL_UPDATE_GOLDENS=1 rewrites them from the current code.
#include <gtest/gtest.h>

#include "framework/paint/software/tests/golden_files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/paint/software/coverage_glyph.h"
#include "framework/paint/software/msdf.h"
#include "framework/paint/software/tests/glyph_fixtures.h"
#include "framework/testing/real_components.h"

namespace vesk_paint::software {
namespace {

using testing::face_glyph_key;
using testing::glyph_of;

std::string pgm(const CoverageGlyph& g) {
  std::string out = "P5\n# left " + std::to_string(g.left) + " top " + std::to_string(g.top) + "\n" +
                    std::to_string(g.width) + " " + std::to_string(g.height) + "\n255\n";
  out.append(g.pixels.begin(), g.pixels.end());
  return out;
}

std::string glyph_pam(const MsdfGlyph& g) {
  std::string out = "P7\n# left " + std::to_string(g.left) + " top " + std::to_string(g.top) + " pad " +
                    std::to_string(g.pad) + "\nWIDTH " + std::to_string(g.width) + "\nHEIGHT " +
                    std::to_string(g.height) + "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  out.append(g.pixels.begin(), g.pixels.end());
  return out;
}

using testing::expect_golden;

TEST(GlyphGoldens, NotoSansAndNotoSansCjk) {
  const auto noto = vesk_text_test::installed_face(vesk_text_test::kNotoSans);
  VESK_END_TEST_WITHOUT(noto);
  const auto cjk = vesk_text_test::installed_face(vesk_text_test::kNotoSansCjk);
  VESK_END_TEST_WITHOUT(cjk);
  vesk_text::LoadedFace bold_oblique = testing::synthetic_bold(*noto);
  bold_oblique.slant = 0.249f;
  const vesk_text::FontStack stack = testing::stack_of({*noto, *cjk, bold_oblique});
  struct Mask {
    const char* name;
    const vesk_text::LoadedFace& face;
    char32_t c;
    float size;
    std::uint8_t subpixel;
  };
  const Mask masks[] = {
      {"glyph_noto_a_14_q1.pgm", *noto, U'a', 14.0f, 1},
      {"glyph_noto_g_30_q2.pgm", *noto, U'g', 30.0f, 2},
      {"glyph_noto_R_bold_oblique_16.pgm", bold_oblique, U'R', 16.0f, 0},
      {"glyph_cjk_yong_16.pgm", *cjk, U'\u6c38', 16.0f, 0},
      {"glyph_cjk_yu_40_q3.pgm", *cjk, U'\u8a9e', 40.0f, 3},
  };
  for (const Mask& m : masks) {
    const auto mask = rasterize_coverage(face_glyph_key(m.face, glyph_of(m.face, m.c), m.size, m.subpixel), stack);
    ASSERT_TRUE(mask) << m.name;
    expect_golden(m.name, pgm(*mask));
  }
  struct Field {
    const char* name;
    const vesk_text::LoadedFace& face;
    char32_t c;
    std::uint8_t pad;
  };
  const Field fields[] = {
      {"field_noto_a.pam", *noto, U'a', 0},
      {"field_noto_R_bold_oblique_pad9.pam", bold_oblique, U'R', 9},
      {"field_cjk_yong.pam", *cjk, U'\u6c38', 0},
  };
  GlyphCaches caches;
  for (const Field& f : fields) {
    const auto field = rasterize_glyph(caches, face_glyph_key(f.face, glyph_of(f.face, f.c), 96.0f, 0, f.pad), stack);
    ASSERT_NE(field, nullptr) << f.name;
    expect_golden(f.name, glyph_pam(*field));
  }
  const auto cell = rasterize_glyph(caches, testing::cell_glyph_key(U'&', 2), stack);
  ASSERT_NE(cell, nullptr);
  expect_golden("field_cell_ampersand.pam", glyph_pam(*cell));
}

}  // namespace
}  // namespace vesk_paint::software
