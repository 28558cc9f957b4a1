#pragma once
// The one error of a glTF, GLB or packed model import. Each message names the document element by
// its kind and index and, where there is one, the action that fixes the problem. A plain value:
// it owns its texts, is built once when the import fails and is shared unchanged by the asset
// system's import error.
#include <cstdint>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "framework/assets/texture/texture.h"

namespace vesk_assets::gltf {

// The variants, in their fixed order; their fields carry the names the diagnostic form uses.
namespace errors {

struct NotGltf {
  bool operator==(const NotGltf&) const = default;
};
// A malformed GLB container; a malformed packed model file reads "packed mesh: <decoder text>".
struct Container {
  std::string message;
  bool operator==(const Container&) const = default;
};
// The JSON reader's error text with its line and column.
struct Json {
  std::string message;
  bool operator==(const Json&) const = default;
};
struct Version {
  std::string version;  // as written in the document
  bool operator==(const Version&) const = default;
};
struct RequiredExtension {
  std::string extension;
  bool operator==(const RequiredExtension&) const = default;
};
struct Index {
  std::string kind;  // the referenced list: "mesh", "skin", "camera", "light", "node", ...
  std::uint64_t index = 0;
  std::uint64_t len = 0;  // the number of entries defined
  bool operator==(const Index&) const = default;
};
struct Buffer {
  std::uint64_t buffer = 0;
  std::string reason;
  bool operator==(const Buffer&) const = default;
};
struct BufferView {
  std::uint64_t view = 0;
  std::string reason;
  bool operator==(const BufferView&) const = default;
};
struct Accessor {
  std::uint64_t accessor = 0;
  std::string reason;
  bool operator==(const Accessor&) const = default;
};
struct External {
  std::string uri;  // shown in quoted form
  std::string reason;
  bool operator==(const External&) const = default;
};
struct Primitive {
  std::uint64_t mesh = 0;
  std::uint64_t primitive = 0;  // within the mesh
  std::string reason;
  bool operator==(const Primitive&) const = default;
};
struct Animation {
  std::uint64_t animation = 0;
  std::uint64_t channel = 0;  // within the animation
  std::string reason;
  bool operator==(const Animation&) const = default;
};
struct Skin {
  std::uint64_t skin = 0;
  std::string reason;
  bool operator==(const Skin&) const = default;
};
struct Camera {
  std::uint64_t camera = 0;
  std::string reason;
  bool operator==(const Camera&) const = default;
};
struct Node {
  std::uint64_t node = 0;
  std::string reason;
  bool operator==(const Node&) const = default;
};
struct ImageSource {
  std::uint64_t image = 0;
  bool operator==(const ImageSource&) const = default;
};
struct Image {
  std::uint64_t image = 0;
  texture::TextureError error;
  bool operator==(const Image&) const = default;
};
struct Extension {
  std::string extension;  // the extension's name
  std::string element;    // the element carrying it, as "node 3"
  std::string reason;
  bool operator==(const Extension&) const = default;
};

}  // namespace errors

struct GltfError {
  std::variant<errors::NotGltf, errors::Container, errors::Json, errors::Version, errors::RequiredExtension,
               errors::Index, errors::Buffer, errors::BufferView, errors::Accessor, errors::External,
               errors::Primitive, errors::Animation, errors::Skin, errors::Camera, errors::Node,
               errors::ImageSource, errors::Image, errors::Extension>
      value;
  bool operator==(const GltfError&) const = default;
};

// Writes the message.
fmt::appender gltf_error_display(const GltfError& error, fmt::appender out);
// Writes the diagnostic form: the variant and its fields by name, as
// Index { kind: "mesh", index: 7, len: 3 }.
fmt::appender gltf_error_diagnostic(const GltfError& error, fmt::appender out);

std::string to_string(const GltfError& error);
std::string diagnostic_string(const GltfError& error);

}  // namespace vesk_assets::gltf

// "{}" writes the message, "{:?}" the diagnostic form.
template <>
struct fmt::formatter<vesk_assets::gltf::GltfError> {
  bool diagnostic = false;

  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '?') {
      diagnostic = true;
      ++it;
    }
    if (it != ctx.end() && *it != '}') throw fmt::format_error("invalid format for GltfError");
    return it;
  }

  auto format(const vesk_assets::gltf::GltfError& error, fmt::format_context& ctx) const {
    return diagnostic ? vesk_assets::gltf::gltf_error_diagnostic(error, ctx.out())
                      : vesk_assets::gltf::gltf_error_display(error, ctx.out());
  }
};
