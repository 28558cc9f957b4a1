#pragma once
// Buffers a thread lends to the layouts it runs, one at a time, and takes back when each is done.
// A pass lays out many containers one after another, each with a scratch list of its children for
// the length of its layout; lending the lists spares an allocation and a free per container, and a
// thread keeps about as many as its layouts nest deep. Lists past `kKeptCapacity` entries are
// freed rather than kept, so a single large layout does not hold memory for the thread's life.
#include <cstddef>
#include <utility>
#include <vector>

namespace vesk_ui {

template <class T>
class SpareBuffers {
 public:
  static constexpr std::size_t kKeptCapacity = 256;

  // An empty list, with the room of one given back earlier when there is one.
  static std::vector<T> take() {
    std::vector<std::vector<T>>& kept = spares();
    if (kept.empty()) {
      // Room for every list lent out to come back: giving one back then never allocates.
      kept.reserve(kept.capacity() + 1);
      return {};
    }
    std::vector<T> buffer = std::move(kept.back());
    kept.pop_back();
    return buffer;
  }

  // Takes `buffer`'s room back for a later `take`; `buffer` is left empty.
  static void give(std::vector<T>& buffer) noexcept {
    std::vector<T> returned = std::move(buffer);
    if (returned.capacity() == 0 || returned.capacity() > kKeptCapacity) return;
    std::vector<std::vector<T>>& kept = spares();
    if (kept.size() == kept.capacity()) return;  // no room kept for it (it was not lent): freed
    returned.clear();
    kept.push_back(std::move(returned));
  }

 private:
  static std::vector<std::vector<T>>& spares() {
    thread_local std::vector<std::vector<T>> kept;
    return kept;
  }
};

// The room of one list a surface build fills and has done with, of any size, kept on the thread for
// the next build's: the entries of the last tree valued, the released elements, the projection's
// widest child list. A tree rebuilt every frame fills lists of its own size each time; storage freed
// and taken afresh each frame comes back as new pages to fault in, and a list grown element by
// element makes large requests, before each of which glibc merges every small block freed so far.
template <class T>
std::vector<T>& thread_spare() {
  thread_local std::vector<T> spare;
  return spare;
}

}  // namespace vesk_ui
