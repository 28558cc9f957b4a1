#include "framework/runtime/channel_async.h"

#include <random>

namespace vesk_runtime::detail {

bool coin_flip() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return (generator() & 1u) != 0;
}

}  // namespace vesk_runtime::detail
