/*
 * Pins down what surrounds the codecs: the names of modes and filters, the wording of the errors,
 * and the rules that stride, count and filter must meet together. Most tests run a table of inputs
 * with the exact result expected, so a changed text or a changed order of checks shows up as a
 * failing row. The last test goes through the single decode entry and shows that layout check,
 * codec and filter run in that order.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "framework/assets/meshopt/decode.h"
#include "framework/assets/meshopt/error.h"
#include "framework/assets/meshopt/view_kind.h"

namespace vesk_assets::meshopt {
namespace {

// Parsing takes the exact upper-case words; the lower-case and misspelt ones tried here give no
// value instead of falling back to a default. Formatting uses another form, Attributes for
// ATTRIBUTES.
TEST(MeshoptViewKind, TextsAndNames) {
  EXPECT_EQ(mode_from_text("ATTRIBUTES"), MeshoptMode::Attributes);
  EXPECT_EQ(mode_from_text("TRIANGLES"), MeshoptMode::Triangles);
  EXPECT_EQ(mode_from_text("INDICES"), MeshoptMode::Indices);
  EXPECT_EQ(mode_from_text("attributes"), std::nullopt);
  EXPECT_EQ(mode_from_text(""), std::nullopt);
  EXPECT_EQ(filter_from_text("NONE"), MeshoptFilter::None);
  EXPECT_EQ(filter_from_text("OCTAHEDRAL"), MeshoptFilter::Octahedral);
  EXPECT_EQ(filter_from_text("QUATERNION"), MeshoptFilter::Quaternion);
  EXPECT_EQ(filter_from_text("EXPONENTIAL"), MeshoptFilter::Exponential);
  EXPECT_EQ(filter_from_text("COLOR"), MeshoptFilter::Color);
  EXPECT_EQ(filter_from_text("none"), std::nullopt);
  EXPECT_EQ(filter_from_text("COLOUR"), std::nullopt);
  EXPECT_EQ(fmt::format("{} {} {}", MeshoptMode::Attributes, MeshoptMode::Triangles, MeshoptMode::Indices),
            "Attributes Triangles Indices");
  EXPECT_EQ(fmt::format("{} {} {} {} {}", MeshoptFilter::None, MeshoptFilter::Octahedral, MeshoptFilter::Quaternion,
                        MeshoptFilter::Exponential, MeshoptFilter::Color),
            "None Octahedral Quaternion Exponential Color");
}

TEST(MeshoptError, Displays) {
  using E = MeshoptError;
  struct Case {
    E error;
    std::string text;
  };
  // The header byte is printed as two hex digits, 0x0b, but the channel as a decimal number, 255.
  for (const Case& c : std::vector<Case>{
           {{E::BadStride{MeshoptMode::Attributes, 6}},
            "meshopt Attributes buffer view has byteStride 6; attributes need a multiple of 4 up to 256, indices need 2 "
            "or 4"},
           {{E::TriangleCount{4}}, "meshopt triangle buffer view has count 4, which is not a multiple of 3"},
           {{E::FilterOnIndices{MeshoptFilter::Octahedral, MeshoptMode::Indices}},
            "meshopt filter Octahedral is only valid on ATTRIBUTES buffer views, not Indices"},
           {{E::FilterStride{MeshoptFilter::Quaternion, 4}}, "meshopt filter Quaternion does not accept byteStride 4"},
           {{E::BadHeader{StreamKind::Vertex, 0x0b}},
            "meshopt stream header byte 0x0b is not a vertex stream; re-encode the buffer view with meshoptimizer"},
           {{E::Version{StreamKind::IndexSequence, 3}},
            "meshopt index sequence stream version 3 is newer than this decoder supports (max 1)"},
           {{E::Truncated{StreamKind::IndexBuffer}}, "meshopt index buffer stream is truncated"},
           {{E::LengthMismatch{StreamKind::Vertex}},
            "meshopt vertex stream has trailing or missing bytes after decoding; the buffer view length does not match "
            "its count/stride"},
           {{E::BadChannel{0xFF}}, "meshopt vertex stream declares an unknown channel encoding 255"},
       }) {
    EXPECT_EQ(to_string(c.error), c.text);
    // The fmt formatter and to_string must give the same text.
    EXPECT_EQ(fmt::format("{}", c.error), c.text);
  }
}

TEST(MeshoptLayout, StrideCountAndFilterRules) {
  using E = MeshoptError;
  using M = MeshoptMode;
  using F = MeshoptFilter;
  struct Case {
    M mode;
    F filter;
    std::size_t count;
    std::size_t stride;
    // Empty when the layout must be accepted.
    std::optional<E> error;
  };
  const auto bad_stride = [](M mode, std::size_t stride) { return E{E::BadStride{mode, stride}}; };
  // Rows with two faults fix the order of the checks: Triangles with count 4 and stride 8 reports
  // the stride, and Exponential on 4 triangle indices reports the count before the filter. Strides
  // 0 and 260 are multiples of 4 but fall outside the range, while 256 is its last allowed value.
  for (const Case& c : std::vector<Case>{
           {M::Attributes, F::None, 1, 0, bad_stride(M::Attributes, 0)},
           {M::Attributes, F::None, 1, 2, bad_stride(M::Attributes, 2)},
           {M::Attributes, F::None, 1, 6, bad_stride(M::Attributes, 6)},
           {M::Attributes, F::None, 1, 260, bad_stride(M::Attributes, 260)},
           {M::Attributes, F::None, 1, 256, std::nullopt},
           {M::Attributes, F::None, 1, 4, std::nullopt},
           // A bad stride is reported before the filter's own rule.
           {M::Attributes, F::Quaternion, 1, 6, bad_stride(M::Attributes, 6)},
           {M::Attributes, F::Quaternion, 1, 4, E{E::FilterStride{F::Quaternion, 4}}},
           {M::Attributes, F::Quaternion, 1, 8, std::nullopt},
           {M::Attributes, F::Octahedral, 1, 4, std::nullopt},
           {M::Attributes, F::Octahedral, 1, 8, std::nullopt},
           {M::Attributes, F::Octahedral, 1, 12, E{E::FilterStride{F::Octahedral, 12}}},
           {M::Attributes, F::Color, 1, 4, std::nullopt},
           {M::Attributes, F::Color, 1, 16, E{E::FilterStride{F::Color, 16}}},
           {M::Attributes, F::Exponential, 1, 12, std::nullopt},
           {M::Attributes, F::Exponential, 1, 256, std::nullopt},
           {M::Triangles, F::None, 3, 2, std::nullopt},
           {M::Triangles, F::None, 4, 2, E{E::TriangleCount{4}}},
           {M::Triangles, F::None, 3, 8, bad_stride(M::Triangles, 8)},
           {M::Triangles, F::None, 4, 8, bad_stride(M::Triangles, 8)},
           {M::Triangles, F::Exponential, 4, 4, E{E::TriangleCount{4}}},
           {M::Triangles, F::Exponential, 3, 4, E{E::FilterOnIndices{F::Exponential, M::Triangles}}},
           {M::Indices, F::None, 4, 4, std::nullopt},
           {M::Indices, F::None, 4, 1, bad_stride(M::Indices, 1)},
           {M::Indices, F::Octahedral, 4, 4, E{E::FilterOnIndices{F::Octahedral, M::Indices}}},
       }) {
    const auto checked = check_meshopt_layout(c.mode, c.filter, c.count, c.stride);
    if (c.error) {
      // Ends the test on failure, since error() must not be called on a result that holds a value.
      ASSERT_FALSE(checked.has_value()) << fmt::format("{} {} {} {}", c.mode, c.filter, c.count, c.stride);
      EXPECT_EQ(checked.error(), *c.error);
    } else {
      // The streamed text is evaluated only when the check fails, so error() is read only if there
      // is one.
      EXPECT_TRUE(checked.has_value()) << fmt::format("{} {} {} {}: {}", c.mode, c.filter, c.count, c.stride,
                                                      to_string(checked.error()));
    }
  }
}

// The one entry: the layout is checked before the stream is looked at, and the filter runs on
// what the codec gave.
TEST(MeshoptLayout, DecodeChecksLayoutThenDecodesThenFilters) {
  // A single 0x00 byte is too short and has no valid header, so the fault reported shows how far
  // the call got: the filter's stride rule comes first, and with a good layout the length test
  // comes before the header test.
  const std::vector<std::uint8_t> not_a_stream{0x00};
  EXPECT_EQ(decode_meshopt_stream(MeshoptMode::Attributes, MeshoptFilter::Quaternion, 1, 4, not_a_stream).error(),
            (MeshoptError{MeshoptError::FilterStride{MeshoptFilter::Quaternion, 4}}));
  EXPECT_EQ(decode_meshopt_stream(MeshoptMode::Indices, MeshoptFilter::None, 0, 4, not_a_stream).error(),
            (MeshoptError{MeshoptError::Truncated{StreamKind::IndexSequence}}));
  // Version 1, one element of stride 4: column 0 literal (control 3), columns 1..3 zero; channel 0.
  // Literal 0x02 unzigzags to +1 over `last` = 0x7F: 0x80 = -128, a negative mantissa of -128 with
  // exponent 0, which the exponential filter turns into the float -128.
  std::vector<std::uint8_t> stream{0xA1, 0xAB, 0x02};
  // 27 bytes in all: header, control byte, one literal, then the 24-byte tail. The tail's last
  // byte is the channel and the four before it are `last`, of which the fourth stays 0 and becomes
  // the exponent.
  stream.resize(stream.size() + 24, 0);
  stream[stream.size() - 5] = 0x7F;
  stream[stream.size() - 4] = 0xFF;  // `last` bytes 1 and 2: the mantissa's sign extension
  stream[stream.size() - 3] = 0xFF;
  // The codec yields the word 0x00FFFF80: the low 24 bits are -128 and the top byte is 0, so the
  // filter computes -128 * 2^0.
  auto decoded = decode_meshopt_stream(MeshoptMode::Attributes, MeshoptFilter::Exponential, 1, 4, stream);
  ASSERT_TRUE(decoded.has_value()) << to_string(decoded.error());
  float value;
  // The output is plain bytes, so the float is copied out instead of being read through a cast
  // pointer.
  std::memcpy(&value, decoded->data(), 4);
  EXPECT_EQ(value, -128.0f);
}

}  // namespace
}  // namespace vesk_assets::meshopt
