#pragma once
// Which presenter a window draws through. The empty slot is a state of its own, so a window that
// has no presenter yet (or lost it) is never confused with one holding a broken presenter. The
// presenters are defined with their implementations; the slot holds them by shared ownership so
// that this header needs only their names.
#include <memory>
#include <variant>

#include "framework/app/shell/window_queries.h"

namespace vesk_app {

class CpuPresenter;
class GpuSurfacePresenter;

struct NoPresenter {};
// A CPU presenter whose surface has not been given the window's size yet.
struct CpuPresenterUnsized {
  std::shared_ptr<CpuPresenter> presenter;
};
struct CpuPresenterSized {
  std::shared_ptr<CpuPresenter> presenter;
};
struct GpuPresenterState {
  std::shared_ptr<GpuSurfacePresenter> presenter;
  NativeWindow window;
};

using PresenterSlot = std::variant<NoPresenter, CpuPresenterUnsized, CpuPresenterSized, GpuPresenterState>;

}  // namespace vesk_app
