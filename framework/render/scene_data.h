#pragma once
// The frame data of one scene as the scene model hands it to the presenter. The compositor never
// looks inside; only the scene renderer does, so the host passes the extracted frame on unchanged.
namespace vesk_render {

class SceneData {
 public:
  SceneData() = default;
  SceneData(const SceneData&) = default;
  SceneData& operator=(const SceneData&) = default;
  SceneData(SceneData&&) = default;
  SceneData& operator=(SceneData&&) = default;
  virtual ~SceneData() = default;
};

}  // namespace vesk_render
