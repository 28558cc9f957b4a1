// The CPU presenter on windows of a private X server: what it shows is read back with XGetImage
// from a second connection, on the default visual and on the ARGB visual of a transparent window,
// through MIT-SHM and through XPutImage.
#include <gtest/gtest.h>

#include <optional>

#include "framework/app/present/cpu_present.h"
#include "framework/app/shell_x11/x11_presenter_factory.h"
#include "framework/app/shell_x11/tests/compositor_stand_in.h"
#include "framework/app/shell_x11/tests/x11_presenter_windows.h"
#include "framework/app/shell_x11/x11_software_surface.h"
#include "framework/app/shell_x11/x11_window.h"

// Last: Xlib's macros (None, Success, Status) would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vesk_app::x11_shell {
namespace {

// Pixel (x, y) of a width x height frame: a pattern in every channel, alpha varying too.
std::vector<std::uint8_t> pattern(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      rgba.insert(rgba.end(), {std::uint8_t(x * 3), std::uint8_t(y * 5), std::uint8_t(x + y), std::uint8_t(x * y)});
    }
  }
  return rgba;
}

// The window's pixels as 0xAARRGGBB, with the alpha byte only on a 32-bit visual.
std::vector<std::uint32_t> read_window(Display* display, std::uint64_t window, std::uint32_t width,
                                       std::uint32_t height) {
  XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  std::vector<std::uint32_t> pixels;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      auto pixel = static_cast<std::uint32_t>(XGetPixel(image, static_cast<int>(x), static_cast<int>(y)));
      if (image->depth != 32) pixel |= 0xFF000000U;
      pixels.push_back(pixel);
    }
  }
  XDestroyImage(image);
  return pixels;
}

class X11CpuPresenter : public X11PresenterWindows {
 protected:
  void SetUp() override {
    X11PresenterWindows::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    reader_ = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_NE(reader_, nullptr);
  }
  void TearDown() override {
    if (reader_ != nullptr) XCloseDisplay(reader_);
  }

  Display* reader_ = nullptr;
};

TEST_F(X11CpuPresenter, ShowsTheCanvasPixelsOpaqueOnBothVisualsAndBothPaths) {
  for (const bool transparent : {false, true}) {
    for (const bool shared_memory : {true, false}) {
      SCOPED_TRACE(testing::Message() << "transparent " << transparent << ", shared memory " << shared_memory);
      // A transparent window takes the ARGB visual only while a compositor would blend it.
      std::optional<vesk_app::CompositorStandIn> compositor;
      if (transparent) compositor.emplace(reader_);
      const NativeWindow window = open_window(transparent, 64, 48);
      ASSERT_TRUE(window);
      // The private server offers a 32-bit ARGB visual, which a transparent window is made with.
      ASSERT_EQ(static_cast<X11Window&>(*window).has_alpha_visual(), transparent);
      X11PresenterFactory factory(loop_->main_queue(), "/nonexistent/libwebgpu.so");
      factory.shared_memory = shared_memory;
      auto created = factory.create_window_presenter(window, false, 1, RateSettings{});
      ASSERT_TRUE(created) << to_string(created.error());
      PresenterSlot slot = std::move(*created);
      const auto presenter = std::get<CpuPresenterUnsized>(slot).presenter;
      const auto geometry = presenter->geometry(presenter->geometry_source);
      ASSERT_EQ(geometry.width_px, 64u);
      ASSERT_EQ(geometry.height_px, 48u);
      const auto frame = pattern(64, 48);
      const auto outcome = present_cpu_frame(slot, geometry, frame, 64, 48, false);
      ASSERT_TRUE(outcome) << to_string(outcome.error());
      EXPECT_EQ(*outcome, PresentOutcome::presented);
      EXPECT_EQ(static_cast<X11SoftwareSurface&>(*presenter->surface).shared(), shared_memory);

      const auto shown = read_window(reader_, window->raw_handle(), 64, 48);
      ASSERT_EQ(shown.size(), 64u * 48u);
      std::size_t mismatches = 0;
      for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::uint32_t expected = 0xFF000000U | (std::uint32_t{frame[i * 4]} << 16) |
                                       (std::uint32_t{frame[i * 4 + 1]} << 8) | frame[i * 4 + 2];
        if (shown[i] != expected) ++mismatches;
      }
      EXPECT_EQ(mismatches, 0u) << "first pixel " << std::hex << shown[0];
    }
  }
}

TEST_F(X11CpuPresenter, AHalfSizeFrameFillsTheWindowTwicePerPixel) {
  const NativeWindow window = open_window(false, 400, 200);
  ASSERT_TRUE(window);
  X11PresenterFactory factory(loop_->main_queue(), "/nonexistent/libwebgpu.so");
  auto created = factory.create_window_presenter(window, false, 1, RateSettings{});
  ASSERT_TRUE(created);
  PresenterSlot slot = std::move(*created);
  const auto frame = pattern(200, 100);
  const auto outcome = present_cpu_frame(slot, {1.0, 60.0, 400, 200, true}, frame, 200, 100, false);
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  const auto shown = read_window(reader_, window->raw_handle(), 400, 200);
  ASSERT_EQ(shown.size(), 400u * 200u);
  std::size_t mismatches = 0;
  for (std::uint32_t y = 0; y < 200; ++y) {
    for (std::uint32_t x = 0; x < 400; ++x) {
      const std::size_t source = (std::size_t{y / 2} * 200 + x / 2) * 4;
      const std::uint32_t expected = 0xFF000000U | (std::uint32_t{frame[source]} << 16) |
                                     (std::uint32_t{frame[source + 1]} << 8) | frame[source + 2];
      if (shown[std::size_t{y} * 400 + x] != expected) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

// A partial show puts only its area: the window keeps what it showed elsewhere, even where the
// words given with it say otherwise.
TEST_F(X11CpuPresenter, AShownAreaChangesOnlyItsPixels) {
  for (const bool shared_memory : {true, false}) {
    SCOPED_TRACE(testing::Message() << "shared memory " << shared_memory);
    const NativeWindow window = open_window(false, 40, 20);
    ASSERT_TRUE(window);
    // The presenter's own surface, on the window's connection, so that its puts come after the map.
    X11PresenterFactory factory(loop_->main_queue(), "/nonexistent/libwebgpu.so");
    factory.shared_memory = shared_memory;
    auto created = factory.create_window_presenter(window, false, 1, RateSettings{});
    ASSERT_TRUE(created) << to_string(created.error());
    auto& surface = static_cast<X11SoftwareSurface&>(*std::get<CpuPresenterUnsized>(*created).presenter->surface);
    ASSERT_EQ(surface.shared(), false) << "not sized yet";
    ASSERT_TRUE(surface.resize(40, 20));
    ASSERT_EQ(surface.shared(), shared_memory);
    ASSERT_TRUE(surface.show(std::vector<std::uint32_t>(40 * 20, 0xFF336699U)));
    const SurfaceArea area{5, 4, 12, 9};
    ASSERT_TRUE(surface.show_area(std::vector<std::uint32_t>(40 * 20, 0xFFCC2211U), area));
    const std::vector<std::uint32_t> shown = read_window(reader_, window->raw_handle(), 40, 20);
    ASSERT_EQ(shown.size(), 40u * 20u);
    for (std::uint32_t y = 0; y < 20; ++y) {
      for (std::uint32_t x = 0; x < 40; ++x) {
        const bool inside = x >= area.x0 && x < area.x1 && y >= area.y0 && y < area.y1;
        ASSERT_EQ(shown[y * 40 + x], inside ? 0xFFCC2211U : 0xFF336699U) << x << ", " << y;
      }
    }
  }
}

// The server went away while the program still drew (it is quitting): the frames are dropped, not
// failures that would end the loop with an error.
TEST_F(X11CpuPresenter, AfterTheServerIsGoneFramesAreDroppedNotFailures) {
  const NativeWindow window = open_window(false, 40, 20);
  ASSERT_TRUE(window);
  bool gone = false;
  X11SoftwareSurface surface(reader_, window->raw_handle(), DefaultVisual(reader_, DefaultScreen(reader_)),
                             DefaultDepth(reader_, DefaultScreen(reader_)), false, true, [&] { return gone; });
  const std::vector<std::uint32_t> words(40 * 20, 0xFF336699U);
  ASSERT_TRUE(surface.resize(40, 20));
  ASSERT_TRUE(surface.show(words));
  gone = true;
  const auto shown = surface.show(words);
  EXPECT_TRUE(shown) << shown.error();
  const auto resized = surface.resize(80, 40);
  EXPECT_TRUE(resized) << resized.error();
  const auto after = surface.show(std::vector<std::uint32_t>(80 * 40, 0));
  EXPECT_TRUE(after) << after.error();
  // The connection is in fact alive: the surface frees what it made on it, as it does whenever the
  // server is still there.
  gone = false;
}

}  // namespace
}  // namespace vesk_app::x11_shell
