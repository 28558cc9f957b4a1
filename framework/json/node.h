#pragma once
// A read-only view of one node that typed reads work on, whether the value comes from a tree
// (record_from_tree) or straight from text (record_from_text). Hand-written codecs receive one.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/base/fatal.h"
#include "framework/json/error.h"
#include "framework/json/text_tree.h"
#include "framework/json/value.h"

namespace vesk_json {

struct ReadOptions {
  // Refuse object keys that name no field of a record ("unknown field `x`, expected ...").
  // Off: unknown keys are skipped with their values, as every core record wants.
  bool deny_unknown_fields = false;
};

class JsonNode;

namespace detail {
// Where a tracked tree read failed: the node of the last error made during the read, and the
// objects read as enumeration variants (one-key objects), so that their key names a variant.
struct PathTrace {
  const JsonValue* failing = nullptr;
  std::vector<const JsonValue*> variant_objects;
};

struct ReadState {
  ReadOptions options;
  std::string_view text;  // the source text when reading straight from text, else empty
  bool from_text = false;
  PathTrace* trace = nullptr;  // set only by a tracked tree read
};
}  // namespace detail

// One member of an object node, in the order of reading (ascending keys for a tree, text order
// with repeated keys for text).
struct JsonMember;

class JsonNode {
 public:
  JsonNode(const JsonValue& value, const detail::ReadState& state) : tree_(&value), state_(&state) {}
  JsonNode(const detail::TextNode& node, const detail::ReadState& state) : text_(&node), state_(&state) {}

  JsonKind kind() const;
  bool is_null() const { return kind() == JsonKind::null; }
  bool from_text() const { return state_->from_text; }
  const ReadOptions& options() const { return state_->options; }

  // Content access; each is fatal when the node is of another kind.
  bool as_bool() const;
  NumberForm number_form() const;
  std::uint64_t as_u64() const;   // a u64 number
  std::int64_t as_i64() const;    // an i64 number
  double as_f64() const;          // any number, converted to double
  std::string_view as_string() const;

  // Elements of an array node, members of an object node (with repeated keys from text).
  std::size_t size() const;
  JsonNode element(std::size_t index) const;  // arrays only

  // Calls `f(const JsonMember&)` for each member of an object node in reading order; `f` returns
  // std::expected<void, JsonError> and the first error ends the walk. Fatal on other kinds.
  template <class F>
  std::expected<void, JsonError> for_each_member(F&& f) const;

  // An object with exactly one member, as enumeration objects are: that member, or
  // "invalid value: map, expected map with a single key". Fatal on other kinds.
  std::expected<JsonMember, JsonError> single_member() const;

  // Reads this node as `T` by the typed rules (record.h).
  template <class T>
  std::expected<T, JsonError> read() const;

  // The node as a value tree.
  JsonValue to_value() const;

  // How error messages name this node: "null", "boolean `true`", "integer `-3`",
  // "floating point `1.5`", "string \"text\"", "sequence", "map".
  std::string describe() const;

  // Errors about this node: a data error with `message`, positioned at the node's last byte
  // when reading text.
  JsonError error(std::string message) const;
  JsonError invalid_type(std::string_view expected) const;   // "invalid type: <found>, expected <x>"
  JsonError invalid_value(std::string_view expected) const;  // "invalid value: <found>, expected <x>"

 private:
  friend struct JsonMember;
  JsonError error_at(std::string message, std::size_t offset) const;

  const JsonValue* tree_ = nullptr;
  const detail::TextNode* text_ = nullptr;
  const detail::ReadState* state_;
};

struct JsonMember {
  std::string_view key;
  JsonNode value;
  // Where the key ends in the text (unused for trees).
  std::size_t key_end = 0;

  // A data error about the key itself (positioned at its closing quote when reading text).
  JsonError key_error(std::string message) const { return value.error_at(std::move(message), key_end); }
};

template <class F>
std::expected<void, JsonError> JsonNode::for_each_member(F&& f) const {
  if (kind() != JsonKind::object) vesk::fatal("json: for_each_member on a node that is not an object");
  if (tree_ != nullptr) {
    for (const auto& [key, value] : *tree_->as_object()) {
      const JsonMember member{key, JsonNode(value, *state_), 0};
      if (auto r = f(member); !r) return r;
    }
  } else {
    for (std::size_t i = 0; i < text_->items.size(); ++i) {
      const JsonMember member{text_->keys[i], JsonNode(text_->items[i], *state_), text_->key_ends[i]};
      if (auto r = f(member); !r) return r;
    }
  }
  return {};
}

}  // namespace vesk_json
