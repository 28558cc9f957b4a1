#pragma once
// Where each field of the frame uniform block (`Uniforms` of the `vesk::scene_view` module) lies:
// the one table the CPU writer places its values by and the layout tests read the WGSL structure
// back by. Fields are vec4s, mat4x4s and arrays of them, back to back in 16-byte slots.
#include <array>
#include <cstddef>
#include <string_view>

namespace vesk_render::frame_layout {

inline constexpr std::size_t block_bytes = 1680;

enum class FieldKind { vector, matrix, vector_array, matrix_array };

struct Field {
  std::string_view name;  // the WGSL member
  std::size_t offset;     // bytes from the block's start
  std::size_t vec4s;      // 16-byte slots
  FieldKind kind;
};

inline constexpr std::size_t view_proj = 0, key = 64, fill = 80, ambient_toon = 96, camera_pos = 112,
                             light_view_proj_cascade = 128, shadow_params = 384, shadow_range = 400,
                             shadow_cascade = 416, shadow_filter = 432, cascade_texel = 448, env_sky = 512,
                             env_ground = 528, ibl_params = 544, probe_params = 560, prev_view_proj = 576,
                             jitter = 640, inv_view_proj = 656, screen = 720, reflection = 736, probes = 752,
                             volume = 1520, frame_view_proj = 1536, frame_eye = 1600, layer_id = 1616, bend = 1632,
                             key_color = 1648, fill_color = 1664;

inline constexpr std::size_t cascade_slots = 4;
inline constexpr std::size_t probe_vectors = 48;

inline constexpr std::array<Field, 28> fields = {{
    {"view_proj", view_proj, 4, FieldKind::matrix},
    {"key", key, 1, FieldKind::vector},
    {"fill", fill, 1, FieldKind::vector},
    {"ambient_toon", ambient_toon, 1, FieldKind::vector},
    {"camera_pos", camera_pos, 1, FieldKind::vector},
    {"light_view_proj_cascade", light_view_proj_cascade, 4 * cascade_slots, FieldKind::matrix_array},
    {"shadow_params", shadow_params, 1, FieldKind::vector},
    {"shadow_range", shadow_range, 1, FieldKind::vector},
    {"shadow_cascade", shadow_cascade, 1, FieldKind::vector},
    {"shadow_filter", shadow_filter, 1, FieldKind::vector},
    {"cascade_texel", cascade_texel, cascade_slots, FieldKind::vector_array},
    {"env_sky", env_sky, 1, FieldKind::vector},
    {"env_ground", env_ground, 1, FieldKind::vector},
    {"ibl_params", ibl_params, 1, FieldKind::vector},
    {"probe_params", probe_params, 1, FieldKind::vector},
    {"prev_view_proj", prev_view_proj, 4, FieldKind::matrix},
    {"jitter", jitter, 1, FieldKind::vector},
    {"inv_view_proj", inv_view_proj, 4, FieldKind::matrix},
    {"screen", screen, 1, FieldKind::vector},
    {"reflection", reflection, 1, FieldKind::vector},
    {"probes", probes, probe_vectors, FieldKind::vector_array},
    {"volume", volume, 1, FieldKind::vector},
    {"frame_view_proj", frame_view_proj, 4, FieldKind::matrix},
    {"frame_eye", frame_eye, 1, FieldKind::vector},
    {"layer_id", layer_id, 1, FieldKind::vector},
    {"bend", bend, 1, FieldKind::vector},
    {"key_color", key_color, 1, FieldKind::vector},
    {"fill_color", fill_color, 1, FieldKind::vector},
}};

// The fields follow each other without gaps and fill the block exactly.
constexpr bool fields_tile_the_block() {
  std::size_t at = 0;
  for (const Field& field : fields) {
    if (field.offset != at) return false;
    at += field.vec4s * 16;
  }
  return at == block_bytes;
}
static_assert(fields_tile_the_block());

}  // namespace vesk_render::frame_layout
