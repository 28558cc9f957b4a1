#pragma once
// The inherited writing direction: each thread keeps one byte (0 left-to-right, 1 right-to-left),
// 0 at thread start. The driver sets it for the duration of an element's layout, so descendants
// whose `direction` is 2 (inherit) take their parent's.
#include <cstdint>

namespace vesk_ui {

inline constexpr std::uint8_t kDirectionLtr = 0;
inline constexpr std::uint8_t kDirectionRtl = 1;
inline constexpr std::uint8_t kDirectionInherit = 2;

namespace layout_direction_detail {
// Constant at thread start, so a read from any file is a plain thread-local load rather than a
// call that would set the byte up first: every layout call reads it.
extern constinit thread_local std::uint8_t current_direction;
}  // namespace layout_direction_detail

inline std::uint8_t current_layout_direction() { return layout_direction_detail::current_direction; }

// Sets the thread's byte and puts the previous value back on every way out of the scope.
class ScopedLayoutDirection {
 public:
  explicit ScopedLayoutDirection(std::uint8_t direction);
  ~ScopedLayoutDirection();
  ScopedLayoutDirection(const ScopedLayoutDirection&) = delete;
  ScopedLayoutDirection& operator=(const ScopedLayoutDirection&) = delete;

 private:
  std::uint8_t previous_;
};

}  // namespace vesk_ui
