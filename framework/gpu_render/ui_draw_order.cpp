/*
 * Sorts draw items in place by a key that is worked out once per item, so comparisons need not
 * read the instance and its batch again. The key encodes both directions of the order, which lets
 * one comparison serve opaque and other items alike.
 */
#include "framework/gpu_render/ui_draw_order.h"

#include <algorithm>
#include <tuple>

namespace vesk_render {

bool is_opaque_rect(const UiInstance& instance) {
  // Comparisons with NaN are false, so a NaN radius or alpha is never opaque.
  return instance.kind[0] == K_RECT && (instance.kind[1] & (F_MASK | F_CLIPS)) == 0 && instance.p1[0] <= 0.5f &&
         instance.color[3] >= 1.0f;
}

DrawOrderKey draw_order_key(const DrawOrderContext& context, const DrawSortItem& item) {
  const UiInstance& instance = context.instances[item.instance];
  if (is_opaque_rect(instance)) return {true, context.batches[item.batch].scissor, item.instance};
  // The complement turns the "higher order first" rule into submission order: instances 3 and 5
  // become 0xFFFFFFFC and 0xFFFFFFFA, so 3 is drawn before 5. The zero scissor keeps these items
  // from being grouped.
  return {false, PixelRect{}, ~item.instance};
}

bool draw_order_less(const DrawOrderKey& a, const DrawOrderKey& b) {
  if (a.opaque != b.opaque) return a.opaque;
  const auto sa = std::tie(a.scissor.x0, a.scissor.y0, a.scissor.x1, a.scissor.y1);
  const auto sb = std::tie(b.scissor.x0, b.scissor.y0, b.scissor.x1, b.scissor.y1);
  if (sa != sb) return sa < sb;
  // The larger order goes first, so of two opaque rectangles in one scissor the later submitted,
  // which lies on top, is drawn first.
  return b.order < a.order;
}

bool draw_order_less(const DrawOrderContext& context, const DrawSortItem& a, const DrawSortItem& b) {
  return draw_order_less(draw_order_key(context, a), draw_order_key(context, b));
}

namespace {

struct KeyedItem {
  DrawOrderKey key;
  DrawSortItem item;
};

bool keyed_less(const KeyedItem& a, const KeyedItem& b) { return draw_order_less(a.key, b.key); }

void insertion_sort(std::vector<KeyedItem>& items) {
  for (std::size_t i = 1; i < items.size(); ++i) {
    KeyedItem moving = items[i];
    std::size_t j = i;
    for (; j > 0 && keyed_less(moving, items[j - 1]); --j) items[j] = items[j - 1];
    items[j] = moving;
  }
}

void quick_sort(std::vector<KeyedItem>& items) {
  // Runs that are already in order, or exactly reversed (opaque rectangles in one scissor, the
  // common case), cost one pass.
  if (std::is_sorted(items.begin(), items.end(), keyed_less)) return;
  bool reversed = true;
  // The test is strict, so a pair of equal neighbours ends it and the run goes to the full sort.
  for (std::size_t i = 1; i < items.size() && reversed; ++i) reversed = keyed_less(items[i], items[i - 1]);
  if (reversed) {
    std::reverse(items.begin(), items.end());
    return;
  }
  std::sort(items.begin(), items.end(), keyed_less);
}

}  // namespace

void sort_draw_order(const DrawOrderContext& context, std::vector<DrawSortItem>& items, DrawSortMethod method) {
  std::vector<KeyedItem> keyed;
  keyed.reserve(items.size());
  for (const DrawSortItem& item : items) keyed.push_back({draw_order_key(context, item), item});
  const bool insertion =
      method == DrawSortMethod::insertion || (method == DrawSortMethod::automatic && keyed.size() <= 20);
  if (insertion) {
    insertion_sort(keyed);
  } else {
    quick_sort(keyed);
  }
  for (std::size_t i = 0; i < keyed.size(); ++i) items[i] = keyed[i].item;
}

}  // namespace vesk_render
