#include "framework/json/node.h"

#include <fmt/format.h>

#include "framework/json/writer.h"

namespace vesk_json {

JsonKind JsonNode::kind() const { return tree_ != nullptr ? tree_->kind() : text_->kind; }

static void expect_kind(const JsonNode& n, JsonKind k, const char* what) {
  if (n.kind() != k) vesk::fatal(fmt::format("json: {} of a node of another kind", what));
}

bool JsonNode::as_bool() const {
  expect_kind(*this, JsonKind::boolean, "as_bool");
  return tree_ != nullptr ? *tree_->as_bool() : text_->boolean;
}

NumberForm JsonNode::number_form() const {
  expect_kind(*this, JsonKind::number, "number_form");
  return tree_ != nullptr ? tree_->number_form() : text_->form;
}

std::uint64_t JsonNode::as_u64() const {
  if (number_form() != NumberForm::u64) vesk::fatal("json: as_u64 of a number of another form");
  return tree_ != nullptr ? *tree_->as_u64() : text_->u;
}

std::int64_t JsonNode::as_i64() const {
  if (number_form() != NumberForm::i64) vesk::fatal("json: as_i64 of a number of another form");
  return tree_ != nullptr ? *tree_->as_i64() : text_->i;
}

double JsonNode::as_f64() const {
  switch (number_form()) {
    case NumberForm::u64: return static_cast<double>(as_u64());
    case NumberForm::i64: return static_cast<double>(as_i64());
    case NumberForm::f64: return tree_ != nullptr ? *tree_->as_f64() : text_->f;
  }
  return 0.0;
}

std::string_view JsonNode::as_string() const {
  expect_kind(*this, JsonKind::string, "as_string");
  return tree_ != nullptr ? std::string_view(*tree_->as_string()) : std::string_view(text_->text);
}

std::size_t JsonNode::size() const { return tree_ != nullptr ? tree_->size() : text_->items.size(); }

JsonNode JsonNode::element(std::size_t index) const {
  expect_kind(*this, JsonKind::array, "element");
  if (index >= size()) vesk::fatal("json: element index past the end of the array");
  if (tree_ != nullptr) return JsonNode((*tree_->as_array())[index], *state_);
  return JsonNode(text_->items[index], *state_);
}

std::expected<JsonMember, JsonError> JsonNode::single_member() const {
  expect_kind(*this, JsonKind::object, "single_member");
  if (size() != 1) return std::unexpected(error("invalid value: map, expected map with a single key"));
  if (tree_ != nullptr) {
    const auto& [key, value] = *tree_->as_object()->begin();
    if (state_->trace != nullptr) state_->trace->variant_objects.push_back(tree_);
    return JsonMember{key, JsonNode(value, *state_), 0};
  }
  return JsonMember{text_->keys[0], JsonNode(text_->items[0], *state_), text_->key_ends[0]};
}

JsonValue JsonNode::to_value() const { return tree_ != nullptr ? *tree_ : detail::to_value(*text_); }

std::string JsonNode::describe() const {
  switch (kind()) {
    case JsonKind::null: return "null";
    case JsonKind::boolean: return as_bool() ? "boolean `true`" : "boolean `false`";
    case JsonKind::number:
      switch (number_form()) {
        case NumberForm::u64: return fmt::format("integer `{}`", as_u64());
        case NumberForm::i64: return fmt::format("integer `{}`", as_i64());
        case NumberForm::f64: return fmt::format("floating point `{}`", format_f64(as_f64()));
      }
      return "number";
    case JsonKind::string: {
      std::string out = "string ";
      append_quoted(out, as_string());
      return out;
    }
    case JsonKind::array: return "sequence";
    case JsonKind::object: return "map";
  }
  return "value";
}

JsonError JsonNode::error_at(std::string message, std::size_t offset) const {
  JsonError e{JsonErrorKind::data, std::move(message), std::nullopt};
  if (state_->trace != nullptr && tree_ != nullptr) state_->trace->failing = tree_;
  if (state_->from_text) e.position = position_of(state_->text, offset);
  return e;
}

JsonError JsonNode::error(std::string message) const {
  return error_at(std::move(message), text_ != nullptr ? text_->end : 0);
}

JsonError JsonNode::invalid_type(std::string_view expected) const {
  return error(fmt::format("invalid type: {}, expected {}", describe(), expected));
}

JsonError JsonNode::invalid_value(std::string_view expected) const {
  return error(fmt::format("invalid value: {}, expected {}", describe(), expected));
}

}  // namespace vesk_json
