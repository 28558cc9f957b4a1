#pragma once
// Terminals take Ctrl+Shift+V and Ctrl+Shift+C, since Ctrl+V and Ctrl+C mean something to the
// program running inside them. One table for the paste and the copy chord.
#include <string_view>

namespace vesk_platform {

// `app_id` is the window's WM_CLASS class; compared without regard to case.
bool is_terminal_app(std::string_view app_id);

}  // namespace vesk_platform
