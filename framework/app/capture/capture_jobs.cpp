#include "framework/app/capture/capture_jobs.h"

#include <utility>
#include <variant>

#include "framework/app/capture/exit_capture.h"
#include "framework/app/capture/offscreen_node.h"
#include "framework/host_services/job_list.h"

namespace vesk_app {

std::vector<vesk_host_services::CaptureOp> read_capture_jobs(std::string_view text,
                                                             const vesk_identity::WarningSink& warn) {
  return vesk_host_services::read_job_list<vesk_host_services::CaptureOp>(text, warn);
}

CaptureSurface capture_surface_of(const HostWindow& window) {
  return CaptureSurface{window.product_root.ui_host.width, window.frame_driver.frame_counter,
                        window.presented_frame.size};
}

std::expected<CaptureResult, std::string> perform_capture_op(HostWindow& window,
                                                             const vesk_host_services::CaptureOp& op,
                                                             const PresentedPixelSource& source) {
  namespace target = vesk_host_services::capture_target;
  using Result = std::expected<CaptureResult, std::string>;
  return std::visit(
      [&](const auto& kind) -> Result {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, target::FullWindow>) {
          return std::unexpected(std::string(kFullWindowRefused));
        } else if constexpr (std::is_same_v<Kind, vesk_host_services::OffscreenImage>) {
          auto image = render_offscreen_node(window.product_root, window.clear_background, kind);
          if (!image) return std::unexpected(image.error());
          return write_capture_png(std::move(image->pixels), image->width, image->height);
        } else {
          std::optional<CaptureRect> rect;
          if (op.region) {
            auto pixels = capture_region_to_pixels(*op.region, capture_surface_of(window));
            if (!pixels) return std::unexpected(pixels.error());
            rect = *pixels;
          }
          return capture_primary_surface(window.presented_frame, rect, source);
        }
      },
      op.target);
}

void note_presented_frame(HostWindow& window) {
  window.presented_frame.pixel_source = 1;
  window.presented_frame.pixels.clear();
  window.presented_frame.size = window_frame_pixel_size(window);
}

PresentedPixelSource window_pixel_source(const HostWindow& window, const vesk::Clock& clock) {
  return [&window, &clock] { return read_window_frame(window, clock); };
}

void answer_capture_jobs(HostWindow& window, std::string_view list, const CaptureCompletion& complete,
                         const vesk::Clock& clock, const vesk_identity::WarningSink& warn) {
  const PresentedPixelSource source = window_pixel_source(window, clock);
  for (const vesk_host_services::CaptureOp& op : read_capture_jobs(list, warn)) {
    complete(op, perform_capture_op(window, op, source));
  }
}

void answer_posted_captures(HostWindow& window, vesk_host_services::HostFedServices& services,
                            const vesk::Clock& clock, const vesk_identity::WarningSink& warn) {
  const std::vector<std::string> lists = std::exchange(services.capture_lists, {});
  const CaptureCompletion file_answer = [&services](const vesk_host_services::CaptureOp& op,
                                                    std::expected<CaptureResult, std::string> outcome) {
    services.capture_answers.push_back({op, std::move(outcome)});
  };
  for (const std::string& list : lists) answer_capture_jobs(window, list, file_answer, clock, warn);
}

}  // namespace vesk_app
