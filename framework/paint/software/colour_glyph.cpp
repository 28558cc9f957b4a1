/*
 * Turns one glyph of a colour font into a straight-alpha RGBA image placed relative to the glyph
 * origin. draw_color_glyph is the cached entry: it first tries the COLR paint graph, then falls
 * back to embedded bitmap strikes. The strike path collects one candidate per strike from the
 * sbix, CBLC/CBDT and EBLC/EBDT tables, picks one by ppem, decodes it as PNG or premultiplied BGRA
 * and scales it to the requested size. Both paths report failure as an empty optional, and a fully
 * transparent result counts as failure.
 */
#include "framework/paint/software/colour_glyph.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "framework/paint/software/colour_glyph_painter.h"
#include "framework/paint/software/table_bytes.h"
#include "framework/text/fonts/face_tables.h"
#include "framework/vector/rasterize.h"

namespace vesk_paint::software {
namespace {

using Bytes = TableBytes;

// Selects the decoder in strike_image; data marked other yields no image there.
enum class StrikeData : std::uint8_t { png, bgra, other };
// Says which edge of the bitmap inner_y measures to: the top edge for CBLC and EBLC bearings, the
// bottom edge for sbix offsets. strike_image adds the scaled height only for bottom_left.
enum class Origin : std::uint8_t { top_left, bottom_left };

// One strike's data for a glyph, as the strike tables give it.
struct StrikeGlyph {
  // Pixels per em the strike was drawn for. Zero makes strike_image use the bitmap at its own
  // size, which also avoids a division by zero.
  std::uint32_t ppem = 0;
  StrikeData kind = StrikeData::other;
  std::span<const std::uint8_t> data;
  float outer_x = 0.0f, outer_y = 0.0f;  // font units
  float inner_x = 0.0f, inner_y = 0.0f;  // strike pixels
  Origin origin = Origin::top_left;
  std::uint32_t width = 0, height = 0;  // from the metrics, when the data carries none of its own
};

// sbix: per strike a ppem and glyph data offsets; 'png ' data with its origin offset in strike
// pixels from the bottom-left corner. 'dupe' records are followed once.
void sbix_glyphs(Bytes sbix, std::uint32_t glyph_count, std::uint32_t glyph, std::vector<StrikeGlyph>& out) {
  // The strike count is not trusted for length: the loop below ends at the first strike offset
  // that would lie outside the table.
  if (glyph >= glyph_count || !sbix.has(0, 8)) return;
  const std::uint32_t strikes = sbix.u32(4);
  for (std::uint32_t s = 0; s < strikes && sbix.has(8 + std::uint64_t{s} * 4, 4); ++s) {
    const std::uint64_t strike = sbix.u32(8 + std::uint64_t{s} * 4);
    // A strike holds glyph_count + 1 offsets, so the end of glyph g is the start of g + 1.
    // Checking the whole array once covers both reads below, also for the glyph a 'dupe' names,
    // since that is held below glyph_count.
    if (!sbix.has(strike, 4 + (std::uint64_t{glyph_count} + 1) * 4)) continue;
    std::uint32_t g = glyph;
    for (int follow = 0; follow < 2; ++follow) {
      const std::uint64_t start = sbix.u32(strike + 4 + std::uint64_t{g} * 4);
      const std::uint64_t end = sbix.u32(strike + 4 + std::uint64_t{g + 1} * 4);
      // Equal offsets mean the strike has no bitmap for this glyph. A record needs at least 8
      // bytes: two signed 16-bit origin offsets, then the four-byte tag at +4, with the data from
      // +8.
      if (end <= start || end - start < 8 || !sbix.has(strike + start, end - start)) break;
      const std::uint64_t at = strike + start;
      const std::span<const std::uint8_t> tag = sbix.b.subspan(at + 4, 4);
      if (std::memcmp(tag.data(), "dupe", 4) == 0 && end - start >= 10 && follow == 0) {
        // The target glyph id is the two bytes after the tag, hence the minimum of 10 above. The
        // second turn reads everything from the target's record, so its origin offsets are the
        // ones used and those of the 'dupe' are ignored.
        g = sbix.u16(at + 8);
        if (g >= glyph_count) break;
        continue;
      }
      StrikeGlyph found;
      found.ppem = sbix.u16(strike);
      found.kind = std::memcmp(tag.data(), "png ", 4) == 0 ? StrikeData::png : StrikeData::other;
      found.data = sbix.b.subspan(at + 8, end - start - 8);
      found.inner_x = static_cast<float>(sbix.i16(at));
      found.inner_y = static_cast<float>(sbix.i16(at + 2));
      found.origin = Origin::bottom_left;
      out.push_back(found);
      break;
    }
  }
}

// CBLC/CBDT and EBLC/EBDT: bitmap-size records, index subtables by glyph range, and image data
// in the formats with PNG (17, 18, 19); the others carry no colour.
void cblc_glyphs(Bytes loc, Bytes dat, std::uint32_t glyph, std::vector<StrikeGlyph>& out) {
  // Adds at most one entry per bitmap-size record: the first subtable whose range covers the glyph
  // decides, and each path after that test leaves the subtable loop, whether or not it found
  // usable data.
  if (!loc.has(0, 8)) return;
  const std::uint32_t sizes = loc.u32(4);
  for (std::uint32_t s = 0; s < sizes; ++s) {
    const std::uint64_t rec = 8 + std::uint64_t{s} * 48;
    if (!loc.has(rec, 48)) break;
    const std::uint64_t array = loc.u32(rec);
    const std::uint32_t subtables = loc.u32(rec + 8);
    const std::uint32_t ppem = loc.u8(rec + 45);
    const std::uint32_t bit_depth = loc.u8(rec + 46);
    for (std::uint32_t t = 0; t < subtables; ++t) {
      const std::uint64_t entry = array + std::uint64_t{t} * 8;
      if (!loc.has(entry, 8)) break;
      const std::uint32_t first = loc.u16(entry), last = loc.u16(entry + 2);
      if (glyph < first || glyph > last) continue;
      // Subtable offsets count from the start of the record's subtable array, not from the start
      // of the table.
      const std::uint64_t sub = array + loc.u32(entry + 4);
      if (!loc.has(sub, 8)) break;
      const std::uint32_t index_format = loc.u16(sub), image_format = loc.u16(sub + 2);
      const std::uint64_t image_base = loc.u32(sub + 4);
      const std::uint32_t i = glyph - first;
      std::uint64_t offset = 0, length = 0;
      // Formats 2 and 5 give all their glyphs one size and one set of metrics, stored in the
      // location table. Image formats 19 and 5 carry no metrics of their own and depend on this
      // being set.
      std::optional<std::uint64_t> big_metrics;  // where formats 2 and 5 keep the glyph's metrics
      bool found = true;
      switch (index_format) {
        case 1:
          // Glyph i spans offsets i and i + 1, so the check is on the later entry, which covers
          // the earlier one too. Decreasing offsets are refused because the unsigned length would
          // wrap.
          if (!loc.has(sub + 8 + (std::uint64_t{i} + 1) * 4, 4)) found = false;
          offset = loc.u32(sub + 8 + std::uint64_t{i} * 4);
          length = std::uint64_t{loc.u32(sub + 12 + std::uint64_t{i} * 4)} - offset;
          if (loc.u32(sub + 12 + std::uint64_t{i} * 4) < offset) found = false;
          break;
        case 2:
          length = loc.u32(sub + 8);
          // With equal-sized images no offsets are stored: at 100 bytes each, the fourth glyph of
          // the range (i = 3) starts at 300.
          offset = std::uint64_t{i} * length;
          big_metrics = sub + 12;
          break;
        case 3:
          if (!loc.has(sub + 8 + (std::uint64_t{i} + 1) * 2, 2)) found = false;
          offset = loc.u16(sub + 8 + std::uint64_t{i} * 2);
          if (loc.u16(sub + 10 + std::uint64_t{i} * 2) < offset) found = false;
          length = loc.u16(sub + 10 + std::uint64_t{i} * 2) - offset;
          break;
        case 4: {
          const std::uint32_t n = loc.u32(sub + 8);
          found = false;
          // Sparse list of glyph id and offset pairs. The length comes from the next pair's
          // offset, so the bound asks for pair k + 1 as well, and the last real glyph relies on a
          // closing pair after the list.
          for (std::uint32_t k = 0; k < n && loc.has(sub + 12 + (std::uint64_t{k} + 1) * 4, 4); ++k) {
            if (loc.u16(sub + 12 + std::uint64_t{k} * 4) != glyph) continue;
            offset = loc.u16(sub + 14 + std::uint64_t{k} * 4);
            const std::uint32_t next = loc.u16(sub + 18 + std::uint64_t{k} * 4);
            found = next > offset;
            length = next - offset;
            break;
          }
          break;
        }
        case 5: {
          length = loc.u32(sub + 8);
          big_metrics = sub + 12;
          const std::uint32_t n = loc.u32(sub + 20);
          found = false;
          for (std::uint32_t k = 0; k < n && loc.has(sub + 24 + std::uint64_t{k} * 2, 2); ++k) {
            if (loc.u16(sub + 24 + std::uint64_t{k} * 2) == glyph) {
              // The position in the id list, not the distance from first, picks the image, because
              // this format lets the range have gaps.
              offset = std::uint64_t{k} * length;
              found = true;
              break;
            }
          }
          break;
        }
        default:
          found = false;
      }
      // Once this holds, the image record lies inside the data table, so the metric reads below
      // only need the minimum length their format asks for.
      if (!found || length == 0 || !dat.has(image_base + offset, length)) break;
      const std::uint64_t at = image_base + offset;
      StrikeGlyph g;
      g.ppem = ppem;
      std::uint64_t data_at = 0;
      // The minimum lengths are the metrics plus a four-byte PNG length: 5 + 4 for the small
      // metrics of format 17, 8 + 4 for the big metrics of format 18, and 0 + 4 for format 19. In
      // each case data_at ends up just past that length field.
      if (image_format == 17 && length >= 9) {
        g.height = dat.u8(at);
        g.width = dat.u8(at + 1);
        g.inner_x = static_cast<float>(dat.i8(at + 2));
        g.inner_y = static_cast<float>(dat.i8(at + 3));
        data_at = at + 9;
      } else if (image_format == 18 && length >= 12) {
        g.height = dat.u8(at);
        g.width = dat.u8(at + 1);
        g.inner_x = static_cast<float>(dat.i8(at + 2));
        g.inner_y = static_cast<float>(dat.i8(at + 3));
        data_at = at + 12;
      } else if (image_format == 19 && length >= 4 && big_metrics && loc.has(*big_metrics, 8)) {
        g.height = loc.u8(*big_metrics);
        g.width = loc.u8(*big_metrics + 1);
        g.inner_x = static_cast<float>(loc.i8(*big_metrics + 2));
        g.inner_y = static_cast<float>(loc.i8(*big_metrics + 3));
        data_at = at + 4;
      } else if (bit_depth == 32 && (image_format == 1 || image_format == 2 || image_format == 5 ||
                                     image_format == 6 || image_format == 7)) {
        // Premultiplied BGRA rows; at 32 bits a pixel the bit-aligned formats are byte-aligned too.
        std::uint64_t metrics = at;
        // Metrics sit in front of the pixels in the data table, except for format 5, where they
        // come from the location table and the header in front of the pixels stays zero.
        const Bytes* from = &dat;
        std::uint64_t header = 0;
        if (image_format == 1 || image_format == 2) {
          header = 5;
        } else if (image_format == 6 || image_format == 7) {
          header = 8;
        } else if (big_metrics && loc.has(*big_metrics, 8)) {
          metrics = *big_metrics;
          from = &loc;
        } else {
          break;
        }
        g.height = from->u8(metrics);
        g.width = from->u8(metrics + 1);
        g.inner_x = static_cast<float>(from->i8(metrics + 2));
        g.inner_y = static_cast<float>(from->i8(metrics + 3));
        const std::uint64_t bytes = std::uint64_t{g.width} * g.height * 4;
        // Also drops glyphs with a zero width or height, so a bgra entry has at least one pixel
        // and exactly width * height * 4 bytes.
        if (length < header + bytes || bytes == 0) break;
        g.kind = StrikeData::bgra;
        g.data = dat.b.subspan(at + header, bytes);
        out.push_back(g);
        break;
      } else {
        g.kind = StrikeData::other;
        out.push_back(g);
        break;
      }
      // The PNG length is the four bytes just before data_at in all three formats. It must end
      // within this glyph's own record, not merely within the table, or the data could run into
      // the next glyph.
      const std::uint64_t data_length = dat.u32(data_at - 4);
      if (!dat.has(data_at, data_length) || data_at + data_length > at + length) break;
      g.kind = StrikeData::png;
      g.data = dat.b.subspan(data_at, data_length);
      out.push_back(g);
      break;
    }
  }
}

// The order sbix, CBLC, EBLC matters: choose_strike keeps the earlier of two equal ppems, so sbix
// wins a tie. A face without data gives an empty list.
std::vector<StrikeGlyph> strike_glyphs(const vesk_text::LoadedFace& face, std::uint32_t glyph) {
  std::vector<StrikeGlyph> out;
  if (face.data == nullptr) return out;
  const vesk_text::HbFace hb = vesk_text::open_hb_face(face.data, face.index);
  const vesk_text::FaceTable sbix(hb.get(), "sbix");
  if (!sbix.bytes().empty()) sbix_glyphs({sbix.bytes()}, hb_face_get_glyph_count(hb.get()), glyph, out);
  const vesk_text::FaceTable cblc(hb.get(), "CBLC"), cbdt(hb.get(), "CBDT");
  if (!cblc.bytes().empty()) cblc_glyphs({cblc.bytes()}, {cbdt.bytes()}, glyph, out);
  const vesk_text::FaceTable eblc(hb.get(), "EBLC"), ebdt(hb.get(), "EBDT");
  if (!eblc.bytes().empty()) cblc_glyphs({eblc.bytes()}, {ebdt.bytes()}, glyph, out);
  return out;
}

// Looks only at each fourth byte, the alpha. An empty buffer counts as transparent.
bool all_transparent(const std::vector<std::uint8_t>& rgba) {
  for (std::size_t i = 3; i < rgba.size(); i += 4) {
    if (rgba[i] != 0) return false;
  }
  return true;
}

// Rounds halves away from zero, so -2.5 gives -3. The clamp keeps large values within what a
// 32-bit integer can hold.
std::int32_t nearest(float v) { return static_cast<std::int32_t>(std::lround(std::clamp(v, -1e9f, 1e9f))); }

// Paints the glyph twice: once at the origin to measure it, then shifted so that its top-left
// pixel lands at (0, 0) of an image just large enough. The negative y scale turns the font's
// upward y axis into the image's downward one.
std::optional<ColorGlyphImage> colr_image(const vesk_text::LoadedFace& face, std::uint32_t glyph, float size) {
  const std::vector<vesk_math::Srgba> palette = cpal_palette_zero(face);
  // Pixels per font unit: size 16 with 1000 units per em gives 0.016. The minimum of 1 guards
  // against a face that reports zero.
  const float s = size / static_cast<float>(std::max<std::uint16_t>(face.units_per_em, 1));
  ColorGlyphPainter bounds_pass(face, palette, {{s, 0.0f}, {0.0f, -s}, {}});
  if (!paint_colr_glyph(face, glyph, bounds_pass)) return std::nullopt;
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  bool any = false;
  for (const vesk_vector::VectorItem& item : bounds_pass.items()) {
    const auto* draw = std::get_if<vesk_ui::SceneOp::Draw>(&item.value);
    // Only draws contribute to the bounds. Other items are passed over, so a clip does not shrink
    // the measured box and the image may have transparent margins.
    if (draw == nullptr) continue;
    const auto outline = vesk_vector::prepare_outline(draw->draw.path, draw->draw.style, draw->draw.transform);
    if (!outline) continue;
    const vesk_vector::Bounds b = vesk_vector::outline_bounds(*outline);
    // Four NaNs are taken as an outline without extent and skipped; a box that is only partly NaN,
    // or infinite, gives up on the whole glyph.
    if (std::isnan(b.x0) && std::isnan(b.x1) && std::isnan(b.y0) && std::isnan(b.y1)) continue;
    if (!std::isfinite(b.x0) || !std::isfinite(b.y0) || !std::isfinite(b.x1) || !std::isfinite(b.y1)) {
      return std::nullopt;
    }
    any = true;
    x0 = std::min(x0, b.x0);
    y0 = std::min(y0, b.y0);
    x1 = std::max(x1, b.x1);
    y1 = std::max(y1, b.y1);
  }
  if (!any) return std::nullopt;
  // Grows the box outwards to whole pixels so that antialiased edges are kept: x from -1.3 to 10.2
  // gives left -2 and width 11 - (-2) = 13.
  const double left = std::floor(x0), top = std::floor(y0);
  const double width = std::ceil(x1) - left, height = std::ceil(y1) - top;
  if (!(width >= 1 && width <= kMaxColourGlyphSide && height >= 1 && height <= kMaxColourGlyphSide)) {
    return std::nullopt;
  }
  // Must use the same scale as the measuring pass, or the drawing would no longer fit the box.
  // Since left and top are whole numbers, the shift leaves the subpixel position of the edges
  // unchanged.
  ColorGlyphPainter render_pass(face, palette,
                                {{s, 0.0f}, {0.0f, -s}, {static_cast<float>(-left), static_cast<float>(-top)}});
  paint_colr_glyph(face, glyph, render_pass);
  ColorGlyphImage image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  image.pixels.assign(std::size_t{image.width} * image.height * 4, 0);
  if (!vesk_vector::render_vector_items(render_pass.items(), image.pixels, image.width, image.height)) {
    return std::nullopt;
  }
  if (all_transparent(image.pixels)) return std::nullopt;
  image.left = static_cast<std::int32_t>(left);
  image.top = static_cast<std::int32_t>(top);
  return image;
}

std::optional<ColorGlyphImage> strike_image(const vesk_text::LoadedFace& face, std::uint32_t glyph, float size) {
  const std::vector<StrikeGlyph> strikes = strike_glyphs(face, glyph);
  std::vector<std::uint32_t> ppems;
  for (const StrikeGlyph& g : strikes) ppems.push_back(g.ppem);
  const auto chosen = choose_strike(ppems, size);
  if (!chosen) return std::nullopt;
  const StrikeGlyph& g = strikes[*chosen];
  std::optional<DecodedImage> decoded;
  if (g.kind == StrikeData::png) {
    decoded = decode_strike_png(g.data);
  } else if (g.kind == StrikeData::bgra && g.width <= kMaxColourGlyphSide && g.height <= kMaxColourGlyphSide) {
    decoded = DecodedImage{straight_from_premultiplied_bgra(g.data), g.width, g.height};
  }
  if (!decoded) return std::nullopt;
  // bs converts strike pixels to output pixels, bw converts font units to output pixels.
  const float bs = g.ppem == 0 ? 1.0f : size / static_cast<float>(g.ppem);
  const float bw = size / static_cast<float>(std::max<std::uint16_t>(face.units_per_em, 1));
  const std::int32_t w = nearest(static_cast<float>(decoded->width) * bs);
  const std::int32_t h = nearest(static_cast<float>(decoded->height) * bs);
  // Checked again after scaling, since a small bitmap can grow past the limit. Refusing sizes
  // below 1 also keeps zero dimensions away from resize_straight_rgba, which subtracts 1 from
  // them.
  if (w < 1 || h < 1 || w > static_cast<std::int32_t>(kMaxColourGlyphSide) ||
      h > static_cast<std::int32_t>(kMaxColourGlyphSide)) {
    return std::nullopt;
  }
  ColorGlyphImage image;
  image.width = static_cast<std::uint32_t>(w);
  image.height = static_cast<std::uint32_t>(h);
  image.pixels = (image.width == decoded->width && image.height == decoded->height)
                     ? std::move(decoded->pixels)
                     : resize_straight_rgba(decoded->pixels, decoded->width, decoded->height, image.width,
                                            image.height);
  image.left = nearest(g.outer_x * bw + g.inner_x * bs);
  float y = g.outer_y * bw + g.inner_y * bs;
  // Moves y from the bottom edge to the top edge. At size 32 from a 64 ppem strike, bs is 0.5; a
  // 64-pixel-high bitmap with inner_y -8 gives -4 + 32 = 28, so top is -28, 28 pixels above the
  // baseline. Adding the rounded height keeps the bottom edge consistent with the image actually
  // produced.
  if (g.origin == Origin::bottom_left) y += static_cast<float>(nearest(static_cast<float>(decoded->height) * bs));
  image.top = nearest(-y);
  if (image.pixels.size() != std::size_t{image.width} * image.height * 4 || all_transparent(image.pixels)) {
    return std::nullopt;
  }
  return image;
}

// Read cursor over the PNG bytes. at never passes the end, so the subtraction in read_png_bytes
// cannot wrap.
struct PngSource {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

void read_png_bytes(png_structp png, png_bytep out, png_size_t n) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // png_error does not return: it jumps back to the setjmp in read_png, so the copy below runs
  // only when n bytes remain.
  if (n > source->bytes.size() - source->at) png_error(png, "truncated");
  std::memcpy(out, source->bytes.data() + source->at, n);
  source->at += n;
}

// Everything that may jump back is in this frame; the buffers belong to the caller, so no
// destructor is skipped.
bool read_png(png_structp png, png_infop info, PngSource& source, std::vector<std::uint8_t>& pixels,
              std::vector<png_bytep>& rows, std::uint32_t& width, std::uint32_t& height) {
  // Must come before any libpng call that can fail, as the error handler jumps here. Width, height
  // and the buffers are references to the caller's objects, so their values stay defined after a
  // jump.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_read_fn(png, &source, read_png_bytes);
  // Makes libpng reject oversized headers while reading them, before any pixel memory is reserved.
  png_set_user_limits(png, kMaxColourGlyphSide, kMaxColourGlyphSide);
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  if (width == 0 || height == 0 || width > kMaxColourGlyphSide || height > kMaxColourGlyphSide) return false;
  // These transforms bring every PNG colour type to 8-bit RGBA: palettes, low-depth grey and
  // transparency chunks are expanded, 16-bit samples cut to 8, grey copied to three channels, and
  // opaque alpha added where there is none. They must be set before png_read_update_info, and the
  // row size check after it confirms the result.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{width} * 4) return false;
  pixels.resize(std::size_t{width} * height * 4);
  rows.resize(height);
  // Row pointers are taken only after pixels has its final size; a later resize would leave them
  // dangling.
  for (std::uint32_t r = 0; r < height; ++r) rows[r] = pixels.data() + std::size_t{r} * width * 4;
  png_read_image(png, rows.data());
  // Reads on to the end chunk, so a file cut off after its last pixel is still refused.
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

// Divides colour by alpha and swaps blue and red. For alpha 128 a stored 64 becomes 64 * 255 / 128
// = 127.5, rounded to 128. Colour above its alpha is capped at 255, zero alpha gives zero colour,
// and a trailing partial pixel is dropped.
std::vector<std::uint8_t> straight_from_premultiplied_bgra(std::span<const std::uint8_t> bgra) {
  std::vector<std::uint8_t> rgba(bgra.size() / 4 * 4);
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
    const std::uint32_t a = bgra[i + 3];
    const auto straight = [a](std::uint32_t v) -> std::uint8_t {
      if (a == 0) return 0;
      return static_cast<std::uint8_t>(std::min<long>(std::lround(static_cast<double>(v) * 255.0 / a), 255));
    };
    rgba[i] = straight(bgra[i + 2]);
    rgba[i + 1] = straight(bgra[i + 1]);
    rgba[i + 2] = straight(bgra[i]);
    rgba[i + 3] = static_cast<std::uint8_t>(a);
  }
  return rgba;
}

// Picks the smallest ppem that is at least size, or the largest one if all are smaller, since
// shrinking loses less than enlarging. For ppems 20, 40 and 96, size 32 picks 40 and size 128
// picks 96. Equal values keep the first, and an empty list gives no choice.
std::optional<std::size_t> choose_strike(std::span<const std::uint32_t> ppems, float size) {
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < ppems.size(); ++i) {
    if (!chosen) {
      chosen = i;
      continue;
    }
    const auto current = static_cast<float>(ppems[*chosen]);
    const auto ppem = static_cast<float>(ppems[i]);
    if ((ppem >= size && ppem < current) || (ppem > current && current < size)) chosen = i;
  }
  return chosen;
}

std::optional<DecodedImage> decode_strike_png(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return std::nullopt;
  // The error callback has to jump, because libpng does not expect it to return. Warnings are
  // discarded.
  png_structp png = png_create_read_struct(
      PNG_LIBPNG_VER_STRING, nullptr, [](png_structp p, png_const_charp) { png_longjmp(p, 1); },
      [](png_structp, png_const_charp) {});
  if (png == nullptr) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return std::nullopt;
  }
  PngSource source{bytes};
  DecodedImage image;
  // Kept in this frame together with image, so both are destroyed normally even when read_png is
  // left by a jump. The read struct is likewise freed on success and failure alike.
  std::vector<png_bytep> rows;
  const bool ok = read_png(png, info, source, image.pixels, rows, image.width, image.height);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return std::nullopt;
  return image;
}

std::vector<std::uint8_t> resize_straight_rgba(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                               std::uint32_t height, std::uint32_t new_width,
                                               std::uint32_t new_height) {
  // Premultiplied floats, resampled one axis at a time: an area average along an axis that
  // shrinks, bilinear along one that grows.
  std::vector<float> src(std::size_t{width} * height * 4);
  // Colour is weighted by alpha so that transparent pixels do not tint their neighbours: opaque
  // red averaged with transparent black gives half-transparent pure red, not dark red.
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
    const float a = static_cast<float>(pixels[i * 4 + 3]) / 255.0f;
    for (std::size_t c = 0; c < 3; ++c) src[i * 4 + c] = static_cast<float>(pixels[i * 4 + c]) / 255.0f * a;
    src[i * 4 + 3] = a;
  }
  // One axis of a row-major image: n samples to m along x (`lines` rows) or along y (`lines` columns).
  const auto resample = [](const std::vector<float>& in, std::uint32_t n, std::uint32_t m, std::size_t lines,
                           bool along_x) {
    std::vector<float> out(lines * m * 4);
    const double ratio = static_cast<double>(n) / m;
    for (std::size_t line = 0; line < lines; ++line) {
      // Index of sample k on this line. Along y, lines is the image width and therefore the row
      // stride.
      const auto in_at = [&](std::uint32_t k) {
        return along_x ? (line * n + k) * 4 : (std::size_t{k} * lines + line) * 4;
      };
      const auto out_at = [&](std::uint32_t k) {
        return along_x ? (line * m + k) * 4 : (std::size_t{k} * lines + line) * 4;
      };
      for (std::uint32_t j = 0; j < m; ++j) {
        float* o = &out[out_at(j)];
        if (m < n) {
          // Output sample j covers the input range lo to hi, and partly covered samples count by
          // their share. From 3 samples to 2 the ratio is 1.5: the first output takes sample 0
          // with weight 1 and sample 1 with weight 0.5, divided by 1.5.
          const double lo = j * ratio, hi = (j + 1) * ratio;
          double total = 0;
          for (auto k = static_cast<std::uint32_t>(lo); k < n && k < hi; ++k) {
            const double w = std::min<double>(hi, k + 1) - std::max<double>(lo, k);
            if (w <= 0) continue;
            total += w;
            for (std::size_t c = 0; c < 4; ++c) o[c] += static_cast<float>(in[in_at(k) + c] * w);
          }
          if (total > 0) {
            for (std::size_t c = 0; c < 4; ++c) o[c] = static_cast<float>(o[c] / total);
          }
        } else {
          // Aligns sample centres and clamps at the edges: from 2 samples to 4 the positions are
          // 0, 0.25, 0.75 and 1. With equal sizes pos is exactly j, so that axis is copied.
          const double pos = std::clamp((j + 0.5) * ratio - 0.5, 0.0, static_cast<double>(n - 1));
          const auto k = static_cast<std::uint32_t>(pos);
          const std::uint32_t k1 = std::min(k + 1, n - 1);
          const auto t = static_cast<float>(pos - k);
          for (std::size_t c = 0; c < 4; ++c) o[c] = in[in_at(k) + c] + (in[in_at(k1) + c] - in[in_at(k) + c]) * t;
        }
      }
    }
    return out;
  };
  const std::vector<float> across = resample(src, width, new_width, height, true);
  // The first pass already changed the width, so the columns to walk number new_width, not width.
  const std::vector<float> down = resample(across, height, new_height, new_width, false);
  std::vector<std::uint8_t> out(std::size_t{new_width} * new_height * 4);
  for (std::size_t i = 0; i < std::size_t{new_width} * new_height; ++i) {
    const float a = std::clamp(down[i * 4 + 3], 0.0f, 1.0f);
    const auto a8 = static_cast<std::uint8_t>(std::lround(a * 255.0f));
    out[i * 4 + 3] = a8;
    for (std::size_t c = 0; c < 3; ++c) {
      out[i * 4 + c] =
          a8 == 0 ? 0 : static_cast<std::uint8_t>(std::lround(std::clamp(down[i * 4 + c] / a, 0.0f, 1.0f) * 255.0f));
    }
  }
  return out;
}

// Checks the face as a whole first, so faces without colour glyphs skip the per-glyph table
// search.
bool face_has_colour_glyph(const vesk_text::LoadedFace& face, std::uint32_t glyph) {
  return vesk_text::has_colour_glyphs(face) && colour_face_has_glyph(face, glyph);
}

bool colour_face_has_glyph(const vesk_text::LoadedFace& face, std::uint32_t glyph) {
  return colr_has_glyph(face, glyph) || !strike_glyphs(face, glyph).empty();
}

std::shared_ptr<const ColorGlyphImage> draw_color_glyph(GlyphCaches& caches, const GlyphKey& key,
                                                        const vesk_text::FontStack& stack) {
  // Other kinds of key and keys not marked as colour return before the cache is touched.
  if (key.kind != 1 || key.is_color == 0) return nullptr;
  if (const auto found = caches.colour.find(key); found != caches.colour.end()) return found->second;
  std::shared_ptr<const ColorGlyphImage> result;
  if (const auto face = stack.face_by_key(key.face_key)) {
    // The key holds the size as the float's raw bits, so sizes that differ in any bit are cached
    // separately.
    const float size = std::bit_cast<float>(key.size_bits);
    auto image = colr_image(*face, key.id, size);
    if (!image) image = strike_image(*face, key.id, size);
    if (image) result = std::make_shared<const ColorGlyphImage>(std::move(*image));
  }
  // A null result is stored too, so a glyph that cannot be drawn, or whose face was not found, is
  // not tried again while the entry remains.
  caches.colour.emplace(key, result);
  return result;
}

}  // namespace vesk_paint::software
