#pragma once
// The one entry every element is laid out through, `layout_dispatch`: the per-pass node cache,
// font families, the inherited direction, the per-element prologue, the pass of the element's
// kind and the surface-state snapshot. Passes lay every child out through it again.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

#include "framework/ui/element/element.h"
#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_constraint.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/style/enums.h"
#include "framework/ui/style/style.h"

namespace vesk_ui {

inline constexpr std::string_view kStructuralLayoutMessage =
    "layout_node refused a structural Component; lower the product tree through present/geometry_projection so "
    "structural owners allocate zero LayoutNodes";

// What the per-element layout hands to the container routine: flex parameters, or a text to lay
// out with its most lines (the index is the is_text byte).
struct ContainerParams {
  struct Flex {
    Justify main = Justify::Start;
    AlignItems cross = AlignItems::Stretch;
    Axis axis = Axis::Vertical;
    bool wrap = false;
    bool operator==(const Flex&) const = default;
  };
  struct Text {
    std::uint32_t max_lines = 0;
    std::string_view text;  // borrowed from the element's kind
    bool operator==(const Text&) const = default;
  };
  std::variant<Flex, Text> value;

  bool is_text() const { return value.index() == 1; }
  // The semantic containers': a vertical flex box from the start, stretched across, wrapping as
  // the style's `wrap` says.
  static ContainerParams semantic(const Style& style);
  bool operator==(const ContainerParams&) const = default;
};

// The passes the per-element layout picks between.
enum class LayoutPass : std::uint8_t { Flex, Stack, Grid, Text, Inline, Leaf };
inline constexpr std::size_t kLayoutPassCount = 6;

// One call of a pass.
struct PassRequest {
  const Element& element;
  const Style& style;          // the resolved style
  const ThemeHandle& theme;    // never null
  LayoutCache& cache;
  LayoutConstraint received;   // what the per-element layout was given
  LayoutConstraint constraint; // margins taken off, narrowed by the style
  Edges margin;                // left, top, right, bottom
  Edges padding;
  float x = 0.0f;              // the margin box's position
  float y = 0.0f;
  // Flex parameters for the flex pass, the text and its lines for the text pass; the flex
  // defaults for the others.
  ContainerParams params;
};

using LayoutPassFunction = std::function<LayoutNode(const PassRequest&)>;

// Lays `element` out at (x, y), the position of its margin box. `style` is the element's own handle
// or one derived from it; `theme` the inherited theme (null reads as the current one). Never fails;
// misuse stops the program.
LayoutNode layout_dispatch(const Element& element, const Style& style, const ThemeHandle& theme, LayoutCache& cache,
                           LayoutConstraint constraint, float x, float y);

// `layout_dispatch` for a caller that keeps the node and never asks this cache for it again (a
// pass's root): a node laid out now is not copied into the cache.
LayoutNode layout_dispatch_unstored(const Element& element, const Style& style, const ThemeHandle& theme,
                                    LayoutCache& cache, LayoutConstraint constraint, float x, float y);

// A node read only for its own box and style (a measure): the cache's entry itself where it reads
// as `layout_dispatch`'s copy would, else that copy. Valid while the cache lives.
struct StoredMeasure {
  // Given, not implicit: a list of measures made by value would otherwise be cleared whole first.
  StoredMeasure() {}
  const LayoutNode* stored = nullptr;
  // Set when `stored` was laid out for another call that narrowed alike: this call's copy would
  // differ from it only by recording this constraint. A pass reads none of it, so no copy is made
  // unless `node` is asked.
  std::optional<LayoutConstraint> received;
  mutable std::optional<LayoutNode> copy;
  // How the node was laid out, for a layout of the element that follows the measure.
  LaidMeasure inputs;
  // What a pass reads of the measure: the box, the style and the subtree as the copy would have
  // them, the constraint perhaps another call's.
  const LayoutNode& laid() const { return stored != nullptr ? *stored : *copy; }
  // The node exactly as `layout_dispatch`'s copy would read, its constraint included. It may make
  // that copy, so a measure shared between threads is read through `laid` only.
  const LayoutNode& node() const {
    if (!received) return laid();
    if (!copy) {
      copy.emplace(stored->clone());
      copy->constraint = *received;
    }
    return *copy;
  }
};
// `reads`, when given, is `style_reads_of(cache, style)`.
StoredMeasure measure_dispatch(const Element& element, const Style& style, const ThemeHandle& theme, LayoutCache& cache,
                               LayoutConstraint constraint, float x, float y, const StyleReads* reads = nullptr);

// What the per-element layout reads of a style, read now if this pass has not met the style before:
// a pass that reads a child's style itself before laying it out takes these, and hands them on.
const StyleReads& style_reads_of(LayoutCache& cache, const Style& style);

// `layout_dispatch` of the element a measure of this pass was taken of (`measured` its inputs):
// the same node, found without the lookups the measure made already where the constraint narrows
// to the one the measure's node was laid out under.
LayoutNode layout_dispatch_measured(const Element& element, const Style& style, const ThemeHandle& theme,
                                    LayoutCache& cache, LayoutConstraint constraint, float x, float y,
                                    const LaidMeasure& measured);

// The per-kind layout: the prologue shared by every kind, then the kind's pass.
LayoutNode layout_element(const Element& element, const Style& style, const ThemeHandle& theme, LayoutCache& cache,
                          LayoutConstraint constraint, float x, float y);

// A semantic container (or a text) laid out under the constraint the per-element layout received.
LayoutNode layout_container(const Element& element, const Style& style, const ThemeHandle& theme, LayoutCache& cache,
                            LayoutConstraint constraint, const ContainerParams& params, float x, float y);

// The pass the per-element layout runs for a kind that goes straight to a pass (not a container).
LayoutPass layout_pass_of(const ElementKind& kind);

// Whether a `ScopedLayoutPassOverride` of `pass` is alive on this thread: its nodes are then the
// replacement's, not the pass's own.
bool layout_pass_overridden(LayoutPass pass);

// Test seam: while alive, `pass` runs `replacement` on this thread instead of its own routine.
class ScopedLayoutPassOverride {
 public:
  ScopedLayoutPassOverride(LayoutPass pass, LayoutPassFunction replacement);
  ~ScopedLayoutPassOverride();
  ScopedLayoutPassOverride(const ScopedLayoutPassOverride&) = delete;
  ScopedLayoutPassOverride& operator=(const ScopedLayoutPassOverride&) = delete;

 private:
  LayoutPass pass_;
  LayoutPassFunction previous_;
};

}  // namespace vesk_ui
