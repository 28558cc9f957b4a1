/*
 * Collects what for_each_texture_slot visits into a list, so both follow one slot order and one
 * rule for absent slots.
 */
#include "framework/render/material/texture_slots.h"

namespace vesk_render::material {

std::vector<TextureSlot> material_texture_slots(const Material& material) {
  std::vector<TextureSlot> slots;
  for_each_texture_slot(material, [&slots](std::string_view path, const MaterialTexture& texture) {
    slots.push_back(TextureSlot{path, texture});
  });
  return slots;
}

}  // namespace vesk_render::material
