#include "framework/ui/layout/layout_leaf.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>
#include <utility>

#include "framework/ui/layout/container_node.h"
#include "framework/ui/layout/layout_text.h"
#include "framework/ui/layout/leaf_measures.h"
#include "framework/ui/layout/leaf_node.h"
#include "framework/ui/layout/node_measures.h"
#include "framework/ui/layout/text_caches.h"
#include "framework/ui/measure/text_measure.h"

namespace vesk_ui {
namespace {

using K = ElementKind;

// The explicit size when the style sets one, else the natural one, within the constraint.
float sized_width(const PassRequest& request, float natural) {
  const auto& width = request.style.width();
  return clamp_extent(width ? *width : natural, request.constraint.min_width, request.constraint.max_width);
}
float sized_height(const PassRequest& request, float natural) {
  const auto& height = request.style.height();
  return clamp_extent(height ? *height : natural, request.constraint.min_height, request.constraint.max_height);
}

float horizontal_padding(const PassRequest& request) { return request.padding[0] + request.padding[2]; }
float vertical_padding(const PassRequest& request) { return request.padding[1] + request.padding[3]; }

LayoutNode layout_button(const PassRequest& request, const K::Button& button) {
  const float size = request.style.font_size_or_default(kButtonDefaultSize);
  const TextExtent text = cached_text_width(request.cache, button.label, request.style.font_request(size));
  const float extra = tracking_extent(button.label, request.style.tracking(), size);
  const float width = sized_width(request, horizontal_padding(request) + text.width + extra + kButtonExtraWidth);
  const float height = sized_height(request, max_extent(vertical_padding(request) + text.height, kControlMinHeight));
  return leaf_node(request, width, height, {button.label});
}

LayoutNode layout_icon_button(const PassRequest& request, const K::IconButton& button) {
  const Style& style = request.style;
  const float size = style.font_size_or_default(kIconButtonDefaultSize);
  float content_width = kIconButtonIcon;
  float content_height = kIconButtonIcon;
  if (!button.label.empty()) {
    const float text = cached_text_width(request.cache, button.label, style.font_request(size)).width +
                       tracking_extent(button.label, style.tracking(), size);
    const float slot = style.gap() > 0.0f ? style.gap() + kIconButtonIcon : kIconButtonSlot;
    const float line_height = size * kIconButtonLineFactor;
    if (style.label_below()) {
      content_width = max_extent(text, kIconButtonIcon);
      content_height = line_height + slot;
    } else {
      content_width = text + slot;
      content_height = max_extent(line_height, kIconButtonIcon);
    }
  }
  const float width = sized_width(request, horizontal_padding(request) + content_width);
  const float height = sized_height(request, max_extent(vertical_padding(request) + content_height, kControlMinHeight));
  return leaf_node(request, width, height, {button.icon + ":" + button.label});
}

LayoutNode layout_icon(const PassRequest& request, const K::Icon& icon) {
  const auto& width = request.style.width();
  const auto& height = request.style.height();
  float side = kIconDefaultSize;
  if (width || height) side = max_extent(width ? *width : *height, kIconMinSize);
  return leaf_node(request, sized_width(request, horizontal_padding(request) + side),
                   sized_height(request, vertical_padding(request) + side), {icon.name});
}

LayoutNode layout_custom_widget(const PassRequest& request, const K::Leaf& leaf) {
  if (!leaf.widget) return leaf_node(request, 0.0f, 0.0f);
  const Style& style = request.style;
  LayoutCache& cache = request.cache;
  const WidgetMeasureContext context{
      *request.theme, cache, style, request.constraint, [&style, &cache](std::string_view text, float size) {
        const TextExtent extent = cached_text_width(cache, text, style.font_request(size));
        return WidgetExtent{extent.width, extent.height};
      }};
  WidgetMeasure measured = measure_custom_widget(*leaf.widget, style, context);
  return leaf_node(request, measured.width, measured.height, std::move(measured.lines));
}

LayoutNode layout_link_label(const PassRequest& request, const K::Link& link) {
  const float size = request.style.font_size_or_default(kLinkDefaultSize);
  const TextExtent text = cached_text_width(request.cache, link.label, request.style.font_request(size));
  const float width = sized_width(request, horizontal_padding(request) + text.width);
  const float height = sized_height(request, max_extent(vertical_padding(request) + text.height, kLinkMinHeight));
  return leaf_node(request, width, height, {link.label});
}

LayoutNode layout_image(const PassRequest& request, const K::Image& image) {
  const LayoutConstraint& c = request.constraint;
  float width = sized_width(request, kImageDefaultWidth);
  float height = 0.0f;
  const float ratio = request.style.aspect_ratio();
  if (const auto fitted = fit_aspect_ratio(request.style, c)) {
    std::tie(width, height) = *fitted;
  } else if (ratio > 0.0f) {
    height = min_extent(max_extent(width / ratio, 0.0f), c.max_height);
  } else {
    height = sized_height(request, kImageDefaultHeight);
  }
  return leaf_node(request, width, height, {image.alt});
}

LayoutNode layout_empty_extent(const PassRequest& request) {
  const LayoutConstraint& c = request.constraint;
  return leaf_node(request, clamp_extent(0.0f, c.min_width, c.max_width),
                   clamp_extent(0.0f, c.min_height, c.max_height));
}

LayoutNode layout_radial_rect(const PassRequest& request, const K::RadialRect& rect) {
  const float width = sized_width(request, max_extent(rect.value.w, 1.0f));
  const float height = sized_height(request, max_extent(rect.value.h, 1.0f));
  LayoutNode node = leaf_node(request, width, height);
  K::RadialRect laid = rect;
  laid.value.w = width;
  laid.value.h = height;
  laid.value.radius = max_extent(request.style.radius(), 0.0f);
  node.kind = ElementKind{std::move(laid)};
  return node;
}

LayoutNode layout_scroll(const PassRequest& request, const K::Scroll& scroll) {
  const LayoutConstraint& c = request.constraint;
  const Edges& p = request.padding;
  const float height = is_tight(c.min_height, c.max_height)
                           ? c.max_height
                           : clamp_extent(max_extent(c.max_height, c.min_height), c.min_height, c.max_height);
  LayoutNode node = leaf_node(request, c.max_width, height);
  const float content_width = max_extent(c.max_width - (p[0] + p[2]), 0.0f);
  const float viewport_height = max_extent(height - (p[1] + p[3]), 0.0f);
  const float start_y = node.y0 + p[1] - max_extent(scroll.offset_y, 0.0f);
  float offset = 0.0f;
  bool first = true;
  for (const Element* child : order_children(request.element.children)) {
    if (!first) offset += request.style.gap();
    first = false;
    const float min_height = child->style.scroll_fill() ? viewport_height : 0.0f;
    LayoutNode laid = layout_child(request, *child, {content_width, content_width, min_height, kScrollChildMaxHeight});
    laid.offset_subtree(node.x0 + p[0] - laid.x0, start_y + offset - laid.y0);
    offset += laid.height();
    node.children.push_back(std::move(laid));
  }
  node.style.ensure_clip();
  mirror_children_rtl(node);
  return node;
}

LayoutNode run_container(const PassRequest& request, const ContainerParams& params) {
  return layout_container(request.element, request.style, request.theme, request.cache, request.received, params,
                          request.x, request.y);
}

ContainerParams text_params(std::uint32_t max_lines, std::string_view text) {
  return ContainerParams{ContainerParams::Text{max_lines, text}};
}

LayoutNode layout_table(const PassRequest& request) {
  LayoutNode node = run_container(request, ContainerParams::semantic(request.style));
  const WordPairs& columns = request.style.table_columns();
  if (columns.empty()) return node;
  Words words;
  for (const float width : distribute_columns(node.width(), columns, request.style.gap())) {
    words.push_back(std::bit_cast<std::uint32_t>(width));
  }
  node.style.update_table_column_widths(std::move(words));
  return node;
}

LayoutNode layout_table_row(const PassRequest& request) {
  LayoutNode node = run_container(
      request, ContainerParams{ContainerParams::Flex{Justify::Start, AlignItems::Center, Axis::Horizontal, true}});
  if (!node.style.wrap()) node.style.ensure_wrap();
  return node;
}

LayoutNode layout_details(const PassRequest& request, const K::Details& details) {
  LayoutNode node = run_container(request, ContainerParams::semantic(request.style));
  if (!details.open && node.children.size() >= 2) {
    node.children.erase(node.children.begin() + 1, node.children.end());
    node.y1 = max_extent(node.children.front().y1 + request.padding[3], node.y0);
  }
  return node;
}

}  // namespace

LayoutNode layout_leaf(const PassRequest& request) {
  const Element& element = request.element;
  return std::visit(
      [&](const auto& payload) -> LayoutNode {
        using T = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<T, K::Heading>) {
          return layout_text_block(request, payload.value, payload.max_lines, kHeadingDefaultSize);
        } else if constexpr (std::is_same_v<T, K::Button>) {
          return layout_button(request, payload);
        } else if constexpr (std::is_same_v<T, K::IconButton>) {
          return layout_icon_button(request, payload);
        } else if constexpr (std::is_same_v<T, K::Icon>) {
          return layout_icon(request, payload);
        } else if constexpr (std::is_same_v<T, K::Leaf>) {
          return layout_custom_widget(request, payload);
        } else if constexpr (std::is_same_v<T, K::Link>) {
          if (element.children.empty()) return layout_link_label(request, payload);
          return run_container(request, ContainerParams{ContainerParams::Flex{Justify::Start, AlignItems::Center,
                                                                              Axis::Horizontal, request.style.wrap()}});
        } else if constexpr (std::is_same_v<T, K::Image>) {
          return layout_image(request, payload);
        } else if constexpr (std::is_same_v<T, K::Spacer> || std::is_same_v<T, K::Slot>) {
          return layout_empty_extent(request);
        } else if constexpr (std::is_same_v<T, K::RadialRect>) {
          return layout_radial_rect(request, payload);
        } else if constexpr (std::is_same_v<T, K::Scroll>) {
          return layout_scroll(request, payload);
        } else if constexpr (std::is_same_v<T, K::Table>) {
          return layout_table(request);
        } else if constexpr (std::is_same_v<T, K::TableRow>) {
          return layout_table_row(request);
        } else if constexpr (std::is_same_v<T, K::TableHeader> || std::is_same_v<T, K::TableCell> ||
                             std::is_same_v<T, K::DefinitionTerm> || std::is_same_v<T, K::DefinitionData>) {
          if (element.children.empty()) return run_container(request, text_params(payload.max_lines, payload.value));
          return run_container(request, ContainerParams::semantic(request.style));
        } else if constexpr (std::is_same_v<T, K::Option>) {
          return run_container(request, text_params(kOptionMaxLines, payload.label));
        } else if constexpr (std::is_same_v<T, K::Details>) {
          return layout_details(request, payload);
        } else {
          // Every other kind has a pass of its own and never comes here.
          return leaf_node(request, 0.0f, 0.0f);
        }
      },
      element.kind.value);
}

}  // namespace vesk_ui
