#pragma once
// In-process presenters for the host's presenter tests: a software surface that keeps what it was
// shown, and a factory whose two creations each succeed or fail as a test says.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/host_window/presenter_choice.h"

namespace vesk_app::presenter_fakes {

struct ShownFrames {
  std::vector<std::string> calls;
  std::vector<std::uint32_t> last;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class RecordingSurface final : public SoftwareSurface {
 public:
  explicit RecordingSurface(std::shared_ptr<ShownFrames> shown, std::uint32_t alpha = 0)
      : shown_(std::move(shown)), alpha_(alpha) {}
  std::expected<void, std::string> resize(std::uint32_t width, std::uint32_t height) override {
    shown_->calls.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
    shown_->width = width;
    shown_->height = height;
    return {};
  }
  std::expected<void, std::string> show(std::span<const std::uint32_t> words) override {
    shown_->calls.push_back("show");
    shown_->last.assign(words.begin(), words.end());
    return {};
  }
  std::expected<void, std::string> show_area(std::span<const std::uint32_t> words, SurfaceArea area) override {
    shown_->calls.push_back("show " + std::to_string(area.x0) + "," + std::to_string(area.y0) + " to " +
                            std::to_string(area.x1) + "," + std::to_string(area.y1));
    shown_->last.assign(words.begin(), words.end());
    return {};
  }
  std::uint32_t alpha_bits() const override { return alpha_; }

 private:
  std::shared_ptr<ShownFrames> shown_;
  std::uint32_t alpha_;
};

inline GeometryFunction fixed_geometry(WindowGeometry geometry) {
  return [geometry](const NativeWindow&) { return geometry; };
}

inline std::shared_ptr<CpuPresenter> cpu_presenter(const NativeWindow& window, std::shared_ptr<ShownFrames> shown,
                                                   WindowGeometry geometry) {
  auto presenter = std::make_shared<CpuPresenter>();
  presenter->window = window;
  presenter->geometry_source = window;
  presenter->surface = std::make_unique<RecordingSurface>(std::move(shown));
  presenter->geometry = fixed_geometry(geometry);
  return presenter;
}

// Fails the GPU creation with `gpu_error` when set, the CPU creation with `cpu_error` when set;
// the GPU presenter it makes has no compositor device (enough for the choice).
class ScriptedPresenterFactory final : public PresenterFactory {
 public:
  std::optional<PresentError> gpu_error;
  std::optional<PresentError> cpu_error;
  WindowGeometry geometry{2.0, 60.0, 800, 600, true};
  std::shared_ptr<ShownFrames> shown = std::make_shared<ShownFrames>();
  std::vector<bool> asked;  // the GPU flag of each creation

  std::expected<WindowPresenter, PresentError> create_window_presenter(const NativeWindow& window, bool gpu,
                                                                       std::uint8_t, const RateSettings&) override {
    asked.push_back(gpu);
    if (gpu) {
      if (gpu_error) return std::unexpected(*gpu_error);
      auto presenter = std::make_shared<GpuSurfacePresenter>();
      presenter->window = window;
      presenter->geometry = fixed_geometry(geometry);
      return GpuPresenterState{std::move(presenter), window};
    }
    if (cpu_error) return std::unexpected(*cpu_error);
    return CpuPresenterUnsized{cpu_presenter(window, shown, geometry)};
  }
};

}  // namespace vesk_app::presenter_fakes
