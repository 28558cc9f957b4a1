/*
 * Times the rebuilding of a node descriptor for a tree that has not changed, beside three simpler
 * passes that put its cost in proportion: hashing as many bytes as the signatures hold, projecting
 * the element tree, and copying it plainly. Each benchmark starts from the same generated tree and
 * prepares its input before its loop. All report the same node count per iteration, so their items
 * per second compare directly.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/element/plain_copy.h"
#include "framework/base/hash.h"
#include "framework/ui/layout/geometry_projection.h"
#include "framework/ui/layout/node_descriptor.h"
#include "framework/ui/layout/node_signature.h"

namespace {

using namespace vesk_ui;

constexpr int kRows = 400;
constexpr int kPerRow = 9;  // with its row element: 10 nodes per row
// 400 * (1 + 9) = 4,000.
constexpr std::int64_t kNodes = kRows * (1 + kPerRow);

Element build_tree() {
  std::vector<Element> rows;
  for (int r = 0; r < kRows; ++r) {
    std::vector<Element> cells;
    for (int c = 0; c < kPerRow; ++c) {
      // Numbered through the whole tree, so no two cells share a text: row 2, column 3 is "cell
      // 21".
      Element cell = Element::text_element("cell " + std::to_string(r * kPerRow + c));
      // Widths run from 40 to 48 across a row and repeat in every row.
      cell.style.set_width(static_cast<float>(40 + c));
      cells.push_back(std::move(cell));
    }
    Element row = row_with_children(std::move(cells));
    row.style.set_gap(4.0f);
    rows.push_back(std::move(row));
  }
  // The root makes 4,001 nodes; the rows and cells are the 4,000 counted.
  return element_with_children(std::move(rows));
}

// Adds to bytes without clearing it, so the caller starts it at zero. The root's own texts are
// included, though kNodes leaves the root out.
void sum_text_bytes(const ProjectedNode& node, std::size_t& bytes) {
  bytes += layout_signature_text(*node.element).size() + style_signature_text(*node.element).size();
  for (const ProjectedNode& child : node.children) sum_text_bytes(child, bytes);
}

// Both signatures of every node and the children matched by identity: what an unchanged frame costs.
void BM_RebuildUnchangedDescriptors(benchmark::State& state) {
  const std::vector<ProjectedNode> roots = project_element_tree(build_tree(), 1, 1);
  // The first build has no predecessor to match against; done here, it stays out of the timing.
  std::optional<NodeDescriptor> descriptor = NodeDescriptor::build(std::nullopt, roots[0]);
  for (auto _ : state) {
    // Each result becomes the next iteration's previous descriptor, and the projected root stays
    // the same, so every timed build finds a predecessor for an identical tree.
    descriptor = NodeDescriptor::build(std::move(descriptor), roots[0]);
    benchmark::DoNotOptimize(descriptor->change);
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_RebuildUnchangedDescriptors);

// FNV-1a alone over as many bytes as the signature texts of that tree hold.
void BM_FnvOverTheSignatureBytes(benchmark::State& state) {
  const std::vector<ProjectedNode> roots = project_element_tree(build_tree(), 1, 1);
  std::size_t bytes = 0;
  sum_text_bytes(roots[0], bytes);
  // Only the length matters: FNV-1a does the same work for each byte whatever its value. One
  // unbroken buffer also leaves out the cost of producing the texts and of a call per node.
  const std::string buffer(bytes, 'x');
  for (auto _ : state) benchmark::DoNotOptimize(vesk::fnv1a_64(buffer));
  state.SetItemsProcessed(state.iterations() * kNodes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_FnvOverTheSignatureBytes);

void BM_ProjectElementTree(benchmark::State& state) {
  const Element source = build_tree();
  for (auto _ : state) {
    // Declared inside the loop, so freeing the projected nodes is timed along with making them.
    std::vector<ProjectedNode> roots = project_element_tree(source, 1, 1);
    benchmark::DoNotOptimize(roots);
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_ProjectElementTree);

void BM_PlainTreeCopy(benchmark::State& state) {
  const Element source = build_tree();
  for (auto _ : state) {
    // The copy is likewise destroyed within the iteration, which keeps this comparable with the
    // projection above.
    Element copy = bench::plain_copy(source);
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_PlainTreeCopy);

}  // namespace
