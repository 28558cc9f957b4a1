#pragma once
// The glTF document records: the reading rules (data_rules.h), extension maps and the supported
// extensions, every record of the document from the root down, and the extension records read
// on demand from the maps. Include this header.
#include "framework/assets/gltf/data_animations.h"
#include "framework/assets/gltf/data_buffers.h"
#include "framework/assets/gltf/data_extension_map.h"
#include "framework/assets/gltf/data_extensions.h"
#include "framework/assets/gltf/data_materials.h"
#include "framework/assets/gltf/data_meshes.h"
#include "framework/assets/gltf/data_nodes.h"
#include "framework/assets/gltf/data_root.h"
#include "framework/assets/gltf/data_rules.h"
#include "framework/assets/gltf/data_textures.h"
