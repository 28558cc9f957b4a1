#pragma once
// Values appended one by one and never moved or removed while the store lives, so a reference to
// one stays valid: they sit in chunks made as needed, each reserved whole when made, the first
// holding 2^kFirstChunkBits and each next one twice as many up to 2^kLastChunkBits. The chunks are
// kept small (a few pages of nodes): a pass's store freed whole in large blocks left the top of
// the heap free, which the allocator gave back to the system and the next pass faulted in again.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace vesk_ui {

template <class T>
class StableStore {
 public:
  // A value made in place from `args`.
  template <class... Args>
  T& append(Args&&... args) {
    if (chunks_.empty() || chunks_.back().size() == chunks_.back().capacity()) {
      const std::size_t bits = std::min(kFirstChunkBits + chunks_.size(), kLastChunkBits);
      chunks_.emplace_back().reserve(std::size_t{1} << bits);
    }
    return chunks_.back().emplace_back(std::forward<Args>(args)...);
  }

 private:
  static constexpr std::size_t kFirstChunkBits = 3;
  static constexpr std::size_t kLastChunkBits = 6;
  std::vector<std::vector<T>> chunks_;
};

}  // namespace vesk_ui
