#include "framework/json/writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "framework/base/fatal.h"
#include "framework/base/utf8.h"
#include "framework/json/record.h"
#include "framework/json/text_tree.h"

namespace vesk_json {
namespace {

// Lays out the shortest round-trip digits of a finite value (see json.h for the rules) into
// `buf` (64 bytes are enough); returns the length.
template <class F>
std::size_t format_float_to(char* buf, F value, int plain_limit, int small_limit) {
  if (std::isnan(value)) value = 0;
  if (std::isinf(value)) value = value > 0 ? std::numeric_limits<F>::max() : std::numeric_limits<F>::lowest();
  char sci[48];
  auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);  // "-1.2345e+20"
  if constexpr (std::is_same_v<F, float>) {
    // Readers take every number as an f64 first and round that to f32. The shortest digits can
    // sit so close to a halfway point between two floats that the f64 lands on it, and the second
    // rounding goes the other way (0x1.5c87fap-84 as "7.038531e-26"). Then more digits are written,
    // as few as read back to the same float: the search starts one digit past the shortest.
    auto reads_back = [&] {
      double wide = 0;
      std::from_chars(sci, r.ptr, wide);
      return detail::to_f32(wide) == value;
    };
    if (!reads_back()) {
      // Fixed precision counts the digits after the point, so the shortest's digit count is the
      // precision of one digit more.
      const char* const exponent_mark = std::find(sci, r.ptr, 'e');
      const auto shortest_digits = static_cast<int>(
          std::count_if(static_cast<const char*>(sci), exponent_mark, [](char c) { return c >= '0' && c <= '9'; }));
      for (int precision = shortest_digits; precision <= 16; ++precision) {
        r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, precision);
        // Fixed precision may end the digits in zeros; they carry nothing.
        char* e = std::find(sci, r.ptr, 'e');
        char* last = e;
        while (last[-1] == '0') --last;
        if (last[-1] == '.') --last;
        r.ptr = std::copy(e, r.ptr, last);
        if (reads_back()) break;
      }
    }
  }
  const char* p_in = sci;
  char* out = buf;
  if (*p_in == '-') {
    *out++ = '-';
    ++p_in;
  }
  char digits[24];
  int n = 0;
  for (; *p_in != 'e'; ++p_in) {
    if (*p_in != '.') digits[n++] = *p_in;
  }
  ++p_in;  // 'e'
  if (*p_in == '+') ++p_in;
  int exponent = 0;
  std::from_chars(p_in, r.ptr, exponent);
  const int p = exponent + 1;  // position of the decimal point
  const int k = p - n;         // value = digits * 10^k
  auto put = [&](const char* from, int count) {
    for (int i = 0; i < count; ++i) *out++ = from[i];
  };
  if (k >= 0 && p <= plain_limit) {
    put(digits, n);
    for (int i = 0; i < k; ++i) *out++ = '0';
    put(".0", 2);
  } else if (p > 0 && p <= plain_limit) {
    put(digits, p);
    *out++ = '.';
    put(digits + p, n - p);
  } else if (p > small_limit && p <= 0) {
    put("0.", 2);
    for (int i = 0; i < -p; ++i) *out++ = '0';
    put(digits, n);
  } else {
    *out++ = digits[0];
    if (n > 1) {
      *out++ = '.';
      put(digits + 1, n - 1);
    }
    *out++ = 'e';
    out = std::to_chars(out, buf + 64, p - 1).ptr;
  }
  return static_cast<std::size_t>(out - buf);
}

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

std::string format_f32(float value) {
  char buf[64];
  return std::string(buf, format_float_to(buf, value, 13, -6));
}

std::string format_f64(double value) {
  char buf[64];
  return std::string(buf, format_float_to(buf, value, 16, -5));
}

namespace {

// Whether any of the eight bytes of `word` needs a look of its own: a control byte, a quote, a
// backslash or a byte of a multi-byte sequence.
bool needs_attention(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  const auto has_zero_byte = [](std::uint64_t x) { return ((x - kOnes) & ~x & kHigh) != 0; };
  const bool below_space = ((word - kOnes * 0x20) & ~word & kHigh) != 0;
  return (word & kHigh) != 0 || below_space || has_zero_byte(word ^ (kOnes * '"')) ||
         has_zero_byte(word ^ (kOnes * '\\'));
}

// Appends `text` escaped, up to the first byte that starts no UTF-8 sequence; returns that
// byte's offset, or npos when all of `text` was written.
std::size_t append_escaped(std::string& out, std::string_view text) {
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // Plain text goes eight bytes at a time; the bytes below handle the rest one by one.
    if (i + 8 <= text.size()) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + i, sizeof word);
      if (!needs_attention(word)) {
        i += 8;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t len = detail::utf8_sequence_length(text, i);
      if (len == 0) {
        out.append(text.data() + run, i - run);
        return i;
      }
      i += len;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    out.append(text.data() + run, i - run);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
    ++i;
    run = i;
  }
  out.append(text.data() + run, text.size() - run);
  return std::string_view::npos;
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
  out.push_back('"');
  const std::size_t bad = append_escaped(out, text);
  if (bad != std::string_view::npos) {
    // Not UTF-8 from here on: U+FFFD for each bad sequence keeps the document readable.
    append_escaped(out, vesk::utf8_lossy(text.substr(bad)));
  }
  out.push_back('"');
}

void JsonWriter::newline_indent(std::size_t depth) {
  out_.push_back('\n');
  out_.append(depth * 2, ' ');
}

void JsonWriter::before_value() {
  if (stack_.empty()) {
    if (done_) vesk::fatal("json: a second value after the end of the document");
    return;
  }
  Level& top = stack_.back();
  if (top.object) {
    if (!after_key_) vesk::fatal("json: an object member without a key");
    after_key_ = false;
    return;
  }
  if (!top.empty) out_.push_back(',');
  if (layout_ == Layout::pretty) newline_indent(stack_.size());
  top.empty = false;
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
  if (stack_.empty()) done_ = true;
}

void JsonWriter::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
  if (stack_.empty()) done_ = true;
}

void JsonWriter::u64(std::uint64_t v) {
  before_value();
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
  if (stack_.empty()) done_ = true;
}

void JsonWriter::i64(std::int64_t v) {
  before_value();
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
  if (stack_.empty()) done_ = true;
}

void JsonWriter::f32(float v) {
  before_value();
  char buf[64];
  out_.append(buf, format_float_to(buf, v, 13, -6));
  if (stack_.empty()) done_ = true;
}

void JsonWriter::f64(double v) {
  before_value();
  char buf[64];
  out_.append(buf, format_float_to(buf, v, 16, -5));
  if (stack_.empty()) done_ = true;
}

void JsonWriter::string(std::string_view s) {
  before_value();
  append_quoted(out_, s);
  if (stack_.empty()) done_ = true;
}

void JsonWriter::begin_object() {
  before_value();
  stack_.push_back(Level{true, true});
  out_.push_back('{');
}

void JsonWriter::key(std::string_view k) {
  if (stack_.empty() || !stack_.back().object || after_key_) vesk::fatal("json: a key outside an object");
  Level& top = stack_.back();
  if (!top.empty) out_.push_back(',');
  if (layout_ == Layout::pretty) newline_indent(stack_.size());
  top.empty = false;
  append_quoted(out_, k);
  out_ += layout_ == Layout::pretty ? ": " : ":";
  after_key_ = true;
}

void JsonWriter::close(bool object) {
  if (stack_.empty() || stack_.back().object != object || after_key_) {
    vesk::fatal(object ? "json: end_object without a matching begin_object" : "json: end_array without a matching begin_array");
  }
  const bool empty = stack_.back().empty;
  stack_.pop_back();
  if (!empty && layout_ == Layout::pretty) newline_indent(stack_.size());
  out_.push_back(object ? '}' : ']');
  if (stack_.empty()) done_ = true;
}

void JsonWriter::end_object() { close(true); }

void JsonWriter::begin_array() {
  before_value();
  stack_.push_back(Level{false, true});
  out_.push_back('[');
}

void JsonWriter::end_array() { close(false); }

namespace {

// The compact text of a whole tree, straight into `out`: a tree is well formed by construction,
// so the streaming writer's bookkeeping per value is not needed, and the text is the same.
void append_compact(std::string& out, const JsonValue& v) {
  switch (v.kind()) {
    case JsonKind::null: out += "null"; return;
    case JsonKind::boolean: out += *v.as_bool() ? "true" : "false"; return;
    case JsonKind::number: {
      char buf[64];
      if (v.is_u64()) {
        out.append(buf, std::to_chars(buf, buf + sizeof buf, *v.as_u64()).ptr);
      } else if (v.is_i64()) {
        out.append(buf, std::to_chars(buf, buf + sizeof buf, *v.as_i64()).ptr);
      } else {
        out.append(buf, format_float_to(buf, *v.as_f64(), 16, -5));
      }
      return;
    }
    case JsonKind::string: append_quoted(out, *v.as_string()); return;
    case JsonKind::array: {
      out.push_back('[');
      bool first = true;
      for (const JsonValue& e : *v.as_array()) {
        if (!first) out.push_back(',');
        first = false;
        append_compact(out, e);
      }
      out.push_back(']');
      return;
    }
    case JsonKind::object: {
      out.push_back('{');
      const JsonObject& members = *v.as_object();
      for (auto member = members.begin(); member != members.end();) {
        // The next member's node is found (and asked of the caches) before this one is written:
        // tree nodes lie scattered, and their misses, not the text, bound the walk.
        const auto next = std::next(member);
        if (next != members.end()) __builtin_prefetch(&*next);
        if (member != members.begin()) out.push_back(',');
        append_quoted(out, member->first);
        out.push_back(':');
        append_compact(out, member->second);
        member = next;
      }
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

void JsonWriter::value(const JsonValue& v) {
  if (layout_ == Layout::compact) {
    before_value();
    append_compact(out_, v);
    if (stack_.empty()) done_ = true;
    return;
  }
  switch (v.kind()) {
    case JsonKind::null: null(); return;
    case JsonKind::boolean: boolean(*v.as_bool()); return;
    case JsonKind::number:
      switch (v.number_form()) {
        case NumberForm::u64: u64(*v.as_u64()); return;
        case NumberForm::i64: i64(*v.as_i64()); return;
        case NumberForm::f64: f64(*v.as_f64()); return;
      }
      return;
    case JsonKind::string: string(*v.as_string()); return;
    case JsonKind::array:
      begin_array();
      for (const JsonValue& e : *v.as_array()) value(e);
      end_array();
      return;
    case JsonKind::object:
      begin_object();
      for (const auto& [k, e] : *v.as_object()) {
        key(k);
        value(e);
      }
      end_object();
      return;
  }
}

}  // namespace vesk_json
