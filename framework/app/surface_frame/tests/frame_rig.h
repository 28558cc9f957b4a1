#pragma once
// A window for frame production tests: a product root with a registered, bound surface, its text
// field and document state, and a stand-in for the Runtime View extraction that reads a mounted
// flag and gives the empty graph of a tree without Runtime Views.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/product_root/surface_capabilities.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/app/surface_frame/surface_frame.h"
#include "framework/ui/element/element.h"

namespace vesk_app::testing {

struct FrameRig {
  ProductRoot root = product_root_new("frames");
  WindowTextField field;
  WindowDocumentState document;
  ViewSurface surface;
  bool mounted = true;
  RuntimeViewExtraction extract;
  vesk::SystemClock clock;
  SurfaceFrameState state;
  double scale = 1.0;
  bool clear_background = false;

  FrameRig(float width, float height) {
    surface = *create_view_surface(root.registry, "window", window_capabilities());
    (void)bind_surface_profile(root, surface.profile);
    ui_host_ensure_built(root);
    root.ui_host.width = width;
    root.ui_host.height = height;
    extract = [this](ProductRoot& product, const std::optional<SurfaceProfile>& current,
                     std::uint64_t epoch) -> std::expected<ViewSurfaceGraph, std::string> {
      if (!product.bound_profile || !current || *product.bound_profile != *current) {
        return std::unexpected(std::string("Runtime View extraction requires the exact bound Surface profile"));
      }
      if (!mounted) return std::unexpected(std::string("Runtime View tree is not mounted"));
      return ViewSurfaceGraph{{}, {}, GraphStamp{epoch, profile_stamp(*current)}};
    };
  }

  SurfaceFrameWindow window() { return {root, field, document, scale, clear_background, surface, extract, clock, std::nullopt}; }
  std::expected<SurfaceFrameReport, PresentError> produce(bool gpu = false) {
    return produce_surface_frame(state, window(), gpu);
  }
  void show(vesk_ui::Element element) { UiHost::set_root_element(root.ui_host, std::move(element)); }
};

// A box of the given size, filled with `colour` when one is given.
inline vesk_ui::Element box(float width, float height, std::optional<vesk_math::Srgba> colour = std::nullopt) {
  vesk_ui::Element element = vesk_ui::Element::default_element();
  element.style.set_width(width);
  element.style.set_height(height);
  if (colour) element.style.set_background(vesk_ui::ColorValue::fixed(*colour));
  return element;
}

// A 1 x 1 dot of `colour` at (x, y): a spacer above it, and one beside it in a row. Nothing is
// named, so a dot of another colour at the same place is a look change to the retained layout.
inline vesk_ui::Element dot_at(float x, float y, vesk_math::Srgba colour) {
  std::vector<vesk_ui::Element> row;
  row.push_back(box(x, 1.0F));
  row.push_back(box(1.0F, 1.0F, colour));
  std::vector<vesk_ui::Element> column;
  column.push_back(box(1.0F, y));
  column.push_back(vesk_ui::row_with_children(std::move(row)));
  return vesk_ui::element_with_children(std::move(column));
}

}  // namespace vesk_app::testing
