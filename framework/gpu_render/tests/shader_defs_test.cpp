/*
 * Expands shader text through `preprocess_shader` and compares the outcome with an exact text or
 * an exact error, then checks that define sets compare and hash by content. The expansion cases
 * form a table, and each one goes through the same loop with its own defines and a small fixed
 * module lookup, so their results do not depend on the real library. The remaining tests pin the
 * wording of the errors and the identity of `ShaderDefs`, the set that steers an expansion.
 */
#include "framework/gpu_render/shader_defs.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "framework/base/hash.h"

namespace {

using namespace vesk_render;

// A small library of its own: `m::a` and `m::b` import each other, `m::c` imports `m::b`, `m::bad`
// fails at its own second line.
std::optional<std::string_view> test_modules(std::string_view name) {
  // The final line feed counts: this text has three lines, the import, `a` and an empty one, so it
  // expands to `a` followed by a blank line. The next module ends without one and adds just `b`.
  if (name == "m::a") return "#import m::b\na\n";
  if (name == "m::b") return "#import m::a\nb";
  if (name == "m::c") return "#import m::b\nc";
  if (name == "m::bad") return "ok\n#endif";
  return std::nullopt;
}

struct Case {
  const char* what;
  const char* source;
  ShaderDefs defs;
  // The alternative held picks the check: a string means expansion must succeed with exactly this
  // text, an error that it must fail with this kind and these fields.
  std::variant<std::string, ShaderDefsError> expected;
};

TEST(WgslPreprocessor, ExpandsTheDirectiveLanguage) {
  const ShaderDefs a = ShaderDefs().with("A");
  const Case cases[] = {
      {"a final line feed leaves an empty last line", "x\n", {}, "x\n\n"},
      {"a text without a final line feed gets one", "x", {}, "x\n"},
      {"ifdef keeps its branch", "#ifdef A\nyes\n#else\nno\n#endif", a, "yes\n"},
      {"else keeps the other branch", "#ifdef A\nyes\n#else\nno\n#endif", {}, "no\n"},
      {"a second else drops the rest", "#ifdef A\n1\n#else\n2\n#else\n3\n#endif", {}, "2\n"},
      {"ifndef inverts the test", "#ifndef A\nyes\n#else\nno\n#endif", a, "no\n"},
      {"a define of value 0 is defined", "#ifdef Z\nyes\n#endif", ShaderDefs().with_value("Z", 0), "yes\n"},
      {"nested conditionals inside a dropped block stay balanced",
       "#ifdef A\n#ifndef B\nx\n#else\ny\n#endif\n#endif\nz", {}, "z\n"},
      {"endif with nothing open", "x\n#endif", {}, ShaderDefsError(UnbalancedConditional{2})},
      {"else with nothing open", "#else", {}, ShaderDefsError(UnbalancedConditional{1})},
      {"an ifdef left open counts the lines of the text", "#ifdef A\n", a, ShaderDefsError(UnbalancedConditional{2})},
      {"a module imported twice is emitted once", "#import m::a\n#import m::a\nend", {}, "b\na\n\nend\n"},
      {"a module imported through another is emitted once, and the cycle stops", "#import m::c\n#import m::a\nend",
       {}, "a\n\nb\nc\nend\n"},
      {"an import in a dropped block is neither looked up nor recorded",
       "#ifdef A\n#import nowhere\n#import m::c\n#endif\n#import m::c", {}, "a\n\nb\nc\n"},
      {"an unknown import", "#import m::zzz", {}, ShaderDefsError(UnknownImport{"m::zzz"})},
      {"an import without a name", "#import", {}, ShaderDefsError(UnknownImport{""})},
      {"a module's error counts its own lines", "x\ny\n#import m::bad", {}, ShaderDefsError(UnbalancedConditional{2})},
      {"a lone #", "#", {}, ShaderDefsError(UnknownDirective{1, "#"})},
      {"an unknown word fails inside a dropped block too", "#ifdef A\n  #define X\n#endif", {},
       ShaderDefsError(UnknownDirective{2, "#define X"})},
      {"directive words are case-sensitive", "#IFDEF A", a, ShaderDefsError(UnknownDirective{1, "#IFDEF A"})},
      {"blanks between # and the word", "# \tifdef A\nyes\n#endif", a, "yes\n"},
      {"leading blanks, including U+3000, before a directive", " \u3000#ifdef A\nyes\n#endif", a, "yes\n"},
      {"a line that starts with a splice is ordinary", "  #{N}u;", ShaderDefs().with_value("N", 7), "  7u;\n"},
      {"a splice without its closing brace", "let x = #{COUNT + 1;", {},
       ShaderDefsError(UndefinedValue{"COUNT + 1;"})},
      {"a splice inside a dropped block never fails", "#ifdef A\n#{NOPE\n#{X}\n#endif\nend", {}, "end\n"},
      {"a spliced value before a letter", "let n = #{COUNT}u; // #{COUNT}", ShaderDefs().with_value("COUNT", 4),
       "let n = 4u; // 4\n"},
      {"the largest value in unsigned decimal", "#{MAX}", ShaderDefs().with_value("MAX", 4294967295u),
       "4294967295\n"},
      {"the name is taken verbatim", "#{ X}", ShaderDefs().with("X"), ShaderDefsError(UndefinedValue{" X"})},
      {"an undefined splice", "#{X}", {}, ShaderDefsError(UndefinedValue{"X"})},
      {"a carriage return stays part of its line", "a\r\nb\r", {}, "a\r\nb\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto expanded = preprocess_shader(c.source, c.defs, &test_modules);
    if (const auto* text = std::get_if<std::string>(&c.expected)) {
      // ASSERT because the next line dereferences the result. A case that fails to expand ends the
      // whole test here, while a mere difference in text lets the later cases run.
      ASSERT_TRUE(expanded) << to_string(expanded.error());
      EXPECT_EQ(*expanded, *text);
    } else {
      ASSERT_FALSE(expanded) << *expanded;
      EXPECT_EQ(expanded.error(), std::get<ShaderDefsError>(c.expected));
    }
  }
}

TEST(WgslPreprocessor, ErrorsDisplayTheirFixedTexts) {
  EXPECT_EQ(to_string(UnknownImport{""}), "#import : no shader library module has that name");
  EXPECT_EQ(to_string(UnbalancedConditional{2}),
            "line 2: #else/#endif without an open #ifdef, or an #ifdef left open");
  EXPECT_EQ(to_string(UndefinedValue{"X"}), "#{X} used but the variant defines no value for X");
  EXPECT_EQ(to_string(UnknownDirective{1, "#"}), "line 1: unknown shader directive `#`");
  // The real library is the default.
  auto unknown = preprocess_shader("#import vesk::colr", {});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(to_string(unknown.error()), "#import vesk::colr: no shader library module has that name");
}

// What the pipeline cache relies on: the order defines were added in never tells two sets apart.
TEST(ShaderDefs, EqualityAndHashIgnoreInsertionOrderAndReplaceValues) {
  const ShaderDefs one = ShaderDefs().with("B").with_value("A", 3).with("C");
  // A starts at 1 and is then replaced by 3, so this set also ends with three entries: A=3, B=1
  // and C=1.
  const ShaderDefs two = ShaderDefs().with("C").with("A").with("B").with_value("A", 3);
  EXPECT_EQ(one, two);
  const auto hash = [](const ShaderDefs& defs) {
    // A fresh hasher with the same fixed keys on each call makes the digests comparable.
    vesk::SipHash13 h(1, 2);
    defs.hash_into(h);
    return h.finish();
  };
  EXPECT_EQ(hash(one), hash(two));
  ASSERT_EQ(one.entries().size(), 3u);
  // Entries are ordered by name: B went in first, yet A is at index 0 and C at index 2.
  EXPECT_EQ(one.entries()[0], (ShaderDefs::Entry{"A", 3}));
  EXPECT_EQ(one.entries()[2].first, "C");
  // with replaces an explicit value with 1.
  EXPECT_EQ(one.with("A").value("A"), 1u);
  // `with` leaves `one` itself at A=3, so this compares A=3 with A=1: values count towards
  // equality, not just names.
  EXPECT_NE(one, one.with("A"));
  EXPECT_NE(hash(one), hash(one.with("A")));
  // An undefined name gives an empty optional, which keeps it apart from a define of value 0.
  EXPECT_FALSE(one.value("D"));
}

}  // namespace
