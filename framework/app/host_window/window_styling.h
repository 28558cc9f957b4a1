#pragma once
// The native side of a window's look that the shell's requests do not cover: turning a window
// into the overlay panel (never key, above other windows, click-through on request) and the
// blurred backdrop. The X11 implementation lives with the X11 shell; tests use the fake below.
#include <cstdint>
#include <map>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/shell/window_queries.h"
#include "framework/app/window_description.h"

namespace vesk_app {

inline constexpr std::string_view kOverlayHasNoWindow = "the overlay window has no AppKit window to turn into a panel";
// With the current class name in place of the placeholder.
inline constexpr std::string_view kOverlayPanelLarger = "cannot turn `{}` into an overlay panel: the panel class is larger";
// The reasons a backdrop cannot be installed.
inline constexpr std::string_view kBackdropNotOnMainThread = "not on the main thread";
inline constexpr std::string_view kBackdropNoView = "the window has no AppKit view";

// The visual-effect values a backdrop style selects; the blending is always behind the window.
struct BackdropMaterial {
  std::uint8_t material = 12;
  std::uint8_t state = 0;
  std::uint8_t blending = 0;
  // Width and height follow the window.
  std::uint32_t autoresizing = 18;
  // None when the radius is 0: the backdrop gets no layer of its own.
  std::optional<float> corner_radius;
  bool operator==(const BackdropMaterial&) const = default;
};

BackdropMaterial backdrop_material(BackdropStyle style, float corner_radius);

class NativeWindowStyling {
 public:
  virtual ~NativeWindowStyling() = default;
  // Never key or main, above ordinary windows, on every desktop, out of the task bar and pager,
  // without decorations or shadow; `click_through` lets pointer events pass.
  virtual std::expected<void, std::string> make_overlay_panel(const NativeWindow& window, bool click_through) = 0;
  // The error is the reason alone; the caller writes the warning line.
  virtual std::expected<void, std::string> install_backdrop(const NativeWindow& window,
                                                            const BackdropMaterial& material) = 0;
  // False when install_backdrop refuses every window (no platform material to put behind one):
  // a window that asks for a backdrop is then made opaque, as it will be drawn.
  virtual bool offers_backdrops() const = 0;
  virtual void set_click_through(const NativeWindow& window, bool click_through) = 0;
  // True when the screen blends the window's alpha (a compositor runs); false when it shows the
  // colour channels as they are, so that a transparent pixel is drawn black.
  virtual bool shows_transparency(const NativeWindow& window) const = 0;
  // Cuts the window to a rectangle with corners of `radius` points, at every size it takes: a
  // window that cannot blend its corners away still looks rounded.
  virtual void round_corners(const NativeWindow& window, float radius) = 0;
};

// The registered panel class the fake converts windows to: registered once per process.
struct OverlayPanelClass {
  std::string name;
  std::size_t instance_size = 0;
};
const OverlayPanelClass& overlay_panel_class();

// Records every conversion and backdrop, and fails as a test scripts it.
class FakeWindowStyling final : public NativeWindowStyling {
 public:
  struct Backdrop {
    std::uint64_t window = 0;
    BackdropMaterial material;
  };

  std::expected<void, std::string> make_overlay_panel(const NativeWindow& window, bool click_through) override;
  std::expected<void, std::string> install_backdrop(const NativeWindow& window,
                                                    const BackdropMaterial& material) override;
  bool offers_backdrops() const override;
  void set_click_through(const NativeWindow& window, bool click_through) override;
  bool shows_transparency(const NativeWindow& window) const override;
  void round_corners(const NativeWindow& window, float radius) override;

  // False: windows are shown as on a screen without a compositor.
  void set_transparency(bool shown);
  // The radius each window was last rounded with.
  std::optional<float> corner_radius(std::uint64_t window) const;

  // The class the window's object has before the conversion; larger than the panel class
  // refuses nothing, smaller than it refuses the conversion.
  void set_window_class(std::string name, std::size_t instance_size);
  // None: the backdrop succeeds. With a reason every backdrop fails, and none is offered.
  void fail_backdrops(std::optional<std::string> reason);

  std::vector<std::uint64_t> panels() const;
  std::vector<Backdrop> backdrops() const;
  std::optional<bool> click_through(std::uint64_t window) const;

 private:
  mutable std::mutex mutex_;
  std::string class_name_ = "NSWindow";
  std::size_t class_size_ = 64;
  std::optional<std::string> backdrop_failure_;
  std::vector<std::uint64_t> panels_;
  std::vector<Backdrop> backdrops_;
  std::map<std::uint64_t, bool> click_through_;
  bool transparency_ = true;
  std::map<std::uint64_t, float> corner_radii_;
};

}  // namespace vesk_app
