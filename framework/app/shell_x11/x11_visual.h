#pragma once
// The visual a window is made with: a 32-bit TrueColor visual whose top byte is alpha for windows
// that ask to be transparent while a compositing manager runs (it then blends them), else the
// screen's default. Without a compositor the X server shows an ARGB window's colour channels as
// they are, so its transparent pixels would be black.
#include <cstdint>
#include <optional>
#include <span>

// Xlib's Visual has no tag to declare it by.
#include <X11/Xlib.h>

namespace vesk_app::x11_shell {

// What the choice needs to know of one of the screen's visuals.
struct VisualCandidate {
  unsigned long visual_id = 0;
  int depth = 0;
  int visual_class = 0;
  unsigned long red_mask = 0;
  unsigned long green_mask = 0;
  unsigned long blue_mask = 0;
};

// The first candidate of depth 32, TrueColor, whose colour masks leave the top byte free for
// alpha; none when the screen has no such visual.
std::optional<unsigned long> argb_visual_of(std::span<const VisualCandidate> candidates);

// True while a compositing manager owns the screen's `_NET_WM_CM_S<screen>` selection.
bool compositing_manager_runs(Display* display, int screen);

// A window's visual and the colormap made for it. The default visual uses the parent's colormap
// (`colormap` 0); an ARGB visual needs a colormap of its own, freed with this record.
class WindowVisual {
 public:
  // An ARGB visual when `transparent` asks for one, a compositor runs and the screen has the
  // visual, else the default.
  static WindowVisual choose(Display* display, int screen, bool transparent);
  WindowVisual(const WindowVisual&) = delete;
  WindowVisual& operator=(const WindowVisual&) = delete;
  WindowVisual(WindowVisual&& other) noexcept;
  WindowVisual& operator=(WindowVisual&&) = delete;
  ~WindowVisual();

  Visual* visual() const { return visual_; }
  int depth() const { return depth_; }
  unsigned long colormap() const { return colormap_; }
  bool has_alpha() const { return colormap_ != 0; }

 private:
  WindowVisual(Display* display, Visual* visual, int depth, unsigned long colormap)
      : display_(display), visual_(visual), depth_(depth), colormap_(colormap) {}
  Display* display_;
  Visual* visual_;
  int depth_;
  unsigned long colormap_;
};

}  // namespace vesk_app::x11_shell
