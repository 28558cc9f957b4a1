/*
 * Turns the document's animations into playback channels. Each channel's target path and
 * interpolation name become enum values, its key times and outputs are read as floats, and the
 * outputs are cut into elements whose count must equal the keys times the elements per key. A
 * skipped channel adds a warning and the loop moves on, while any other problem returns an error
 * and drops the animations converted so far. The warnings list is the caller's and keeps what was
 * added before a failure.
 */
#include "framework/assets/gltf/animation_convert.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "framework/assets/gltf/accessors.h"
#include "framework/assets/gltf/attribute_lists.h"
#include "framework/text/quoted_text.h"

namespace vesk_assets::gltf {

namespace animation_convert_detail {

// Below this length a rotation key has no direction worth keeping and becomes the identity.
constexpr float kShortestRotation = 1e-12f;

// Matches exactly, case included. No match makes the caller skip the channel with a warning
// instead of failing.
std::optional<model::ChannelPath> channel_path(const std::string& path) {
  if (path == "translation") return model::ChannelPath::Translation;
  if (path == "rotation") return model::ChannelPath::Rotation;
  if (path == "scale") return model::ChannelPath::Scale;
  if (path == "weights") return model::ChannelPath::Weights;
  return std::nullopt;
}

// Unlike an unknown path, an unknown name here fails the import, because the caller could not tell
// how many elements each key needs.
std::optional<model::Interpolation> interpolation_of(const std::string& text) {
  if (text == "STEP") return model::Interpolation::Step;
  if (text == "LINEAR") return model::Interpolation::Linear;
  if (text == "CUBICSPLINE") return model::Interpolation::CubicSpline;
  return std::nullopt;
}

// An empty list passes, so the caller refuses that case itself. Finiteness is tested first so that
// a single NaN or infinite key is caught as well. Equal neighbours fail too: 0, 0.5, 0.5 is
// refused at the third key.
bool times_increase(const std::vector<float>& times) {
  for (std::size_t i = 0; i < times.size(); ++i) {
    if (!std::isfinite(times[i])) return false;
    if (i > 0 && !(times[i] > times[i - 1])) return false;
  }
  return true;
}

model::Float4 unit_rotation(const model::Float4& q) {
  const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  // The negated comparison also sends a NaN length to the identity, which `length <=
  // kShortestRotation` would let through. The identity has its 1 in the last place because w is
  // stored last.
  if (!(length > kShortestRotation)) return {0.0f, 0.0f, 0.0f, 1.0f};
  return {q[0] / length, q[1] / length, q[2] / length, q[3] / length};
}

// The count travels beside the keys because the caller checks it without looking into the variant.
// For weights an element is a whole group of `width` floats, not one float.
struct ShapedOutput {
  model::AnimationChannelOutputs output;
  std::size_t elements = 0;
};

// `keyframe_elements` must not be 0, since the weights case divides by it; the caller ensures this
// by refusing empty key times first. The error is a bare reason that the caller wraps with the
// animation and channel.
std::expected<ShapedOutput, std::string> shape_output(model::ChannelPath path, const AccessorValues<float>& read,
                                                      std::size_t keyframe_elements) {
  switch (path) {
    case model::ChannelPath::Rotation: {
      auto elements = to_vec4_list(read.values, read.components);
      for (auto& q : elements) q = unit_rotation(q);
      const std::size_t count = elements.size();
      return ShapedOutput{model::QuatKeys{std::move(elements)}, count};
    }
    case model::ChannelPath::Translation:
    case model::ChannelPath::Scale: {
      auto elements = to_vec3_list(read.values, read.components);
      const std::size_t count = elements.size();
      return ShapedOutput{model::Vec3Keys{std::move(elements)}, count};
    }
    case model::ChannelPath::Weights: {
      const std::size_t values = read.values.size();
      // The morph target count is not known here, so it is derived from the data: 6 weights for 3
      // linear keys give a width of 2 and 3 elements, while 7 weights are refused.
      if (values % keyframe_elements != 0)
        return std::unexpected(
            fmt::format("{} weight values do not divide into {} keyframe elements", values, keyframe_elements));
      const std::size_t width = values / keyframe_elements;
      // No weights at all divide evenly and give width 0. Reporting 0 elements avoids dividing by
      // zero and lets the caller's count check fail the channel.
      const std::size_t count = width == 0 ? 0 : values / width;
      return ShapedOutput{model::WeightKeys{width, read.values}, count};
    }
  }
  return std::unexpected(std::string("unknown channel path"));
}

}  // namespace animation_convert_detail

std::expected<model::GltfAnimation, GltfError> convert_animation(const Root& root, const ResolvedBuffers& buffers,
                                                                 std::size_t node_count, Index position,
                                                                 const Animation& animation,
                                                                 std::vector<model::GltfWarning>& warnings) {
  using namespace animation_convert_detail;
  model::GltfAnimation out;
  out.name = animation.name;
  for (std::size_t c = 0; c < animation.channels.size(); ++c) {
    const Channel& channel = animation.channels[c];
    // Errors name the channel by its place in the document, which can differ from its place in
    // `out.channels` once a channel has been skipped.
    const auto fail = [&](std::string reason) {
      return std::unexpected(GltfError{errors::Animation{position, c, std::move(reason)}});
    };
    const std::optional<model::ChannelPath> path = channel_path(channel.target.path);
    if (!path || !channel.target.node) {
      warnings.emplace_back(model::SkippedChannel{position, c});
      continue;
    }
    const Index node = *channel.target.node;
    if (node >= node_count) return fail(fmt::format("targets node {}, which does not exist", node));
    if (channel.sampler >= animation.samplers.size())
      return fail(fmt::format("sampler {} does not exist", channel.sampler));
    const AnimationSampler& sampler = animation.samplers[channel.sampler];
    const std::optional<model::Interpolation> interpolation = interpolation_of(sampler.interpolation);
    if (!interpolation)
      return fail(fmt::format("unknown interpolation {}", vesk_text::quoted_text(sampler.interpolation)));
    // A cubic spline key has three output elements, so 4 keys need 12 of them; the other modes
    // need one per key.
    const std::size_t per_key = *interpolation == model::Interpolation::CubicSpline ? 3 : 1;

    auto input = read_accessor_f32(root, buffers, sampler.input);
    if (!input) return std::unexpected(std::move(input.error()));
    std::vector<float> times = std::move(input->values);
    // Has to come before `shape_output`, which takes a remainder by the key count, and before
    // `times.back()`.
    if (times.empty()) return fail("sampler input has no keys");
    if (!times_increase(times)) return fail("key times must be finite and strictly increasing");

    auto read = read_accessor_f32(root, buffers, sampler.output);
    if (!read) return std::unexpected(std::move(read.error()));
    const std::size_t keyframe_elements = times.size() * per_key;
    auto shaped = shape_output(*path, *read, keyframe_elements);
    if (!shaped) return fail(std::move(shaped.error()));
    // Weights with a width above 0 match by construction, so this mostly guards vectors and
    // rotations: 5 translations for 4 linear keys end here.
    if (shaped->elements != keyframe_elements) {
      return fail(
          fmt::format("{} output elements for {} keys ({} per key)", shaped->elements, times.size(), per_key));
    }

    // Times increase strictly, so the last key is the channel's latest. It has to be read before
    // the next statement moves the list away.
    out.duration = std::max(out.duration, times.back());
    out.channels.push_back(
        model::AnimationChannel{node, *path, *interpolation, std::move(times), std::move(shaped->output)});
  }
  return out;
}

std::expected<std::vector<model::GltfAnimation>, GltfError> convert_animations(
    const Root& root, const ResolvedBuffers& buffers, std::vector<model::GltfWarning>& warnings) {
  std::vector<model::GltfAnimation> animations;
  animations.reserve(root.animations.size());
  for (std::size_t position = 0; position < root.animations.size(); ++position) {
    auto animation = convert_animation(root, buffers, root.nodes.size(), position, root.animations[position], warnings);
    if (!animation) return std::unexpected(std::move(animation.error()));
    animations.push_back(std::move(*animation));
  }
  return animations;
}

}  // namespace vesk_assets::gltf
