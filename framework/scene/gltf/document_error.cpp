/*
 * Renders a DocumentError as one line in the form Name { field: value } and streams that same
 * text. The visitor has no catch-all, so a new alternative of the variant will not compile until
 * it gets its text here. Source and list names are printed quoted and escaped through {:?}.
 */
#include <fmt/format.h>

#include "framework/base/overloaded.h"
#include "framework/scene/gltf/document.h"

namespace vesk_scene::gltf {

std::string diagnostic_text(const DocumentError& error) {
  return std::visit(
      vesk::Overloaded{
          [](const SceneOutOfRange& e) {
            return fmt::format("SceneOutOfRange {{ source: {:?}, index: {} }}", e.source, e.index);
          },
          [](const JointOutsideScene& e) {
            return fmt::format("JointOutsideScene {{ source: {:?}, skin: {}, joint: {} }}", e.source, e.skin, e.joint);
          },
          [](const IndexOutOfRange& e) {
            return fmt::format("IndexOutOfRange {{ source: {:?}, list: {:?}, index: {} }}", e.source, e.list, e.index);
          },
          [](const HierarchyNotATree& e) {
            return fmt::format("HierarchyNotATree {{ source: {:?}, node: {} }}", e.source, e.node);
          },
      },
      error);
}

std::ostream& operator<<(std::ostream& out, const DocumentError& error) { return out << diagnostic_text(error); }

}  // namespace vesk_scene::gltf
