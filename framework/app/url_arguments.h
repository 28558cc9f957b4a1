#pragma once
// The command-line arguments that a start hands to the application as URLs: a desktop opens the
// application with a link ("murmel://...") by passing it as an argument.
#include <string>
#include <vector>

namespace vesk_app {

// The URL-like arguments of `argv` (as `main` received them), whole and in order. The first
// argument is the program and is skipped. An argument is kept when the text before its first
// "://" is non-empty and made only of ASCII letters, ASCII digits, '+', '-' and '.'.
//
// Linux arguments are bytes, and a file manager or a script may pass a file name that is not
// valid UTF-8. Such an argument can never be a URL the application receives as text, so it is
// dropped like any other non-URL instead of stopping the start.
std::vector<std::string> url_arguments(int argc, const char* const argv[]);

}  // namespace vesk_app
