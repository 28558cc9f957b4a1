#pragma once
// Asynchronous work a Component starts while it is set up: the future goes into the async work of
// the surface whose arena the setup runs in, the host's pump polls it once per frame when woken,
// and its result goes to the Component's delivery callback on the UI thread, while the
// Component's Owner is still registered. Work of an Owner that is gone is dropped unpolled and
// its result is never delivered.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "framework/base/future.h"
#include "framework/ui/async_work.h"

namespace vesk_ui {

inline constexpr std::string_view setup_work_outside_setup_message =
    "vesk_ui::start_setup_work: called outside Component setup; start work from a Component's setup, which "
    "names the Owner its result goes to";

// Stops with the message above outside a Component setup, and with the setup-arena message when
// no arena is installed.
void start_setup_work(std::string label, BoxedFuture future, std::move_only_function<void(BoxedValue)> deliver);

// Boxes the result of a future of any type, so that a GPU request or any other vesk::Future can
// run as UI work.
template <class T>
class BoxingFuture final : public WorkFuture {
 public:
  explicit BoxingFuture(vesk::BoxedFuture<T> inner) : inner_(std::move(inner)) {}
  std::optional<BoxedValue> poll(const vesk::Waker& waker) override {
    std::optional<T> value = inner_->poll(waker);
    if (!value) return std::nullopt;
    return BoxedValue::of(std::move(*value));
  }

 private:
  vesk::BoxedFuture<T> inner_;
};

// The typed form: `deliver` receives the future's own value.
template <class T>
void start_setup_work(std::string label, vesk::BoxedFuture<T> future, std::move_only_function<void(T)> deliver) {
  start_setup_work(std::move(label), std::make_unique<BoxingFuture<T>>(std::move(future)),
                   [deliver = std::move(deliver)](BoxedValue boxed) mutable {
                     if (std::optional<T> value = boxed.take<T>()) deliver(std::move(*value));
                   });
}

}  // namespace vesk_ui
