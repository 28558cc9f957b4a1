// Generated documents read by this module and by nlohmann-json must agree node for node, and
// each library must read what the other wrote.
#include <gtest/gtest.h>

#include <bit>
#include <nlohmann/json.hpp>
#include <random>

#include "framework/json/json.h"

namespace {

using vesk_json::JsonValue;

// Writes random JSON text by recursive descent, appending to one string passed down the calls. The
// draws come from one engine, so a draw added or moved changes the text that follows it.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  std::string document() {
    std::string out;
    value(out, 0);
    return out;
  }

 private:
  // Gives 0 to n - 1; n must not be zero, as the remainder would be undefined.
  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }

  void ws(std::string& out) {
    // Two of the six entries are empty, so about a third of the draws add nothing.
    static const char* spaces[] = {"", "", " ", "\n  ", "\t", "\r\n"};
    out += spaces[pick(6)];
  }

  void string(std::string& out) {
    // A doubled backslash here is one backslash in the JSON text, so escapes mix with raw UTF-8.
    // The surrogate pair is one piece because half of it alone is a syntax error.
    static const char* pieces[] = {"a", "key", " ", "\\\"", "\\\\", "\\/", "\\n", "\\t", "\\u0001", "\\u00e9",
                                   "\\ud83d\\ude00", "é", "中文", "😀", "/", "\x7f", "\\b", "\\f", "\\r", "Z"};
    out.push_back('"');
    // Zero to seven pieces, so an object can draw the same key twice; both readers must then keep
    // the same member.
    const std::size_t n = pick(8);
    for (std::size_t i = 0; i < n; ++i) out += pieces[pick(std::size(pieces))];
    out.push_back('"');
  }

  void number(std::string& out) {
    switch (pick(5)) {
      case 0: out += std::to_string(rng_() >> pick(64)); break;
      // A shift of at least 1 leaves at most 2^63 - 1, so the cast fits. Negating and taking 1
      // away gives -1 for a drawn 0 and -2^63 for the largest draw, without overflow.
      case 1: out += std::to_string(-static_cast<std::int64_t>(rng_() >> (1 + pick(63))) - 1); break;
      // The mask clears the sign bit and the lowest exponent bit. The exponent can then never be
      // all ones, which rules out infinity and NaN, neither of which JSON can write.
      case 2: out += vesk_json::format_f64(std::bit_cast<double>(rng_() & 0x7FEF'FFFF'FFFF'FFFFull)); break;
      case 3: out += fmt::format("{}.{}e{}", pick(1000), pick(1000), static_cast<int>(pick(40)) - 20); break;
      // Draws of 7 and 5 give "-7.005"; two zeros give "-0.000", a negative zero.
      default: out += fmt::format("-{}.{:03}", pick(100), pick(1000)); break;
    }
  }

  void value(std::string& out, int depth) {
    ws(out);
    // Below depth 6 only kinds 0 to 4, the scalars, can be drawn, which ends the recursion: at
    // most seven containers nest, at depths 0 to 6.
    const std::size_t kind = depth > 6 ? pick(5) : pick(7);
    switch (kind) {
      case 0: out += "null"; break;
      case 1: out += pick(2) ? "true" : "false"; break;
      case 2:
      case 3: number(out); break;
      case 4: string(out); break;
      case 5: {
        out.push_back('[');
        const std::size_t n = pick(6);
        for (std::size_t i = 0; i < n; ++i) {
          if (i > 0) out.push_back(',');
          value(out, depth + 1);
        }
        ws(out);
        out.push_back(']');
        break;
      }
      default: {
        out.push_back('{');
        const std::size_t n = pick(6);
        for (std::size_t i = 0; i < n; ++i) {
          if (i > 0) out.push_back(',');
          ws(out);
          string(out);
          ws(out);
          out.push_back(':');
          value(out, depth + 1);
        }
        ws(out);
        out.push_back('}');
      }
    }
    ws(out);
  }

  std::mt19937_64 rng_;
};

// Recursively compares, reporting the first difference.
testing::AssertionResult same(const JsonValue& mine, const nlohmann::json& theirs) {
  using vesk_json::JsonKind;
  using vesk_json::NumberForm;
  // A matching case returns; a mismatch breaks out to the shared failure at the end. Failures from
  // children are returned unchanged, so the message shows the innermost differing values, not the
  // whole document.
  switch (mine.kind()) {
    case JsonKind::null:
      if (theirs.is_null()) return testing::AssertionSuccess();
      break;
    case JsonKind::boolean:
      if (theirs.is_boolean() && theirs.get<bool>() == *mine.as_bool()) return testing::AssertionSuccess();
      break;
    case JsonKind::number:
      switch (mine.number_form()) {
        case NumberForm::u64:
          if ((theirs.is_number_unsigned() || (theirs.is_number_integer() && theirs.get<std::int64_t>() >= 0)) &&
              theirs.get<std::uint64_t>() == *mine.as_u64())
            return testing::AssertionSuccess();
          break;
        case NumberForm::i64:
          // is_number_integer is also true for unsigned values, so those have to be excluded here.
          if (theirs.is_number_integer() && !theirs.is_number_unsigned() && theirs.get<std::int64_t>() == *mine.as_i64())
            return testing::AssertionSuccess();
          break;
        case NumberForm::f64:
          // Comparing bits tells -0.0 from 0.0 and catches a result that is off by one rounding
          // step.
          if (theirs.is_number_float() &&
              std::bit_cast<std::uint64_t>(theirs.get<double>()) == std::bit_cast<std::uint64_t>(*mine.as_f64()))
            return testing::AssertionSuccess();
          break;
      }
      break;
    case JsonKind::string:
      if (theirs.is_string() && theirs.get<std::string>() == *mine.as_string()) return testing::AssertionSuccess();
      break;
    case JsonKind::array: {
      if (!theirs.is_array() || theirs.size() != mine.size()) break;
      for (std::size_t i = 0; i < mine.size(); ++i) {
        if (auto r = same((*mine.as_array())[i], theirs[i]); !r) return r;
      }
      return testing::AssertionSuccess();
    }
    case JsonKind::object: {
      // With equal sizes and unique keys, finding each of our keys on the other side proves that
      // the key sets match, so no second pass is needed.
      if (!theirs.is_object() || theirs.size() != mine.size()) break;
      for (const auto& [k, v] : *mine.as_object()) {
        auto it = theirs.find(k);
        if (it == theirs.end()) return testing::AssertionFailure() << "missing key " << k;
        if (auto r = same(v, *it); !r) return r;
      }
      return testing::AssertionSuccess();
    }
  }
  return testing::AssertionFailure() << "mine " << vesk_json::write_compact(mine) << " vs theirs " << theirs.dump();
}

TEST(JsonOracle, GeneratedDocumentsAgreeWithAnIndependentReader) {
  // The fixed seed makes a failure repeatable, and one generator serves the whole loop so that
  // each pass gets a new document.
  Generator gen(7);
  for (int i = 0; i < 300; ++i) {
    const std::string text = gen.document();
    auto mine = vesk_json::parse_tree(text);
    ASSERT_TRUE(mine) << text << "\n" << vesk_json::to_string(mine.error());
    const nlohmann::json theirs = nlohmann::json::parse(text);
    ASSERT_TRUE(same(*mine, theirs)) << text;
    // What we write, both layouts, the other reads back the same.
    ASSERT_TRUE(same(*mine, nlohmann::json::parse(vesk_json::write_compact(*mine)))) << text;
    ASSERT_TRUE(same(*mine, nlohmann::json::parse(vesk_json::write_pretty(*mine)))) << text;
    // And what the other writes, we read back the same.
    auto again = vesk_json::parse_tree(theirs.dump());
    // Asserting first keeps a failed read from being dereferenced below.
    ASSERT_TRUE(again) << theirs.dump();
    ASSERT_TRUE(same(*again, theirs)) << theirs.dump();
  }
}

// The text has unsorted keys and an escaped slash, so matching output shows that both writers
// sort, drop white space and write the slash the same way.
TEST(JsonOracle, CompactTextMatchesTheOracleForIntegerDocuments) {
  // Without floats the two writers agree byte for byte (both sort keys, escape alike for this input).
  const char* text = R"({"z": [1, -2, {"b": null, "a": true}], "a\/b": "tab\there", "é": []})";
  auto mine = vesk_json::parse_tree(text);
  ASSERT_TRUE(mine);
  EXPECT_EQ(vesk_json::write_compact(*mine), nlohmann::json::parse(text).dump());
}

}  // namespace
