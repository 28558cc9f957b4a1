#pragma once
// The History page: the recent dictations the service holds, newest first, with a search box
// whose every edit asks the service to refill the list, and Copy and Retry on each row.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/service/service_event.h"
#include "app/service/ui_handle.h"
#include "app/state/ui_state.h"
#include "app/ui/settings/settings_body.h"
#include "app/ui/view/window_palette.h"
#include "core/history/history_item.h"
#include "framework/ui/element/element.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::settings {

inline constexpr std::string_view HISTORY_TYPE_NAME = "murmel_app::ui::settings::History";
inline constexpr std::size_t HISTORY_ROWS_SHOWN = 50;

// Milliseconds since the Unix epoch; injectable so that relative times can be fixed.
using WallClock = std::function<std::int64_t()>;

// How long ago `started_at_ms` was, in English for languages 0 and 1, else in Chinese; these
// texts bypass the catalogs.
std::string relative_time(std::int64_t now_ms, std::int64_t started_at_ms, std::uint8_t language);

// The row title: the text on one line, or "(no words)" when it is only white space.
std::string history_title(std::string_view text, std::uint8_t language);

// The app, the relative time and the status word, those present, joined by " · ".
std::string history_subtitle(const murmel::HistoryItem& item, std::int64_t now_ms, std::uint8_t language);

// The query, a colon, then each item's id and status: changes whenever the list shown should.
std::string history_list_key(const state::UiState& shown);

// The first rows of `shown`'s history in one card, or the "Nothing yet" card.
vesk_ui::Element history_list(const state::UiState& shown, std::int64_t now_ms, const view::WindowPalette& palette,
                              std::uint8_t language, const UiHandle& handle);

// Sends `search` to the service each time it changes to a text other than the one last sent
// (at first its current text). Call inside a component's setup: the hook lives as long as it.
void sync_history_search(vesk_ui::Signal<std::string> search, ServiceSender inbox);

// The page's component; the search text starts as the query the service holds.
vesk_ui::Element history_page(const PageContext& context, WallClock now);

}  // namespace murmel_app::ui::settings
