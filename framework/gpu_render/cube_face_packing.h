#pragma once
// Cube-map faces of f32 RGBA texels turned into upload bytes, and the layout of a cube's faces and
// mip levels in one upload buffer. The image-based lighting computes its cubes on the CPU and
// uploads them as 8-bit RGBA or half-float RGBA textures.
#include <cstdint>
#include <span>
#include <vector>

namespace vesk_render {

// The `format` value of an 8-bit RGBA cube; every other value means half-float RGBA.
inline constexpr std::uint32_t cube_format_rgba8 = 1;

struct FaceMipEntry {
  std::uint64_t offset = 0;  // byte offset of the level in the upload buffer
  std::uint32_t mip = 0;
  std::uint8_t face = 0;  // 0 to 5
  std::uint64_t bytes = 0;
  bool operator==(const FaceMipEntry&) const = default;
};

struct CubeMipLayout {
  std::vector<FaceMipEntry> entries;  // face-major: every level of face 0, then face 1, … face 5
  std::uint64_t total_bytes = 0;
  std::uint32_t size = 0;       // side of level 0 in texels
  std::uint32_t mip_count = 0;  // levels per face
  std::uint32_t format = 0;     // cube_format_rgba8, or half-float RGBA
};

// Each level's side is max(size >> level, 1), so levels past the 1 × 1 one stay 1 × 1.
CubeMipLayout cube_mip_layout(std::uint32_t size, std::uint32_t mip_count, std::uint32_t format);

// size × size texels of four floats each (R, G, B, A), as 4 bytes per texel: each channel clamped
// to [0, 1], × 255 and truncated (not rounded); NaN gives 0. Texels the input lacks (a span
// shorter than size² × 4 floats) pack as zero bytes rather than being read past its end.
std::vector<std::uint8_t> pack_face_rgba8(std::span<const float> texels, std::uint32_t size);

// The same texels as 8 bytes each: every channel an IEEE 754 binary16, little-endian, rounded to
// nearest with ties to even (NaN stays NaN, overflow gives infinity, subnormals are produced).
// Uses the processor's F16C conversion when it has one; the bytes are the same either way.
std::vector<std::uint8_t> pack_face_rgba16f(std::span<const float> texels, std::uint32_t size);

// How pack_face_rgba16f converts, for tests and benchmarks that compare the two paths.
enum class HalfConversion { scalar, f16c };
bool f16c_available();
// With `f16c` on a processor without it, the scalar path is taken.
std::vector<std::uint8_t> pack_face_rgba16f(std::span<const float> texels, std::uint32_t size,
                                            HalfConversion conversion);

// Every face in order, each packed by the routine `format` selects, concatenated.
std::vector<std::uint8_t> cube_face_bytes(std::span<const std::vector<float>> faces, std::uint32_t format,
                                          std::uint32_t size);

}  // namespace vesk_render
