#pragma once
// One member of the per-thread reactive runtime: created on the thread's first use, released by a
// thread-exit destructor, and known to be gone afterwards. C++ runs a thread's thread_local
// destructors in the reverse order of their construction, and a destructor that releases nodes
// can run cleanups that reach other members, so each member names the members its release may
// need (`Tag::before_first_use` touches them), which are then built before it and torn down
// after it.
#include <cstdint>
#include <string_view>
#include <utility>

namespace vesk_ui {

inline constexpr std::string_view thread_member_destroyed_message =
    "cannot access a Thread Local Storage value during or after destruction";

// Stops the program with the message above.
[[noreturn]] void thread_member_destroyed();

template <class Tag, class T>
class ThreadMember {
 public:
  // The member, or nullptr once this thread has torn it down (for the few operations that do
  // nothing at that point instead of stopping).
  static T* try_get() {
    if (life == Life::TornDown) [[unlikely]]
      return nullptr;
    return &holder().value;
  }

  static T& get() {
    T* member = try_get();
    if (member == nullptr) [[unlikely]]
      thread_member_destroyed();
    return *member;
  }

 private:
  enum class Life : std::uint8_t { Unborn, Live, TornDown };

  struct Holder {
    Holder() {
      Tag::before_first_use();
      life = Life::Live;
    }
    ~Holder() {
      // Released while the member still answers (empty), so a cleanup run by this release may
      // look at it; only then is it gone.
      { T released = std::exchange(value, T{}); }
      life = Life::TornDown;
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    T value{};
  };

  static Holder& holder() {
    thread_local Holder member;
    return member;
  }

  // Trivially destructible, so it is still readable after the holder's destructor has run.
  static inline thread_local Life life = Life::Unborn;
};

}  // namespace vesk_ui
