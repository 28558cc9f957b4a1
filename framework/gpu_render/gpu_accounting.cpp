/*
 * Hands out a thread-local record, zeroed when the thread first asks.
 */
#include "framework/gpu_render/gpu_accounting.h"

namespace vesk_render {

GpuAccounting& gpu_accounting() {
  thread_local GpuAccounting accounting;
  return accounting;
}

}  // namespace vesk_render
