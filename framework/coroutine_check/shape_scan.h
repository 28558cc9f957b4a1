#pragma once
// Finds the coroutine shapes that g++ 12 miscompiles in C++ source text (the list and the reasons
// are in framework/runtime/coroutine_shapes.h):
//   - a co_await inside the parentheses of an if, while, for or switch;
//   - a co_await that is an operand of &&, || or of a conditional expression;
//   - a braced temporary (Type{...}, or {...} as an argument) or a lambda inside a co_await
//     expression.
// Comments, string and character literals are ignored. The scan is lexical: it errs on the side of
// refusing, and the cure is always the same, awaiting into a named local first.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vesk_coroutine_check {

struct Finding {
  std::size_t line = 0;  // 1-based
  std::string what;
  friend bool operator==(const Finding&, const Finding&) = default;
};

std::vector<Finding> scan_source(std::string_view source);

struct FileFinding {
  std::filesystem::path file;
  Finding finding;
};

// Every .h/.cpp below `root`, skipping build folders (any folder whose name starts with "build")
// and hidden folders.
std::vector<FileFinding> scan_tree(const std::filesystem::path& root);

}  // namespace vesk_coroutine_check
