#pragma once
// Writing JSON text: the compact and the pretty layout, and the scalar forms.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/json/value.h"

namespace vesk_json {

enum class Layout {
  compact,  // no white space at all
  pretty,   // one member or element per line, two spaces per level, ": " after keys
};

// The shortest decimal text that reads back to the same value ("1.0", "0.75", "0.001", "1e20",
// "1.5e-7"); see json.h for where the exponent form starts. Not-finite values are written as
// the nearest finite value (NaN as 0.0) so that the text always reads back.
std::string format_f32(float value);
std::string format_f64(double value);

// Appends `text` as a quoted JSON string with the escapes of json.h. Invalid UTF-8 in `text`
// is written as U+FFFD so the output is always readable.
void append_quoted(std::string& out, std::string_view text);

// A streaming writer. Calls must form one well-formed value: a key before every object member,
// matching begin/end calls (misuse is fatal). Objects keep the order in which members are written.
class JsonWriter {
 public:
  explicit JsonWriter(Layout layout) : layout_(layout) {}

  void null();
  void boolean(bool b);
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  void f32(float v);
  void f64(double v);
  void string(std::string_view s);
  void begin_object();
  void key(std::string_view k);
  void end_object();
  void begin_array();
  void end_array();
  // A value tree, object keys in ascending byte order.
  void value(const JsonValue& v);

  // Any type the typed rules know (records, enumerations, lists, ...); defined in record.h.
  template <class T>
  void write(const T& v);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  struct Level {
    bool object = false;
    bool empty = true;
  };
  void before_value();
  void close(bool object);
  void newline_indent(std::size_t depth);

  Layout layout_;
  std::string out_;
  std::vector<Level> stack_;
  bool after_key_ = false;
  bool done_ = false;
};

}  // namespace vesk_json
