// Which thrown values carry text: the rule every boundary that contains a failure shares.
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "framework/base/exception_text.h"

namespace {

// Neither a string nor derived from `std::exception`, so it stands for thrown values without text.
struct Custom {
  int code = 0;
};

// Runs `body` and returns what it threw; the `exception_ptr` keeps that object alive after the
// handler ends. A body that returns normally gives null.
std::exception_ptr thrown(const std::function<void()>& body) {
  try {
    body();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// The `out_of_range` row shows that a derived class is recognised through its base. A thrown null
// `const char*` has the type of a literal but no characters to read, so it must give no text, as
// must a null `exception_ptr`.
TEST(ExceptionText, TextPayloadsAndTheRest) {
  struct Case {
    const char* what;
    std::function<void()> body;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"owned string", [] { throw std::string("formatted 42"); }, "formatted 42"},
      {"string literal", [] { throw "literal text"; }, "literal text"},
      {"std::exception", [] { throw std::runtime_error("bad poll"); }, "bad poll"},
      {"derived logic_error", [] { throw std::out_of_range("index 9"); }, "index 9"},
      {"number", [] { throw 7; }, std::nullopt},
      {"record", [] { throw Custom{3}; }, std::nullopt},
      {"null literal pointer", [] { throw static_cast<const char*>(nullptr); }, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(vesk::exception_text(thrown(c.body)), c.text) << c.what;
  EXPECT_EQ(vesk::exception_text(nullptr), std::nullopt);
}

}  // namespace
