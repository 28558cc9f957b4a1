#pragma once
// Internal: the parsed form used when a typed value is read straight from text. Unlike JsonValue
// it keeps object members in text order, repeated keys included, and where each node ends, so
// that reads can report duplicates and positions.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "framework/json/error.h"
#include "framework/json/value.h"

namespace vesk_json::detail {

struct TextNode {
  JsonKind kind = JsonKind::null;
  NumberForm form = NumberForm::u64;  // numbers only
  bool boolean = false;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0.0;
  std::string text;                    // strings
  std::vector<TextNode> items;         // array elements, or object member values
  std::vector<std::string> keys;       // object member keys, parallel to items
  std::vector<std::size_t> key_ends;   // offset of each key's closing quote
  std::size_t end = 0;                 // offset of the node's last byte
};

std::expected<TextNode, JsonError> parse_text_tree(std::string_view text);

// The length of the well-formed UTF-8 sequence that starts with the non-ASCII byte at `i`, or 0.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i);

// The tree form of a text node (a repeated key keeps its last value).
JsonValue to_value(const TextNode& node);

}  // namespace vesk_json::detail
