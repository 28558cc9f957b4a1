// Our WGSL front end without a device: its declaration lists against the pinned JavaScript WGSL
// parser, the line and column of a span, syntax errors, call resolution, template lists told from
// comparisons, and the expression counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/gpu_render/custom_post/wgsl/wgsl_front_end.h"
#include "framework/gpu_render/custom_post/wgsl/wgsl_measure.h"
#include "framework/gpu_render/custom_post/wgsl/wgsl_parser.h"
#include "framework/render/camera/custom_post_source.h"
#include "framework/testing/node_packages.h"
#include "framework/testing/wgsl_parse.h"

namespace wgsl_front_end_test {

// Declarations rather than a directive: in a unity batch they hide same-named types that other
// files' directives bring in.
using vesk_render::wgsl::count_expressions;
using vesk_render::wgsl::Expr;
using vesk_render::wgsl::ExpressionCounts;
using vesk_render::wgsl::ExprKind;
using vesk_render::wgsl::FunctionDecl;
using vesk_render::wgsl::GlobalVar;
using vesk_render::wgsl::Location;
using vesk_render::wgsl::Module;
using vesk_render::wgsl::Param;
using vesk_render::wgsl::parse_and_resolve;
using vesk_render::wgsl::parse_module;
using vesk_render::wgsl::resolve_calls;
using vesk_render::wgsl::span_location;
using vesk_render::wgsl::Stmt;
using vesk_render::wgsl::StructDecl;
using vesk_render::wgsl::StructMember;
using vesk_render::camera::custom_post_source;

// The smallest title the tests use. It calls `sample_scene` and `param` without declaring them, so
// its calls resolve only once `custom_post_source` has joined it to the prelude.
const std::string kPlainPost =
    "fn post(uv: vec2<f32>) -> vec4<f32> {\n"
    "  let c = sample_scene(uv);\n"
    "  return vec4<f32>(c.rgb * param(0u), 1.0);\n"
    "}\n";

// A title that declares a bit of everything a module may hold at its scope.
const std::string kBusyTitle =
    "struct Ripple { centre: vec2<f32>, @align(16) strength: f32 }\n"
    "const RINGS: u32 = 4u;\n"
    "override gain: f32 = 1.0;\n"
    "alias Weights = array<f32, 4>;\n"
    "var<private> seed: u32;\n"
    "@group(1) @binding(4) var<uniform> extra: vec4<f32>;\n"
    "@group(2) @binding(0) var<storage, read_write> data: array<vec4<f32>>;\n"
    "fn ripple(r: Ripple, uv: vec2<f32>, t: f32) -> f32 {\n"
    "  let d = distance(uv, r.centre);\n"
    "  return sin(d * 40.0 - t) * r.strength / (1.0 + d * f32(RINGS));\n"
    "}\n"
    "fn post(uv: vec2<f32>) -> vec4<f32> {\n"
    "  let r = Ripple(vec2<f32>(0.5, 0.5), gain);\n"
    "  let offset = vec2<f32>(ripple(r, uv, time()) * 0.01);\n"
    "  return sample_scene(uv + offset);\n"
    "}\n";

// A module of its own with the statement forms, nested template lists and comparisons.
const std::string kStatements =
    "var<workgroup> tile: array<vec4<f32>, 4>;\n"
    "fn pick(a: f32, b: f32) -> bool { return a < b && b > a || a >= b; }\n"
    "/* a block /* nested */ comment */\n"
    "fn shade(uv: vec2f, n: u32) -> vec4<f32> {\n"
    "  var acc = vec4<f32>(0.0);\n"
    "  var count = 0;\n"
    "  for (var i = 0u; i < n; i++) {\n"
    "    acc += vec4<f32>(f32(i) * 0.5);\n"
    "    if (i >= 2u) { break; } else if (i == 1u) { continue; } else { acc.x -= 1.0; }\n"
    "  }\n"
    "  loop {\n"
    "    count++;\n"
    "    if count > 3 { break; }\n"
    "    continuing { break if count >= 10; }\n"
    "  }\n"
    "  switch u32(count) { case 0u, 1u: { acc.y = 1.0; } case 2u, default { acc.z = -acc.z; } }\n"
    "  while (acc.w < 1.0) { acc.w = acc.w + 0.25; }\n"
    "  let bits = bitcast<u32>(uv.x) >> 2u;\n"
    "  let nested: array<vec2<f32>, 2> = array<vec2<f32>, 2>(uv, uv);\n"
    "  let t = select(0.0, 1.0, pick(nested[0].x, nested[1].y)) + f32(bits & 1u) + 0x1p4f + 1e-3 + .5;\n"
    "  _ = t;\n"
    "  return acc * t;\n"
    "}\n";

// Our declarations in the lines wgsl_declarations.mjs prints.
std::vector<std::string> declaration_lines(const Module& m) {
  // An absent part prints as a dash instead of nothing, so in a variable's line the group and
  // binding stay apart from the fields before them and a missing one still shows up in the
  // comparison.
  const auto or_dash = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
  const auto number = [](const std::optional<std::uint32_t>& n) { return n ? std::to_string(*n) : std::string("-"); };
  std::vector<std::string> lines;
  // Members follow in declaration order as name:type, so a swapped or retyped member changes the
  // line: `struct Ripple centre:vec2<f32> strength:f32`. Attributes such as `@align(16)` are not
  // printed.
  for (const StructDecl& s : m.structs) {
    std::string line = "struct " + s.name;
    for (const StructMember& member : s.members) line += " " + member.name + ":" + m.type_text(member.type);
    lines.push_back(line);
  }
  for (const GlobalVar& v : m.globals) {
    // The order is name, address space, access, type, group, binding. The busy title's `data`
    // gives `var data storage read_write array<vec4<f32>> 2 0`.
    lines.push_back("var " + v.name + " " + or_dash(v.address_space) + " " + or_dash(v.access) + " " +
                    (v.type ? m.type_text(*v.type) : "-") + " " + number(v.group) + " " + number(v.binding));
  }
  for (const FunctionDecl& f : m.functions) {
    std::string line = "function " + f.name;
    for (const Param& p : f.params) line += " " + p.name + ":" + m.type_text(p.type);
    // A function without a result ends in `-> -`. With one, the busy title's `ripple` gives
    // `function ripple r:Ripple uv:vec2<f32> t:f32 -> f32`.
    lines.push_back(line + " -> " + (f.result ? m.type_text(*f.result) : "-"));
  }
  // `reference_lines` sorts as well, so the comparison ignores the order in which each side lists
  // its declarations. Repeated lines stay, so a declaration reported twice still makes a
  // difference.
  std::ranges::sort(lines);
  return lines;
}

// Runs the script on the text and returns its output as sorted lines, ready to compare with
// `declaration_lines`. A failed run is recorded with its error and then read as empty output,
// because an ASSERT cannot leave a function that returns a value.
std::vector<std::string> reference_lines(const std::string& text) {
  auto out = vesk_testing::run_wgsl_script("framework/gpu_render/tests/wgsl_declarations.mjs", text);
  EXPECT_TRUE(out) << out.error();
  std::vector<std::string> lines;
  std::istringstream in(out.value_or(""));
  for (std::string line; std::getline(in, line);) {
    // Blank lines are dropped, so an extra line feed in the script's output does not count as a
    // declaration.
    if (!line.empty()) lines.push_back(line);
  }
  std::ranges::sort(lines);
  return lines;
}

// Collects the names of one kind of declaration, where `kind` is spelt as in the keys of the
// reference's `by_kind`. A kind it does not know gives an empty set, so a misspelt one would
// compare nothing of ours.
std::set<std::string> names_of(const Module& m, const std::string& kind) {
  std::set<std::string> names;
  if (kind == "struct") for (const auto& s : m.structs) names.insert(s.name);
  if (kind == "var") for (const auto& v : m.globals) names.insert(v.name);
  if (kind == "function") for (const auto& f : m.functions) names.insert(f.name);
  if (kind == "alias") for (const auto& a : m.aliases) names.insert(a.name);
  // Constants and overrides share one list and differ in `is_override`, so each entry is tested
  // against the kind it belongs to: `gain` is found under "override" and `RINGS` under "const".
  for (const auto& c : m.consts) {
    if (kind == (c.is_override ? "override" : "const")) names.insert(c.name);
  }
  return names;
}

// Each text is compared twice. The lines check structs, variables and functions with their types.
// The names check those again and add constants, overrides and aliases, which the lines leave out.
TEST(WgslDeclarations, MatchTheReferenceParserOnThePreludeAndTitleCodes) {
  VESK_REQUIRE_NODE_TOOLS(true, "wgsl_reflect");
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"prelude and a plain post", custom_post_source(kPlainPost)},
      {"prelude and a busy title", custom_post_source(kBusyTitle)},
      {"statement forms", kStatements},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The ASSERT ends the whole test at the first text that does not parse, since everything after
    // it reads the module.
    const auto module = parse_and_resolve(c.text);
    ASSERT_TRUE(module) << module.error().message;
    EXPECT_EQ(declaration_lines(*module), reference_lines(c.text));
    const auto reference = vesk_testing::parse_wgsl(c.text);
    ASSERT_TRUE(reference) << reference.error();
    for (const std::string kind : {"struct", "var", "function", "const", "override", "alias"}) {
      const auto it = reference->by_kind.find(kind);
      // A kind that the reference has no entry for counts as an empty set, so our module must not
      // declare one either. The statement forms, for example, hold no struct.
      EXPECT_EQ(names_of(*module, kind), it == reference->by_kind.end() ? std::set<std::string>{} : it->second)
          << kind;
    }
  }
}

// The title's variables come after the prelude's, in source order. The title declares three
// (`seed`, `extra`, `data`), which leaves five of the eight to the prelude and puts `seed` at
// index 5. A variable added to the prelude shifts these numbers.
TEST(WgslDeclarations, TheBusyTitlesVariablesKeepTheirAddressSpaceGroupAndBinding) {
  const auto module = parse_and_resolve(custom_post_source(kBusyTitle));
  ASSERT_TRUE(module) << module.error().message;
  const auto& globals = module->globals;
  ASSERT_EQ(globals.size(), 8u);
  // Everything but `seed` is bound: the prelude's five, `extra` and `data`. A private variable
  // takes no group or binding.
  EXPECT_EQ(std::ranges::count_if(globals, &GlobalVar::has_binding), 7);
  const GlobalVar& data = globals.back();
  EXPECT_EQ(data.name, "data");
  EXPECT_EQ(data.address_space, "storage");
  EXPECT_EQ(data.access, "read_write");
  EXPECT_EQ(data.group, 2u);
  EXPECT_EQ(data.binding, 0u);
  EXPECT_EQ(globals[5].name, "seed");
  EXPECT_FALSE(globals[5].has_binding);
  EXPECT_EQ(module->function("ripple")->params.size(), 3u);
}

TEST(WgslFrontEnd, ASpanStartsAtTheLineAndByteColumnOfItsFirstByte) {
  const std::string text = "ab\ncd\n\nxyz";
  struct Case {
    std::uint32_t offset;
    Location at;
  };
  const Case cases[] = {
      {0, {1, 1}}, {1, {1, 2}}, {2, {1, 3}},  // the line feed ends its own line
      {3, {2, 1}}, {6, {3, 1}}, {9, {4, 3}},
      {10, {4, 4}}, {99, {4, 4}},  // past the end: clamped to it
  };
  for (const Case& c : cases) EXPECT_EQ(span_location(text, {c.offset, 1}), c.at) << c.offset;
  // Columns count bytes, as the device's compiler does: "é" is two.
  EXPECT_EQ(span_location("\xc3\xa9x", {2, 1}), (Location{1, 3}));
}

TEST(WgslFrontEnd, SyntaxErrorsCarryTheirMessageAndTheSpanOfTheTokenNotTaken) {
  struct Case {
    const char* text;
    const char* message;
    Location at;
  };
  // The position is that of the token found, not of the gap before it: the `;` missing after `1.0`
  // is reported at the `}` in column 28. At the end of the file it is one past the last byte,
  // column 9 for 8 bytes, and an unterminated comment is reported where it opens.
  const Case cases[] = {
      {"fn a() -> f32 { return 1.0 }", "expected `;`, found `}`", {1, 28}},
      {"fn a(\n  -> f32 {}", "expected a parameter name, found `->`", {2, 3}},
      {"fn a() { let x = vec2<f32>(1.0, 2.0; }", "expected `)`, found `;`", {1, 36}},
      {"fn a() {\n  let x = 1 $ 2;\n}", "invalid character found: `$`", {2, 13}},
      {"fn a() {", "expected `}`, found end of file", {1, 9}},
      {"\n/* never closed", "unterminated block comment", {2, 1}},
      {"let x = 1;", "expected a global declaration, found `let`", {1, 1}},
      {"struct S { a f32 }", "expected `:`, found `f32`", {1, 14}},
  };
  for (const Case& c : cases) {
    const auto module = parse_and_resolve(c.text);
    ASSERT_FALSE(module) << c.text;
    EXPECT_EQ(module.error().message, c.message) << c.text;
    // The span is optional in an error, so its presence is checked before it is read.
    ASSERT_TRUE(module.error().span) << c.text;
    EXPECT_EQ(span_location(c.text, *module.error().span), c.at) << c.text;
  }
}

// Title code is outside input: nesting that would exhaust the stack of a recursive parser or of
// the walks over its tree is refused with a message, and moderate nesting is taken.
TEST(WgslFrontEnd, NestingBeyondTheLimitIsRefusedRatherThanOverflowingTheStack) {
  const auto repeat = [](std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
  };
  const auto in_function = [](const std::string& body) { return "fn f() -> f32 { " + body + " }"; };
  // Far above the 256 levels named in the message, while the accepted cases repeat their piece 100
  // or 200 times and stay below it.
  const std::size_t deep = 100'000;
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  };
  // Nesting need not show as brackets: a chain of `+` puts each sum inside the next one's left
  // operand, and each `else if` hangs from the one before. The unary case keeps a space after each
  // minus, because two together would read as the `--` token.
  const Case cases[] = {
      {"brackets", in_function("return " + repeat("(", deep) + "1.0" + repeat(")", deep) + ";"), false},
      {"an operator chain", in_function("return 1.0" + repeat(" + 1.0", deep) + ";"), false},
      {"unary operators", in_function("return " + repeat("- ", deep) + "1.0;"), false},
      {"blocks", in_function(repeat("{", deep) + repeat("}", deep) + " return 1.0;"), false},
      {"an else-if chain", in_function("if true {}" + repeat(" else if true {}", deep) + " return 1.0;"), false},
      {"template lists", "var<private> v: " + repeat("array<", deep) + "f32" + repeat(">", deep) + ";", false},
      {"moderate brackets", in_function("return " + repeat("(", 100) + "1.0" + repeat(")", 100) + ";"), true},
      {"a moderate chain", in_function("return 1.0" + repeat(" + 1.0", 200) + ";"), true},
      {"a moderate else-if chain", in_function("if true {}" + repeat(" else if true {}", 100) + " return 1.0;"), true},
  };
  for (const Case& c : cases) {
    const auto module = parse_and_resolve(c.text);
    EXPECT_EQ(module.has_value(), c.accepted) << c.name;
    if (!module) {
      // One message serves all forms, and checking it shows that the depth caused the refusal, not
      // some other syntax error in the generated text.
      EXPECT_EQ(module.error().message, "the code nests deeper than 256 levels") << c.name;
    }
  }
}

// Parsing and resolving run as separate steps here, so a text that fails to parse cannot pass for
// one with an unresolved name. `resolve_calls` returns an error only when a name is left over.
TEST(WgslFrontEnd, CalledNamesResolveAgainstTheModuleAndTheBuiltIns) {
  struct Case {
    const char* text;
    std::optional<std::string> unresolved;  // the name reported, none when all resolve
  };
  const Case cases[] = {
      // A function called before its declaration, struct and alias constructors, built-ins, the
      // predeclared aliases.
      {"fn a() -> f32 { return b(S(1.0).x); }\nstruct S { x: f32 }\nalias V = vec2<f32>;\n"
       "fn b(x: f32) -> f32 { let v = V(vec2f(x)); return max(v.x, dpdx(x)) + f32(bitcast<u32>(x)); }",
       std::nullopt},
      {"fn a() -> f32 { return b(1.0); }", "b"},
      // The first by position, in whatever function.
      {"fn a() { c(); }\nfn b() { d(); }", "c"},
      {"const K = mystery(2);", "mystery"},
  };
  for (const Case& c : cases) {
    const auto module = parse_module(c.text);
    ASSERT_TRUE(module) << module.error().message;
    const auto error = resolve_calls(*module);
    ASSERT_EQ(error.has_value(), c.unresolved.has_value()) << c.text;
    if (!error) continue;
    EXPECT_EQ(error->message, "no definition in scope for identifier: `" + *c.unresolved + "`");
    ASSERT_TRUE(error->span);
    // The span covers the called name alone, without its arguments: for `b(1.0)` it cuts out `b`.
    EXPECT_EQ(std::string_view(c.text).substr(error->span->offset, error->span->length), *c.unresolved);
  }
  // The prelude calls `post`: without one, the failure points into the prelude.
  const std::string no_post = custom_post_source("fn other() {}\n");
  const auto module = parse_and_resolve(no_post);
  ASSERT_FALSE(module);
  EXPECT_EQ(module.error().message, "no definition in scope for identifier: `post`");
  EXPECT_LE(span_location(no_post, *module.error().span).line, 74u);
}

// The same characters appear in both roles. The `>>` after `f32` closes two template lists, while
// the one in `1 >> 2` is a shift, and `a<b && c>d` would look like a list `a<...>` if the `&&`
// between did not rule it out.
TEST(WgslFrontEnd, TemplateListsAreToldFromComparisonsAndShifts) {
  const std::string text =
      "var<storage, read> v: array<vec4<f32>>;\n"
      "fn f(a: i32, b: i32, c: i32, d: i32) -> bool { let s = a << 1 >> 2; return a<b && c>d; }";
  const auto module = parse_and_resolve(text);
  ASSERT_TRUE(module) << module.error().message;
  EXPECT_EQ(module->type_text(*module->globals[0].type), "array<vec4<f32>>");
  // The body's last statement returns `(a < b) && (c > d)`.
  const Stmt& body = module->stmts[module->functions[0].body];
  // Statements and expressions lie in arrays of the module and refer to one another by index, so
  // each step down the tree looks an index up in `stmts` or `exprs`.
  const Stmt& ret = module->stmts[body.children.back()];
  const Expr& both = module->exprs[ret.exprs[0]];
  ASSERT_EQ(both.kind, ExprKind::binary);
  EXPECT_EQ(both.text, "&&");
  EXPECT_EQ(module->exprs[both.operands[0]].text, "<");
  EXPECT_EQ(module->exprs[both.operands[1]].text, ">");
  // `a << 1 >> 2` groups from the left, so the root is the second operator.
  const Stmt& shift = module->stmts[body.children.front()];
  EXPECT_EQ(module->exprs[shift.exprs[0]].text, ">>");
}

TEST(WgslMeasure, OperatorsBuiltInsConversionsAndTextureAccessesAreCounted) {
  struct Case {
    const char* body;
    ExpressionCounts counts;
  };
  // The first number counts operators, built-in calls and conversions, the second texture
  // accesses. `-x + y * 2.0` has a negation, a product and a sum, so 3; `a += 1.0` and `a++` count
  // one each. In the matrix case `vec2<i32>(e)` is a conversion only because `e`, a column of `m`,
  // is known to be a vector; from a scalar it would be a splat.
  const Case cases[] = {
      {"let a = -x + y * 2.0;", {3, 0}},
      {"var a = x; a += 1.0; a++;", {2, 0}},
      {"let a = select(x, y, x < y) + clamp(x, 0.0, 1.0);", {4, 0}},
      {"let a = dpdx(x) + abs(y);", {3, 0}},
      // Conversions: a scalar type of one argument, bitcast, a vector of a vector; a splat and a
      // vector built of parts are none.
      {"let a = i32(x); let b = bitcast<u32>(y);", {2, 0}},
      {"let v = vec2<f32>(x, y); let w = vec2<i32>(v); let s = vec2<i32>(1); let t = vec3<f32>(x);", {1, 0}},
      {"let m = mat2x2<f32>(x, y, y, x); let n = mat2x2<f32>(m); let e = m[0]; let f = vec2<i32>(e);", {2, 0}},
      {"let c = textureSample(tex, samp, vec2<f32>(x, y)); let d = textureLoad(tex, vec2<i32>(0), 0);", {0, 2}},
      // Calls of the module's functions are not arithmetic.
      {"let a = helper(x);", {0, 0}},
  };
  for (const Case& c : cases) {
    // The counts are for the whole module, so the declarations around the body must add nothing
    // themselves: `helper` just returns its argument. They supply the names the bodies use: `x`,
    // `y`, `tex`, `samp` and `helper`.
    const std::string text =
        "@group(0) @binding(0) var tex: texture_2d<f32>;\n@group(0) @binding(1) var samp: sampler;\n"
        "fn helper(v: f32) -> f32 { return v; }\n"
        "fn f(x: f32, y: f32) { " + std::string(c.body) + " }\n";
    const auto module = parse_and_resolve(text);
    ASSERT_TRUE(module) << module.error().message;
    EXPECT_EQ(count_expressions(*module), c.counts) << c.body;
  }
}

}  // namespace wgsl_front_end_test
