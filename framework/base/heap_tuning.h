#pragma once
// How the process's heap is set up for a program that builds and frees large trees every frame:
// the memory one frame frees is kept for the next, so that a frame does not wait for the kernel to
// hand the same pages over again.

namespace vesk {

// glibc gives the top of the heap back to the system once freed memory leaves it free (above the
// trim threshold), and maps each block larger than the mmap threshold apart, unmapping it when it
// is freed. Setting the first fixes the second at its 128 KB start, where glibc would otherwise
// raise it as such blocks are freed: every larger block (a large pass's index, a long child list)
// would then be faulted in anew by every frame. Both are raised: the trim threshold to 256 MB, the
// mmap threshold to 32 MB, the largest glibc takes. Whether glibc took both; under an allocator
// of its own (a sanitizer's) they are refused or have no effect, and the process runs on as it
// would have. Called once, first thing, before any other thread allocates.
bool keep_freed_memory();

}  // namespace vesk
