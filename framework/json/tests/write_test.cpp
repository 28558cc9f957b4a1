/*
 * Checks the text the writers produce, mostly byte for byte, and in many cases that reading it
 * back restores the value. The float tests cover the choice between plain and exponent notation
 * and the exact return of the bits. The string tests cover escapes and bad UTF-8, placed at many
 * offsets in short and long text. The layout tests compare pretty, compact and streamed output,
 * and the last ones check that calls out of order on a JsonWriter end the process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "framework/json/json.h"

namespace {

using vesk_json::format_f32;
using vesk_json::format_f64;
using vesk_json::JsonValue;
using vesk_json::parse_tree;

TEST(FloatText, F32ShortestForms) {
  struct Case {
    float value;
    const char* text;
  };
  // Plain notation runs from 1e-6 up to 1e12 in these cases, and 1e-7 and 1e13 take an exponent. A
  // whole number in plain form keeps ".0", while an exponent form such as 1e20 has no point unless
  // there are more digits. 1.0e-45f rounds to the smallest subnormal, about 1.4e-45, which one
  // digit is enough to identify.
  const Case cases[] = {
      {1.0f, "1.0"},
      {0.75f, "0.75"},
      {0.001f, "0.001"},
      {1e20f, "1e20"},
      {0.1f, "0.1"},
      {-2.5f, "-2.5"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {123456.0f, "123456.0"},
      {16777216.0f, "16777216.0"},
      {1e12f, "1000000000000.0"},  // 13 digits before the point: still plain
      {1e13f, "1e13"},
      {1.5e13f, "1.5e13"},
      {1e-6f, "0.000001"},
      {1e-7f, "1e-7"},
      {1.5e-7f, "1.5e-7"},
      {3.4028235e38f, "3.4028235e38"},
      {1.0e-45f, "1e-45"},
      {0.3f, "0.3"},
      {16.125f, "16.125"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_f32(c.value), c.text) << c.text;
}

TEST(FloatText, F64ShortestForms) {
  struct Case {
    double value;
    const char* text;
  };
  // The limits differ from those for f32: 1e15 is still plain and 1e16 is not, and at the small
  // end the exponent already starts at 1e-6, which f32 writes as 0.000001.
  const Case cases[] = {
      {1.0, "1.0"},
      {0.1, "0.1"},
      {0.30000000000000004, "0.30000000000000004"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1e-5, "0.00001"},
      {1e-6, "1e-6"},
      {1.5, "1.5"},
      {-1e100, "-1e100"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {123.456, "123.456"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_f64(c.value), c.text) << c.text;
}

TEST(FloatText, NotFiniteValuesStayReadable) {
  // JSON has no token for these values, so NaN is written as zero and an infinity as the largest
  // finite number of its sign.
  EXPECT_EQ(format_f32(std::numeric_limits<float>::quiet_NaN()), "0.0");
  EXPECT_EQ(format_f32(std::numeric_limits<float>::infinity()), "3.4028235e38");
  EXPECT_EQ(format_f32(-std::numeric_limits<float>::infinity()), "-3.4028235e38");
  EXPECT_EQ(format_f64(std::numeric_limits<double>::infinity()), "1.7976931348623157e308");
  EXPECT_TRUE(parse_tree(format_f64(-std::numeric_limits<double>::infinity())));
}

// Every written float reads back to the same bits (f32 through the reader's nearest-f32 rule).
TEST(FloatText, RandomValuesReadBackExactly) {
  // The fixed seed gives the same sequence on every run, so a failing value can be reproduced.
  std::mt19937_64 rng(20240611);
  for (int i = 0; i < 20000; ++i) {
    const auto bits32 = static_cast<std::uint32_t>(rng());
    const float f = std::bit_cast<float>(bits32);
    // Random patterns include NaN and infinities, which are written as other numbers and so cannot
    // come back to the same bits.
    if (!std::isfinite(f)) continue;
    const std::string text = format_f32(f);
    auto back = vesk_json::record_from_text<float>(text);
    ASSERT_TRUE(back) << text;
    // Comparing bits rather than floats also catches a lost sign on zero, since -0.0 == 0.0 holds.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(*back), bits32) << text;

    const double d = std::bit_cast<double>(rng());
    if (!std::isfinite(d)) continue;
    const std::string dtext = format_f64(d);
    auto dback = parse_tree(dtext);
    ASSERT_TRUE(dback) << dtext;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*dback->as_f64()), std::bit_cast<std::uint64_t>(d)) << dtext;
  }
}

// The shortest digits of these sit next to a halfway point between two floats: read as an f64 and
// rounded again they come back one ulp off, so the writer gives them one digit more, the fewest
// that read back. (A walk over all 2^31 positive patterns finds this pair alone.)
TEST(FloatText, ShortestDigitsThatMisreadThroughF64GetMore) {
  // Hexadecimal literals name the exact float, so the test does not depend on how a decimal
  // literal is rounded.
  for (const float f : {0x1.5c87fap-84f, -0x1.5c87fap-84f}) {
    const std::string text = format_f32(f);
    EXPECT_EQ(text, f > 0 ? "7.0385307e-26" : "-7.0385307e-26");
    auto back = vesk_json::record_from_text<float>(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(*back), std::bit_cast<std::uint32_t>(f)) << text;
    EXPECT_EQ(vesk_json::write_compact(f), text);  // the record writer takes the same route
  }
}

// Every finite f32 pattern, written and read back through the reader's f64-then-f32 rule, comes
// back to the same bits. Some minutes on several cores, so it is run by hand
// (--gtest_also_run_disabled_tests --gtest_filter='*AllFiniteF32*').
TEST(FloatText, DISABLED_AllFiniteF32PatternsReadBackExactly) {
  // hardware_concurrency may return 0 when the count is unknown; the outer max then still gives
  // one worker.
  const unsigned workers = std::max(1u, std::min(6u, std::thread::hardware_concurrency()));
  std::atomic<std::uint64_t> failures{0};
  // Starts at the largest value so that the first failing pattern is always lower and replaces it.
  std::atomic<std::uint64_t> first_failure{~std::uint64_t{0}};
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      // Each worker starts at its own index and steps by the number of workers, so the patterns
      // are shared out without overlap: with 6 workers, worker 1 takes 1, 7, 13 and so on. The
      // counter has 64 bits because a 32-bit one would wrap at 0xffffffff and the loop would not
      // end.
      for (std::uint64_t bits = w; bits <= 0xffffffffu; bits += workers) {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (!std::isfinite(f)) continue;
        const std::string text = format_f32(f);
        double wide = 0;
        // Parsing to double first and narrowing afterwards keeps both rounding steps; parsing
        // straight to float would round once and miss the cases this test looks for.
        std::from_chars(text.data(), text.data() + text.size(), wide);
        const float back = vesk_json::detail::to_f32(wide);
        if (std::bit_cast<std::uint32_t>(back) != static_cast<std::uint32_t>(bits)) {
          failures.fetch_add(1);
          std::uint64_t seen = first_failure.load();
          // Keeps the minimum across threads. When the exchange fails, seen is reloaded with the
          // current value, so the loop goes on only while this pattern is still the lower one. The
          // exchange does all the work, hence the empty body.
          while (bits < seen && !first_failure.compare_exchange_weak(seen, bits)) {
          }
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0u) << "first pattern that does not read back: 0x" << std::hex << first_failure.load();
}

TEST(StringText, EscapesOnlyWhatMustBeEscaped) {
  std::string all;
  // The string starts with a NUL byte, so it has to reach JsonValue as a std::string; through a
  // const char* it would come out empty.
  for (int c = 0; c < 0x80; ++c) all.push_back(static_cast<char>(c));
  std::string expected = "\"";
  for (int c = 0; c < 0x20; ++c) {
    switch (c) {
      case '\b': expected += "\\b"; break;
      case '\f': expected += "\\f"; break;
      case '\n': expected += "\\n"; break;
      case '\r': expected += "\\r"; break;
      case '\t': expected += "\\t"; break;
      default: expected += fmt::format("\\u00{:02x}", c);
    }
  }
  for (int c = 0x20; c < 0x80; ++c) {
    if (c == '"') expected += "\\\"";
    else if (c == '\\') expected += "\\\\";
    else expected.push_back(static_cast<char>(c));  // "/" and 0x7F unchanged
  }
  expected += "\"";
  EXPECT_EQ(vesk_json::write_compact(JsonValue(all)), expected);
  EXPECT_EQ(vesk_json::write_compact(JsonValue("\x1b[é中😀]")), "\"\\u001b[é中😀]\"");
  auto back = parse_tree(expected);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back->as_string(), all);
}

TEST(StringText, EscapesLandAtEveryOffsetOfALongPlainRun) {
  struct Case {
    std::string raw;
    std::string written;
  };
  // The last case is a byte that cannot occur in UTF-8; it comes out as the three bytes of U+FFFD.
  const Case cases[] = {
      {"\"", "\\\""}, {"\\", "\\\\"}, {"\n", "\\n"}, {"\x01", "\\u0001"}, {"\x1f", "\\u001f"},
      {" ", " "},     {"\x7f", "\x7f"}, {"é", "é"},      {"😀", "😀"},         {"\xFF", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    // Offsets 0 to 17 put the sequence before, on and after the 8- and 16-byte marks, where a scan
    // that takes several bytes at once would change step.
    for (std::size_t offset = 0; offset <= 17; ++offset) {
      const std::string before(offset, 'a');
      const std::string after(9, 'b');
      EXPECT_EQ(vesk_json::write_compact(JsonValue(before + c.raw + after)), "\"" + before + c.written + after + "\"")
          << "byte(s) " << c.written << " at offset " << offset;
    }
  }
}

// Long text is escaped in pieces of some kilobytes; a sequence at a piece's end must come out as
// it does in short text, in the tree writers and the streaming one alike, also where a bad byte
// earlier sent the rest of the text down the replacement route.
TEST(StringText, LongTextIsWrittenAsItsShortPartsAre) {
  // After the complete sequences come broken ones: a byte that is never valid, a two-byte lead
  // with nothing after it, a four-byte sequence without its last byte, and continuation bytes with
  // no lead.
  const std::string raws[] = {"\"", "\x01", "é", "中", "😀", "\xFF", "\xC3", "\xF0\x9F\x98", "\x80\x80\x80\x80\x80"};
  struct Prefix {
    std::string raw;
    std::string written;
  };
  const Prefix prefixes[] = {{"", ""}, {"\xFF", "\xEF\xBF\xBD"}};
  const std::string after(9, 'b');
  for (const Prefix& prefix : prefixes) {
    for (const std::string& raw : raws) {
      // The short text serves as the reference. Its opening quote is cut off below, so the prefix
      // and the long run can go in front of the rest.
      const std::string short_form = vesk_json::write_compact(JsonValue(raw + after));
      // The offsets lie on both sides of 4096: even the longest raw, 5 bytes, ends before that
      // mark at the first offset, and every raw starts beyond it at the last.
      for (std::size_t offset = 4084; offset <= 4100; ++offset) {
        const std::string before(offset, 'a');
        const std::string expected = "\"" + prefix.written + before + short_form.substr(1);
        const std::string raw_text = prefix.raw + before + raw + after;
        EXPECT_EQ(vesk_json::write_compact(JsonValue(raw_text)), expected) << raw << " at offset " << offset;
        // A lone string has nothing to indent, so the pretty form must equal the compact one.
        EXPECT_EQ(vesk_json::write_pretty(JsonValue(raw_text)), expected) << raw << " at offset " << offset;
        vesk_json::JsonWriter stream(vesk_json::Layout::compact);
        stream.string(raw_text);
        EXPECT_EQ(stream.text(), expected) << raw << " at offset " << offset;
      }
    }
  }
}

TEST(StringText, InvalidUtf8IsWrittenAsReplacementCharacters) {
  // 0xFF is replaced by itself. 0xC3 announces a second byte, but "(" is not a continuation byte,
  // so only 0xC3 is replaced and "(" is kept: two bad bytes, two replacement characters.
  const std::string written = vesk_json::write_compact(JsonValue(std::string("ok\xFF\xC3(\n")));
  EXPECT_EQ(written, "\"ok\xEF\xBF\xBD\xEF\xBF\xBD(\\n\"");
  EXPECT_TRUE(parse_tree(written));
}

// The keys are in descending order, so the expected texts also show that the tree sorts them.
const char* kNested = R"({"d": {"e": []}, "c": [[], {}, [1]], "b": {}, "a": []})";

TEST(Layout, PrettyNestedEmptiesByteForByte) {
  auto tree = parse_tree(kNested);
  ASSERT_TRUE(tree);
  // Empty arrays and objects stay on one line at any depth; only containers with content are
  // broken up and indented by two spaces a level.
  EXPECT_EQ(vesk_json::write_pretty(*tree),
            "{\n"
            "  \"a\": [],\n"
            "  \"b\": {},\n"
            "  \"c\": [\n"
            "    [],\n"
            "    {},\n"
            "    [\n"
            "      1\n"
            "    ]\n"
            "  ],\n"
            "  \"d\": {\n"
            "    \"e\": []\n"
            "  }\n"
            "}");
  EXPECT_EQ(vesk_json::write_pretty(JsonValue::array()), "[]");
  EXPECT_EQ(vesk_json::write_pretty(JsonValue(3)), "3");
}

TEST(Layout, CompactTreesComeOutWithSortedKeys) {
  JsonValue body;
  body["stream"] = true;
  body["model"] = "m";
  // The [] inserts a null and push_back makes it an array; the next line finds that array and
  // appends to it.
  body["input"].push_back(JsonValue::object());
  body["input"].push_back(-7);
  body["temperature"] = 0.2;
  EXPECT_EQ(vesk_json::write_compact(body), R"({"input":[{},-7],"model":"m","stream":true,"temperature":0.2})");
  auto tree = parse_tree(kNested);
  ASSERT_TRUE(tree);
  EXPECT_EQ(vesk_json::write_compact(*tree), R"({"a":[],"b":{},"c":[[],{},[1]],"d":{"e":[]}})");
}

TEST(Layout, CompactTreeWithinAStreamSitsWhereTheStreamIs) {
  auto tree = parse_tree(kNested);
  ASSERT_TRUE(tree);
  const std::string nested = R"({"a":[],"b":{},"c":[[],{},[1]],"d":{"e":[]}})";
  vesk_json::JsonWriter out(vesk_json::Layout::compact);
  out.begin_object();
  out.key("k");
  // The tree is written as one value, so the stream must place the commas around it just as it
  // does around its own scalars, both after a key and within an array.
  out.value(*tree);
  out.key("z");
  out.begin_array();
  out.value(*tree);
  out.value(JsonValue("s"));
  out.u64(1);
  out.end_array();
  out.end_object();
  EXPECT_EQ(out.text(), R"({"k":)" + nested + R"(,"z":[)" + nested + R"(,"s",1]})");
}

TEST(JsonWriterDeathTest, MisuseIsAProgrammingError) {
  EXPECT_DEATH(
      {
        vesk_json::JsonWriter w(vesk_json::Layout::compact);
        w.key("k");
      },
      "json: a key outside an object");
  EXPECT_DEATH(
      {
        vesk_json::JsonWriter w(vesk_json::Layout::compact);
        w.begin_object();
        w.u64(1);
      },
      "json: an object member without a key");
  EXPECT_DEATH(
      {
        vesk_json::JsonWriter w(vesk_json::Layout::compact);
        w.begin_array();
        w.end_object();
      },
      "json: end_object without a matching begin_object");
  // One null is a complete document, so it is the second call that fails.
  EXPECT_DEATH(
      {
        vesk_json::JsonWriter w(vesk_json::Layout::compact);
        w.null();
        w.null();
      },
      "json: a second value after the end of the document");
}

}  // namespace
