#include "framework/host_services/uuid_v7.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <mutex>

#include "framework/base/fatal.h"

namespace vesk_host_services {

namespace {

void fill_random(std::uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::getrandom(out + done, size - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      vesk::fatal("vesk_host_services: the system gave no random bytes for a new id");
    }
    done += static_cast<std::size_t>(got);
  }
}

// The last time and counter handed out; ids of one process never repeat or go backwards, also
// when the clock does.
struct Sequence {
  std::mutex mutex;
  std::uint64_t last_ms = 0;
  std::uint16_t counter = 0;
};

Sequence& sequence() {
  static Sequence s;
  return s;
}

}  // namespace

vesk_identity::Id128 new_uuid_v7_at(std::uint64_t unix_ms) {
  std::uint8_t random[10];
  fill_random(random, sizeof random);

  std::uint64_t ms = 0;
  std::uint16_t counter = 0;
  {
    Sequence& s = sequence();
    const std::lock_guard lock(s.mutex);
    if (unix_ms > s.last_ms) {
      s.last_ms = unix_ms;
      // A random start with the top bit clear leaves room to count up within the millisecond.
      s.counter = static_cast<std::uint16_t>(((random[0] << 8) | random[1]) & 0x07ff);
    } else if (s.counter < 0x0fff) {
      ++s.counter;
    } else {
      ++s.last_ms;  // the counter is spent: borrow the next millisecond
      s.counter = 0;
    }
    ms = s.last_ms;
    counter = s.counter;
  }

  vesk_identity::Id128 id;
  for (int i = 0; i < 6; ++i) id.bytes[i] = static_cast<std::uint8_t>(ms >> (8 * (5 - i)));
  id.bytes[6] = static_cast<std::uint8_t>(0x70 | ((counter >> 8) & 0x0f));
  id.bytes[7] = static_cast<std::uint8_t>(counter & 0xff);
  id.bytes[8] = static_cast<std::uint8_t>(0x80 | (random[2] & 0x3f));
  for (int i = 9; i < 16; ++i) id.bytes[i] = random[i - 6];
  return id;
}

vesk_identity::Id128 new_uuid_v7() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return new_uuid_v7_at(ms < 0 ? 0 : static_cast<std::uint64_t>(ms));
}

}  // namespace vesk_host_services
