// Screen transitions and shared-element flights take their places in the animator's frame here.
// Without them a screen host is drawn as it is laid out.
#include "framework/ui/motion/animator_stages.h"

namespace vesk_ui {

void collect_screen_participant(const LayoutNode&, const ElementMotion*, const ThemeHandle&, AnimatorFrame&) {}

void update_screens(LayoutAnimator&, AnimatorFrame&, float) {}

void build_screen_composites(LayoutAnimator&, std::vector<LayoutNode>&) {}

bool shows_screen_transition(const LayoutAnimator&, std::string_view) { return false; }

}  // namespace vesk_ui
