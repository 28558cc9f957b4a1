/*
 * Flattens a whole GltfAsset into one packed byte stream, front to back, in a single pass.
 * write_gltf_body puts a PackedWriter over the caller's buffer, and write_gltf_asset walks sixteen
 * top-level fields in a fixed order, handing most lists to put_list together with a writer for one
 * record. The record writers share nothing but that PackedWriter and lean on small helpers for
 * lists, optionals and texture references. No field names or ids go out, so position alone gives a
 * value its meaning: a reader must take the fields in exactly this order, and moving a write
 * changes the format.
 */
#include <variant>

#include "framework/assets/gltf/model/gltf_body.h"
#include "framework/assets/packed/packed_texture.h"
#include "framework/base/fatal.h"

namespace vesk_assets::gltf::model {
namespace {

using vesk_assets::packed::PackedWriter;

// Writes no count, because N is fixed by the type and a reader knows it already. A caller passing
// a braced list has to spell N out, as in put_floats<3>, since it can't be deduced from braces.
template <std::size_t N>
void put_floats(PackedWriter& w, const std::array<float, N>& values) {
  w.write_f32s(values);
}

template <std::size_t N>
void put_float_list(PackedWriter& w, const std::vector<std::array<float, N>>& items) {
  // The count is in items, not floats: two positions with N = 3 give the count 2 and then six
  // floats.
  w.write_count(items.size());
  // An empty vector may return a null data pointer, so the inner data() call must not be reached
  // in that case.
  if (!items.empty()) w.write_f32s(std::span<const float>(items.data()->data(), items.size() * N));
}

// The tag keeps an absent list apart from one that is present but empty: the first is the tag
// alone, the second a tag followed by a zero count.
template <std::size_t N>
void put_optional_float_list(PackedWriter& w, const std::optional<std::vector<std::array<float, N>>>& items) {
  w.write_option_tag(items.has_value());
  if (items) put_float_list(w, *items);
}

void put_f32_list(PackedWriter& w, const std::vector<float>& values) {
  w.write_count(values.size());
  w.write_f32s(values);
}

void put_u64_list(PackedWriter& w, const std::vector<std::uint64_t>& values) {
  w.write_count(values.size());
  for (const std::uint64_t value : values) w.write_u64(value);
}

void put_string_list(PackedWriter& w, const std::vector<std::string>& texts) {
  w.write_count(texts.size());
  for (const std::string& text : texts) w.write_string(text);
}

// A missing name and an empty name stay distinct, since only the second writes a string after its
// tag.
void put_name(PackedWriter& w, const std::optional<std::string>& name) {
  w.write_option_tag(name.has_value());
  if (name) w.write_string(*name);
}

void put_optional_filter(PackedWriter& w, const std::optional<TextureFilter>& filter) {
  w.write_option_tag(filter.has_value());
  // The enumerator's number goes into the bytes, so renumbering TextureFilter changes what
  // existing data means. The same holds for the other enums cast this way.
  if (filter) w.write_variant(static_cast<std::uint32_t>(*filter));
}

// Writes no presence tag for the reference itself, so it suits places where one must exist;
// put_optional_texture_ref adds the tag. The texture goes out as a number, while its contents are
// written with the asset's texture list.
void put_texture_ref(PackedWriter& w, const GltfTextureRef& ref) {
  w.write_u64(ref.texture);
  put_optional_filter(w, ref.sampler.mag_filter);
  put_optional_filter(w, ref.sampler.min_filter);
  put_optional_filter(w, ref.sampler.mipmap_filter);
  w.write_variant(static_cast<std::uint32_t>(ref.sampler.wrap_s));
  w.write_variant(static_cast<std::uint32_t>(ref.sampler.wrap_t));
  w.write_u32(ref.tex_coord);
  w.write_option_tag(ref.transform.has_value());
  if (ref.transform) {
    put_floats(w, ref.transform->offset);
    w.write_f32(ref.transform->rotation);
    put_floats(w, ref.transform->scale);
  }
}

void put_optional_texture_ref(PackedWriter& w, const std::optional<GltfTextureRef>& ref) {
  w.write_option_tag(ref.has_value());
  if (ref) put_texture_ref(w, *ref);
}

void put_node(PackedWriter& w, const GltfNode& node) {
  put_name(w, node.name);
  // Both directions of the hierarchy are stored as they stand; nothing here derives one from the
  // other or checks that they agree.
  w.write_optional_u64(node.parent);
  put_u64_list(w, node.children);
  // Naming each component fixes the byte order independently of how the vector types arrange their
  // members. The rotation puts w last.
  put_floats<3>(w, {node.translation.x, node.translation.y, node.translation.z});
  put_floats<4>(w, {node.rotation.x, node.rotation.y, node.rotation.z, node.rotation.w});
  put_floats<3>(w, {node.scale.x, node.scale.y, node.scale.z});
  w.write_optional_u64(node.mesh);
  w.write_optional_u64(node.skin);
  w.write_optional_u64(node.camera);
  w.write_optional_u64(node.light);
  w.write_option_tag(node.weights.has_value());
  if (node.weights) put_f32_list(w, *node.weights);
}

void put_primitive(PackedWriter& w, const GltfPrimitive& primitive) {
  put_name(w, primitive.name);
  w.write_variant(static_cast<std::uint32_t>(primitive.topology));
  put_float_list(w, primitive.positions);
  put_optional_float_list(w, primitive.normals);
  put_optional_float_list(w, primitive.tangents);
  put_optional_float_list(w, primitive.uv0);
  put_optional_float_list(w, primitive.uv1);
  put_optional_float_list(w, primitive.colors);
  // Three levels: the number of sets, the number of entries in each set, then four bare u16 values
  // per entry. Two sets over six vertices give the count 2, then twice the count 6 with 24 values.
  w.write_count(primitive.joints.size());
  for (const auto& set : primitive.joints) {
    w.write_count(set.size());
    for (const std::array<std::uint16_t, 4>& joint : set) {
      for (const std::uint16_t index : joint) w.write_u16(index);
    }
  }
  // Weight sets carry their own count instead of reusing the one for joints, so the two may differ
  // and still be written faithfully.
  w.write_count(primitive.weights.size());
  for (const auto& set : primitive.weights) put_float_list(w, set);
  w.write_option_tag(primitive.indices.has_value());
  // Indices go out unchanged and unchecked against the number of positions. A present but empty
  // list still writes its zero count, which keeps it apart from a primitive without indices.
  if (primitive.indices) {
    w.write_count(primitive.indices->size());
    for (const std::uint32_t index : *primitive.indices) w.write_u32(index);
  }
  w.write_optional_u64(primitive.material);
  w.write_count(primitive.targets.size());
  // A target has no tag of its own; one without any data still takes up its three absent tags.
  for (const GltfMorphTarget& target : primitive.targets) {
    put_optional_float_list(w, target.positions);
    put_optional_float_list(w, target.normals);
    put_optional_float_list(w, target.tangents);
  }
}

void put_mesh(PackedWriter& w, const GltfMesh& mesh) {
  put_name(w, mesh.name);
  w.write_count(mesh.primitives.size());
  for (const GltfPrimitive& primitive : mesh.primitives) put_primitive(w, primitive);
  put_f32_list(w, mesh.weights);
  put_string_list(w, mesh.target_names);
}

void put_material(PackedWriter& w, const GltfMaterial& m) {
  put_name(w, m.name);
  put_floats(w, m.base_color);
  put_optional_texture_ref(w, m.base_color_texture);
  w.write_f32(m.metallic);
  w.write_f32(m.roughness);
  put_optional_texture_ref(w, m.metallic_roughness_texture);
  put_optional_texture_ref(w, m.normal_texture);
  w.write_f32(m.normal_scale);
  put_optional_texture_ref(w, m.occlusion_texture);
  w.write_f32(m.occlusion_strength);
  put_floats(w, m.emissive);
  put_optional_texture_ref(w, m.emissive_texture);
  w.write_f32(m.emissive_strength);
  // The variant's index serves as the tag, so the order of the alternatives in the type is part of
  // the format. Only the mask has a payload, its cutoff; the other modes end at the tag.
  w.write_variant(static_cast<std::uint32_t>(m.alpha_mode.index()));
  if (const AlphaMask* mask = std::get_if<AlphaMask>(&m.alpha_mode)) w.write_f32(mask->cutoff);
  w.write_bool(m.double_sided);
  w.write_bool(m.unlit);
  // Each extension block is a tag followed by its fields only when present, so an unused extension
  // costs just the tag.
  w.write_option_tag(m.clearcoat.has_value());
  if (m.clearcoat) {
    w.write_f32(m.clearcoat->factor);
    put_optional_texture_ref(w, m.clearcoat->texture);
    w.write_f32(m.clearcoat->roughness);
    put_optional_texture_ref(w, m.clearcoat->roughness_texture);
    put_optional_texture_ref(w, m.clearcoat->normal_texture);
  }
  w.write_option_tag(m.transmission.has_value());
  if (m.transmission) {
    w.write_f32(m.transmission->factor);
    put_optional_texture_ref(w, m.transmission->texture);
  }
  w.write_f32(m.ior);
  w.write_option_tag(m.specular.has_value());
  if (m.specular) {
    w.write_f32(m.specular->factor);
    put_optional_texture_ref(w, m.specular->texture);
    put_floats(w, m.specular->color);
    put_optional_texture_ref(w, m.specular->color_texture);
  }
  w.write_option_tag(m.sheen.has_value());
  if (m.sheen) {
    put_floats(w, m.sheen->color);
    put_optional_texture_ref(w, m.sheen->color_texture);
    w.write_f32(m.sheen->roughness);
    put_optional_texture_ref(w, m.sheen->roughness_texture);
  }
  w.write_option_tag(m.volume.has_value());
  if (m.volume) {
    w.write_f32(m.volume->thickness);
    put_optional_texture_ref(w, m.volume->thickness_texture);
    w.write_optional_f32(m.volume->attenuation_distance);
    put_floats(w, m.volume->attenuation_color);
  }
  w.write_option_tag(m.lightmap.has_value());
  if (m.lightmap) {
    // Within a lightmap the texture is mandatory, hence the writer without a presence tag.
    put_texture_ref(w, m.lightmap->texture);
    w.write_f32(m.lightmap->intensity);
  }
}

void put_skin(PackedWriter& w, const GltfSkin& skin) {
  put_name(w, skin.name);
  put_u64_list(w, skin.joints);
  // The matrices have a count separate from the joints', so a skin listing joints but no matrices
  // can be expressed.
  put_float_list(w, skin.inverse_bind_matrices);
  w.write_optional_u64(skin.skeleton);
}

void put_channel(PackedWriter& w, const AnimationChannel& channel) {
  w.write_u64(channel.node);
  w.write_variant(static_cast<std::uint32_t>(channel.path));
  w.write_variant(static_cast<std::uint32_t>(channel.interpolation));
  put_f32_list(w, channel.times);
  // Tells the reader which key type follows; it is written before the payload because the three
  // payloads differ in shape.
  w.write_variant(static_cast<std::uint32_t>(channel.output.index()));
  if (const Vec3Keys* vec3 = std::get_if<Vec3Keys>(&channel.output)) {
    put_float_list(w, vec3->values);
  } else if (const QuatKeys* quat = std::get_if<QuatKeys>(&channel.output)) {
    put_float_list(w, quat->values);
  } else {
    // The last alternative is fetched with std::get, which throws if the variant gains another
    // type that has no branch above.
    const WeightKeys& weights = std::get<WeightKeys>(channel.output);
    // The values form one flat list, so the width is needed to cut it into keys. With width 2 and
    // three linear keys the count written next is 6, not 3.
    w.write_u64(weights.width);
    put_f32_list(w, weights.values);
  }
}

void put_animation(PackedWriter& w, const GltfAnimation& animation) {
  put_name(w, animation.name);
  w.write_count(animation.channels.size());
  for (const AnimationChannel& channel : animation.channels) put_channel(w, channel);
  w.write_f32(animation.duration);
}

void put_camera(PackedWriter& w, const GltfCamera& camera) {
  put_name(w, camera.name);
  w.write_variant(static_cast<std::uint32_t>(camera.projection.index()));
  // Perspective tags its aspect ratio and far plane because either may be absent; the orthographic
  // branch writes four bare floats.
  if (const PerspectiveProjection* p = std::get_if<PerspectiveProjection>(&camera.projection)) {
    w.write_f32(p->yfov);
    w.write_optional_f32(p->aspect_ratio);
    w.write_f32(p->znear);
    w.write_optional_f32(p->zfar);
  } else {
    const OrthographicProjection& o = std::get<OrthographicProjection>(camera.projection);
    w.write_f32(o.xmag);
    w.write_f32(o.ymag);
    w.write_f32(o.znear);
    w.write_f32(o.zfar);
  }
}

void put_light(PackedWriter& w, const GltfLight& light) {
  put_name(w, light.name);
  w.write_variant(static_cast<std::uint32_t>(light.kind.index()));
  // Only a spot light has a payload; for the other kinds the index written above says it all.
  if (const SpotLight* spot = std::get_if<SpotLight>(&light.kind)) {
    w.write_f32(spot->inner_cone_angle);
    w.write_f32(spot->outer_cone_angle);
  }
  put_floats<4>(w, {light.color.r, light.color.g, light.color.b, light.color.a});
  w.write_f32(light.intensity);
  w.write_optional_f32(light.range);
}

void put_collider(PackedWriter& w, const SpringCollider& collider) {
  w.write_u64(collider.node);
  // The index must come first: sphere and capsule both begin with an offset, and nothing else in
  // the bytes tells them apart.
  w.write_variant(static_cast<std::uint32_t>(collider.shape.index()));
  if (const SpringSphere* sphere = std::get_if<SpringSphere>(&collider.shape)) {
    put_floats(w, sphere->offset);
    w.write_f32(sphere->radius);
    w.write_bool(sphere->inside);
  } else if (const SpringCapsule* capsule = std::get_if<SpringCapsule>(&collider.shape)) {
    put_floats(w, capsule->offset);
    put_floats(w, capsule->tail);
    w.write_f32(capsule->radius);
    w.write_bool(capsule->inside);
  } else {
    const SpringPlane& plane = std::get<SpringPlane>(collider.shape);
    put_floats(w, plane.offset);
    put_floats(w, plane.normal);
  }
}

void put_chain(PackedWriter& w, const SpringChain& chain) {
  put_name(w, chain.name);
  w.write_count(chain.joints.size());
  for (const SpringJoint& joint : chain.joints) {
    w.write_u64(joint.node);
    w.write_f32(joint.hit_radius);
    w.write_f32(joint.stiffness);
    w.write_f32(joint.gravity_power);
    put_floats(w, joint.gravity_dir);
    w.write_f32(joint.drag_force);
  }
  // Colliders are referred to by number, so a collider used by several chains is stored once in
  // the asset's own list.
  put_u64_list(w, chain.colliders);
}

void put_warning(PackedWriter& w, const GltfWarning& warning) {
  w.write_variant(static_cast<std::uint32_t>(warning.index()));
  // The visitor picks its branch at compile time, as the note types have different members. A type
  // that matches no branch, such as IgnoredLegacySprings, writes its index alone, so a new warning
  // with fields needs a branch here.
  std::visit(
      [&w](const auto& note) {
        using Note = std::decay_t<decltype(note)>;
        if constexpr (std::is_same_v<Note, GeneratedNormals> || std::is_same_v<Note, GeneratedTangents> ||
                      std::is_same_v<Note, ConvertedTopology>) {
          w.write_u64(note.mesh);
          w.write_u64(note.primitive);
        } else if constexpr (std::is_same_v<Note, IgnoredAttribute>) {
          w.write_u64(note.mesh);
          w.write_u64(note.primitive);
          w.write_string(note.name);
        } else if constexpr (std::is_same_v<Note, TextureWithoutSource>) {
          w.write_u64(note.texture);
        } else if constexpr (std::is_same_v<Note, SkippedChannel>) {
          w.write_u64(note.animation);
          w.write_u64(note.channel);
        } else if constexpr (std::is_same_v<Note, TargetNamesMismatch>) {
          w.write_u64(note.mesh);
          w.write_u64(note.names);
          w.write_u64(note.targets);
        } else if constexpr (std::is_same_v<Note, SkippedSpring>) {
          w.write_u64(note.spring);
        }
      },
      warning);
}

// Takes either a plain function or a lambda as the record writer. The record writer must emit all
// of its item's bytes, because no item length is stored by which a reader could skip ahead.
template <class T, class Put>
void put_list(PackedWriter& w, const std::vector<T>& items, Put put) {
  w.write_count(items.size());
  for (const T& item : items) put(w, item);
}

}  // namespace

void write_gltf_asset(PackedWriter& w, const GltfAsset& asset) {
  put_list(w, asset.scenes, [](PackedWriter& out, const GltfAssetScene& scene) {
    put_name(out, scene.name);
    put_u64_list(out, scene.nodes);
  });
  // The one top-level field that isn't a list: an optional index sitting between the scenes and
  // the nodes.
  w.write_optional_u64(asset.scene);
  put_list(w, asset.nodes, put_node);
  put_list(w, asset.meshes, put_mesh);
  put_list(w, asset.materials, put_material);
  put_list(w, asset.textures, [](PackedWriter& out, const SharedTexture& texture) {
    // The entries are shared pointers, so a null has to be caught before the dereference below. By
    // then the earlier fields are already in the writer.
    if (!texture) vesk::fatal("a model's texture list holds no empty entries");
    vesk_assets::packed::write_texture(out, *texture);
  });
  put_list(w, asset.skins, put_skin);
  put_list(w, asset.animations, put_animation);
  put_list(w, asset.cameras, put_camera);
  put_list(w, asset.lights, put_light);
  put_list(w, asset.spring_colliders, put_collider);
  put_list(w, asset.spring_chains, put_chain);
  put_string_list(w, asset.extensions_used);
  put_string_list(w, asset.ignored_extensions);
  put_list(w, asset.unsupported_features, [](PackedWriter& out, const UnsupportedFeature& unsupported) {
    // Pairs a material's number with a feature code, the same numbering that material_features
    // yields.
    out.write_u64(unsupported.material);
    out.write_variant(static_cast<std::uint32_t>(unsupported.feature));
  });
  put_list(w, asset.warnings, put_warning);
}

void write_gltf_body(const GltfAsset& asset, std::vector<std::uint8_t>& buffer) {
  PackedWriter writer(buffer);
  // No length or version is added around the fields at this level.
  write_gltf_asset(writer, asset);
}

}  // namespace vesk_assets::gltf::model
