#pragma once
// The application's FontStack, made from its font manifest once per process: the primary UI
// faces, the named families, the fallbacks with the locales they serve and the typographic roles.
// With no asset source, or no manifest to read, the stack is empty and text falls back to the
// system faces; a manifest that is there but wrong, or a face it names that cannot be used, is an
// error, and no partial stack survives.
//
// Decisions fixed here:
// - Message lists are the JSON module's: "unknown field `x`, expected one of `ui`, `families`,
//   `fallback`, `chunks`, `roles`"; "unknown variant `oblique`, expected one of `normal`,
//   `italic`".
// - A role face's weight is an optional u16: an integer 0 to 65,535, `null` or absent; anything
//   else (70000, -1, 1.5, a string) is malformed.
// - Positions are the JSON module's, the one rule every reader of the system follows: line and
//   column counted from 1, the end of the text one past its last byte. An empty file therefore
//   gives "EOF while parsing a value at line 1 column 1".
// - A chunk range with more than two numbers fails as a record array does: "invalid length 3,
//   expected fewer elements in array".
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/font_error.h"
#include "framework/assets/asset_server.h"
#include "framework/text/fonts/font_stack.h"
#include "framework/text/fonts/loaded_face.h"

namespace vesk_app {

// Where the manifest lives under the asset root.
inline constexpr std::string_view kFontManifestPath = "vesk-fonts/manifest.json";

// The reason a bitmap font (a path ending in ".fnt", any case) is refused before it is parsed.
inline constexpr std::string_view kBitmapFontReason =
    "this build leaves out bitmap fonts; enable vesk's `bitmap-font` feature (vesk-text's `bitmap-font`)";

// The bytes of the asset `path` copied into a buffer of the caller's; nothing when the path is not
// a valid asset path or no source delivers it.
std::optional<std::vector<std::uint8_t>> read_asset_bytes(const vesk_assets::AssetServer& server,
                                                          std::string_view path);

// Face 0 of the file at `path`: `FaceUnreadable` when it cannot be read, `FaceUndrawable` for a
// bitmap font or bytes that hold no usable font ("invalid outline font").
std::expected<vesk_text::LoadedFace, FontError> load_face_file(std::string_view path,
                                                               const vesk_assets::AssetServer& server);

// One face per path, in order; the first failure ends the load.
std::expected<vesk_text::FaceList, FontError> load_face_files(const std::vector<std::string>& paths,
                                                              const vesk_assets::AssetServer& server);

// The whole load through `server` (none: the empty stack), without the process-wide cell.
std::expected<vesk_text::FontStack, FontError> load_font_manifest_from(
    const std::shared_ptr<vesk_assets::AssetServer>& server);

// load_font_manifest_from the process-wide asset server, evaluated by the first call only; every
// call returns a copy of that result, an error included (a copy shares the stack's shared parts).
// Concurrent first callers wait for the one evaluation.
std::expected<vesk_text::FontStack, FontError> load_font_manifest();

}  // namespace vesk_app
