#pragma once
// The colour a window paints where its backdrop material would show when the platform cannot
// draw the material. Asked at every frame, so it can follow the appearance; straight sRGB alpha.
#include <array>
#include <functional>
#include <memory>

namespace vesk_app {

using BackdropFallback = std::shared_ptr<const std::function<std::array<float, 4>()>>;

}  // namespace vesk_app
