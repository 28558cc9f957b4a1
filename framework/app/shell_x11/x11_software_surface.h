#pragma once
// The CPU presenter's surface on X11: an XImage of the window's size, put on the window through
// MIT-SHM when the server offers it (the pixels are not copied through the socket), else with
// XPutImage. A window with an ARGB visual gets opaque words, since its alpha byte is honoured.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/app/present/software_surface.h"

// Xlib's Visual has no tag to declare it by (as for the window's visual).
#include <X11/Xlib.h>

namespace vesk_app::x11_shell {

class X11SoftwareSurface final : public SoftwareSurface {
 public:
  // `display` outlives the surface (the presenter holds the window, which holds its connection).
  // `allow_shm` false always puts the image through the socket (measured beside the shared path).
  // `server_gone`, when given, says the connection is lost: the surface then makes no more calls
  // on it (detaching a shared image from a dead connection crashes inside Xlib), and drops the
  // frames it is given.
  X11SoftwareSurface(Display* display, std::uint64_t window, Visual* visual, int depth, bool alpha_visual,
                     bool allow_shm = true, std::function<bool()> server_gone = {});
  X11SoftwareSurface(const X11SoftwareSurface&) = delete;
  X11SoftwareSurface& operator=(const X11SoftwareSurface&) = delete;
  ~X11SoftwareSurface() override;

  std::expected<void, std::string> resize(std::uint32_t width, std::uint32_t height) override;
  std::expected<void, std::string> show(std::span<const std::uint32_t> words) override;
  std::expected<void, std::string> show_area(std::span<const std::uint32_t> words, SurfaceArea area) override;
  std::uint32_t alpha_bits() const override { return alpha_visual_ ? 0xFF000000U : 0U; }

  // Whether the image in use is shared with the server.
  bool shared() const { return shm_segment_ >= 0; }

 private:
  void release_image();
  // The area's rows of `words` into the image, then the area put on the window.
  std::expected<void, std::string> put(std::span<const std::uint32_t> words, SurfaceArea area);
  bool gone() const { return server_gone_ && server_gone_(); }
  bool make_shared_image(std::uint32_t width, std::uint32_t height);

  Display* display_;
  std::uint64_t window_;
  Visual* visual_;
  int depth_;
  bool alpha_visual_;
  bool allow_shm_;
  std::function<bool()> server_gone_;
  GC gc_ = nullptr;
  XImage* image_ = nullptr;
  // The shared segment (id and address) of a shared image; -1 without.
  int shm_segment_ = -1;
  void* shm_address_ = nullptr;
  // The XShmSegmentInfo record, kept opaque here.
  std::unique_ptr<unsigned char[]> shm_info_;
  std::vector<std::uint32_t> pixels_;  // the unshared image's memory
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

}  // namespace vesk_app::x11_shell
