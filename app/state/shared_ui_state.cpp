#include "app/state/shared_ui_state.h"

#include <unordered_set>

namespace murmel_app::state {

void remove_repeated_notices(std::vector<std::string>& notices) {
  std::unordered_set<std::string> seen;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < notices.size(); ++i) {
    if (!seen.insert(notices[i]).second) continue;
    if (kept != i) notices[kept] = std::move(notices[i]);
    ++kept;
  }
  notices.resize(kept);
}

}  // namespace murmel_app::state
