#pragma once
// What the rendering thread holds on the GPU: the gauge of live GPU objects (bind groups the
// bind cache keeps, among others) and the byte total of the tracked objects. One record per
// thread, since every GPU object is made and dropped on the thread that renders.
#include <cstdint>

namespace vesk_render {

struct GpuAccounting {
  std::int64_t live_objects = 0;
  std::int64_t bytes = 0;  // every tracked object subtracts its size when it is dropped
};

// The calling thread's record.
GpuAccounting& gpu_accounting();

}  // namespace vesk_render
