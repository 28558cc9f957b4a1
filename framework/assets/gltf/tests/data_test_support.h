#pragma once
// Reading one record, or a whole document, from text, as the failure message or "ok".
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "framework/assets/gltf/data.h"
#include "framework/json/json.h"

namespace gltf_data_test {

// The message without its position, or "ok".
template <class R>
std::string record_failure(std::string_view text) {
  auto read = vesk_json::record_from_text<R>(text);
  return read ? std::string("ok") : read.error().message;
}

// The message of reading `text` as a tree first and then as `R` (as extension records are read).
template <class R>
std::string value_failure(std::string_view text) {
  auto tree = vesk_json::parse_tree(text);
  if (!tree) return "test input is not JSON: " + vesk_json::to_string(tree.error());
  auto read = vesk_assets::gltf::read_extension<R>(*tree);
  return read ? std::string("ok") : vesk_json::to_string(read.error());
}

template <class R>
R record_of(std::string_view text) {
  auto read = vesk_json::record_from_text<R>(text);
  if (!read) {
    ADD_FAILURE() << text << ": " << vesk_json::to_string(read.error());
    return R{};
  }
  return std::move(*read);
}

template <class R>
R value_record_of(std::string_view text) {
  auto tree = vesk_json::parse_tree(text);
  if (!tree) {
    ADD_FAILURE() << text << " is not JSON";
    return R{};
  }
  auto read = vesk_assets::gltf::read_extension<R>(*tree);
  if (!read) {
    ADD_FAILURE() << text << ": " << vesk_json::to_string(read.error());
    return R{};
  }
  return std::move(*read);
}

// The full text (with " at line L column C") of reading a document, or "ok".
inline std::string document_failure(std::string_view text) {
  auto read = vesk_assets::gltf::read_gltf_root(text);
  return read ? std::string("ok") : vesk_json::to_string(read.error());
}

struct FailureCase {
  const char* text;
  const char* message;  // "ok" for a read that succeeds
};

}  // namespace gltf_data_test
