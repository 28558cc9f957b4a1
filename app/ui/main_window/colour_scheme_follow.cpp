#include "app/ui/main_window/colour_scheme_follow.h"

#include <atomic>
#include <utility>

namespace murmel_app::ui::settings {

vesk_ui::Signal<std::string> follow_colour_scheme(const vesk_ui::Signal<std::uint64_t>& frames,
                                                  std::shared_ptr<ColourSchemeSource> source) {
  // The watcher only raises a flag: it holds nothing of the source, so it can neither keep the
  // source alive on the source's own thread nor touch a Signal there.
  auto changed = std::make_shared<std::atomic<bool>>(false);
  source->watch([changed] { changed->store(true); });
  auto text = std::make_shared<std::string>(source->read());
  return vesk_ui::computed([frames, changed, text, source = std::move(source)] {
    (void)frames.get();
    if (changed->exchange(false)) *text = source->read();
    return *text;
  });
}

}  // namespace murmel_app::ui::settings
