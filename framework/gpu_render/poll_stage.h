#pragma once
// One stage of a multi-part GPU build: the stage's future is made on first poll and dropped as
// soon as it completes, so a finished stage holds nothing while the next one runs.
#include <optional>
#include <utility>

#include "framework/base/waker.h"

namespace vesk_render {

// Polls `build` (already made): empty while pending, else its outcome, the build dropped.
template <class Build, class Result = typename decltype(std::declval<Build&>().poll(vesk::Waker()))::value_type>
std::optional<Result> poll_stage(std::optional<Build>& build, const vesk::Waker& waker) {
  auto done = build->poll(waker);
  if (!done) return std::nullopt;
  build.reset();
  return std::move(*done);
}

}  // namespace vesk_render
