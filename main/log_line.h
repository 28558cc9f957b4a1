#pragma once
// Where start-up writes its lines: the application's log writer in the program, a recorder in tests.
#include <functional>
#include <string_view>

namespace murmel_main {

using LogLine = std::function<void(std::string_view line)>;

}  // namespace murmel_main
