#pragma once
// The presenters of X11 windows: the GPU presenter on a Dawn surface made from the window's Xlib
// display and window, and the CPU presenter on an XImage of the window.
#include <filesystem>
#include <memory>

#include "framework/app/host_window/presenter_choice.h"
#include "framework/app/shell/main_queue.h"
#include "framework/gpu_render/gpu_options.h"

namespace vesk_app::x11_shell {

class X11PresenterFactory final : public PresenterFactory {
 public:
  // `library` is the Dawn library the GPU presenter loads (the framework's default path unless a
  // test names another); `options` choose its adapter.
  X11PresenterFactory(MainQueue& queue, std::filesystem::path library, vesk_render::GpuOptions options = {});

  std::expected<WindowPresenter, PresentError> create_window_presenter(const NativeWindow& window, bool gpu,
                                                                       std::uint8_t present_mode,
                                                                       const RateSettings& settings) override;

  // Off: the CPU presenter puts its image through the socket even where MIT-SHM is offered.
  bool shared_memory = true;

 private:
  std::expected<WindowPresenter, PresentError> create_gpu(const NativeWindow& window, std::uint8_t present_mode,
                                                          const RateSettings& settings);
  std::expected<WindowPresenter, PresentError> create_cpu(const NativeWindow& window);

  MainQueue& queue_;
  std::filesystem::path library_path_;
  vesk_render::GpuOptions options_;
};

}  // namespace vesk_app::x11_shell
