#pragma once
// Processor features the hot loops choose their lanes by, asked once per process: the answer
// cannot change while it runs, and asking costs a call into the runtime's feature table.

namespace vesk_base {

inline bool cpu_has_avx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

}  // namespace vesk_base
