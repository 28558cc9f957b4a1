#pragma once
// The JSON value tree: what parse_tree gives and what request bodies are assembled in.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vesk_json {

class JsonValue;

enum class JsonKind { null, boolean, number, string, array, object };

// The three number forms. Integers are kept normalised: a non-negative integer is always u64,
// i64 holds only negative values, so equal integers are always equal values.
enum class NumberForm { u64, i64, f64 };

using JsonArray = std::vector<JsonValue>;
// Keys in ascending byte order (std::string compares its chars as unsigned bytes).
using JsonObject = std::map<std::string, JsonValue, std::less<>>;

class JsonValue {
 public:
  JsonValue() = default;  // null
  JsonValue(std::nullptr_t) {}
  JsonValue(bool b) : data_(b) {}
  // Any integer type; negative values become i64, the rest u64.
  template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char> && !std::same_as<I, char32_t>)
  JsonValue(I v) {
    if constexpr (std::is_signed_v<I>) {
      if (v < 0) {
        data_ = static_cast<std::int64_t>(v);
        return;
      }
    }
    data_ = static_cast<std::uint64_t>(v);
  }
  JsonValue(char) = delete;  // a character is text: say JsonValue(std::string(1, c))
  JsonValue(double v) : data_(v) {}
  JsonValue(float v) : data_(static_cast<double>(v)) {}
  JsonValue(std::string s) : data_(std::move(s)) {}
  JsonValue(std::string_view s) : data_(std::string(s)) {}
  JsonValue(const char* s) : data_(std::string(s)) {}
  JsonValue(JsonArray a) : data_(std::move(a)) {}
  JsonValue(JsonObject o) : data_(std::move(o)) {}

  static JsonValue array() { return JsonValue(JsonArray{}); }
  static JsonValue object() { return JsonValue(JsonObject{}); }

  JsonKind kind() const;
  bool is_null() const { return std::holds_alternative<std::monostate>(data_); }
  bool is_bool() const { return std::holds_alternative<bool>(data_); }
  bool is_number() const { return is_u64() || is_i64() || is_f64(); }
  bool is_u64() const { return std::holds_alternative<std::uint64_t>(data_); }
  bool is_i64() const { return std::holds_alternative<std::int64_t>(data_); }
  bool is_f64() const { return std::holds_alternative<double>(data_); }
  bool is_string() const { return std::holds_alternative<std::string>(data_); }
  bool is_array() const { return std::holds_alternative<JsonArray>(data_); }
  bool is_object() const { return std::holds_alternative<JsonObject>(data_); }

  // The form of a number node; fatal for other kinds.
  NumberForm number_form() const;

  // Typed looks without conversion rules: nothing when the node is of another kind.
  std::optional<bool> as_bool() const;
  std::optional<std::uint64_t> as_u64() const;  // a u64 node
  std::optional<std::int64_t> as_i64() const;   // an i64 node, or a u64 node up to INT64_MAX
  std::optional<double> as_f64() const;         // any number node, converted to double
  const std::string* as_string() const;
  const JsonArray* as_array() const;
  JsonArray* as_array();
  const JsonObject* as_object() const;
  JsonObject* as_object();

  // Object helpers. find/contains give nothing/false on a non-object; the mutating ones are
  // fatal on a node that is neither an object nor null (null first becomes an empty object).
  const JsonValue* find(std::string_view key) const;
  JsonValue* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  JsonValue& insert_or_assign(std::string_view key, JsonValue value);  // returns the stored value
  JsonValue& operator[](std::string_view key);  // inserts null when absent
  bool erase(std::string_view key);             // true when the key was there
  std::optional<JsonValue> take(std::string_view key);  // removes and returns
  // Moves the value of `from` to `to` (replacing what `to` held). False when `from` is absent.
  bool rename(std::string_view from, std::string_view to);

  // Array helper: fatal on a node that is neither an array nor null (null becomes an empty array).
  JsonValue& push_back(JsonValue value);

  // The number of elements of an array or members of an object; 0 for other kinds.
  std::size_t size() const;

  // Calls `f` with the node's own alternative: std::monostate (null), bool, std::uint64_t,
  // std::int64_t, double, std::string, JsonArray or JsonObject. For walks that visit every node,
  // such as the writer's, where the typed looks would each test the kind again.
  template <class F>
  decltype(auto) visit(F&& f) const {
    return std::visit(std::forward<F>(f), data_);
  }

  // Same kind and same content; numbers compare by form too (1 and 1.0 differ).
  bool operator==(const JsonValue& other) const;

 private:
  JsonObject& edit_object();

  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, JsonArray, JsonObject>
      data_;
};

}  // namespace vesk_json
