/*
 * Times the hash of a generated element tree beside plain SipHash over a flat buffer of equal
 * length, so the gap between them is the cost of walking the tree and feeding the hasher
 * piecemeal. Both report the same item and byte counts, which makes their rates directly
 * comparable.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framework/base/hash.h"
#include "framework/ui/layout/element_tree_hash.h"

namespace {

using namespace vesk_ui;

constexpr int kRows = 400;
constexpr int kPerRow = 9;  // with its row element: 10 nodes per row, 4,000 in all

Element build_tree() {
  Element root = Element::with_name("root");
  for (int r = 0; r < kRows; ++r) {
    Element row = Element::new_element(ElementKind{ElementKind::Flex{Axis::Horizontal, Justify::Start, AlignItems::Center}},
                                       "row." + std::to_string(r));
    row.style.set_padding({4, 2, 4, 2});
    for (int c = 0; c < kPerRow; ++c) {
      Element cell = Element::new_element(ElementKind{ElementKind::Text{"cell", 1}}, "cell." + std::to_string(c));
      // Cells 0, 3 and 6 of each row get a width, so the tree mixes styled and unstyled cells.
      if (c % 3 == 0) cell.style.set_width(40.0F);
      row.children.push_back(std::move(cell));
    }
    root.children.push_back(std::move(row));
  }
  return root;
}

// Built once; the root is one node beyond the 4,000.
const Element& tree() {
  static const Element built = build_tree();
  return built;
}

// Hashes the whole tree just to read how many bytes went in, so it is called outside the timed
// loops.
std::size_t tree_bytes() {
  vesk::SipHash13 hasher(0, 0);
  Element::hash_into(hasher, tree());
  return hasher.length();
}

void BM_ElementTreeHash(benchmark::State& state) {
  const Element& root = tree();
  for (auto _ : state) benchmark::DoNotOptimize(element_tree_hash(root));
  state.SetItemsProcessed(state.iterations() * kRows * (kPerRow + 1));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tree_bytes()));
}
BENCHMARK(BM_ElementTreeHash);

// The floor: the same number of bytes hashed from one buffer.
void BM_SipHashOfAsManyBytes(benchmark::State& state) {
  // SipHash's work depends on the length, not the byte values, so a constant fill will do.
  const std::vector<std::byte> buffer(tree_bytes(), std::byte{0x5A});
  for (auto _ : state) benchmark::DoNotOptimize(vesk::siphash13(0, 0, buffer));
  state.SetItemsProcessed(state.iterations() * kRows * (kPerRow + 1));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_SipHashOfAsManyBytes);

}  // namespace
