/*
 * Picks the visual, depth and colormap for a window and owns the colormap if one was made.
 * Transparency needs both a running compositing manager and a fitting 32-bit visual; if either is
 * lacking, the screen's default is used. Colormap 0 marks that default, so it also means no alpha
 * and nothing to free.
 */
#include "framework/app/shell_x11/x11_visual.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

namespace vesk_app::x11_shell {

std::optional<unsigned long> argb_visual_of(std::span<const VisualCandidate> candidates) {
  for (const VisualCandidate& candidate : candidates) {
    if (candidate.depth != 32 || candidate.visual_class != TrueColor) continue;
    // The colour channels must stay out of the top byte, or there is no room left for alpha.
    const unsigned long colour = candidate.red_mask | candidate.green_mask | candidate.blue_mask;
    // Masks 0xFF0000, 0xFF00 and 0xFF join to 0xFFFFFF and pass; a 10-bit red mask of 0x3FF00000
    // reaches the top byte and is refused.
    if ((colour & 0xFF000000UL) == 0 && colour != 0) return candidate.visual_id;
  }
  return std::nullopt;
}

bool compositing_manager_runs(Display* display, int screen) {
  const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
  const Atom selection = XInternAtom(display, name.c_str(), False);
  // The selection has an owner only while a manager holds it, so the answer is true just for this
  // moment.
  return XGetSelectionOwner(display, selection) != 0;
}

WindowVisual WindowVisual::choose(Display* display, int screen, bool transparent) {
  const auto screen_default = [&] {
    return WindowVisual(display, DefaultVisual(display, screen), DefaultDepth(display, screen), 0);
  };
  if (!transparent || !compositing_manager_runs(display, screen)) return screen_default();
  XVisualInfo wanted{};
  wanted.screen = screen;
  wanted.depth = 32;
  int count = 0;
  // With no match the result is null and count is 0, so the loops do nothing and the default is
  // returned.
  XVisualInfo* infos = XGetVisualInfo(display, VisualScreenMask | VisualDepthMask, &wanted, &count);
  std::vector<VisualCandidate> candidates;
  for (int i = 0; i < count; ++i) {
    candidates.push_back({infos[i].visualid, infos[i].depth, infos[i].c_class, infos[i].red_mask,
                          infos[i].green_mask, infos[i].blue_mask});
  }
  Visual* visual = nullptr;
  if (const auto chosen = argb_visual_of(candidates)) {
    for (int i = 0; i < count; ++i) {
      if (infos[i].visualid == *chosen) visual = infos[i].visual;
    }
  }
  // Frees only the array; the Visual it pointed to belongs to the display and stays valid.
  if (infos != nullptr) XFree(infos);
  if (visual == nullptr) return screen_default();
  // A window whose visual differs from its parent's cannot inherit the parent's colormap; creating
  // it would fail with BadMatch.
  const Colormap colormap = XCreateColormap(display, RootWindow(display, screen), visual, AllocNone);
  return WindowVisual(display, visual, 32, colormap);
}

WindowVisual::WindowVisual(WindowVisual&& other) noexcept
    : display_(other.display_), visual_(other.visual_), depth_(other.depth_), colormap_(other.colormap_) {
  // Leaves the moved-from record nothing to free, so the colormap is freed once.
  other.colormap_ = 0;
}

WindowVisual::~WindowVisual() {
  if (colormap_ != 0) XFreeColormap(display_, colormap_);
}

}  // namespace vesk_app::x11_shell
