/*
 * Guards one list with a mutex, so a completion lands either in the current drain or in a later
 * one.
 */
#include "framework/host_services/completion.h"

#include <utility>

namespace vesk_host_services {

void CompletionInbox::push(HostCompletion completion) {
  const std::lock_guard lock(mutex_);
  items_.push_back(std::move(completion));
}

std::vector<HostCompletion> CompletionInbox::take_all() {
  std::vector<HostCompletion> out;
  const std::lock_guard lock(mutex_);
  // The swap takes constant time, so pushing threads wait briefly however many completions are
  // queued.
  out.swap(items_);
  return out;
}

std::size_t CompletionInbox::size() const {
  const std::lock_guard lock(mutex_);
  return items_.size();
}

void push_host_completion(CompletionInbox& inbox, HostCompletion completion) { inbox.push(std::move(completion)); }

}  // namespace vesk_host_services
