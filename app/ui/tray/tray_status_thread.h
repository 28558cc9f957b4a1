#pragma once
// The thread that keeps the live tray menu in step with the shared state: it wakes when the
// revision moves, rebuilds the rows from a snapshot and posts only when a visible property of
// the menu changed.
//
// SharedUiState holds a std::mutex, and a change that throws is undone before the exception goes
// on, so the wait can never meet a lock left in a broken state; there is nothing to recover from.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "app/state/shared_ui_state.h"
#include "app/ui/tray/tray_menu.h"

namespace murmel_app::ui::tray {

// What the thread asks the host to change; the item is named by its tray action object.
struct SetTrayTooltip {
  std::string text;
  bool operator==(const SetTrayTooltip&) const = default;
};
struct SetMenuItemLabel {
  std::string label;
  MenuActionRef action;
  bool operator==(const SetMenuItemLabel&) const = default;
};
struct SetMenuItemEnabled {
  MenuActionRef action;
  bool enabled = false;
  bool operator==(const SetMenuItemEnabled&) const = default;
};
using TrayUpdate = std::variant<SetTrayTooltip, SetMenuItemLabel, SetMenuItemEnabled>;

// The host's side: applies each update on its own thread. post never waits for the host.
class TrayEventSink {
 public:
  virtual ~TrayEventSink() = default;
  virtual void post(TrayUpdate update) = 0;
};

// What the thread remembers between passes.
struct TrayStatusMemory {
  std::uint64_t seen_revision = 0;  // 0: the first pass does not wait
  TrayMenuModel previous;           // empty: the first pass always posts
};

// One pass: waits for the revision to move past the one seen, then posts the tooltip and every
// action row's label and enabled flag, in row order, when the rows differ from the previous ones.
void tray_status_pass(const state::SharedUiState& shared, TrayEventSink& sink, TrayStatusMemory& memory);

// The thread body: passes without end. The thread is never joined; the shared pointers keep the
// state and the sink alive for it.
[[noreturn]] void tray_status_thread(std::shared_ptr<const state::SharedUiState> shared,
                                     std::shared_ptr<TrayEventSink> sink);

}  // namespace murmel_app::ui::tray
