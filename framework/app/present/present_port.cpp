/*
 * Takes one frame through a window's port within a single call: payload check, surface checks,
 * queueing, delivery, and reading the completion back. The PresentPort carries the state between
 * calls, namely the queue, the last submitted and completed epochs, the submission counter and the
 * last-present record. Each call makes its own sink, which its queue entry shares, so the result
 * read at the end belongs to this frame even when older entries are delivered first. Only the sink
 * takes a lock; the port itself is changed without one.
 */
#include "framework/app/present/present_port.h"

#include <limits>
#include <utility>

#include "framework/base/saturating.h"

namespace vesk_app {
namespace {

// Stops at 2^32 - 1, so a long-running count does not wrap back to 0.
std::uint32_t increment_u32_saturating(std::uint32_t value) {
  return value == std::numeric_limits<std::uint32_t>::max() ? value : value + 1;
}

// The first payload failure as its code, in the order the codes are checked.
std::optional<std::string_view> payload_failure(const PresentFrame& frame) {
  // A missing payload record is refused, while NoPixels is a valid payload that skips the byte
  // count below but still needs a nonzero size.
  if (!frame.payload) return "missing_present_payload";
  if (frame.pixel_width == 0 || frame.pixel_height == 0) return "empty_present_payload";
  const auto* pixels = std::get_if<std::vector<std::uint8_t>>(&*frame.payload);
  if (pixels == nullptr) return std::nullopt;
  // Widened before multiplying, since two 32-bit sides can overflow 32 bits. A 100 x 200 frame has
  // area 20000 and must hold 80000 bytes; an area too large to multiply by 4 is pinned to the
  // 64-bit maximum.
  const std::uint64_t area = static_cast<std::uint64_t>(frame.pixel_width) * frame.pixel_height;
  const std::uint64_t expected =
      area > std::numeric_limits<std::uint64_t>::max() / 4 ? std::numeric_limits<std::uint64_t>::max() : area * 4;
  if (pixels->empty() || pixels->size() != expected) return "present_payload_size_mismatch";
  return std::nullopt;
}

// The checks a frame must pass to be queued for its surface, in their order; none when it passes.
std::optional<SurfaceError> surface_failure(const PresentPort& port, const ViewSurface& surface,
                                            const PresentFrame& frame) {
  using namespace surface_error;
  // The surface's current profile is the reference; the frame's second stamp tells which profile
  // it was produced for.
  const SurfaceProfile& profile = surface.profile;
  bool live = false;
  if (surface.registry) {
    // Held for the lookup only; a borrow already held elsewhere stops the program.
    const SurfaceRegistry::Borrow borrow(*surface.registry);
    live = surface.registry->is_live(profile.identity);
  }
  // A surface without a registry counts as lost too, because live starts out false.
  if (!live) return LostSurface{profile.identity};
  // Identity is compared before revision and digest, so the error names the broadest mismatch.
  if (frame.stamp.profile.identity != profile.identity) return StaleSurface{profile.identity, frame.stamp.profile.identity};
  if (frame.stamp.profile.revision != profile.revision) {
    return StaleProfileRevision{profile.revision, frame.stamp.profile.revision};
  }
  if (frame.stamp.profile.digest != profile.digest) return StaleProfileDigest{};
  if (auto valid = validate_against_profile(frame.graph, profile); !valid) return InvalidGraph{valid.error()};
  // Only a smaller epoch is refused. After epoch 7, a frame of epoch 6 fails here, while a second
  // epoch 7 passes and is later marked Superseded.
  if (port.last_submitted && frame.stamp.epoch < *port.last_submitted) {
    return EpochRegressed{Epoch{*port.last_submitted}, Epoch{frame.stamp.epoch}};
  }
  return std::nullopt;
}

// The queue delivered in order; the first entry that cannot be delivered stays queued with every
// entry behind it.
std::optional<SurfaceError> deliver_queue(PresentPort& port) {
  // Stopping at the first refusal keeps completions in submission order; the entries left over are
  // tried again by the next call.
  while (!port.queue.empty()) {
    PortEntry& entry = port.queue.front();
    const CompletionRecord completion{entry.submission, entry.stamp, entry.epoch, entry.status};
    switch (entry.sink->deliver(completion)) {
      case CompletionSink::Delivery::Unavailable:
        return surface_error::CompletionSinkUnavailable{};
      case CompletionSink::Delivery::Full:
        return surface_error::CompletionQueueFull{};
      case CompletionSink::Delivery::Delivered:
        break;
    }
    // The epoch is read before pop_front, which destroys the entry that the reference names.
    // Failed and Superseded entries leave last_completed as it was.
    if (entry.status == SurfaceCompletion::Presented) port.last_completed = entry.epoch;
    port.queue.pop_front();
  }
  return std::nullopt;
}

void give_pixels_back(std::shared_ptr<PresentFrame> frame, std::vector<std::uint8_t>& canvas_pixels) {
  if (!frame->payload) return;
  auto* pixels = std::get_if<std::vector<std::uint8_t>>(&*frame->payload);
  if (pixels == nullptr) return;
  // With a count of 1 the parameter is the last owner, so the buffer can be taken. Otherwise
  // another holder may still read the frame, and its pixels must stay in place.
  if (frame.use_count() == 1) {
    canvas_pixels = std::move(*pixels);
  } else {
    canvas_pixels = *pixels;
  }
}

}  // namespace

CompletionSink::Delivery CompletionSink::deliver(const CompletionRecord& completion) {
  const std::lock_guard lock(mutex_);
  if (poisoned_) return Delivery::Unavailable;
  // With a capacity of 1, a second completion is refused until the first has been taken.
  if (completions_.size() >= kCapacity) return Delivery::Full;
  completions_.push_back(completion);
  return Delivery::Delivered;
}

std::optional<CompletionRecord> CompletionSink::take_first() {
  const std::lock_guard lock(mutex_);
  if (poisoned_ || completions_.empty()) return std::nullopt;
  CompletionRecord first = completions_.front();
  completions_.pop_front();
  return first;
}

void CompletionSink::poison() {
  const std::lock_guard lock(mutex_);
  poisoned_ = true;
}

std::expected<void, SurfaceError> port_push(PresentPort& port, std::shared_ptr<CompletionSink> sink,
                                            std::uint64_t submission, const PresentSubmission& entry,
                                            SurfaceCompletion status) {
  // Checked before the append, so a refused push leaves the queue unchanged.
  if (port.queue.size() >= port.capacity) return std::unexpected(surface_error::SubmissionQueueFull{});
  // The profile and epoch come from the second stamp, the same one the surface checks read.
  port.queue.push_back(PortEntry{std::move(sink), submission, entry.second_stamp.profile,
                                 entry.second_stamp.epoch, status});
  return {};
}

std::expected<void, PresentError> present_surface_frame(PresentPort& port, const ViewSurface& surface,
                                                        std::shared_ptr<PresentFrame> frame,
                                                        std::vector<std::uint8_t>& canvas_pixels) {
  const auto sink = std::make_shared<CompletionSink>();
  std::optional<SurfaceError> failure;
  // A bad payload uses up no submission number and queues nothing, unlike the failures below.
  if (const auto code = payload_failure(*frame)) {
    failure = surface_error::InvalidFramePayload{std::string(*code)};
  } else {
    const PresentSubmission submission{frame->graph.resources, frame->graph.passes, frame->graph.stamp, frame->stamp};
    const std::uint64_t number = port.next_submission;
    port.next_submission = vesk::add_u64_saturating(port.next_submission, 1);
    // A failed check still submits, as Failed, so that its completion reaches the frame's sink.
    const auto push_failed = [&](SurfaceError error) -> SurfaceError {
      // A full queue replaces the original reason, since the Failed entry could not be queued
      // either. The sink is passed as a copy, so this call can still read it.
      if (!port_push(port, sink, number, submission, SurfaceCompletion::Failed)) return surface_error::SubmissionQueueFull{};
      return error;
    };
    if (port.disposed) {
      failure = push_failed(surface_error::Disposed{});
    } else if (auto stale = surface_failure(port, surface, *frame)) {
      failure = push_failed(std::move(*stale));
    } else {
      const std::uint64_t epoch = frame->stamp.epoch;
      // An epoch equal to the last submitted one adds nothing newer, so the frame completes as
      // Superseded, which this call returns as an error.
      const bool superseded = port.last_submitted && epoch == *port.last_submitted;
      const SurfaceCompletion status = superseded ? SurfaceCompletion::Superseded : SurfaceCompletion::Presented;
      if (auto pushed = port_push(port, sink, number, submission, status); !pushed) {
        failure = pushed.error();
      } else {
        // Set only after a successful push, so a frame the full queue refused does not raise the
        // epoch that later frames are checked against.
        if (!superseded) port.last_submitted = epoch;
        port.clock = vesk::add_u64_saturating(port.clock, kPresentClockStep);
        const LayoutValues& layout = frame->layout;
        port.last_present = LastPresent{epoch,
                                        frame->sequence,
                                        layout.first,
                                        layout.second,
                                        layout.third,
                                        layout.content_only_ops,
                                        layout.second,
                                        layout.full_layout,
                                        increment_u32_saturating(port.last_present.presented_frames)};
      }
    }
  }
  // Moving the pointer drops this function's own reference; without the move the count would be at
  // least 2 and the pixels would be copied each time. The frame must not be used after this.
  give_pixels_back(std::move(frame), canvas_pixels);
  // Runs after a failure as well, so that the Failed entry and any older ones still get delivered.
  // The frame's own failure is reported ahead of a delivery failure.
  const std::optional<SurfaceError> undelivered = deliver_queue(port);
  if (failure) {
    // The frame's own sink holds its Failed completion or nothing; either way the frame failed.
    port.last_status = static_cast<std::uint8_t>(SurfaceCompletion::Failed);
    return std::unexpected(present_error::Surface{std::move(*failure)});
  }
  if (undelivered) return std::unexpected(present_error::Surface{*undelivered});
  const std::optional<CompletionRecord> completion = sink->take_first();
  if (!completion) return std::unexpected(present_error::CompletionMissing{});
  port.last_status = static_cast<std::uint8_t>(completion->status);
  if (completion->status != SurfaceCompletion::Presented) {
    return std::unexpected(present_error::Completion{completion->status});
  }
  return {};
}

}  // namespace vesk_app
