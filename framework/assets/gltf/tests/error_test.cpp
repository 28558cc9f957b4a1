/*
 * Pins the exact wording of the import errors in two forms: the message shown to users and a
 * diagnostic form that spells out the error's kind and fields. A table pairs sample errors with
 * both texts, and each pair is checked through the fmt formatter as well as the string functions.
 * Separate tests cover an error that wraps a texture error and writing into a buffer supplied by
 * the caller.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/assets/gltf/error.h"

namespace {

namespace gltf = vesk_assets::gltf;
namespace errors = vesk_assets::gltf::errors;

// One error value with the text expected from "{}" in message and from "{:?}" in diagnostic.
struct GltfErrorDisplayCase {
  gltf::GltfError error;
  const char* message;
  const char* diagnostic;
};

TEST(GltfError, MessagesAndDiagnosticForms) {
  // The inner braces fill one kind of error and the outer pair wraps it in a GltfError. The second
  // External case has a quote and a backslash in its uri: both forms must escape them, so
  // a"b\c.bin appears as "a\"b\\c.bin". The reason is quoted only in the diagnostic form.
  const GltfErrorDisplayCase cases[] = {
      {{errors::NotGltf{}}, "not a glTF file: expected a GLB container or a JSON document", "NotGltf"},
      {{errors::Container{"packed mesh: unsupported version"}},
       "GLB container is malformed: packed mesh: unsupported version",
       R"(Container { message: "packed mesh: unsupported version" })"},
      {{errors::Json{"expected value at line 1 column 2"}}, "glTF JSON is invalid: expected value at line 1 column 2",
       R"(Json { message: "expected value at line 1 column 2" })"},
      {{errors::Version{"1.0"}}, "glTF asset version 1.0 is not 2.x; re-export as glTF 2.0",
       R"(Version { version: "1.0" })"},
      {{errors::RequiredExtension{"EXT_x"}},
       "the file requires extension EXT_x, which Vesk does not import; re-export without it",
       R"(RequiredExtension { extension: "EXT_x" })"},
      {{errors::Index{"mesh", 7, 3}}, "mesh index 7 is out of range (3 defined)",
       R"(Index { kind: "mesh", index: 7, len: 3 })"},
      {{errors::Buffer{1, "r"}}, "buffer 1: r", R"(Buffer { buffer: 1, reason: "r" })"},
      {{errors::BufferView{2, "r"}}, "buffer view 2: r", R"(BufferView { view: 2, reason: "r" })"},
      {{errors::Accessor{3, "r"}}, "accessor 3: r", R"(Accessor { accessor: 3, reason: "r" })"},
      {{errors::External{"scene.bin", "not found"}},
       "external resource \"scene.bin\" could not be read: not found; pack the asset as GLB or embed it as a data URI, "
       "or load it through the asset server",
       R"(External { uri: "scene.bin", reason: "not found" })"},
      {{errors::External{"a\"b\\c.bin", "r"}},
       "external resource \"a\\\"b\\\\c.bin\" could not be read: r; pack the asset as GLB or embed it as a data URI, "
       "or load it through the asset server",
       R"(External { uri: "a\"b\\c.bin", reason: "r" })"},
      {{errors::Primitive{4, 5, "r"}}, "mesh 4 primitive 5: r", R"(Primitive { mesh: 4, primitive: 5, reason: "r" })"},
      {{errors::Animation{6, 7, "r"}}, "animation 6 channel 7: r",
       R"(Animation { animation: 6, channel: 7, reason: "r" })"},
      {{errors::Skin{8, "r"}}, "skin 8: r", R"(Skin { skin: 8, reason: "r" })"},
      {{errors::Camera{9, "r"}}, "camera 9: r", R"(Camera { camera: 9, reason: "r" })"},
      {{errors::Node{10, "r"}}, "node 10: r", R"(Node { node: 10, reason: "r" })"},
      {{errors::ImageSource{11}}, "image 11 has neither a uri nor a bufferView", "ImageSource { image: 11 }"},
      {{errors::Extension{"KHR_lights_punctual", "node 3", "r"}}, "extension KHR_lights_punctual on node 3: r",
       R"(Extension { extension: "KHR_lights_punctual", element: "node 3", reason: "r" })"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The formatter and the matching string function are checked against the same text, so the two
    // routes cannot drift apart unnoticed.
    EXPECT_EQ(fmt::format("{}", c.error), c.message);
    EXPECT_EQ(gltf::to_string(c.error), c.message);
    EXPECT_EQ(fmt::format("{:?}", c.error), c.diagnostic);
    EXPECT_EQ(gltf::diagnostic_string(c.error), c.diagnostic);
  }
}

TEST(GltfError, ImageShowsTheTextureErrorsOwnText) {
  const auto texture_error = vesk_assets::texture::TextureError::zero_size(0, 4);
  const gltf::GltfError error{errors::Image{2, texture_error}};
  // The expected text is built from the texture error itself, so rewording that error does not
  // break this test; only the "image 2: " prefix is fixed here. The comparisons below show that
  // equality looks at the payload, as another image index makes the errors differ.
  EXPECT_EQ(gltf::to_string(error), "image 2: " + texture_error.text());
  EXPECT_EQ(error, (gltf::GltfError{errors::Image{2, texture_error}}));
  EXPECT_NE(error, (gltf::GltfError{errors::Image{3, texture_error}}));
}

TEST(GltfError, DisplayWritesThroughTheGivenSink) {
  fmt::memory_buffer sink;
  fmt::format_to(fmt::appender(sink), "[");
  // The buffer already holds "[", which must survive: the display function appends at the given
  // position and adds nothing after its message.
  gltf::gltf_error_display(gltf::GltfError{errors::Index{"node", 1, 0}}, fmt::appender(sink));
  EXPECT_EQ(fmt::to_string(sink), "[node index 1 is out of range (0 defined)");
}

}  // namespace
