// The codecs beside the reference library (test oracle only): its encoder writes the streams,
// and its decoder and filters give the bytes ours must match.
#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/assets/meshopt/filters.h"
#include "framework/assets/meshopt/index.h"
#include "framework/assets/meshopt/vertex.h"

namespace vesk_assets::meshopt {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes reference_vertex_stream(const Bytes& elements, std::size_t count, std::size_t stride) {
  meshopt_encodeVertexVersion(0);
  Bytes out(meshopt_encodeVertexBufferBound(count, stride));
  out.resize(meshopt_encodeVertexBuffer(out.data(), out.size(), elements.data(), count, stride));
  return out;
}

// Attribute-like data: a smooth walk per 4-byte word with occasional jumps, so the encoder uses
// every group width.
Bytes reference_test_vertices(std::size_t count, std::size_t stride, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(count * stride);
  std::vector<std::uint32_t> walk(stride / 4);
  for (auto& w : walk) w = rng();
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t k = 0; k < walk.size(); ++k) {
      const std::uint32_t step = rng() % 8 == 0 ? rng() : rng() % (1u << (k % 12));
      walk[k] += step;
      std::memcpy(out.data() + i * stride + 4 * k, &walk[k], 4);
    }
  }
  return out;
}

TEST(ReferenceCodecs, VertexStreamsDecodeToTheirInput) {
  for (const std::size_t stride : {4u, 8u, 12u, 16u, 32u, 48u, 256u}) {
    for (const std::size_t count : {0u, 1u, 15u, 16u, 17u, 255u, 256u, 257u, 10000u}) {
      const Bytes elements = reference_test_vertices(count, stride, static_cast<std::uint32_t>(stride * 131 + count));
      const Bytes stream = reference_vertex_stream(elements, count, stride);
      auto decoded = decode_vertex_stream(count, stride, stream);
      ASSERT_TRUE(decoded.has_value()) << to_string(decoded.error()) << " stride " << stride << " count " << count;
      EXPECT_EQ(*decoded, elements) << "stride " << stride << " count " << count;
    }
  }
}

// A grid of quads in a shuffled triangle order with rotated corners, as an optimised mesh is not.
std::vector<std::uint32_t> reference_test_triangles(std::size_t side, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::array<std::uint32_t, 3>> triangles;
  for (std::uint32_t y = 0; y + 1 < side; ++y) {
    for (std::uint32_t x = 0; x + 1 < side; ++x) {
      const auto v = [&](std::uint32_t dx, std::uint32_t dy) { return static_cast<std::uint32_t>((y + dy) * side + x + dx); };
      triangles.push_back({v(0, 0), v(1, 0), v(1, 1)});
      triangles.push_back({v(0, 0), v(1, 1), v(0, 1)});
    }
  }
  // Keep most of the order (the codec's caches see reuse) but shuffle a stretch and rotate some.
  std::shuffle(triangles.begin() + static_cast<std::ptrdiff_t>(triangles.size() / 2), triangles.end(), rng);
  std::vector<std::uint32_t> out;
  for (auto t : triangles) {
    std::rotate(t.begin(), t.begin() + rng() % 3, t.end());
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

std::vector<std::uint32_t> indices_as_u32(const Bytes& bytes, std::size_t width) {
  std::vector<std::uint32_t> out(bytes.size() / width);
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + i * width, width);
    out[i] = v;
  }
  return out;
}

std::vector<std::uint32_t> triangles_smallest_first(std::vector<std::uint32_t> indices) {
  for (std::size_t t = 0; t + 3 <= indices.size(); t += 3) {
    const auto first = indices.begin() + static_cast<std::ptrdiff_t>(t);
    std::rotate(first, std::min_element(first, first + 3), first + 3);
  }
  return indices;
}

TEST(ReferenceCodecs, IndexBuffersDecodeToTheirInput) {
  for (const int version : {0, 1}) {
    for (const std::size_t side : {2u, 3u, 17u, 90u}) {
      const std::vector<std::uint32_t> indices = reference_test_triangles(side, static_cast<std::uint32_t>(side));
      const std::size_t vertex_count = side * side;
      meshopt_encodeIndexVersion(version);
      Bytes stream(meshopt_encodeIndexBufferBound(indices.size(), vertex_count));
      stream.resize(meshopt_encodeIndexBuffer(stream.data(), stream.size(), indices.data(), indices.size()));
      ASSERT_EQ(stream[0], 0xE0 | version);
      // The encoder may rotate a triangle's corners (keeping its winding): compare triangles with
      // their smallest index first, and the reference decoder's output exactly.
      std::vector<std::uint32_t> theirs(indices.size());
      ASSERT_EQ(meshopt_decodeIndexBuffer(theirs.data(), indices.size(), 4, stream.data(), stream.size()), 0);
      EXPECT_EQ(triangles_smallest_first(theirs), triangles_smallest_first(indices));
      for (const std::size_t width : {2u, 4u}) {
        auto decoded = decode_index_buffer(indices.size(), width, stream);
        ASSERT_TRUE(decoded.has_value()) << to_string(decoded.error()) << " version " << version << " side " << side;
        EXPECT_EQ(indices_as_u32(*decoded, width), theirs) << "version " << version << " side " << side;
      }
    }
  }
  meshopt_encodeIndexVersion(1);
}

TEST(ReferenceCodecs, IndexSequencesDecodeToTheirInput) {
  std::mt19937 rng(5);
  for (const std::size_t count : {0u, 1u, 2u, 100u, 5000u}) {
    std::vector<std::uint32_t> indices(count);
    std::uint32_t walk = 1000;
    for (auto& v : indices) {
      walk += rng() % 4 == 0 ? rng() % 20000 - 10000 : rng() % 5;
      // The format carries deltas of up to 2^30 either way; a jump anywhere else is rarer.
      v = rng() % 16 == 0 ? walk + (rng() % (1u << 30)) : walk;
    }
    Bytes stream(meshopt_encodeIndexSequenceBound(count, 1u << 31));
    stream.resize(meshopt_encodeIndexSequence(stream.data(), stream.size(), indices.data(), count));
    auto decoded = decode_index_sequence(count, 4, stream);
    ASSERT_TRUE(decoded.has_value()) << to_string(decoded.error()) << " count " << count;
    EXPECT_EQ(indices_as_u32(*decoded, 4), indices) << "count " << count;
    // The reference reads the same bytes the same way at 16 bits too.
    std::vector<std::uint16_t> theirs(count);
    ASSERT_EQ(meshopt_decodeIndexSequence(theirs.data(), count, 2, stream.data(), stream.size()), 0);
    auto narrow = decode_index_sequence(count, 2, stream);
    ASSERT_TRUE(narrow.has_value());
    EXPECT_EQ(indices_as_u32(*narrow, 2), std::vector<std::uint32_t>(theirs.begin(), theirs.end()));
  }
}

// Streams written by hand (version 1 features and rare codes the encoder may not choose) decode
// alike in both decoders.
TEST(ReferenceCodecs, HandWrittenTriangleStreamsDecodeAlike) {
  const auto framed = [](std::uint8_t header, Bytes codes, Bytes data, Bytes table) {
    Bytes out{header};
    out.insert(out.end(), codes.begin(), codes.end());
    out.insert(out.end(), data.begin(), data.end());
    table.resize(16, 0);
    out.insert(out.end(), table.begin(), table.end());
    return out;
  };
  const Bytes five_new{0xF0, 0xF0, 0xF0, 0xF0, 0xF0};
  const auto with = [&](Bytes more) {
    Bytes codes = five_new;
    codes.insert(codes.end(), more.begin(), more.end());
    return codes;
  };
  for (const auto& [stream, count] : std::vector<std::pair<Bytes, std::size_t>>{
           {framed(0xE0, with({0x0E, 0x0D, 0x1D, 0x21}), {}, {}), 27},
           {framed(0xE1, with({0x0E, 0x0D, 0x1F, 0x3C}), {0x07}, {}), 27},
           {framed(0xE1, with({0xF1, 0xF2, 0xFE, 0xFF}), {0x35, 0xFF, 0x09, 0x0C, 0x01}, {0x00, 0x12, 0x30}), 27},
           {framed(0xE1, with({0xFE, 0x07, 0xF0}), {0x00}, {}), 24},
           {framed(0xE0, {0xFF, 0xFE, 0x00}, {0xFF, 0x80, 0x01, 0x03, 0x05, 0xF0, 0x06}, {}), 9},
       }) {
    std::vector<std::uint32_t> theirs(count);
    ASSERT_EQ(meshopt_decodeIndexBuffer(theirs.data(), count, 4, stream.data(), stream.size()), 0) << stream.size();
    auto ours = decode_index_buffer(count, 4, stream);
    ASSERT_TRUE(ours.has_value()) << to_string(ours.error());
    EXPECT_EQ(indices_as_u32(*ours, 4), theirs);
  }
}

// The filters on the encoder's own output and on arbitrary bytes: the library's bytes exactly.
TEST(ReferenceCodecs, FiltersMatchTheReference) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  const std::size_t count = 4096;
  std::vector<float> vectors(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    float v[4] = {unit(rng), unit(rng), unit(rng), unit(rng)};
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
    for (int k = 0; k < 4; ++k) vectors[i * 4 + k] = v[k] / length;
  }
  std::vector<float> values(count * 4);
  for (auto& v : values) v = std::ldexp(unit(rng), static_cast<int>(rng() % 40) - 20);

  struct Case {
    const char* name;
    std::size_t stride;
    Bytes encoded;
    void (*reference)(void*, std::size_t, std::size_t);
    void (*ours)(std::span<std::uint8_t>, std::size_t);
    std::size_t component_bytes;
  };
  const auto encoded = [&](auto encode, std::size_t stride, int bits, const std::vector<float>& data) {
    Bytes out(count * stride);
    encode(out.data(), count, stride, bits, data.data());
    return out;
  };
  const auto arbitrary = [&](std::size_t stride) {
    Bytes out(count * stride);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
  };
  // 16-bit octahedral input as an encoder of up to 16 bits writes it: z holds the unit length,
  // x and y anything within it. (Other 16-bit inputs are outside what the reference handles alike.)
  const auto octahedral16 = [&] {
    Bytes out(count * 8);
    for (std::size_t e = 0; e < count; ++e) {
      const int unit = static_cast<int>(rng() % 32767) + 1;
      const int x = static_cast<int>(rng() % (2 * unit + 1)) - unit;
      const int y = static_cast<int>(rng() % (2 * unit + 1)) - unit;
      const int values[4] = {x, y, unit, static_cast<int>(rng() % 65536) - 32768};
      for (int k = 0; k < 4; ++k) {
        out[e * 8 + 2 * k] = static_cast<std::uint8_t>(values[k]);
        out[e * 8 + 2 * k + 1] = static_cast<std::uint8_t>(values[k] >> 8);
      }
    }
    return out;
  }();
  const auto octahedral = [](std::span<std::uint8_t> d, std::size_t s) { unpack_octahedral(d, s); };
  const auto quaternion = [](std::span<std::uint8_t> d, std::size_t) { unpack_quaternion(d); };
  const auto exponential = [](std::span<std::uint8_t> d, std::size_t) { unpack_exponential(d); };
  const std::vector<Case> cases{
      {"octahedral 8-bit", 4, encoded(meshopt_encodeFilterOct, 4, 8, vectors), meshopt_decodeFilterOct, octahedral, 1},
      {"octahedral 12-bit", 8, encoded(meshopt_encodeFilterOct, 8, 12, vectors), meshopt_decodeFilterOct, octahedral, 2},
      {"octahedral 16-bit", 8, encoded(meshopt_encodeFilterOct, 8, 16, vectors), meshopt_decodeFilterOct, octahedral, 2},
      {"octahedral arbitrary 4", 4, arbitrary(4), meshopt_decodeFilterOct, octahedral, 1},
      {"octahedral any length 8", 8, octahedral16, meshopt_decodeFilterOct, octahedral, 2},
      {"quaternion 12-bit", 8, encoded(meshopt_encodeFilterQuat, 8, 12, vectors), meshopt_decodeFilterQuat, quaternion, 2},
      {"quaternion 16-bit", 8, encoded(meshopt_encodeFilterQuat, 8, 16, vectors), meshopt_decodeFilterQuat, quaternion, 2},
      {"quaternion arbitrary", 8, arbitrary(8), meshopt_decodeFilterQuat, quaternion, 2},
      {"exponential 15-bit", 16, encoded(meshopt_encodeFilterExp, 16, 15, values), meshopt_decodeFilterExp, exponential, 4},
      {"exponential 24-bit", 16, encoded(meshopt_encodeFilterExp, 16, 24, values), meshopt_decodeFilterExp, exponential, 4},
      {"exponential arbitrary", 4, arbitrary(4), meshopt_decodeFilterExp, exponential, 4},
  };
  for (const Case& c : cases) {
    Bytes theirs = c.encoded;
    c.reference(theirs.data(), count, c.stride);
    Bytes ours = c.encoded;
    c.ours(ours, c.stride);
    // The reference's vectorised filters take an approximate reciprocal square root and round
    // their own way, so a component may land one step away from the exactly rounded value; none
    // may differ by more.
    const std::size_t component = c.component_bytes;
    std::size_t differing = 0;
    for (std::size_t at = 0; at < ours.size(); at += component) {
      std::int32_t a = 0;
      std::int32_t b = 0;
      if (component == 1) {
        a = static_cast<std::int8_t>(theirs[at]);
        b = static_cast<std::int8_t>(ours[at]);
      } else if (component == 2) {
        a = static_cast<std::int16_t>(theirs[at] | (theirs[at + 1] << 8));
        b = static_cast<std::int16_t>(ours[at] | (ours[at + 1] << 8));
      } else {
        EXPECT_EQ(std::memcmp(theirs.data() + at, ours.data() + at, 4), 0) << c.name << " word " << at / 4;
        continue;
      }
      if (a != b) ++differing;
      EXPECT_LE(std::abs(a - b), 1) << c.name << " component " << at / component << ": reference " << a << ", ours "
                                    << b;
    }
    EXPECT_LE(differing, count / 50) << c.name;
  }
}

// Cases where the exactly rounded result is one step from the reference's, pinned at the
// exactly rounded value: 79, 89, 127 normalises to 65.4977..., 89.8..., -71.1... times the scale.
TEST(ReferenceCodecs, FilterCasesThatDifferFromTheReference) {
  struct Case {
    const char* name;
    std::size_t stride;
    Bytes input;
    Bytes reference;
    Bytes exact;
  };
  const auto byte_list = [](std::initializer_list<int> v) {
    Bytes out;
    for (const int x : v) out.push_back(static_cast<std::uint8_t>(x));
    return out;
  };
  for (const Case& c : std::vector<Case>{
           {"octahedral 8-bit", 4, byte_list({79, 89, 127, 52}), byte_list({66, 83, 185, 52}),
            byte_list({65, 83, 185, 52})},
           {"octahedral 8-bit", 4, byte_list({67, 67, 127, 224}), byte_list({90, 90, 246, 224}),
            byte_list({89, 89, 246, 224})},
       }) {
    Bytes theirs = c.input;
    meshopt_decodeFilterOct(theirs.data(), 1, c.stride);
    EXPECT_EQ(theirs, c.reference) << c.name;
    Bytes ours = c.input;
    unpack_octahedral(ours, c.stride);
    EXPECT_EQ(ours, c.exact) << c.name;
  }
}

}  // namespace
}  // namespace vesk_assets::meshopt
