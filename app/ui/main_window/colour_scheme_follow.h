#pragma once
// Brings the desktop's colour scheme into the main window while it is open. The source reports a
// change on its own thread (the portal's), which must not write a Signal: it only raises a flag,
// and the window's next frame, on the main thread, reads the new text.
#include <cstdint>
#include <memory>
#include <string>

#include "app/ui/main_window/colour_scheme_source.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::settings {

// The window's colour-scheme preference text: read from `source` once now, then again on each
// move of `frames` after the source reported a change. It changes (and so rebuilds what reads it)
// only when the text differs. The Signal keeps the source alive; make it on the main thread.
vesk_ui::Signal<std::string> follow_colour_scheme(const vesk_ui::Signal<std::uint64_t>& frames,
                                                  std::shared_ptr<ColourSchemeSource> source);

}  // namespace murmel_app::ui::settings
