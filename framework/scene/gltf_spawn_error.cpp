/*
 * Renders a spawn error as one line of text by visiting its variant with one overload per
 * alternative; the stream operator prints that same text. An alternative added to the variant
 * needs its own overload here, or the visit will not compile.
 */
#include <sstream>

#include <fmt/format.h>

#include "framework/scene/gltf_spawn_components.h"

namespace vesk_scene::gltf_spawn {

namespace {

struct SpawnErrorDiagnostic {
  std::string operator()(const spawn_error::Asset& e) const { return fmt::format("Asset {{ {} }}", e.message); }
  std::string operator()(const spawn_error::Document& e) const {
    return fmt::format("Document {{ {} }}", gltf::diagnostic_text(e.error));
  }
  std::string operator()(const spawn_error::Plan& e) const {
    // The plan pointer may be null. This literal bypasses fmt, so its braces are single, while the
    // doubled ones in format strings print as one.
    if (e.error == nullptr) return "Plan { none }";
    std::ostringstream out;
    out << *e.error;
    return fmt::format("Plan {{ {} }}", out.str());
  }
  std::string operator()(const spawn_error::MeshOutOfRange& e) const {
    return fmt::format("MeshOutOfRange {{ source: {}, mesh: {} }}", e.source, e.mesh);
  }
  std::string operator()(const spawn_error::SkinOutOfRange& e) const {
    return fmt::format("SkinOutOfRange {{ source: {}, skin: {} }}", e.source, e.skin);
  }
  std::string operator()(const spawn_error::MeshData& e) const {
    return fmt::format("MeshData {{ message: {}, source: {}, mesh: {} }}", e.message, e.source, e.mesh);
  }
};

}  // namespace

std::string diagnostic_text(const GltfSpawnError& error) { return std::visit(SpawnErrorDiagnostic{}, error.as_variant()); }

std::ostream& operator<<(std::ostream& out, const GltfSpawnError& error) { return out << diagnostic_text(error); }

}  // namespace vesk_scene::gltf_spawn
