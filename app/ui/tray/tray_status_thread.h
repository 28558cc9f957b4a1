#pragma once
// The thread that keeps the live tray menu in step with the shared state: it wakes when the
// revision moves, rebuilds the rows from a snapshot and posts only when a visible property of
// the menu changed.
//
// SharedUiState holds a std::mutex, and a change that throws is undone before the exception goes
// on, so the wait can never meet a lock left in a broken state; there is nothing to recover from.
#include <cstdint>
#include <memory>

#include "app/state/shared_ui_state.h"
#include "app/ui/tray/tray_menu.h"
#include "framework/app/app_loop/event_sink.h"

namespace murmel_app::ui::tray {

// What the thread remembers between passes.
struct TrayStatusMemory {
  std::uint64_t seen_revision = 0;  // 0: the first pass does not wait
  TrayMenuModel previous;           // empty: the first pass always posts
};

// One pass: waits for the revision to move past the one seen, then posts to the host the tooltip
// and every action row's label and enabled flag, in row order, when the rows differ from the
// previous ones. Each item is named by its tray action object.
void tray_status_pass(const state::SharedUiState& shared, const vesk_app::AppEventSink& sink,
                      TrayStatusMemory& memory);

// The thread body: passes without end. The thread is never joined; the shared pointers keep the
// state and the sink alive for it.
[[noreturn]] void tray_status_thread(std::shared_ptr<const state::SharedUiState> shared,
                                     vesk_app::AppEventSink sink);

}  // namespace murmel_app::ui::tray
