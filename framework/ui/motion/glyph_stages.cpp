// The glyph motion clock takes its place in the animator's frame here. Without it text with glyph
// motion is drawn at the clock its style carries.
#include "framework/ui/motion/animator_stages.h"

namespace vesk_ui {

void collect_glyph_entry(const LayoutNode&, AnimatorFrame&) {}

void run_glyph_motion(LayoutAnimator&, AnimatorFrame&, std::vector<LayoutNode>&, float) {}

}  // namespace vesk_ui
