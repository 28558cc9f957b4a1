#pragma once
// The texts other parts of the host post for the window named "main" (the launch URLs of a start
// among them). The "main" window takes them all at each of its ticks, so texts queued before the
// loop starts reach the application with that window's first tick.
#include <string>
#include <vector>

#include "framework/base/poison_mutex.h"

namespace vesk_app {

using PostedStringQueue = vesk::PoisonMutex<std::vector<std::string>>;

// The process-wide queue.
PostedStringQueue& posted_string_queue();

// The locked queue and whether a holder before left by an exception; the lock is released when
// the result goes out of scope.
PostedStringQueue::Locked lock_posted_string_queue(PostedStringQueue& queue = posted_string_queue());

// Appends a text; a poisoned queue skips it (false), since a holder that failed half way may have
// left the list in any state.
bool post_string_for_main(std::string text, PostedStringQueue& queue = posted_string_queue());

// Every queued text, oldest first, leaving the queue empty; a poisoned queue yields nothing.
std::vector<std::string> take_posted_strings(PostedStringQueue& queue = posted_string_queue());

}  // namespace vesk_app
