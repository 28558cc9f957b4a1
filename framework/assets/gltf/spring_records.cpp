/*
 * Reads both spring record types through the same read_extension template, whose result, value or
 * error, goes back to the caller unchanged for the import to wrap.
 */
#include "framework/assets/gltf/spring_records.h"

#include "framework/assets/gltf/data_extensions.h"

namespace vesk_assets::gltf::spring {

std::expected<Document, vesk_json::JsonError> read_spring_document(const vesk_json::JsonValue& value) {
  return read_extension<Document>(value);
}

std::expected<ExtendedCollider, vesk_json::JsonError> read_extended_collider(const vesk_json::JsonValue& value) {
  return read_extension<ExtendedCollider>(value);
}

}  // namespace vesk_assets::gltf::spring
