#include "framework/json/parse.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "framework/base/utf8.h"
#include "framework/json/text_tree.h"

namespace vesk_json {
namespace {

// Arrays and objects may nest this deep; one more level is an error.
constexpr int kMaxDepth = 127;

enum class Mode { tree, text };

template <Mode M>
class Parser {
 public:
  using Node = std::conditional_t<M == Mode::tree, JsonValue, detail::TextNode>;

  explicit Parser(std::string_view text) : s_(text), n_(text.size()) {}

  std::expected<Node, JsonError> run() {
    Node out;
    if (!value(out)) return std::unexpected(failure());
    skip_ws();
    if (i_ != n_) {
      fail("trailing characters", i_);
      return std::unexpected(failure());
    }
    return out;
  }

 private:
  JsonError failure() const { return JsonError{JsonErrorKind::syntax, message_, position_of(s_, fail_at_)}; }

  bool fail(const char* message, std::size_t at) {
    message_ = message;
    fail_at_ = at;
    return false;
  }

  void skip_ws() {
    while (i_ < n_) {
      const char c = s_[i_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++i_;
    }
  }

  bool value(Node& out) {
    skip_ws();
    if (i_ == n_) return fail("EOF while parsing a value", i_);
    switch (s_[i_]) {
      case 'n':
        if (!ident("null")) return false;
        set_null(out);
        return true;
      case 't':
        if (!ident("true")) return false;
        set_bool(out, true);
        return true;
      case 'f':
        if (!ident("false")) return false;
        set_bool(out, false);
        return true;
      case '"': {
        std::string text;
        if (!string(text)) return false;
        set_string(out, std::move(text));
        return true;
      }
      case '[':
        return array(out);
      case '{':
        return object(out);
      default:
        if (s_[i_] == '-' || (s_[i_] >= '0' && s_[i_] <= '9')) return number(out);
        return fail("expected value", i_);
    }
  }

  bool ident(std::string_view word) {
    for (std::size_t k = 0; k < word.size(); ++k) {
      if (i_ == n_) return fail("EOF while parsing a value", i_);
      if (s_[i_] != word[k]) return fail("expected ident", i_);
      ++i_;
    }
    return true;
  }

  bool enter(std::size_t at) {
    if (++depth_ > kMaxDepth) return fail("recursion limit exceeded", at);
    return true;
  }

  bool array(Node& out) {
    if (!enter(i_)) return false;
    ++i_;  // '['
    std::vector<Node> items;
    skip_ws();
    if (i_ == n_) return fail("EOF while parsing a list", i_);
    if (s_[i_] != ']') {
      for (;;) {
        items.emplace_back();
        if (!value(items.back())) return false;
        skip_ws();
        if (i_ == n_) return fail("EOF while parsing a list", i_);
        if (s_[i_] == ',') {
          ++i_;
          skip_ws();
          if (i_ < n_ && s_[i_] == ']') return fail("trailing comma", i_);
          continue;
        }
        if (s_[i_] == ']') break;
        return fail("expected `,` or `]`", i_);
      }
    }
    const std::size_t end = i_;
    ++i_;  // ']'
    --depth_;
    if constexpr (M == Mode::tree) {
      out = JsonValue(std::move(items));
    } else {
      out.kind = JsonKind::array;
      out.items = std::move(items);
      out.end = end;
    }
    return true;
  }

  bool object(Node& out) {
    if (!enter(i_)) return false;
    ++i_;  // '{'
    [[maybe_unused]] JsonObject members;
    if constexpr (M == Mode::text) out.kind = JsonKind::object;
    skip_ws();
    if (i_ == n_) return fail("EOF while parsing an object", i_);
    if (s_[i_] != '}') {
      for (;;) {
        if (i_ == n_) return fail("EOF while parsing an object", i_);
        if (s_[i_] != '"') return fail("key must be a string", i_);
        std::string key;
        if (!string(key)) return false;
        const std::size_t key_end = i_ - 1;
        skip_ws();
        if (i_ == n_) return fail("EOF while parsing an object", i_);
        if (s_[i_] != ':') return fail("expected `:`", i_);
        ++i_;
        if constexpr (M == Mode::tree) {
          // Keys often come sorted; the hint makes that case cheap. A repeated key keeps the last value.
          auto it = members.try_emplace(members.end(), std::move(key));
          if (!value(it->second)) return false;
        } else {
          out.keys.push_back(std::move(key));
          out.key_ends.push_back(key_end);
          out.items.emplace_back();
          if (!value(out.items.back())) return false;
        }
        skip_ws();
        if (i_ == n_) return fail("EOF while parsing an object", i_);
        if (s_[i_] == ',') {
          ++i_;
          skip_ws();
          if (i_ < n_ && s_[i_] == '}') return fail("trailing comma", i_);
          continue;
        }
        if (s_[i_] == '}') break;
        return fail("expected `,` or `}`", i_);
      }
    }
    const std::size_t end = i_;
    ++i_;  // '}'
    --depth_;
    if constexpr (M == Mode::tree) {
      out = JsonValue(std::move(members));
    } else {
      out.end = end;
    }
    return true;
  }

  static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits at i_; advances past them.
  bool hex4(std::uint32_t& out) {
    out = 0;
    for (int k = 0; k < 4; ++k) {
      if (i_ == n_) return fail("EOF while parsing a string", i_);
      const int d = hex_digit(s_[i_]);
      if (d < 0) return fail("invalid escape", i_);
      out = out * 16 + static_cast<std::uint32_t>(d);
      ++i_;
    }
    return true;
  }

  // A string starting at the quote at i_; leaves i_ past the closing quote.
  bool string(std::string& out) {
    ++i_;  // opening quote
    std::size_t run = i_;
    for (;;) {
      if (i_ == n_) return fail("EOF while parsing a string", i_);
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        out.append(s_.data() + run, i_ - run);
        ++i_;
        return true;
      }
      if (c == '\\') {
        out.append(s_.data() + run, i_ - run);
        ++i_;
        if (!escape(out)) return false;
        run = i_;
        continue;
      }
      if (c < 0x20) return fail("control character (\\u0000-\\u001F) found while parsing a string", i_);
      if (c < 0x80) {
        ++i_;
        continue;
      }
      const std::size_t len = detail::utf8_sequence_length(s_, i_);
      if (len == 0) return fail("invalid unicode code point", i_);
      i_ += len;
    }
  }

  bool escape(std::string& out) {
    if (i_ == n_) return fail("EOF while parsing a string", i_);
    const char c = s_[i_];
    switch (c) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '/': out.push_back('/'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        const std::size_t at = i_ - 1;  // the backslash
        ++i_;
        std::uint32_t cp = 0;
        if (!hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone trailing surrogate in hex escape", at);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (i_ + 1 >= n_ || s_[i_] != '\\' || s_[i_ + 1] != 'u') {
            if (i_ == n_ || (i_ + 1 == n_ && s_[i_] == '\\')) return fail("EOF while parsing a string", n_);
            return fail("lone leading surrogate in hex escape", at);
          }
          i_ += 2;
          std::uint32_t low = 0;
          if (!hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape", at);
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        vesk::append_utf8(out, static_cast<char32_t>(cp));
        return true;
      }
      default:
        return fail("invalid escape", i_);
    }
    ++i_;
    return true;
  }

  bool digit_at(std::size_t k) const { return k < n_ && s_[k] >= '0' && s_[k] <= '9'; }

  bool number(Node& out) {
    const std::size_t start = i_;
    const bool negative = s_[i_] == '-';
    if (negative) ++i_;
    if (i_ == n_) return fail("EOF while parsing a value", i_);
    bool integer = true;
    std::uint64_t magnitude = 0;
    bool overflow = false;
    if (s_[i_] == '0') {
      ++i_;
      if (digit_at(i_)) return fail("invalid number", i_);
    } else if (digit_at(i_)) {
      while (digit_at(i_)) {
        const auto d = static_cast<std::uint64_t>(s_[i_] - '0');
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
        if (!overflow) magnitude = magnitude * 10 + d;
        ++i_;
      }
    } else {
      return fail("invalid number", i_);
    }
    if (i_ < n_ && s_[i_] == '.') {
      integer = false;
      ++i_;
      if (i_ == n_) return fail("EOF while parsing a value", i_);
      if (!digit_at(i_)) return fail("invalid number", i_);
      while (digit_at(i_)) ++i_;
    }
    if (i_ < n_ && (s_[i_] == 'e' || s_[i_] == 'E')) {
      integer = false;
      ++i_;
      if (i_ < n_ && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (i_ == n_) return fail("EOF while parsing a value", i_);
      if (!digit_at(i_)) return fail("invalid number", i_);
      while (digit_at(i_)) ++i_;
    }
    const std::size_t end = i_ - 1;
    if (integer && !overflow) {
      if (!negative) return set_u64(out, magnitude, end);
      if (magnitude == 0) return set_u64(out, 0, end);
      constexpr std::uint64_t min_magnitude = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
      if (magnitude < min_magnitude) return set_i64(out, -static_cast<std::int64_t>(magnitude), end);
      if (magnitude == min_magnitude) return set_i64(out, std::numeric_limits<std::int64_t>::min(), end);
    }
    double d = 0.0;
    const char* first = s_.data() + start;
    const char* last = s_.data() + i_;
    const auto [ptr, ec] = std::from_chars(first, last, d);
    if (ec == std::errc::result_out_of_range) {
      if (magnitude_exponent(std::string_view(first, static_cast<std::size_t>(last - first))) > 0) {
        return fail("number out of range", start);
      }
      d = negative ? -0.0 : 0.0;  // underflow
    } else if (ec != std::errc() || ptr != last) {
      return fail("invalid number", start);
    }
    return set_f64(out, d, end);
  }

  // The decimal exponent e with 10^(e-1) <= |value| < 10^e, roughly (enough to tell an overflow
  // from an underflow); the literal has at least one non-zero digit.
  static long long magnitude_exponent(std::string_view lit) {
    std::size_t k = lit[0] == '-' ? 1 : 0;
    long long int_digits = 0;
    bool leading = true;
    long long zeros_after_point = 0;
    for (; k < lit.size() && lit[k] >= '0' && lit[k] <= '9'; ++k) {
      if (leading && lit[k] == '0') continue;
      leading = false;
      ++int_digits;
    }
    if (k < lit.size() && lit[k] == '.') {
      for (++k; k < lit.size() && lit[k] >= '0' && lit[k] <= '9'; ++k) {
        if (leading && lit[k] == '0') ++zeros_after_point;
        else leading = false;
      }
    }
    long long exp = 0;
    if (k < lit.size() && (lit[k] == 'e' || lit[k] == 'E')) {
      ++k;
      bool neg = false;
      if (k < lit.size() && (lit[k] == '+' || lit[k] == '-')) neg = lit[k++] == '-';
      for (; k < lit.size(); ++k) {
        if (exp < 1'000'000'000) exp = exp * 10 + (lit[k] - '0');
      }
      if (neg) exp = -exp;
    }
    return (int_digits > 0 ? int_digits : -zeros_after_point) + exp;
  }

  void set_null(Node& out) {
    if constexpr (M == Mode::tree) {
      out = JsonValue();
    } else {
      out.kind = JsonKind::null;
      out.end = i_ - 1;
    }
  }
  void set_bool(Node& out, bool b) {
    if constexpr (M == Mode::tree) {
      out = JsonValue(b);
    } else {
      out.kind = JsonKind::boolean;
      out.boolean = b;
      out.end = i_ - 1;
    }
  }
  void set_string(Node& out, std::string text) {
    if constexpr (M == Mode::tree) {
      out = JsonValue(std::move(text));
    } else {
      out.kind = JsonKind::string;
      out.text = std::move(text);
      out.end = i_ - 1;
    }
  }
  bool set_u64(Node& out, std::uint64_t v, std::size_t end) {
    if constexpr (M == Mode::tree) {
      out = JsonValue(v);
    } else {
      out.kind = JsonKind::number;
      out.form = NumberForm::u64;
      out.u = v;
      out.end = end;
    }
    return true;
  }
  bool set_i64(Node& out, std::int64_t v, std::size_t end) {
    if constexpr (M == Mode::tree) {
      out = JsonValue(v);
    } else {
      out.kind = JsonKind::number;
      out.form = NumberForm::i64;
      out.i = v;
      out.end = end;
    }
    return true;
  }
  bool set_f64(Node& out, double v, std::size_t end) {
    if constexpr (M == Mode::tree) {
      out = JsonValue(v);
    } else {
      out.kind = JsonKind::number;
      out.form = NumberForm::f64;
      out.f = v;
      out.end = end;
    }
    return true;
  }

  std::string_view s_;
  std::size_t n_;
  std::size_t i_ = 0;
  int depth_ = 0;
  const char* message_ = "";
  std::size_t fail_at_ = 0;
};

}  // namespace

std::expected<JsonValue, JsonError> parse_tree(std::string_view text) { return Parser<Mode::tree>(text).run(); }

namespace detail {

std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) -> unsigned { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  const auto cont = [&](std::size_t k) { return (b(k) & 0xC0u) == 0x80u; };
  const unsigned c = b(0);
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c == 0xE0) return (b(1) >= 0xA0 && b(1) <= 0xBF && cont(2)) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return (cont(1) && cont(2)) ? 3 : 0;
  if (c == 0xED) return (b(1) >= 0x80 && b(1) <= 0x9F && cont(2)) ? 3 : 0;
  if (c == 0xF0) return (b(1) >= 0x90 && b(1) <= 0xBF && cont(2) && cont(3)) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return (cont(1) && cont(2) && cont(3)) ? 4 : 0;
  if (c == 0xF4) return (b(1) >= 0x80 && b(1) <= 0x8F && cont(2) && cont(3)) ? 4 : 0;
  return 0;
}

std::expected<TextNode, JsonError> parse_text_tree(std::string_view text) { return Parser<Mode::text>(text).run(); }

JsonValue to_value(const TextNode& node) {
  switch (node.kind) {
    case JsonKind::null: return JsonValue();
    case JsonKind::boolean: return JsonValue(node.boolean);
    case JsonKind::number:
      switch (node.form) {
        case NumberForm::u64: return JsonValue(node.u);
        case NumberForm::i64: return JsonValue(node.i);
        case NumberForm::f64: return JsonValue(node.f);
      }
      return JsonValue();
    case JsonKind::string: return JsonValue(node.text);
    case JsonKind::array: {
      JsonArray items;
      items.reserve(node.items.size());
      for (const TextNode& item : node.items) items.push_back(to_value(item));
      return JsonValue(std::move(items));
    }
    case JsonKind::object: {
      JsonObject members;
      for (std::size_t k = 0; k < node.items.size(); ++k) members.insert_or_assign(node.keys[k], to_value(node.items[k]));
      return JsonValue(std::move(members));
    }
  }
  return JsonValue();
}

}  // namespace detail
}  // namespace vesk_json
