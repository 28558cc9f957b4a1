/*
 * Feeds short snippets to the source scanner and compares how many findings come back, with
 * accepted forms next to refused ones. Separate tests check the reported lines and texts, and run
 * the tree scan over a scratch folder with planted files.
 */
#include "framework/coroutine_check/shape_scan.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "framework/testing/scratch_dir.h"

namespace {

using vesk_coroutine_check::scan_source;

// `name` becomes the suffix of the test's name, so it must be unique and made of letters, digits
// and underscores. `findings` is a count; the table does not check the texts.
struct Case {
  const char* name;
  const char* source;
  std::size_t findings;
};

class ShapeScan : public ::testing::TestWithParam<Case> {};

TEST_P(ShapeScan, FindsTheShapesThatAreRefused) {
  const auto& c = GetParam();
  const auto found = scan_source(c.source);
  EXPECT_EQ(found.size(), c.findings) << c.source;
}

// A count is per co_await and not per shape. "conditional" gives 2 because both awaits reach the
// same ? when walking backwards, while "braced_temporary" gives 1 for two nested braces because
// the search stops at the first. "awaitable_operator" gives 0 because its || stands inside
// parentheses after the co_await.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeScan,
    ::testing::Values(
        // The program that dies with g++ 12, and its cure.
        Case{"if_condition", "asio::awaitable<int> with_if() { if (co_await now()) co_return 1; co_return 2; }", 1},
        Case{"named_local",
             "asio::awaitable<int> with_local() { const bool ok = co_await now(); if (ok) co_return 1; co_return 2; }",
             0},
        Case{"negated_condition", "if (!co_await write(x)) co_return;", 1},
        Case{"init_statement", "if (auto ok = co_await f(); !ok) co_return ok;", 1},
        Case{"while_condition", "while (auto v = co_await recv(rx)) sum += *v;", 1},
        Case{"constexpr_if", "if constexpr (co_await f()) {}", 1},
        Case{"await_in_the_body", "while (!done) co_await wake.wait();\nif (x) co_await y();", 0},
        Case{"and_operand", "if (got.event) { ok = ready && !co_await deliver(e); }", 1},
        Case{"or_operand_after", "bool b = co_await f() || other;", 1},
        Case{"conditional", "auto [ec] = ping ? co_await a() : co_await b();", 2},
        Case{"awaitable_operator", "auto raced = co_await (std::move(op) || sleep_until(deadline));", 0},
        Case{"logic_inside_arguments", "auto r = co_await f(a && b, c ? 1 : 2);", 0},
        Case{"braced_temporary", "co_return co_await session.send(Command{Command::Finalize{}}) == Sent;", 1},
        Case{"braced_argument", "co_await send(tx, {1, 2});", 1},
        Case{"lambda_argument", "co_await run(strand, std::move(work), [core] { core->stop(); });", 1},
        Case{"lambda_with_return_type", "co_await run([](int x) -> Result { return {}; });", 1},
        Case{"named_lambda", "std::function<void()> stop = [core] { core->stop(); };\nco_await run(std::move(stop));", 0},
        Case{"comments_and_strings",
             "// if (co_await x)\n/* while (co_await y) */ auto s = \"if (co_await z)\"; auto r = R\"(if (co_await w))\";",
             0},
        Case{"preprocessor_line", "#define AWAIT_IF if (co_await x)\nint y;", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShapeScan, GivesTheLineOfEachFinding) {
  const auto found = scan_source("int a;\n\nif (co_await f())\n  co_return;\n/* one\ntwo */ x = p ? co_await g() : 0;\n");
  // Must be an ASSERT: the lines below index the vector and cannot run on a shorter one.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].line, 3u);
  EXPECT_EQ(found[0].what, "co_await inside an if/while/for/switch condition");
  EXPECT_EQ(found[1].line, 6u);
  EXPECT_EQ(found[1].what, "co_await inside a conditional expression");
}

TEST(ShapeScan, ATreeScanSkipsBuildFoldersAndNamesTheFile) {
  vesk_testing::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "core" / "x");
  std::filesystem::create_directories(dir.path() / "build-asan");
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before the scan reads it. All three files hold a refused shape; the folder name and the
  // extension rule out the other two.
  std::ofstream(dir.path() / "core" / "x" / "planted.cpp") << "void f() {}\nasio::awaitable<int> g() { if (co_await now()) co_return 1; co_return 2; }\n";
  std::ofstream(dir.path() / "build-asan" / "generated.cpp") << "if (co_await now()) {}\n";
  std::ofstream(dir.path() / "core" / "x" / "notes.txt") << "if (co_await now()) {}\n";
  const auto found = vesk_coroutine_check::scan_tree(dir.path());
  ASSERT_EQ(found.size(), 1u);
  // The path is expected relative to the scanned root, without the scratch folder's own location.
  EXPECT_EQ(found[0].file, std::filesystem::path("core/x/planted.cpp"));
  EXPECT_EQ(found[0].finding.line, 2u);
}

}  // namespace
