#include "framework/json/writer.h"

#include <algorithm>
#include <array>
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

// What each ASCII byte asks of a string's escaping: 0 written as it is, otherwise the letter of
// its two-character escape, or 'u' for the six-byte form of a control byte.
constexpr auto kAsciiEscape = [] {
  std::array<char, 128> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = 'u';
  table['"'] = '"';
  table['\\'] = '\\';
  table['\b'] = 'b';
  table['\f'] = 'f';
  table['\n'] = 'n';
  table['\r'] = 'r';
  table['\t'] = 't';
  return table;
}();

// The most one input byte can take escaped (a control byte's six-byte form).
constexpr std::size_t kEscapedBytesPerByte = 6;

struct Escaped {
  char* end;               // past the last byte written
  std::size_t stopped_at;  // the offset of the first byte that starts no UTF-8 sequence, or npos
};

// Writes `text` escaped at `p`, which has room for kEscapedBytesPerByte bytes per byte of
// `text`, up to the first byte that starts no UTF-8 sequence.
Escaped escape_to(char* p, std::string_view text) {
  const char* const s = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    // Plain text goes eight bytes at a time; the bytes below handle the rest one by one.
    if (i + 8 <= n) {
      std::uint64_t word = 0;
      std::memcpy(&word, s + i, sizeof word);
      if (!needs_attention(word)) {
        std::memcpy(p, &word, sizeof word);
        p += 8;
        i += 8;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const std::size_t len = detail::utf8_sequence_length(text, i);
      if (len == 0) return {p, i};
      for (std::size_t k = 0; k < len; ++k) *p++ = s[i + k];
      i += len;
      continue;
    }
    const char escape = kAsciiEscape[c];
    if (escape == 0) {
      *p++ = static_cast<char>(c);
    } else if (escape != 'u') {
      *p++ = '\\';
      *p++ = escape;
    } else {
      std::memcpy(p, "\\u00", 4);
      p[4] = kHex[c >> 4];
      p[5] = kHex[c & 0xF];
      p += 6;
    }
    ++i;
  }
  return {p, std::string_view::npos};
}

// Lengthens `out` to `size` without writing the new bytes: the caller writes them and then cuts
// the string back to what it wrote. libstdc++ grows the capacity geometrically, as for append.
char* extend_uninitialised(std::string& out, std::size_t size) {
  const std::size_t old_size = out.size();
  if (size > old_size) out.resize_and_overwrite(size, [](char*, std::size_t n) { return n; });
  return out.data() + old_size;
}

// Long text is escaped a piece at a time, so that the room made ahead stays small.
constexpr std::size_t kEscapePiece = 4096;

// Appends `text` escaped, up to the first byte that starts no UTF-8 sequence; returns that
// byte's offset, or npos when all of `text` was written.
std::size_t append_escaped(std::string& out, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    std::size_t piece = std::min(kEscapePiece, text.size() - done);
    // A piece ends before a sequence's continuation bytes, so that no valid sequence is split;
    // more than three in a row belong to no sequence, and are taken as they come.
    for (int back = 0; back < 3 && done + piece < text.size() &&
                       (static_cast<unsigned char>(text[done + piece]) & 0xC0u) == 0x80u;
         ++back) {
      --piece;
    }
    const std::size_t at = out.size();
    const Escaped escaped =
        escape_to(extend_uninitialised(out, at + piece * kEscapedBytesPerByte), text.substr(done, piece));
    out.resize(static_cast<std::size_t>(escaped.end - out.data()));
    if (escaped.stopped_at != std::string_view::npos) return done + escaped.stopped_at;
    done += piece;
  }
  return std::string_view::npos;
}

// The most room quoted_to can take for `text`.
std::size_t quoted_room(std::string_view text) { return text.size() * kEscapedBytesPerByte + 2; }

// Writes `text` quoted and escaped at `p`, which has quoted_room(text); returns the end of what
// was written, or nothing when `text` is not UTF-8.
char* quoted_to(char* p, std::string_view text) {
  *p = '"';
  const Escaped escaped = escape_to(p + 1, text);
  if (escaped.stopped_at != std::string_view::npos) return nullptr;
  *escaped.end = '"';
  return escaped.end + 1;
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  if (text.size() <= kEscapePiece) {
    if (char* const end = quoted_to(extend_uninitialised(out, at + quoted_room(text)), text)) {
      out.resize(static_cast<std::size_t>(end - out.data()));
      return;
    }
    out.resize(at);
  }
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
// so the streaming writer's bookkeeping per value is not needed, and the text is the same. Each
// value first makes room for the most it can write and then writes through a plain pointer, so
// the string's own checks run once per value rather than once per byte.
class CompactTreeWriter {
 public:
  explicit CompactTreeWriter(std::string& out) : out_(out), used_(out.size()) {}
  CompactTreeWriter(const CompactTreeWriter&) = delete;
  CompactTreeWriter& operator=(const CompactTreeWriter&) = delete;
  // The string keeps exactly the text written.
  ~CompactTreeWriter() { out_.resize(used_); }

  void value(const JsonValue& v) {
    v.visit([this](const auto& held) { write(held); });
  }

 private:
  // Room for `bytes` more past the text written; the string's length runs ahead of the text and
  // is cut back when the writer is done.
  char* room(std::size_t bytes) {
    if (out_.size() - used_ < bytes) {
      // The string's length doubles ahead of the text, so that most values find room at once.
      extend_uninitialised(out_, std::max({used_ + bytes, out_.size() * 2, std::size_t{256}}));
    }
    return out_.data() + used_;
  }
  void put(char c) { *room(1) = c; ++used_; }
  void put(std::string_view text) {
    std::memcpy(room(text.size()), text.data(), text.size());
    used_ += text.size();
  }

  void write(std::monostate) { put("null"); }
  void write(bool b) { put(b ? std::string_view("true") : std::string_view("false")); }
  template <class Integer>
    requires std::is_integral_v<Integer>
  void write(Integer number) {
    char* const at = room(24);
    used_ += static_cast<std::size_t>(std::to_chars(at, at + 24, number).ptr - at);
  }
  void write(double f) { used_ += format_float_to(room(64), f, 16, -5); }
  void write(const std::string& text) { quoted(text); }
  void write(const JsonArray& items) {
    put('[');
    bool first = true;
    for (const JsonValue& e : items) {
      if (!first) put(',');
      first = false;
      value(e);
    }
    put(']');
  }
  void write(const JsonObject& members) {
    put('{');
    for (auto member = members.begin(); member != members.end();) {
      // The next member's node is found (and asked of the caches) before this one is written:
      // tree nodes lie scattered, and their misses, not the text, bound the walk.
      const auto next = std::next(member);
      if (next != members.end()) __builtin_prefetch(&*next);
      if (member != members.begin()) put(',');
      quoted(member->first);
      put(':');
      value(member->second);
      member = next;
    }
    put('}');
  }

  // append_quoted's text, written in place. Long text, and text that is not UTF-8, take
  // append_quoted's own way.
  void quoted(std::string_view text) {
    if (text.size() <= kEscapePiece) {
      char* const begin = room(quoted_room(text));
      if (char* const end = quoted_to(begin, text)) {
        used_ += static_cast<std::size_t>(end - begin);
        return;
      }
    }
    out_.resize(used_);
    append_quoted(out_, text);
    used_ = out_.size();
  }

  std::string& out_;
  std::size_t used_;
};

}  // namespace

void JsonWriter::value(const JsonValue& v) {
  if (layout_ == Layout::compact) {
    before_value();
    CompactTreeWriter(out_).value(v);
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
