/*
 * Imports skins, checking their node references and giving each joint exactly one inverse bind
 * matrix. import_skins calls import_skin for each document skin, which validates joints and
 * skeleton before read_matrices touches any buffer data. Errors travel up unchanged, and the first
 * one ends the import.
 */
#include "framework/assets/gltf/skin_import.h"

#include <algorithm>

#include <fmt/format.h>

#include "framework/assets/gltf/accessor_type_info.h"
#include "framework/assets/gltf/accessors.h"

namespace vesk_assets::gltf {

namespace skin_import_detail {

// An identity matrix is symmetric, so it reads the same in row or column order.
constexpr model::Float16 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr std::size_t kMatrixValues = 16;

std::expected<std::vector<model::Float16>, GltfError> read_matrices(const Root& root, const ResolvedBuffers& buffers,
                                                                    Index position, Index accessor,
                                                                    std::size_t joints) {
  auto info = accessor_type_info(root, accessor);
  if (!info) return std::unexpected(std::move(info.error()));
  // Checked before reading because the values arrive as a flat list of floats: four VEC4 elements
  // would also be 16 floats and pass for one matrix.
  if (info->type != "MAT4")
    return std::unexpected(
        GltfError{errors::Skin{position, fmt::format("inverseBindMatrices has type {}", info->type)}});
  auto read = read_accessor_f32(root, buffers, accessor);
  if (!read) return std::unexpected(std::move(read.error()));
  // Division rounds down, so a partial matrix does not count: 40 floats make 2.
  const std::size_t available = read->values.size() / kMatrixValues;
  // Too few is an error, but a surplus is accepted: with 3 matrices for 2 joints, the first two
  // are copied and the third is ignored.
  if (available < joints) {
    return std::unexpected(
        GltfError{errors::Skin{position, fmt::format("{} inverse bind matrices for {} joints", available, joints)}});
  }
  std::vector<model::Float16> matrices(joints);
  for (std::size_t j = 0; j < joints; ++j) {
    // Joint j's matrix starts at float 16 * j, so joint 1 takes values 16 to 31. The count check
    // above keeps this within the list.
    std::copy_n(read->values.begin() + static_cast<std::ptrdiff_t>(j * kMatrixValues), kMatrixValues,
                matrices[j].begin());
  }
  return matrices;
}

}  // namespace skin_import_detail

// `position` is the skin's place in the document and serves only to name it in errors.
std::expected<model::GltfSkin, GltfError> import_skin(const Root& root, const ResolvedBuffers& buffers, Index position,
                                                      const Skin& skin) {
  const std::size_t node_count = root.nodes.size();
  if (skin.joints.empty()) return std::unexpected(GltfError{errors::Skin{position, "has no joints"}});
  for (const Index joint : skin.joints) {
    if (joint >= node_count) return std::unexpected(GltfError{errors::Index{"node", joint, node_count}});
  }
  if (skin.skeleton && *skin.skeleton >= node_count)
    return std::unexpected(GltfError{errors::Index{"node", *skin.skeleton, node_count}});

  model::GltfSkin out;
  out.name = skin.name;
  out.joints.assign(skin.joints.begin(), skin.joints.end());
  out.skeleton = skin.skeleton;
  if (skin.inverse_bind_matrices) {
    auto matrices =
        skin_import_detail::read_matrices(root, buffers, position, *skin.inverse_bind_matrices, skin.joints.size());
    if (!matrices) return std::unexpected(std::move(matrices.error()));
    out.inverse_bind_matrices = std::move(*matrices);
  } else {
    // Without an accessor each joint gets the identity, so both lists have equal length either
    // way; validate_packed_model rejects a skin where they differ.
    out.inverse_bind_matrices.assign(skin.joints.size(), skin_import_detail::kIdentity);
  }
  return out;
}

std::expected<std::vector<model::GltfSkin>, GltfError> import_skins(const Root& root, const ResolvedBuffers& buffers) {
  std::vector<model::GltfSkin> skins;
  skins.reserve(root.skins.size());
  for (std::size_t position = 0; position < root.skins.size(); ++position) {
    auto skin = import_skin(root, buffers, position, root.skins[position]);
    if (!skin) return std::unexpected(std::move(skin.error()));
    // Skins keep their document order, so an index into the document's list also fits this one.
    skins.push_back(std::move(*skin));
  }
  return skins;
}

}  // namespace vesk_assets::gltf
