/*
 * Puts finished frames of 32-bit words on an X11 window through one XImage, held in a shared
 * memory segment or in an ordinary vector. A resize must come first: it frees the old image, tries
 * shared memory and falls back to the vector. Both ways of showing a frame end in put, which
 * copies rows into the image, sends the area and waits for the server. Once the connection is
 * reported lost, frames are dropped as successes and cleanup is local only.
 */
#include "framework/app/shell_x11/x11_software_surface.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "framework/platform/linux/x11_errors.h"

// Last: Xlib's macros (None, Bool, Status) would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace vesk_app::x11_shell {
namespace {

// Views the opaque bytes as the record, which lets the header do without the XShm include.
XShmSegmentInfo& info_of(const std::unique_ptr<unsigned char[]>& bytes) {
  return *reinterpret_cast<XShmSegmentInfo*>(bytes.get());
}

}  // namespace

// The extension query in the initialiser list uses display_, so that member must stay declared
// before allow_shm_.
X11SoftwareSurface::X11SoftwareSurface(Display* display, std::uint64_t window, Visual* visual, int depth,
                                       bool alpha_visual, bool allow_shm, std::function<bool()> server_gone)
    : display_(display),
      window_(window),
      visual_(visual),
      depth_(depth),
      alpha_visual_(alpha_visual),
      allow_shm_(allow_shm && XShmQueryExtension(display_) != 0),
      server_gone_(std::move(server_gone)) {
  gc_ = XCreateGC(display_, window_, 0, nullptr);
}

X11SoftwareSurface::~X11SoftwareSurface() {
  // Runs before the check because the local mapping and image need freeing even when the server is
  // gone.
  release_image();
  if (gone()) return;
  if (gc_ != nullptr) XFreeGC(display_, gc_);
  XSync(display_, False);
}

void X11SoftwareSurface::release_image() {
  const bool server_gone = gone();
  if (image_ != nullptr) {
    // The server is told to detach while the segment record still describes a live mapping.
    if (shm_segment_ >= 0 && !server_gone) XShmDetach(display_, &info_of(shm_info_));
    // The memory is ours (the vector or the segment), not Xlib's to free.
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
  }
  if (shm_segment_ >= 0) {
    // Waits until the server has handled the detach before the memory is unmapped here.
    if (!server_gone) XSync(display_, False);
    shmdt(shm_address_);
    shm_segment_ = -1;
    shm_address_ = nullptr;
  }
  pixels_.clear();
}

bool X11SoftwareSurface::make_shared_image(std::uint32_t width, std::uint32_t height) {
  // The image keeps a pointer to this record, so it lives in a member and not on the stack.
  shm_info_ = std::make_unique<unsigned char[]>(sizeof(XShmSegmentInfo));
  XShmSegmentInfo& info = info_of(shm_info_);
  std::memset(&info, 0, sizeof(info));
  XImage* image = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &info, width,
                                  height);
  if (image == nullptr) return false;
  // Uses Xlib's own row length, which may be padded beyond width * 4.
  const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * height;
  const int segment = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (segment < 0) {
    XDestroyImage(image);
    return false;
  }
  void* address = shmat(segment, nullptr, 0);
  // shmat reports failure as -1, not as null.
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(segment, IPC_RMID, nullptr);
    XDestroyImage(image);
    return false;
  }
  info.shmid = segment;
  info.shmaddr = image->data = static_cast<char*>(address);
  info.readOnly = False;
  vesk_platform::x11::ErrorTrap trap(display_);
  const bool attached = XShmAttach(display_, &info) != 0;
  // XShmAttach only queues a request; a refusal comes back later as an X error, so the trap syncs
  // to learn the outcome.
  const bool refused = trap.sync_and_take().has_value();
  // Marked for removal now: the segment goes when both sides have detached, even after a crash.
  shmctl(segment, IPC_RMID, nullptr);
  if (!attached || refused) {
    image->data = nullptr;
    XDestroyImage(image);
    shmdt(address);
    return false;
  }
  // The members are set only on success. After a failure shm_segment_ is still -1 and resize can
  // take the unshared path.
  image_ = image;
  shm_segment_ = segment;
  shm_address_ = address;
  return true;
}

std::expected<void, std::string> X11SoftwareSurface::resize(std::uint32_t width, std::uint32_t height) {
  release_image();
  // Without a server there is nothing to show a frame on: the program is quitting, and a frame
  // it still draws is dropped rather than failing the loop.
  if (gone()) return {};
  width_ = width;
  height_ = height;
  if (allow_shm_ && make_shared_image(width, height)) return {};
  // A server that refused the segment once (a remote display) is not asked again.
  allow_shm_ = false;
  // The image points into this vector, which must not be reallocated while the image exists;
  // release_image drops the image before clearing it.
  pixels_.assign(static_cast<std::size_t>(width) * height, 0);
  image_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                        reinterpret_cast<char*>(pixels_.data()), width, height, 32, static_cast<int>(width * 4));
  if (image_ == nullptr) return std::unexpected(std::string("XCreateImage failed"));
  return {};
}

std::expected<void, std::string> X11SoftwareSurface::show(std::span<const std::uint32_t> words) {
  return put(words, SurfaceArea{0, 0, width_, height_});
}

std::expected<void, std::string> X11SoftwareSurface::show_area(std::span<const std::uint32_t> words,
                                                               SurfaceArea area) {
  // Cuts the far edges to the surface: on a width of 100, an x1 of 120 becomes 100.
  area.x1 = std::min(area.x1, width_);
  area.y1 = std::min(area.y1, height_);
  return put(words, area);
}

std::expected<void, std::string> X11SoftwareSurface::put(std::span<const std::uint32_t> words, SurfaceArea area) {
  if (gone()) return {};
  if (image_ == nullptr) return std::unexpected(std::string("the surface has no image yet"));
  // Even a partial update takes the whole frame, because rows are located by the full width.
  if (words.size() != static_cast<std::size_t>(width_) * height_) {
    return std::unexpected(std::string("the frame is not the surface's size"));
  }
  if (area.empty()) return {};
  const std::size_t span_bytes = std::size_t{area.x1 - area.x0} * 4;
  // With width 100 and an area from x 10 to 30, row 2 starts at word 2 * 100 + 10 = 210 and copies
  // 20 * 4 = 80 bytes.
  for (std::uint32_t y = area.y0; y < area.y1; ++y) {
    std::memcpy(image_->data + static_cast<std::size_t>(image_->bytes_per_line) * y + std::size_t{area.x0} * 4,
                words.data() + std::size_t{y} * width_ + area.x0, span_bytes);
  }
  const int x = static_cast<int>(area.x0), y = static_cast<int>(area.y0);
  const unsigned w = area.x1 - area.x0, h = area.y1 - area.y0;
  if (shm_segment_ >= 0) {
    // Only the request crosses the socket. False asks for no completion event, since the sync
    // below does the waiting.
    XShmPutImage(display_, window_, gc_, image_, x, y, x, y, w, h, False);
  } else {
    XPutImage(display_, window_, gc_, image_, x, y, x, y, w, h);
  }
  // The server has read the pixels before the next frame writes them.
  XSync(display_, False);
  return {};
}

}  // namespace vesk_app::x11_shell
