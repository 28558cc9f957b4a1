/*
 * Replaces the global allocation operators with versions built on malloc and free that count per
 * thread and can make one chosen allocation fail. CountAllocations switches counting on and
 * reports the difference from the totals at its start, while FailAllocation sets a countdown that
 * allocate consumes. All state is thread_local, so a guard must be created, read and destroyed on
 * one thread, and nested CountAllocations must end in reverse order.
 */
#include "framework/testing/alloc/count_allocations.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace vesk_testing {
namespace {

thread_local bool counting = false;
thread_local AllocationCounts totals;
// The largest request since the innermost live CountAllocations began; an inner one hands its
// largest back to the outer when it ends.
thread_local std::size_t largest = 0;
// While a FailAllocation is alive and has not failed one yet: how many allocations succeed before
// one fails; -1 otherwise.
thread_local std::int64_t before_failure = -1;

void* allocate(std::size_t size, std::size_t alignment) {
  // Counted before the failure test below, so a request that is made to fail still counts as an
  // allocation.
  if (counting) {
    ++totals.allocations;
    if (size > largest) largest = size;
  }
  // With a countdown of 2, two calls succeed and take it to 1 and 0; the third sees 0, leaves -1
  // and fails. Later calls succeed again.
  if (before_failure >= 0 && before_failure-- == 0) return nullptr;
  // malloc(0) may return null, which callers would take for exhausted memory.
  if (size == 0) size = 1;
  void* p = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    p = std::malloc(size);
  } else {
    // Rounds up to a multiple of the alignment for aligned_alloc: 100 bytes at 64 become 128. The
    // recorded largest request stays 100.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    p = std::aligned_alloc(alignment, rounded);
  }
  return p;
}

void release(void* p) {
  if (p == nullptr) return;
  // Blocks allocated before counting began are counted here too, so frees can exceed allocations.
  if (counting) ++totals.frees;
  std::free(p);
}

void* allocate_or_throw(std::size_t size, std::size_t alignment) {
  void* p = allocate(size, alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

// The initializers must read largest and counting before the body changes them. outer_ is true
// only when no other guard was counting.
CountAllocations::CountAllocations() : before_(totals), largest_before_(largest), outer_(!counting) {
  counting = true;
  largest = 0;
}
CountAllocations::~CountAllocations() {
  if (outer_) counting = false;
  // Keeps the larger value: 100 before and 40 inside leave 100 for the outer guard.
  if (largest_before_ > largest) largest = largest_before_;
}
std::size_t CountAllocations::largest_request() const { return largest; }
AllocationCounts CountAllocations::counts() const {
  return {totals.allocations - before_.allocations, totals.frees - before_.frees};
}

FailAllocation::FailAllocation(std::uint64_t succeeding) {
  before_failure = static_cast<std::int64_t>(succeeding);
}
// Cancels a countdown that never ran out. The variable is shared, so only one such guard can be in
// use per thread.
FailAllocation::~FailAllocation() { before_failure = -1; }
bool FailAllocation::failed() const { return before_failure < 0; }

}  // namespace vesk_testing

using vesk_testing::allocate;
using vesk_testing::allocate_or_throw;
using vesk_testing::release;

// Alignment 0 selects the malloc branch.
void* operator new(std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new[](std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return allocate_or_throw(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) {
  return allocate_or_throw(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(a));
}
// Every form can share release, because free accepts blocks from both malloc and aligned_alloc.
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
