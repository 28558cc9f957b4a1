/*
 * Gives a test one window that it can both drive and inspect. The text functions act through
 * `window`, which refers to the `root`, `field` and `document` members, so their effects can be
 * read there directly. The constructor only mounts the element tree; a layout is asked for when a
 * rectangle is needed. Both inputs append to the same log.
 */
#pragma once
// A window for the text field tests: a line of document text "doc" above two text inputs, "field"
// and "second", laid out by the real frame build. Every text the host hands an input's on-input
// handler is logged.
#include <memory>
#include <string>
#include <vector>

#include "framework/app/product_root/ui_host.h"
#include "framework/app/window_text/window_text_field.h"
#include "framework/ui/element/element.h"
#include "framework/ui/layout/tests/text_input_double.h"
#include "framework/ui/layout/tree_queries.h"
#include "framework/ui/widgets/text_field.h"

namespace vesk_app::testing {

struct TextWindowRig {
  ProductRoot root = product_root_new("text");
  WindowTextField field;
  WindowDocumentState document;
  TextFieldWindow window{root, field, document};
  // Initialized with the member, so that it already exists when the constructor body calls input()
  // and each handler takes its copy.
  std::shared_ptr<std::vector<std::string>> handed = std::make_shared<std::vector<std::string>>();

  explicit TextWindowRig(std::string value = "abc", bool multiline = false) {
    ui_host_ensure_built(root);
    root.ui_host.width = 400.0F;
    root.ui_host.height = 200.0F;
    std::vector<vesk_ui::Element> children;
    vesk_ui::Element doc = vesk_ui::Element::text_named("doc", "Hello reader");
    doc.style.set_font_size(16.0F);
    children.push_back(std::move(doc));
    children.push_back(input("field", std::move(value), multiline));
    children.push_back(input("second", "", false));
    UiHost::set_root_element(root.ui_host, vesk_ui::element_with_children(std::move(children)));
  }

  vesk_ui::Element input(const char* name, std::string value, bool multiline) {
    vesk_ui::TextInputValue record;
    record.value = std::move(value);
    record.multiline = multiline;
    vesk_ui::Element element(vesk_ui::ElementKind{
        vesk_ui::ElementKind::Leaf{std::make_shared<vesk_ui::testing::TextInputDouble>(std::move(record))}});
    element.name = vesk_ui::make_shared_text(name);
    element.style.set_font_size(16.0F);
    element.style.set_width(200.0F);
    element.style.set_height(24.0F);
    // The handler captures its own shared pointer instead of `this`, so the log lives as long as
    // any element that still holds the handler.
    auto log = handed;
    element.handlers_mut().input = std::make_shared<const vesk_ui::TextChangeHandler>([log](std::string_view text) {
      log->emplace_back(text);
      return true;
    });
    return element;
  }

  // The laid-out rectangle of the node keyed `key`: x0, y0, x1, y1.
  std::array<float, 4> rect(std::string_view key) {
    // The roots are searched in order and the first match wins. A key that is not laid out gives
    // four zeros, not a failure.
    for (const vesk_ui::LayoutNode& node : ensure_document_layout(window)) {
      if (const vesk_ui::LayoutNode* found = vesk_ui::find_layout_node_by_key(node, key)) {
        return {found->x0, found->y0, found->x1, found->y1};
      }
    }
    return {};
  }
  float middle_y(std::string_view key) {
    const auto r = rect(key);
    return (r[1] + r[3]) / 2.0F;
  }

  // Reads the element, while editor_text reads the field's editor. Comparing the two shows whether
  // an edit was written back.
  std::string value(std::string_view name) const {
    return vesk_ui::text_input_value_by_id(*root.ui_host.root_element, name);
  }
  std::string editor_text() const { return vesk_ui::editor_text(field.editor); }
};

}  // namespace vesk_app::testing
