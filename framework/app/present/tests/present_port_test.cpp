/*
 * Drives the present port with frames made by hand and checks what each present leaves behind: the
 * status, the clock, the last present record, the completion queue and the canvas buffer. A frame
 * is checked for its stamp, epoch and payload, and its outcome goes through the port's queue as a
 * completion, for these refused frames too. Port state carries over from frame to frame, so tests
 * of order present several frames on one rig, while each table row gets a new one.
 */
#include <gtest/gtest.h>

#include "framework/app/present/present_port.h"
#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/surface_capabilities.h"

namespace vesk_app {
namespace {

// A registered window surface, its port, and the canvas buffer frames give their pixels back to.
struct PortRig {
  // Must stay above `surface`: members are initialized in the order of their declaration, and
  // creating the surface uses the registry.
  std::shared_ptr<SurfaceRegistry> registry = std::make_shared<SurfaceRegistry>(coordinator_for("port"));
  ViewSurface surface = *create_view_surface(registry, "window", window_capabilities());
  PresentPort port;
  std::vector<std::uint8_t> canvas;

  std::shared_ptr<PresentFrame> frame(std::uint64_t epoch, std::optional<FramePayload> payload = NoPixels{},
                                      std::uint32_t width = 2, std::uint32_t height = 2) const {
    auto made = std::make_shared<PresentFrame>();
    // Graph and frame start with the same stamp, taken from the surface's own profile, so a frame
    // is current unless a test changes it. The epoch serves as the sequence too.
    made->graph.stamp = GraphStamp{epoch, profile_stamp(surface.profile)};
    made->stamp = made->graph.stamp;
    made->payload = std::move(payload);
    made->sequence = epoch;
    made->pixel_width = width;
    made->pixel_height = height;
    made->layout = LayoutValues{3, 4, 5, 1, 6};
    return made;
  }
  // Takes the pointer by value, so a caller that moves it in gives up its reference; this decides
  // whether the pixels are moved or copied back to the canvas.
  std::string present(std::shared_ptr<PresentFrame> made) {
    const auto result = present_surface_frame(port, surface, std::move(made), canvas);
    return result ? "ok" : to_string(result.error());
  }
};

std::vector<std::uint8_t> bytes(std::size_t count) { return std::vector<std::uint8_t>(count, 7); }

TEST(PresentPort, PayloadChecks) {
  struct Case {
    const char* what;
    std::optional<FramePayload> payload;
    std::uint32_t width, height;
    const char* result;
  };
  // 2 x 2 pixels of 4 bytes need 16. A zero width with 16 bytes reports an empty payload and not a
  // size mismatch, so emptiness takes precedence over the length. `NoPixels` is a valid payload,
  // unlike an absent one.
  const Case cases[] = {
      {"2 x 2 with 16 bytes", bytes(16), 2, 2, "ok"},
      {"2 x 2 with 12 bytes", bytes(12), 2, 2, "Surface: InvalidFramePayload(\"present_payload_size_mismatch\")"},
      {"no bytes at all", bytes(0), 2, 2, "Surface: InvalidFramePayload(\"present_payload_size_mismatch\")"},
      {"a GPU frame without pixels", NoPixels{}, 2, 2, "ok"},
      {"no payload record", std::nullopt, 2, 2, "Surface: InvalidFramePayload(\"missing_present_payload\")"},
      {"a zero width", bytes(16), 0, 2, "Surface: InvalidFramePayload(\"empty_present_payload\")"},
  };
  for (const Case& c : cases) {
    PortRig rig;
    EXPECT_EQ(rig.present(rig.frame(1, c.payload, c.width, c.height)), c.result) << c.what;
    const bool ok = std::string_view(c.result) == "ok";
    EXPECT_EQ(rig.port.last_status,
              static_cast<std::uint8_t>(ok ? SurfaceCompletion::Presented : SurfaceCompletion::Failed))
        << c.what;
    EXPECT_TRUE(rig.port.queue.empty()) << c.what << ": nothing stays queued";
    EXPECT_EQ(rig.port.clock, ok ? kPresentClockStep : 0U) << c.what;
  }
}

TEST(PresentPort, EpochOrderAndTheLastPresentRecord) {
  PortRig rig;
  EXPECT_EQ(rig.port.last_status, kNoCompletionYet);
  EXPECT_EQ(rig.present(rig.frame(8)), "ok");
  EXPECT_EQ(rig.port.last_submitted, 8U);
  EXPECT_EQ(rig.port.last_completed, 8U);
  EXPECT_EQ(rig.port.last_present, (LastPresent{8, 8, 3, 4, 5, 6, 4, 1, 1}));

  // The same epoch again is superseded, while a lower one is an error; of the two, only the
  // superseded frame moves the clock.
  EXPECT_EQ(rig.present(rig.frame(8)), "Surface completion: Superseded");
  EXPECT_EQ(rig.port.last_status, static_cast<std::uint8_t>(SurfaceCompletion::Superseded));
  EXPECT_EQ(rig.port.clock, 2 * kPresentClockStep) << "a superseded frame still advances the clock";
  EXPECT_EQ(rig.port.last_present.presented_frames, 2U);

  EXPECT_EQ(rig.present(rig.frame(7)), "Surface: EpochRegressed { last_complete: Epoch(8), got: Epoch(7) }");
  EXPECT_EQ(rig.port.last_status, static_cast<std::uint8_t>(SurfaceCompletion::Failed));
  EXPECT_EQ(rig.port.last_submitted, 8U);
  EXPECT_EQ(rig.port.clock, 2 * kPresentClockStep);
  // Three frames took the numbers 1 to 3, the refused one among them.
  EXPECT_EQ(rig.port.next_submission, 4U) << "every checked frame took a submission number";
  EXPECT_TRUE(rig.port.queue.empty());
}

TEST(PresentPort, StaleFramesAndALostSurface) {
  struct Case {
    const char* what;
    std::function<void(PortRig&, PresentFrame&)> change;
    const char* result;
  };
  // The first two rows change the frame's own stamp and leave the graph's alone. The XOR flips one
  // bit, so the digest differs whatever its value was.
  const Case cases[] = {
      {"another revision", [](PortRig&, PresentFrame& f) { f.stamp.profile.revision = 9; },
       "Surface: StaleProfileRevision { expected: 1, got: 9 }"},
      {"another digest", [](PortRig&, PresentFrame& f) { f.stamp.profile.digest[0] ^= 1; }, "Surface: StaleProfileDigest"},
      {"disposed", [](PortRig& rig, PresentFrame&) { rig.port.disposed = true; }, "Surface: Disposed"},
  };
  for (const Case& c : cases) {
    PortRig rig;
    auto made = rig.frame(1);
    c.change(rig, *made);
    EXPECT_EQ(rig.present(made), c.result) << c.what;
    EXPECT_TRUE(rig.port.queue.empty()) << c.what << ": the Failed submission was delivered";
  }

  PortRig rig;
  auto other = rig.frame(1);
  other->stamp.profile.identity.generation = 5;
  EXPECT_NE(rig.present(other).find("Surface: StaleSurface {"), std::string::npos);

  release_view_surface(rig.surface);
  // Two epochs show that the loss lasts. Clearing the canvas first means that the bytes found
  // there came from this frame.
  for (std::uint64_t epoch = 2; epoch <= 3; ++epoch) {
    rig.canvas.clear();
    const std::string result = rig.present(rig.frame(epoch, bytes(16)));
    EXPECT_EQ(result.rfind("Surface: LostSurface(", 0), 0U) << result;
    EXPECT_EQ(rig.canvas, bytes(16)) << "the pixels come back on failure too";
  }
}

TEST(PresentPort, PixelsComeBackMovedOrCopied) {
  PortRig rig;
  auto only = rig.frame(1, bytes(16));
  // Read before the move, since `only` is null afterwards; an equal address later proves that the
  // bytes were not copied.
  const std::uint8_t* buffer = std::get<std::vector<std::uint8_t>>(*only->payload).data();
  EXPECT_EQ(rig.present(std::move(only)), "ok");
  EXPECT_EQ(rig.canvas.data(), buffer) << "the last reference moves its buffer back";

  auto shared = rig.frame(2, bytes(16));
  const auto keeper = shared;
  EXPECT_EQ(rig.present(shared), "ok");
  EXPECT_EQ(rig.canvas, bytes(16));
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(*keeper->payload), bytes(16)) << "a shared frame keeps its pixels";
}

TEST(PresentPort, UndeliverableEntriesStayQueued) {
  PortRig rig;
  const auto poisoned = std::make_shared<CompletionSink>();
  poisoned->poison();
  const PresentSubmission submission{};
  ASSERT_TRUE(port_push(rig.port, poisoned, 100, submission, SurfaceCompletion::Presented));
  // The poisoned entry at the head holds back the frame's own, so the present fails and nothing
  // completes.
  EXPECT_EQ(rig.present(rig.frame(1)), "Surface: CompletionSinkUnavailable");
  EXPECT_EQ(rig.port.queue.size(), 2U) << "the poisoned entry and the frame's own behind it";
  EXPECT_FALSE(rig.port.last_completed.has_value());

  // Two entries are queued already, so 62 more fill the 64 places. One of the 64 is the frame's
  // own and holds another sink.
  while (rig.port.queue.size() < rig.port.capacity) {
    ASSERT_TRUE(port_push(rig.port, poisoned, 100, submission, SurfaceCompletion::Presented));
  }
  const auto full = port_push(rig.port, poisoned, 100, submission, SurfaceCompletion::Presented);
  ASSERT_FALSE(full);
  EXPECT_TRUE(std::holds_alternative<surface_error::SubmissionQueueFull>(full.error()));
  // 63 queued entries hold it besides this test: the refused push released its reference.
  EXPECT_EQ(poisoned.use_count(), 64);
  EXPECT_EQ(rig.present(rig.frame(2)), "Surface: SubmissionQueueFull");
  EXPECT_EQ(rig.port.queue.size(), 64U) << "nothing more was queued";

  // A sink that already holds its one completion refuses the next.
  PortRig second;
  const auto holding = std::make_shared<CompletionSink>();
  ASSERT_EQ(holding->deliver(CompletionRecord{}), CompletionSink::Delivery::Delivered);
  ASSERT_TRUE(port_push(second.port, holding, 100, submission, SurfaceCompletion::Presented));
  // The entry refused at the head stops delivery here too, but with an error of its own, and the
  // frame's entry waits behind it.
  EXPECT_EQ(second.present(second.frame(1)), "Surface: CompletionQueueFull");
  EXPECT_EQ(second.port.queue.size(), 2U);
}

}  // namespace
}  // namespace vesk_app
