#pragma once
// Document records of cameras and animations. The camera type and the channel path stay text
// and no index is checked against its list: the camera conversion and the animation import do.
#include <optional>
#include <string>
#include <vector>

#include "framework/assets/gltf/data_rules.h"
#include "framework/json/json.h"

namespace vesk_assets::gltf {

struct Perspective {
  std::optional<float> aspect_ratio;
  float yfov = 0.0f;
  std::optional<float> zfar;  // none: an infinite projection
  float znear = 0.0f;
  bool operator==(const Perspective&) const = default;
};

struct Orthographic {
  float xmag = 0.0f;
  float ymag = 0.0f;
  float zfar = 0.0f;
  float znear = 0.0f;
  bool operator==(const Orthographic&) const = default;
};

// Either projection, both or neither may be present; which must be is the conversion's rule.
struct Camera {
  std::optional<std::string> name;
  std::string type;
  std::optional<Perspective> perspective;
  std::optional<Orthographic> orthographic;
  bool operator==(const Camera&) const = default;
};

struct ChannelTarget {
  std::optional<Index> node;  // a channel without a node is skipped by the import
  std::string path;
  bool operator==(const ChannelTarget&) const = default;
};

struct Channel {
  Index sampler = 0;  // into the same animation's samplers
  ChannelTarget target;
  bool operator==(const Channel&) const = default;
};

// A new "LINEAR", the interpolation of a sampler that names none.
std::string default_interpolation();

struct AnimationSampler {
  Index input = 0;
  std::string interpolation = default_interpolation();  // kept as written, no case folding
  Index output = 0;
  bool operator==(const AnimationSampler&) const = default;
};

struct Animation {
  std::optional<std::string> name;
  std::vector<Channel> channels;
  std::vector<AnimationSampler> samplers;
  bool operator==(const Animation&) const = default;
};

}  // namespace vesk_assets::gltf

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Perspective> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Perspective;
  static constexpr std::string_view name = "Perspective";
  static constexpr auto fields = std::tuple{
      optional("aspectRatio", &R::aspect_ratio),
      required("yfov", &R::yfov),
      optional("zfar", &R::zfar),
      required("znear", &R::znear),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Orthographic> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Orthographic;
  static constexpr std::string_view name = "Orthographic";
  static constexpr auto fields = std::tuple{
      required("xmag", &R::xmag),
      required("ymag", &R::ymag),
      required("zfar", &R::zfar),
      required("znear", &R::znear),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Camera> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Camera;
  static constexpr std::string_view name = "Camera";
  static constexpr auto fields = std::tuple{
      optional("name", &R::name),
      required("type", &R::type),
      optional("perspective", &R::perspective),
      optional("orthographic", &R::orthographic),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::ChannelTarget> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::ChannelTarget;
  static constexpr std::string_view name = "ChannelTarget";
  static constexpr auto fields = std::tuple{
      optional("node", &R::node).as_usize(),
      required("path", &R::path),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Channel> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Channel;
  static constexpr std::string_view name = "Channel";
  static constexpr auto fields = std::tuple{
      required("sampler", &R::sampler).as_usize(),
      required("target", &R::target),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::AnimationSampler> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::AnimationSampler;
  static constexpr std::string_view name = "AnimationSampler";
  static constexpr auto fields = std::tuple{
      required("input", &R::input).as_usize(),
      defaulted("interpolation", &R::interpolation),
      required("output", &R::output).as_usize(),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Animation> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Animation;
  static constexpr std::string_view name = "Animation";
  static constexpr auto fields = std::tuple{
      optional("name", &R::name),
      required("channels", &R::channels),
      required("samplers", &R::samplers),
  };
};
