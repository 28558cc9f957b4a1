#pragma once
// One stage of a multi-part GPU build: the stage's future is made on first poll and dropped as
// soon as it completes, so a finished stage holds nothing while the next one runs.
#include <expected>
#include <optional>
#include <utility>

#include "framework/base/waker.h"
#include "framework/render/error.h"

namespace vesk_render {

// Polls `build` (already made): empty while pending, else its outcome, the build dropped.
template <class Build, class Result = typename decltype(std::declval<Build&>().poll(vesk::Waker()))::value_type>
std::optional<Result> poll_stage(std::optional<Build>& build, const vesk::Waker& waker) {
  auto done = build->poll(waker);
  if (!done) return std::nullopt;
  build.reset();
  return std::move(*done);
}

// A whole stage: `start(build)` makes the future on the first poll, `finish(value)` takes its
// value. Empty while pending, else the stage's outcome.
using StageStep = std::optional<std::expected<void, RenderError>>;
template <class Build, class Start, class Finish>
StageStep drive_stage(std::optional<Build>& build, const vesk::Waker& waker, Start&& start, Finish&& finish) {
  if (!build) start(build);
  auto done = poll_stage(build, waker);
  if (!done) return std::nullopt;
  if (!*done) return std::unexpected(std::move(done->error()));
  finish(std::move(**done));
  return std::expected<void, RenderError>();
}

}  // namespace vesk_render
