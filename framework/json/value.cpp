/*
 * Implements the JSON node on top of a single variant, data_, whose active alternative decides the
 * node's kind. Typed looks and lookups answer a wrong kind with an empty result, while
 * number_form, push_back and the inserting object edits end in vesk::fatal. Those inserts share
 * edit_object, which turns null into an object first, and rename is take followed by
 * insert_or_assign.
 */
#include "framework/json/value.h"

#include <limits>

#include "framework/base/fatal.h"

namespace vesk_json {

JsonKind JsonValue::kind() const {
  // The numbers are positions in the type list of data_, so a change to that list must be matched
  // here. 2, 3 and 4 are the three number forms.
  switch (data_.index()) {
    case 0: return JsonKind::null;
    case 1: return JsonKind::boolean;
    case 2:
    case 3:
    case 4: return JsonKind::number;
    case 5: return JsonKind::string;
    case 6: return JsonKind::array;
    default: return JsonKind::object;
  }
}

NumberForm JsonValue::number_form() const {
  if (is_u64()) return NumberForm::u64;
  if (is_i64()) return NumberForm::i64;
  if (is_f64()) return NumberForm::f64;
  vesk::fatal("json: number_form of a node that is not a number");
}

std::optional<bool> JsonValue::as_bool() const {
  if (const bool* b = std::get_if<bool>(&data_)) return *b;
  return std::nullopt;
}

std::optional<std::uint64_t> JsonValue::as_u64() const {
  if (const auto* u = std::get_if<std::uint64_t>(&data_)) return *u;
  return std::nullopt;
}

std::optional<std::int64_t> JsonValue::as_i64() const {
  if (const auto* i = std::get_if<std::int64_t>(&data_)) return *i;
  if (const auto* u = std::get_if<std::uint64_t>(&data_)) {
    // The comparison is done unsigned, before the cast, so a value that does not fit gives nothing
    // instead of a negative number.
    if (*u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(*u);
  }
  return std::nullopt;
}

std::optional<double> JsonValue::as_f64() const {
  if (const auto* f = std::get_if<double>(&data_)) return *f;
  // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
  if (const auto* u = std::get_if<std::uint64_t>(&data_)) return static_cast<double>(*u);
  if (const auto* i = std::get_if<std::int64_t>(&data_)) return static_cast<double>(*i);
  return std::nullopt;
}

const std::string* JsonValue::as_string() const { return std::get_if<std::string>(&data_); }
const JsonArray* JsonValue::as_array() const { return std::get_if<JsonArray>(&data_); }
JsonArray* JsonValue::as_array() { return std::get_if<JsonArray>(&data_); }
const JsonObject* JsonValue::as_object() const { return std::get_if<JsonObject>(&data_); }
JsonObject* JsonValue::as_object() { return std::get_if<JsonObject>(&data_); }

const JsonValue* JsonValue::find(std::string_view key) const {
  const JsonObject* o = as_object();
  if (o == nullptr) return nullptr;
  auto it = o->find(key);
  // The pointer leads into the map itself. It survives the insertion of other keys, but not the
  // removal of this one.
  return it == o->end() ? nullptr : &it->second;
}

JsonValue* JsonValue::find(std::string_view key) {
  JsonObject* o = as_object();
  if (o == nullptr) return nullptr;
  auto it = o->find(key);
  return it == o->end() ? nullptr : &it->second;
}

JsonObject& JsonValue::edit_object() {
  if (is_null()) data_ = JsonObject{};
  if (JsonObject* o = as_object()) return *o;
  vesk::fatal("json: object edit on a node that is not an object");
}

JsonValue& JsonValue::insert_or_assign(std::string_view key, JsonValue value) {
  JsonObject& o = edit_object();
  auto it = o.find(key);
  if (it != o.end()) {
    it->second = std::move(value);
    return it->second;
  }
  return o.emplace(std::string(key), std::move(value)).first->second;
}

JsonValue& JsonValue::operator[](std::string_view key) {
  JsonObject& o = edit_object();
  auto it = o.find(key);
  if (it != o.end()) return it->second;
  // Even a plain read through [] adds a null member when the key is absent; find leaves the object
  // unchanged.
  return o.emplace(std::string(key), JsonValue()).first->second;
}

bool JsonValue::erase(std::string_view key) {
  // Does not go through edit_object, so a null node stays null and simply counts as not having the
  // key.
  JsonObject* o = as_object();
  if (o == nullptr) return false;
  auto it = o->find(key);
  if (it == o->end()) return false;
  o->erase(it);
  return true;
}

std::optional<JsonValue> JsonValue::take(std::string_view key) {
  JsonObject* o = as_object();
  if (o == nullptr) return std::nullopt;
  auto it = o->find(key);
  if (it == o->end()) return std::nullopt;
  // The value has to be moved out first, since erase destroys the map node that holds it.
  JsonValue v = std::move(it->second);
  o->erase(it);
  return v;
}

bool JsonValue::rename(std::string_view from, std::string_view to) {
  // Taking the value before storing it also makes equal names work: the member is removed and then
  // put back. If `from` is absent, nothing has changed.
  auto v = take(from);
  if (!v) return false;
  insert_or_assign(to, std::move(*v));
  return true;
}

JsonValue& JsonValue::push_back(JsonValue value) {
  if (is_null()) data_ = JsonArray{};
  JsonArray* a = as_array();
  if (a == nullptr) vesk::fatal("json: push_back on a node that is not an array");
  a->push_back(std::move(value));
  // The reference lasts only until the array next grows, which may move its elements.
  return a->back();
}

std::size_t JsonValue::size() const {
  if (const JsonArray* a = as_array()) return a->size();
  if (const JsonObject* o = as_object()) return o->size();
  return 0;
}

// Variants with different alternatives are unequal before any content is compared. Within f64 the
// usual double rules hold, so a NaN node does not equal itself.
bool JsonValue::operator==(const JsonValue& other) const { return data_ == other.data_; }

}  // namespace vesk_json
