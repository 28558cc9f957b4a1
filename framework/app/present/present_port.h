#pragma once
// The window's present port: it checks a produced frame's payload, checks that the frame still
// belongs to the surface it was made for (registry entry, identity, profile revision and digest,
// graph, epoch order), queues a submission with its completion status and delivers the queue into
// the per-frame completion sinks, so that within one production a frame either completes as
// Presented or the production fails with the reason.
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "framework/app/present/present_error.h"
#include "framework/app/present/present_frame.h"
#include "framework/app/product_root/surface_registry.h"

namespace vesk_app {

struct PresentSubmission {
  std::vector<SurfaceResource> resources;
  std::vector<SurfacePass> passes;
  GraphStamp stamp;
  GraphStamp second_stamp;
};

struct CompletionRecord {
  std::uint64_t submission = 0;
  ProfileStamp stamp;
  std::uint64_t epoch = 0;
  SurfaceCompletion status = SurfaceCompletion::Presented;
  bool operator==(const CompletionRecord&) const = default;
};

// Where the completion of one frame lands. The lock lets a presenter on another thread deliver;
// a holder that failed while delivering leaves the sink poisoned, and a poisoned sink takes no
// completion and reads as empty.
class CompletionSink {
 public:
  static constexpr std::size_t kCapacity = 1;
  enum class Delivery : std::uint8_t { Delivered, Full, Unavailable };

  Delivery deliver(const CompletionRecord& completion);
  // The first completion; none when empty or poisoned.
  std::optional<CompletionRecord> take_first();
  void poison();

 private:
  std::mutex mutex_;
  std::deque<CompletionRecord> completions_;
  bool poisoned_ = false;
};

struct PortEntry {
  std::shared_ptr<CompletionSink> sink;
  std::uint64_t submission = 0;
  ProfileStamp stamp;
  std::uint64_t epoch = 0;
  SurfaceCompletion status = SurfaceCompletion::Presented;
};

// What the port remembers of the last accepted frame.
struct LastPresent {
  std::uint64_t epoch = 0;
  std::uint64_t sequence = 0;
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  std::uint32_t third = 0;
  std::uint32_t content_only_ops = 0;
  std::uint32_t second_again = 0;
  std::uint8_t full_layout = 0;
  std::uint32_t presented_frames = 0;
  bool operator==(const LastPresent&) const = default;
};

inline constexpr std::uint8_t kNoCompletionYet = 255;
inline constexpr std::uint64_t kPresentClockStep = 1'000'000;

struct PresentPort {
  std::optional<std::uint64_t> last_completed;
  std::optional<std::uint64_t> last_submitted;
  std::deque<PortEntry> queue;
  std::uint64_t capacity = 64;
  std::uint64_t next_submission = 1;
  bool disposed = false;
  std::uint64_t clock = 0;
  LastPresent last_present;
  // kNoCompletionYet until the first production stores one, then a SurfaceCompletion value.
  std::uint8_t last_status = kNoCompletionYet;
};

// Appends an entry while the queue holds fewer than its capacity; otherwise the sink is released
// and the push fails with SubmissionQueueFull.
std::expected<void, SurfaceError> port_push(PresentPort& port, std::shared_ptr<CompletionSink> sink,
                                            std::uint64_t submission, const PresentSubmission& entry,
                                            SurfaceCompletion status);

// Submits the frame for `surface` (its registry and current profile) and turns its completion into
// the result. The frame's pixels go back into `canvas_pixels` on every path: moved when this call
// holds the frame's last reference, copied otherwise.
std::expected<void, PresentError> present_surface_frame(PresentPort& port, const ViewSurface& surface,
                                                        std::shared_ptr<PresentFrame> frame,
                                                        std::vector<std::uint8_t>& canvas_pixels);

}  // namespace vesk_app
