/*
 * Rebuilds an imported model from its packed form by walking the fields in their stored order. The
 * read functions each fill one record through a shared ModelBodyReader, which passes reads on to
 * the PackedReader and remembers the first failure. After that failure reads hand out defaults, so
 * the record functions need few error checks of their own. read_gltf_asset tests for failure once
 * at the end and gives either the whole model or the error. No field names are read, so moving one
 * read out of step with the writer shifts the meaning of what follows.
 */
#include <utility>
#include <variant>

#include "framework/assets/gltf/model/gltf_body.h"
#include "framework/assets/packed/packed_texture.h"

namespace vesk_assets::gltf::model {
namespace {

using vesk_assets::packed::Decoded;
using vesk_assets::packed::PackedDecodeError;
using vesk_assets::packed::PackedReader;

// Reads one model body with the first failure latched: once a value fails, every later read gives
// a default without consuming input, and the caller discards the partly built model. This keeps
// each record's reading a straight walk over its fields.
class ModelBodyReader {
 public:
  explicit ModelBodyReader(PackedReader& reader) : reader_(reader) {}

  bool failed() const { return failure_.has_value(); }
  // Call only when failed() is true; with no failure stored, the dereference is undefined.
  PackedDecodeError failure() const { return *failure_; }

  // Unwraps one result, or stores its error and gives a default T. The argument is evaluated
  // before this body runs, so the callers test failed() first: that test is what keeps the input
  // from being read again and the first error from being overwritten.
  template <class T>
  T take(Decoded<T> value) {
    if (!value) {
      failure_ = value.error();
      return T{};
    }
    return std::move(*value);
  }

  std::uint64_t u64() { return failed() ? 0 : take(reader_.read_u64()); }
  std::uint32_t u32() { return failed() ? 0 : take(reader_.read_u32()); }
  std::uint16_t u16() { return failed() ? 0 : take(reader_.read_u16()); }
  float f32() { return failed() ? 0.0f : take(reader_.read_f32()); }
  bool boolean() { return failed() ? false : take(reader_.read_bool()); }
  // Gives false after a failure, so the optional block behind a tag is skipped just as if the
  // value were absent.
  bool tag() { return failed() ? false : take(reader_.read_option_tag()); }
  // `count` is the number of alternatives at the call site and must grow with the enum or variant
  // it stands for. After a failure the result is 0, so a switch on it takes its case 0, or its
  // default if it has none.
  std::uint32_t variant(std::uint32_t count) { return failed() ? 0 : take(reader_.read_variant(count)); }
  std::string text() { return failed() ? std::string{} : take(reader_.read_string()); }
  std::optional<std::string> name() { return failed() ? std::nullopt : take(reader_.read_optional_string()); }
  std::optional<std::uint64_t> optional_u64() { return failed() ? std::nullopt : take(reader_.read_optional_u64()); }
  std::optional<float> optional_f32() { return failed() ? std::nullopt : take(reader_.read_optional_f32()); }

  template <std::size_t N>
  std::array<float, N> floats() {
    return failed() ? std::array<float, N>{} : take(vesk_assets::packed::read_f32_array<N>(reader_));
  }
  template <std::size_t N>
  std::vector<std::array<float, N>> float_list() {
    return failed() ? std::vector<std::array<float, N>>{} : take(vesk_assets::packed::read_f32_array_list<N>(reader_));
  }
  // Keeps an absent list apart from an empty one: no tag gives nullopt, while a tag followed by a
  // count of 0 gives an empty vector. The second failure check stops a broken list from passing as
  // a present, empty one.
  template <std::size_t N>
  std::optional<std::vector<std::array<float, N>>> optional_float_list() {
    if (!tag()) return std::nullopt;
    std::vector<std::array<float, N>> items = float_list<N>();
    if (failed()) return std::nullopt;
    return items;
  }
  std::vector<float> f32_list() { return failed() ? std::vector<float>{} : take(vesk_assets::packed::read_f32_list(reader_)); }

  // A list whose elements `read_one()` reads; it stops at the first failure.
  template <class T, class ReadOne>
  std::vector<T> list(ReadOne&& read_one) {
    const std::uint64_t count = u64();
    std::vector<T> items;
    if (failed()) return items;
    // The count comes from the input, so the reader turns it into the capacity to reserve. This is
    // only a hint: the loop still runs to `count`, and the vector grows if less was reserved.
    items.reserve(reader_.reservation(count, sizeof(T)));
    for (std::uint64_t i = 0; i < count; ++i) {
      T item = read_one();
      // Checked after each element, because a failed read still returns a default-valued item.
      // Without it a large count would go on appending defaults to the end. Returning an empty
      // list also releases the elements already read.
      if (failed()) return {};
      items.push_back(std::move(item));
    }
    return items;
  }

  std::vector<std::uint64_t> u64_list() {
    return list<std::uint64_t>([this] { return u64(); });
  }
  std::vector<std::string> text_list() {
    return list<std::string>([this] { return text(); });
  }

  vesk_assets::texture::Texture texture() { return failed() ? vesk_assets::texture::Texture{} : take(vesk_assets::packed::read_texture(reader_)); }

 private:
  PackedReader& reader_;
  std::optional<PackedDecodeError> failure_;
};

// An absent filter stays nullopt, which is different from Nearest: no tag gives nullopt, a tag
// with 0 gives Nearest, a tag with 1 gives Linear. The failure check keeps the default 0 from
// being taken for Nearest.
std::optional<TextureFilter> read_optional_filter(ModelBodyReader& r) {
  if (!r.tag()) return std::nullopt;
  const std::uint32_t filter = r.variant(2);
  if (r.failed()) return std::nullopt;
  return static_cast<TextureFilter>(filter);
}

// Reads the reference without a presence tag of its own; read_optional_texture_ref reads that tag
// first where the slot may be empty. The three filters are each optional, the two wraps are not.
GltfTextureRef read_texture_ref(ModelBodyReader& r) {
  GltfTextureRef ref;
  ref.texture = r.u64();
  ref.sampler.mag_filter = read_optional_filter(r);
  ref.sampler.min_filter = read_optional_filter(r);
  ref.sampler.mipmap_filter = read_optional_filter(r);
  ref.sampler.wrap_s = static_cast<TextureWrap>(r.variant(3));
  ref.sampler.wrap_t = static_cast<TextureWrap>(r.variant(3));
  ref.tex_coord = r.u32();
  if (r.tag()) {
    GltfUvTransform transform;
    transform.offset = r.floats<2>();
    transform.rotation = r.f32();
    transform.scale = r.floats<2>();
    ref.transform = transform;
  }
  return ref;
}

// A reference that fails halfway is dropped, so a slot is filled only when all of it was read.
std::optional<GltfTextureRef> read_optional_texture_ref(ModelBodyReader& r) {
  if (!r.tag()) return std::nullopt;
  GltfTextureRef ref = read_texture_ref(r);
  if (r.failed()) return std::nullopt;
  return ref;
}

GltfAssetScene read_scene(ModelBodyReader& r) {
  GltfAssetScene scene;
  scene.name = r.name();
  scene.nodes = r.u64_list();
  return scene;
}

GltfNode read_node(ModelBodyReader& r) {
  GltfNode node;
  node.name = r.name();
  node.parent = r.optional_u64();
  node.children = r.u64_list();
  // The three arrays are read in separate statements to fix their order in the input, then copied
  // into the math types. Rotation is handed over in stored order, component by component.
  const Float3 translation = r.floats<3>();
  const Float4 rotation = r.floats<4>();
  const Float3 scale = r.floats<3>();
  node.translation = {translation[0], translation[1], translation[2]};
  node.rotation = {rotation[0], rotation[1], rotation[2], rotation[3]};
  node.scale = {scale[0], scale[1], scale[2]};
  node.mesh = r.optional_u64();
  node.skin = r.optional_u64();
  node.camera = r.optional_u64();
  node.light = r.optional_u64();
  if (r.tag()) {
    std::vector<float> weights = r.f32_list();
    // On failure the weights stay absent, since an empty list would mean that the node has weights
    // of its own.
    if (!r.failed()) node.weights = std::move(weights);
  }
  return node;
}

GltfPrimitive read_primitive(ModelBodyReader& r) {
  GltfPrimitive primitive;
  primitive.name = r.name();
  primitive.topology = static_cast<Topology>(r.variant(3));
  primitive.positions = r.float_list<3>();
  primitive.normals = r.optional_float_list<3>();
  primitive.tangents = r.optional_float_list<4>();
  primitive.uv0 = r.optional_float_list<2>();
  primitive.uv1 = r.optional_float_list<2>();
  primitive.colors = r.optional_float_list<4>();
  // Three levels: joint sets, vertices in a set, four joint numbers per vertex. Two sets over 100
  // vertices are read as 2, then 100 and 400 numbers, then 100 and 400 numbers again.
  primitive.joints = r.list<std::vector<std::array<std::uint16_t, 4>>>([&r] {
    return r.list<std::array<std::uint16_t, 4>>([&r] {
      std::array<std::uint16_t, 4> joint{};
      // No check inside the loop: after a failure the remaining numbers come back as 0 without
      // touching the input, and the enclosing list discards the entry.
      for (std::uint16_t& index : joint) index = r.u16();
      return joint;
    });
  });
  primitive.weights = r.list<std::vector<Float4>>([&r] { return r.float_list<4>(); });
  if (r.tag()) {
    std::vector<std::uint32_t> indices = r.list<std::uint32_t>([&r] { return r.u32(); });
    if (!r.failed()) primitive.indices = std::move(indices);
  }
  primitive.material = r.optional_u64();
  primitive.targets = r.list<GltfMorphTarget>([&r] {
    GltfMorphTarget target;
    target.positions = r.optional_float_list<3>();
    target.normals = r.optional_float_list<3>();
    // Three floats here against four for the primitive's own tangents: a delta changes the
    // direction and carries no handedness.
    target.tangents = r.optional_float_list<3>();
    return target;
  });
  return primitive;
}

GltfMesh read_mesh(ModelBodyReader& r) {
  GltfMesh mesh;
  mesh.name = r.name();
  mesh.primitives = r.list<GltfPrimitive>([&r] { return read_primitive(r); });
  mesh.weights = r.f32_list();
  mesh.target_names = r.text_list();
  return mesh;
}

// Only the mask has a value after its alternative number, so the other two must read nothing more.
// The case numbers follow the order of AlphaMode.
AlphaMode read_alpha_mode(ModelBodyReader& r) {
  switch (r.variant(3)) {
    case 1: return AlphaMask{r.f32()};
    case 2: return AlphaBlend{};
    default: return AlphaOpaque{};
  }
}

GltfMaterial read_material(ModelBodyReader& r) {
  GltfMaterial m;
  m.name = r.name();
  m.base_color = r.floats<4>();
  m.base_color_texture = read_optional_texture_ref(r);
  m.metallic = r.f32();
  m.roughness = r.f32();
  m.metallic_roughness_texture = read_optional_texture_ref(r);
  m.normal_texture = read_optional_texture_ref(r);
  m.normal_scale = r.f32();
  m.occlusion_texture = read_optional_texture_ref(r);
  m.occlusion_strength = r.f32();
  m.emissive = r.floats<4>();
  m.emissive_texture = read_optional_texture_ref(r);
  m.emissive_strength = r.f32();
  m.alpha_mode = read_alpha_mode(r);
  m.double_sided = r.boolean();
  m.unlit = r.boolean();
  // Each extension block has one presence tag before its fields. A missing block leaves the
  // optional empty and takes up only the tag.
  if (r.tag()) {
    GltfClearcoat clearcoat;
    clearcoat.factor = r.f32();
    clearcoat.texture = read_optional_texture_ref(r);
    clearcoat.roughness = r.f32();
    clearcoat.roughness_texture = read_optional_texture_ref(r);
    clearcoat.normal_texture = read_optional_texture_ref(r);
    m.clearcoat = clearcoat;
  }
  if (r.tag()) {
    GltfTransmission transmission;
    transmission.factor = r.f32();
    transmission.texture = read_optional_texture_ref(r);
    m.transmission = transmission;
  }
  // Has no tag, unlike the blocks around it, and is read every time. It must stay between
  // transmission and specular to match the stored order.
  m.ior = r.f32();
  if (r.tag()) {
    GltfSpecular specular;
    specular.factor = r.f32();
    specular.texture = read_optional_texture_ref(r);
    specular.color = r.floats<4>();
    specular.color_texture = read_optional_texture_ref(r);
    m.specular = specular;
  }
  if (r.tag()) {
    GltfSheen sheen;
    sheen.color = r.floats<4>();
    sheen.color_texture = read_optional_texture_ref(r);
    sheen.roughness = r.f32();
    sheen.roughness_texture = read_optional_texture_ref(r);
    m.sheen = sheen;
  }
  if (r.tag()) {
    GltfVolume volume;
    volume.thickness = r.f32();
    volume.thickness_texture = read_optional_texture_ref(r);
    volume.attenuation_distance = r.optional_f32();
    volume.attenuation_color = r.floats<4>();
    m.volume = volume;
  }
  if (r.tag()) {
    GltfLightmap lightmap;
    // The plain reader is right here, because a lightmap always has its texture and no second tag
    // is stored. The optional version would take the next value for a tag.
    lightmap.texture = read_texture_ref(r);
    lightmap.intensity = r.f32();
    m.lightmap = lightmap;
  }
  return m;
}

GltfSkin read_skin(ModelBodyReader& r) {
  GltfSkin skin;
  skin.name = r.name();
  skin.joints = r.u64_list();
  skin.inverse_bind_matrices = r.float_list<16>();
  skin.skeleton = r.optional_u64();
  return skin;
}

AnimationChannel read_channel(ModelBodyReader& r) {
  AnimationChannel channel;
  channel.node = r.u64();
  channel.path = static_cast<ChannelPath>(r.variant(4));
  channel.interpolation = static_cast<Interpolation>(r.variant(3));
  channel.times = r.f32_list();
  // The kind of output is stored separately from the path and is not derived from it. The case
  // numbers follow AnimationChannelOutputs.
  switch (r.variant(3)) {
    case 0: channel.output = Vec3Keys{r.float_list<3>()}; break;
    case 1: channel.output = QuatKeys{r.float_list<4>()}; break;
    default: {
      WeightKeys weights;
      // The width says how the flat list divides: with width 2, three linear keys take 6 floats,
      // and three cubic spline keys take 18, as each key has three elements.
      weights.width = r.u64();
      weights.values = r.f32_list();
      channel.output = std::move(weights);
      break;
    }
  }
  return channel;
}

GltfAnimation read_animation(ModelBodyReader& r) {
  GltfAnimation animation;
  animation.name = r.name();
  animation.channels = r.list<AnimationChannel>([&r] { return read_channel(r); });
  animation.duration = r.f32();
  return animation;
}

GltfCamera read_camera(ModelBodyReader& r) {
  GltfCamera camera;
  camera.name = r.name();
  // 0 is perspective, as in GltfProjection. Only there are the aspect ratio and far plane
  // optional; the orthographic branch reads four plain floats.
  if (r.variant(2) == 0) {
    PerspectiveProjection perspective;
    perspective.yfov = r.f32();
    perspective.aspect_ratio = r.optional_f32();
    perspective.znear = r.f32();
    perspective.zfar = r.optional_f32();
    camera.projection = perspective;
  } else {
    OrthographicProjection orthographic;
    orthographic.xmag = r.f32();
    orthographic.ymag = r.f32();
    orthographic.znear = r.f32();
    orthographic.zfar = r.f32();
    camera.projection = orthographic;
  }
  return camera;
}

GltfLight read_light(ModelBodyReader& r) {
  GltfLight light;
  light.name = r.name();
  switch (r.variant(3)) {
    case 0: light.kind = DirectionalLight{}; break;
    case 1: light.kind = PointLight{}; break;
    // The spot light alone stores angles, and they come before the colour that all three kinds
    // share.
    default: {
      SpotLight spot;
      spot.inner_cone_angle = r.f32();
      spot.outer_cone_angle = r.f32();
      light.kind = spot;
      break;
    }
  }
  const Float4 color = r.floats<4>();
  light.color = {color[0], color[1], color[2], color[3]};
  light.intensity = r.f32();
  light.range = r.optional_f32();
  return light;
}

SpringCollider read_collider(ModelBodyReader& r) {
  SpringCollider collider;
  collider.node = r.u64();
  // The case numbers follow SpringShape. Sphere and capsule differ by the tail, which sits between
  // offset and radius; a plane has neither radius nor inside flag.
  switch (r.variant(3)) {
    case 0: {
      SpringSphere sphere;
      sphere.offset = r.floats<3>();
      sphere.radius = r.f32();
      sphere.inside = r.boolean();
      collider.shape = sphere;
      break;
    }
    case 1: {
      SpringCapsule capsule;
      capsule.offset = r.floats<3>();
      capsule.tail = r.floats<3>();
      capsule.radius = r.f32();
      capsule.inside = r.boolean();
      collider.shape = capsule;
      break;
    }
    default: {
      SpringPlane plane;
      plane.offset = r.floats<3>();
      plane.normal = r.floats<3>();
      collider.shape = plane;
      break;
    }
  }
  return collider;
}

SpringChain read_chain(ModelBodyReader& r) {
  SpringChain chain;
  chain.name = r.name();
  chain.joints = r.list<SpringJoint>([&r] {
    SpringJoint joint;
    joint.node = r.u64();
    joint.hit_radius = r.f32();
    joint.stiffness = r.f32();
    joint.gravity_power = r.f32();
    joint.gravity_dir = r.floats<3>();
    joint.drag_force = r.f32();
    return joint;
  });
  chain.colliders = r.u64_list();
  return chain;
}

// The case numbers are the positions in GltfWarning, so a new warning needs its own case, a higher
// count and the same place in the variant. After a failure case 0 builds a zeroed note, which the
// enclosing list throws away.
GltfWarning read_warning(ModelBodyReader& r) {
  switch (r.variant(9)) {
    case 0: {
      GeneratedNormals note;
      note.mesh = r.u64();
      note.primitive = r.u64();
      return note;
    }
    case 1: {
      GeneratedTangents note;
      note.mesh = r.u64();
      note.primitive = r.u64();
      return note;
    }
    case 2: {
      ConvertedTopology note;
      note.mesh = r.u64();
      note.primitive = r.u64();
      return note;
    }
    case 3: {
      IgnoredAttribute note;
      note.mesh = r.u64();
      note.primitive = r.u64();
      note.name = r.text();
      return note;
    }
    case 4: return TextureWithoutSource{r.u64()};
    case 5: {
      SkippedChannel note;
      note.animation = r.u64();
      note.channel = r.u64();
      return note;
    }
    case 6: {
      TargetNamesMismatch note;
      note.mesh = r.u64();
      note.names = r.u64();
      note.targets = r.u64();
      return note;
    }
    case 7: return IgnoredLegacySprings{};
    default: return SkippedSpring{r.u64()};
  }
}

}  // namespace

// The lists are read in the order GltfAsset declares them. Positions that point into other lists
// are stored as read and not resolved, so a node may name a mesh that is read later.
Decoded<GltfAsset> read_gltf_asset(PackedReader& reader) {
  ModelBodyReader r(reader);
  GltfAsset asset;
  asset.scenes = r.list<GltfAssetScene>([&r] { return read_scene(r); });
  asset.scene = r.optional_u64();
  asset.nodes = r.list<GltfNode>([&r] { return read_node(r); });
  asset.meshes = r.list<GltfMesh>([&r] { return read_mesh(r); });
  asset.materials = r.list<GltfMaterial>([&r] { return read_material(r); });
  // The return type is spelled out because nullptr and make_shared would otherwise deduce
  // different types. The null never reaches the asset, as the list sees the failure and drops it.
  // Each entry gets its own object, even if two entries shared one when written.
  asset.textures = r.list<SharedTexture>([&r]() -> SharedTexture {
    vesk_assets::texture::Texture texture = r.texture();
    if (r.failed()) return nullptr;
    return std::make_shared<const vesk_assets::texture::Texture>(std::move(texture));
  });
  asset.skins = r.list<GltfSkin>([&r] { return read_skin(r); });
  asset.animations = r.list<GltfAnimation>([&r] { return read_animation(r); });
  asset.cameras = r.list<GltfCamera>([&r] { return read_camera(r); });
  asset.lights = r.list<GltfLight>([&r] { return read_light(r); });
  asset.spring_colliders = r.list<SpringCollider>([&r] { return read_collider(r); });
  asset.spring_chains = r.list<SpringChain>([&r] { return read_chain(r); });
  asset.extensions_used = r.text_list();
  asset.ignored_extensions = r.text_list();
  asset.unsupported_features = r.list<UnsupportedFeature>([&r] {
    UnsupportedFeature unsupported;
    unsupported.material = r.u64();
    unsupported.feature = static_cast<MaterialFeature>(r.variant(kMaterialFeatureCount));
    return unsupported;
  });
  asset.warnings = r.list<GltfWarning>([&r] { return read_warning(r); });
  // One check covers the whole walk, because the first failure stays stored. The partly filled
  // asset is destroyed on this return.
  if (r.failed()) return std::unexpected(r.failure());
  return asset;
}

// Makes a reader for this call alone. To read a model from within a longer stream, call
// read_gltf_asset with the stream's own reader, which keeps its position.
Decoded<GltfAsset> read_gltf_body(std::span<const std::uint8_t> bytes) {
  PackedReader reader(bytes);
  return read_gltf_asset(reader);
}

}  // namespace vesk_assets::gltf::model
