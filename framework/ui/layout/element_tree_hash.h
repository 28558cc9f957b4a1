#pragma once
// The 64-bit fingerprint of an element tree that the host compares between frames to learn whether
// structure or layout-relevant style changed. Text content, labels and link targets are left out
// on purpose: their changes reach the screen through the node descriptors instead, without a new
// layout. Hashes are compared only within one run of the program.
#include <cstdint>
#include <string_view>

#include "framework/ui/element/element.h"
#include "framework/ui/style/element_kind.h"

namespace vesk_ui {

// The short tag a kind hashes under ("stage" for a Slot, "pre" for a code block, ...); a Leaf's
// tag is its widget's type name.
std::string_view kind_tag_name(std::uint8_t kind_code);

// Zero-keyed SipHash-1-3 over `Element::hash_into` of the root.
std::uint64_t element_tree_hash(const Element& root);

}  // namespace vesk_ui
