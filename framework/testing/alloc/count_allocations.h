#pragma once
// Counts the calling thread's heap allocations and frees while a CountAllocations is alive, so a
// test can show that real-time code allocates nothing. Only executables that link
// vesk_testing_alloc have it: it replaces the global operator new and delete.
#include <cstddef>
#include <cstdint>

namespace vesk_testing {

struct AllocationCounts {
  std::uint64_t allocations = 0;
  std::uint64_t frees = 0;
  bool operator==(const AllocationCounts&) const = default;
};

class CountAllocations {
 public:
  CountAllocations();
  ~CountAllocations();
  CountAllocations(const CountAllocations&) = delete;
  CountAllocations& operator=(const CountAllocations&) = delete;

  // What this thread allocated and freed since construction.
  AllocationCounts counts() const;
  // The largest single request this thread made since construction, in bytes (0 when none);
  // read it while no inner CountAllocations is alive.
  std::size_t largest_request() const;

 private:
  AllocationCounts before_;
  std::size_t largest_before_;
  bool outer_;
};

// Fails one of the calling thread's allocations while it is alive: the one after `succeeding`
// more, for a test to show that running out of memory at any point leaves a state whole. The
// throwing operator new throws std::bad_alloc there, the nothrow forms return null.
class FailAllocation {
 public:
  explicit FailAllocation(std::uint64_t succeeding);
  ~FailAllocation();
  FailAllocation(const FailAllocation&) = delete;
  FailAllocation& operator=(const FailAllocation&) = delete;

  // Whether the allocation failed: false when fewer were made.
  bool failed() const;
};

}  // namespace vesk_testing
