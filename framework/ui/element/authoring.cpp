/*
 * Lends a host element's attributes to the root element produced for it, through apply_authoring.
 * For the name, handlers, binding and interaction settings the root's own choice wins and the host
 * fills the gaps. In the style the host's entries win unless they are neutral, and class bindings
 * are appended.
 */
#include "framework/ui/element/authoring.h"

#include <algorithm>
#include <unordered_set>

namespace vesk_ui {

namespace {

bool has_repeated_key(const AttributeList& list) {
  std::unordered_set<std::string_view> seen;
  for (const Attribute& pair : list) {
    if (!seen.insert(pair.first).second) return true;
  }
  return false;
}

// Puts the shared entry into `style` under its id, replacing or inserting in id order.
void share_entry(Style& style, const EntryRef& entry) {
  EntryList& entries = Style::make_mut(style);
  const Style::Found found = Style::find(entries, entry->id());
  if (found.found) {
    entries[found.index] = entry;
  } else {
    // On a miss, `found.index` is the place where the id belongs, so inserting there keeps the
    // list in id order.
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(found.index), entry);
  }
}

// The host's pair replaces the root's and moves to the end: [a=1, b=2] with host [a=3] becomes
// [b=2, a=3]. A key repeated in the host ends up once, with its last value.
void merge_attributes(Style& style, const AttributeList& host_list) {
  AttributeList& list = style.prop_81_mut();
  for (const Attribute& pair : host_list) {
    std::erase_if(list, [&](const Attribute& existing) { return existing.first == pair.first; });
    list.push_back(pair);
  }
}

void author_style(const Style& host, Style& root) {
  if (host.shares_list_with(Style::shared_empty())) return;
  // Repeated keys rule out both shortcuts below, since sharing the host's list would bring the
  // repeats along; the merge drops them.
  const bool repeated = has_repeated_key(host.attributes());
  if (!repeated) {
    if (root.shares_list_with(host)) return;
    if (root.shares_list_with(Style::shared_empty())) {
      root = host;
      return;
    }
  }
  // Gives the root a list of its own first; it may still share the host's, which the loop is about
  // to read.
  Style::make_mut(root);
  for (const EntryRef& entry : host.entries()) {
    if (is_neutral_entry(*entry)) continue;
    if (entry->id() == 81) {
      merge_attributes(root, entry->get<81>());
    } else {
      share_entry(root, entry);
    }
  }
  // The loop skips neutral entries, but entry 33 is carried over even when it is neutral.
  if (const Style::Found backdrop = Style::find(host.entries(), 33); backdrop.found) {
    share_entry(root, host.entries()[backdrop.index]);
  }
}

template <class T>
void fill(T& root_slot, const T& host_slot) {
  if (!root_slot) root_slot = host_slot;
}

void author_handlers(const HostAttributes& host, Element& root) {
  const ElementHandlers& h = host.handlers;
  // Nothing to lend: a root without rare parts stays without them.
  if (!h.any() && !host.binding) return;
  ElementHandlers& r = root.handlers_mut();
  fill(r.gesture, h.gesture);
  fill(r.press, h.press);
  fill(r.key, h.key);
  fill(r.key_down, h.key_down);
  fill(r.pointer, h.pointer);
  fill(r.focus_change, h.focus_change);
  fill(r.focus_visible, h.focus_visible);
  fill(r.dismiss, h.dismiss);
  fill(r.keyed_data, h.keyed_data);
  fill(r.keyed_event, h.keyed_event);
  fill(r.scroll, h.scroll);
  fill(r.input, h.input);
  fill(r.input_hook, h.input_hook);
  fill(r.record, h.record);
  fill(root.binding_mut(), host.binding);
}

// Acts only when both kinds are Text or Heading. The root keeps its words and takes the rest from
// the host: Text "hi" under a Heading of level 2 becomes a level 2 Heading saying "hi".
void author_kind(const ElementKind& host, ElementKind& root) {
  std::string* text = nullptr;
  if (auto* root_text = std::get_if<ElementKind::Text>(&root.value)) text = &root_text->value;
  if (auto* root_heading = std::get_if<ElementKind::Heading>(&root.value)) text = &root_heading->value;
  if (!text) return;
  if (const auto* host_text = std::get_if<ElementKind::Text>(&host.value)) {
    // `text` points into the value being replaced; the words are moved into the new kind before
    // the assignment.
    root.value = ElementKind::Text{std::move(*text), host_text->max_lines};
  } else if (const auto* host_heading = std::get_if<ElementKind::Heading>(&host.value)) {
    root.value = ElementKind::Heading{host_heading->level, std::move(*text), host_heading->max_lines};
  }
}

}  // namespace

void apply_authoring(const HostAttributes& host, Element& root) {
  if (root.name_text().empty()) root.name = host.name;
  // A plain wrapper takes the name and nothing more.
  if (Element::is_wrapper(root) && !root.region().present() && !root.component()) return;

  author_style(host.style, root.style);
  author_handlers(host, root);

  for (std::size_t i = 0; i < root.interaction.size(); ++i) {
    // The mark for "unset" depends on the position: even indices hold settings, odd ones
    // overrides.
    const std::uint8_t unset = i % 2 == 0 ? kUnsetSetting : kUnsetOverride;
    if (root.interaction[i] == unset) root.interaction[i] = host.interaction[i];
  }

  if (host.class_bindings && !host.class_bindings->empty()) {
    std::unique_ptr<ClassBindings>& bindings = root.class_bindings_mut();
    if (!bindings) bindings = std::make_unique<ClassBindings>();
    bindings->insert(bindings->end(), host.class_bindings->begin(), host.class_bindings->end());
  }

  author_kind(host.kind, root.kind);
}

}  // namespace vesk_ui
