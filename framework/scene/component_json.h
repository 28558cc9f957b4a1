#pragma once
// Reading one component value of a scene document: decode with the tracked position, write the
// value back, refuse any key the written form lacks, run the type's check, and wrap the value for
// planning. Reading never stops the program: every failure is a ComponentJsonError.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/json/path.h"
#include "framework/json/record.h"
#include "framework/json/value.h"
#include "framework/scene/planned_component.h"

namespace vesk_scene::registry {

// Where in the value the read failed ("$" or "$." ...) and why.
struct ComponentJsonError {
  std::string path;
  std::string message;
  friend bool operator==(const ComponentJsonError&, const ComponentJsonError&) = default;
};

template <class T>
using ComponentDecoder = std::expected<T, vesk_json::TrackedJsonError> (*)(const vesk_json::JsonValue& input);
template <class T>
using ComponentCheck = std::expected<void, std::string> (*)(const T& value);

// Everything a registration knows of one component type.
template <class T>
struct ComponentForm {
  ComponentDecoder<T> decode;
  ComponentWriter<T> write;
  ComponentCheck<T> check;
  RemapHook<T> remap = nullptr;
};

// The check of types whose every decoded value is acceptable.
template <class T>
std::expected<void, std::string> accept_any_component(const T&) {
  return {};
}

// The typed tree read of the JSON module, with its tracked position.
template <class T>
std::expected<T, vesk_json::TrackedJsonError> decode_json_record(const vesk_json::JsonValue& input) {
  return vesk_json::record_from_tree_tracked<T>(input);
}

// The JSON module's writer, as a tree.
template <class T>
std::expected<vesk_json::JsonValue, std::string> write_json_record(const T& value) {
  return vesk_json::to_tree(value);
}

// The first key of `input` that `written` lacks, at any depth, as `path` followed by ".key" and
// "[i]" steps; objects are walked in key order and arrays only when both have the same, non-zero
// length. Nothing when the kinds differ.
std::optional<std::string> find_extra_json_key(const vesk_json::JsonValue& input, const vesk_json::JsonValue& written,
                                               std::string_view path);

template <class T>
std::expected<std::unique_ptr<PlannedComponent>, ComponentJsonError> read_component_json(
    const vesk_json::JsonValue& input, const ComponentForm<T>& form) {
  auto decoded = form.decode(input);
  if (!decoded) {
    return std::unexpected(
        ComponentJsonError{vesk_json::json_path_text(decoded.error().path), std::move(decoded.error().error.message)});
  }
  auto written = form.write(*decoded);
  if (!written) return std::unexpected(ComponentJsonError{"$", std::move(written.error())});
  if (auto extra = find_extra_json_key(input, *written, "$")) {
    return std::unexpected(ComponentJsonError{std::move(*extra), "unknown field"});
  }
  if (auto checked = form.check(*decoded); !checked) {
    return std::unexpected(ComponentJsonError{"$", std::move(checked.error())});
  }
  return std::make_unique<PlannedValue<T>>(std::move(*decoded), form.remap, form.write);
}

}  // namespace vesk_scene::registry
