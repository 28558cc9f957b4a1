/*
 * Turns a GltfError into text in two forms, a sentence for people and a structured diagnostic
 * record. Both public writers hand the error's variant to std::visit with a small visitor that
 * carries the output position, and the overload for the active alternative appends the text and
 * returns the advanced position. The two string functions take the longer way round: they call
 * fmt, whose GltfError formatter picks one of the writers and calls back into here. Neither
 * visitor has a catch-all overload, so a new alternative in the variant will not compile until
 * both visitors handle it.
 */
#include "framework/assets/gltf/error.h"

#include <iterator>
#include <string_view>
#include <vector>

#include "framework/text/quoted_text.h"

namespace vesk_assets::gltf {

namespace {

// Visitor for the "{}" form. Each overload writes one line of text without a trailing newline, so
// the caller can embed it in a longer message.
struct GltfErrorMessageWriter {
  // Copied into each format_to call; the position after the written text is only in the returned
  // value, so callers must continue from that and not from this member.
  fmt::appender out;

  fmt::appender operator()(const errors::NotGltf&) const {
    return fmt::format_to(out, "not a glTF file: expected a GLB container or a JSON document");
  }
  fmt::appender operator()(const errors::Container& e) const {
    return fmt::format_to(out, "GLB container is malformed: {}", e.message);
  }
  fmt::appender operator()(const errors::Json& e) const { return fmt::format_to(out, "glTF JSON is invalid: {}", e.message); }
  fmt::appender operator()(const errors::Version& e) const {
    return fmt::format_to(out, "glTF asset version {} is not 2.x; re-export as glTF 2.0", e.version);
  }
  fmt::appender operator()(const errors::RequiredExtension& e) const {
    return fmt::format_to(out, "the file requires extension {}, which Vesk does not import; re-export without it",
                          e.extension);
  }
  fmt::appender operator()(const errors::Index& e) const {
    // For kind "mesh", index 7 and len 3 this reads "mesh index 7 is out of range (3 defined)";
    // indices are printed zero-based, as the document stores them.
    return fmt::format_to(out, "{} index {} is out of range ({} defined)", e.kind, e.index, e.len);
  }
  fmt::appender operator()(const errors::Buffer& e) const { return fmt::format_to(out, "buffer {}: {}", e.buffer, e.reason); }
  fmt::appender operator()(const errors::BufferView& e) const {
    return fmt::format_to(out, "buffer view {}: {}", e.view, e.reason);
  }
  fmt::appender operator()(const errors::Accessor& e) const {
    return fmt::format_to(out, "accessor {}: {}", e.accessor, e.reason);
  }
  fmt::appender operator()(const errors::External& e) const {
    // The uri is the one field quoted in this form, since it is free text from the document and
    // would otherwise run into the words around it.
    return fmt::format_to(out,
                          "external resource {} could not be read: {}; pack the asset as GLB or embed it as a data "
                          "URI, or load it through the asset server",
                          vesk_text::quoted_text(e.uri), e.reason);
  }
  fmt::appender operator()(const errors::Primitive& e) const {
    return fmt::format_to(out, "mesh {} primitive {}: {}", e.mesh, e.primitive, e.reason);
  }
  fmt::appender operator()(const errors::Animation& e) const {
    return fmt::format_to(out, "animation {} channel {}: {}", e.animation, e.channel, e.reason);
  }
  fmt::appender operator()(const errors::Skin& e) const { return fmt::format_to(out, "skin {}: {}", e.skin, e.reason); }
  fmt::appender operator()(const errors::Camera& e) const { return fmt::format_to(out, "camera {}: {}", e.camera, e.reason); }
  fmt::appender operator()(const errors::Node& e) const { return fmt::format_to(out, "node {}: {}", e.node, e.reason); }
  fmt::appender operator()(const errors::ImageSource& e) const {
    return fmt::format_to(out, "image {} has neither a uri nor a bufferView", e.image);
  }
  // The texture error is flattened to its own text here, so the image index is the only context
  // this layer adds.
  fmt::appender operator()(const errors::Image& e) const { return fmt::format_to(out, "image {}: {}", e.image, e.error.text()); }
  fmt::appender operator()(const errors::Extension& e) const {
    return fmt::format_to(out, "extension {} on {}: {}", e.extension, e.element, e.reason);
  }
};

// One "name: value" pair of the diagnostic form: texts quoted, numbers in decimal.
std::string gltf_diagnostic_field(std::string_view name, std::string_view text) {
  // Chosen for std::string fields through their conversion to string_view. A version stored as 1.0
  // therefore comes out as version: "1.0", with quotes, although it looks like a number.
  return fmt::format("{}: {}", name, vesk_text::quoted_text(text));
}
// Chosen for the std::uint64_t indices and lengths, which stay unquoted so that a reader can tell
// them from texts.
std::string gltf_diagnostic_field(std::string_view name, std::uint64_t number) {
  return fmt::format("{}: {}", name, number);
}

// Visitor for the "{:?}" form. Its overloads only name the variant and list its fields in
// declaration order; the punctuation is all in record, so the layout changes in one place.
struct GltfErrorDiagnosticWriter {
  fmt::appender out;

  // Takes fields already rendered by gltf_diagnostic_field and joins them in argument order.
  template <class... Fields>
  fmt::appender record(std::string_view variant, const Fields&... fields) const {
    // A variant without fields prints as its bare name; the general branch would give it an empty
    // pair of braces.
    if constexpr (sizeof...(Fields) == 0) {
      return fmt::format_to(out, "{}", variant);
    } else {
      // Gathers the pack into a range that fmt::join can walk. The join refers to this vector and
      // does not copy it, so the vector has to live until format_to returns.
      const std::vector<std::string> parts{fields...};
      // Doubled braces are fmt's escape for literal ones. An Accessor with index 4 and reason "x"
      // gives Accessor { accessor: 4, reason: "x" }.
      return fmt::format_to(out, "{} {{ {} }}", variant, fmt::join(parts, ", "));
    }
  }

  fmt::appender operator()(const errors::NotGltf&) const { return record("NotGltf"); }
  fmt::appender operator()(const errors::Container& e) const {
    return record("Container", gltf_diagnostic_field("message", e.message));
  }
  fmt::appender operator()(const errors::Json& e) const { return record("Json", gltf_diagnostic_field("message", e.message)); }
  fmt::appender operator()(const errors::Version& e) const {
    return record("Version", gltf_diagnostic_field("version", e.version));
  }
  fmt::appender operator()(const errors::RequiredExtension& e) const {
    return record("RequiredExtension", gltf_diagnostic_field("extension", e.extension));
  }
  fmt::appender operator()(const errors::Index& e) const {
    return record("Index", gltf_diagnostic_field("kind", e.kind), gltf_diagnostic_field("index", e.index),
                  gltf_diagnostic_field("len", e.len));
  }
  fmt::appender operator()(const errors::Buffer& e) const {
    return record("Buffer", gltf_diagnostic_field("buffer", e.buffer), gltf_diagnostic_field("reason", e.reason));
  }
  fmt::appender operator()(const errors::BufferView& e) const {
    return record("BufferView", gltf_diagnostic_field("view", e.view), gltf_diagnostic_field("reason", e.reason));
  }
  fmt::appender operator()(const errors::Accessor& e) const {
    return record("Accessor", gltf_diagnostic_field("accessor", e.accessor), gltf_diagnostic_field("reason", e.reason));
  }
  fmt::appender operator()(const errors::External& e) const {
    return record("External", gltf_diagnostic_field("uri", e.uri), gltf_diagnostic_field("reason", e.reason));
  }
  fmt::appender operator()(const errors::Primitive& e) const {
    return record("Primitive", gltf_diagnostic_field("mesh", e.mesh), gltf_diagnostic_field("primitive", e.primitive),
                  gltf_diagnostic_field("reason", e.reason));
  }
  fmt::appender operator()(const errors::Animation& e) const {
    return record("Animation", gltf_diagnostic_field("animation", e.animation),
                  gltf_diagnostic_field("channel", e.channel), gltf_diagnostic_field("reason", e.reason));
  }
  fmt::appender operator()(const errors::Skin& e) const {
    return record("Skin", gltf_diagnostic_field("skin", e.skin), gltf_diagnostic_field("reason", e.reason));
  }
  fmt::appender operator()(const errors::Camera& e) const {
    return record("Camera", gltf_diagnostic_field("camera", e.camera), gltf_diagnostic_field("reason", e.reason));
  }
  fmt::appender operator()(const errors::Node& e) const {
    return record("Node", gltf_diagnostic_field("node", e.node), gltf_diagnostic_field("reason", e.reason));
  }
  fmt::appender operator()(const errors::ImageSource& e) const {
    return record("ImageSource", gltf_diagnostic_field("image", e.image));
  }
  fmt::appender operator()(const errors::Image& e) const {
    // The nested error appears as one quoted text, not as a record of its own, so its variant
    // cannot be read from this form.
    return record("Image", gltf_diagnostic_field("image", e.image), gltf_diagnostic_field("error", e.error.text()));
  }
  fmt::appender operator()(const errors::Extension& e) const {
    return record("Extension", gltf_diagnostic_field("extension", e.extension),
                  gltf_diagnostic_field("element", e.element), gltf_diagnostic_field("reason", e.reason));
  }
};

}  // namespace

fmt::appender gltf_error_display(const GltfError& error, fmt::appender out) {
  // The visitor is a temporary that starts at the caller's position; the returned appender is what
  // a fmt formatter has to give back from format.
  return std::visit(GltfErrorMessageWriter{out}, error.value);
}

fmt::appender gltf_error_diagnostic(const GltfError& error, fmt::appender out) {
  return std::visit(GltfErrorDiagnosticWriter{out}, error.value);
}

// The empty format spec leaves the formatter's diagnostic flag false, which leads to
// gltf_error_display.
std::string to_string(const GltfError& error) { return fmt::format("{}", error); }

// The '?' in the spec sets the formatter's diagnostic flag, which leads to gltf_error_diagnostic.
std::string diagnostic_string(const GltfError& error) { return fmt::format("{:?}", error); }

}  // namespace vesk_assets::gltf
