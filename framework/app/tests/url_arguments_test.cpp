#include "framework/app/url_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk_app {
namespace {

struct ArgumentCase {
  const char* argument;
  bool kept;
};

// One argument list through one call: what is kept, and that the kept ones keep process order.
TEST(UrlArgumentsTest, KeepsWholeUrlLikeArgumentsInProcessOrder) {
  // The first argument is the program and is never kept, whatever it looks like.
  const char* const program = "app://x";
  const std::vector<ArgumentCase> cases = {
      {"git+ssh://host/repo", true},
      {"://x", false},  // an empty scheme
      {"x-app.beta://open", true},
      {"my app://x", false},   // a space in the scheme
      {"\xC3\xA9://x", false},  // "é": a letter, but not an ASCII one
      {"mailto:someone@example.com", false},  // no "://"
      {"--x=http://y", false},  // the '=' fails the scheme test
      {"a://b://c", true},      // only the text before the first "://" is judged
      {"app://\xFF", false},    // not UTF-8: dropped, and the rest still goes through
      {"", false},
      {"Z9+.-://", true},  // every allowed kind of character, and nothing after the separator
      {"file:/x://y", false},  // the ':' before the first "://" fails the scheme test
      {"murmel://open?text=%C3%A9", true},
  };
  std::vector<const char*> argv = {program};
  std::vector<std::string> expected;
  for (const ArgumentCase& c : cases) {
    argv.push_back(c.argument);
    if (c.kept) expected.emplace_back(c.argument);
  }
  argv.push_back(nullptr);  // as main receives it

  EXPECT_EQ(url_arguments(static_cast<int>(argv.size()) - 1, argv.data()), expected);

  // Each case alone behind a program name, so that a failure names its argument.
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.argument);
    const char* const single[] = {"murmel", c.argument, nullptr};
    EXPECT_EQ(url_arguments(2, single).size(), c.kept ? 1u : 0u);
  }
}

TEST(UrlArgumentsTest, NoArgumentsBeyondTheProgramGiveNothing) {
  const char* const only_program[] = {"app://x", nullptr};
  EXPECT_TRUE(url_arguments(1, only_program).empty());
  const char* const none[] = {nullptr};
  EXPECT_TRUE(url_arguments(0, none).empty());
}

}  // namespace
}  // namespace vesk_app
