#pragma once
// The view factories being built on this thread, innermost last, and the work deferred to the end
// of the outermost build. The call sites only explain where a scope or a node came from; the
// deferred callbacks (disposals postponed while a build runs) are what the nesting decides.
#include <optional>
#include <source_location>

#include "framework/ui/owner.h"

namespace vesk_ui {

// A view factory starts: its call site becomes the innermost frame.
void push_factory_build(std::source_location site = std::source_location::current());
// A view factory ends: pops the innermost frame (an empty stack stays empty). When the stack is
// then empty, runs the deferred callbacks first queued first, each after releasing the queue (so
// a callback may defer more, which run in the same loop); while an exception unwinds the thread
// they are dropped uncalled instead. Does nothing once the thread has torn its runtime down.
void end_factory_build();
// The innermost frame; none when no factory is being built or the thread is being torn down.
std::optional<std::source_location> current_factory_frame();
// Queues `callback` for the end of the outermost build while one runs; otherwise calls it now.
void defer_to_factory_build_end(Cleanup callback);

}  // namespace vesk_ui
