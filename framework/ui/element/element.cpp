/*
 * Creates, renames, tests and frees the elements of a view tree. Static setters take the element
 * by value and return it, so one object moves along a chain of calls. The wrapper and fragment
 * tests meet in holds_only_inheritable_entries, which asks is_neutral_entry about a style's
 * entries. Freeing gathers style handles in one StyleReleaseRun per call; it does not call
 * RuntimeViewHook::release, so release_element_hooks has to walk a tree with mounted views first.
 */
#include "framework/ui/element/element.h"

#include <algorithm>
#include <array>
#include <utility>

#include "framework/ui/element/name_table.h"
#include "framework/ui/element/view_template.h"
#include "framework/ui/style/write_rule.h"

namespace vesk_ui {

SharedText make_shared_text(std::string text) {
  if (text.empty()) return nullptr;
  return std::make_shared<const std::string>(std::move(text));
}

bool ElementHandlers::any() const {
  return gesture || press || key || key_down || pointer || focus_change || focus_visible || dismiss || keyed_data ||
         keyed_event || scroll || input || input_hook || record;
}

// Defined here because the header only declares TemplateInstance, and unique_ptr needs the
// complete type to delete it.
ElementExtras::ElementExtras() = default;
ElementExtras::~ElementExtras() = default;

Element::Element(ElementKind element_kind) : kind(std::move(element_kind)) {}
Element::Element(Element&&) noexcept = default;
Element& Element::operator=(Element&&) noexcept = default;

namespace {

// Takes the styles of the element and of its subtree into `run`, each child list freed as the walk
// leaves it, while it is in the cache; the element itself is freed by the caller.
void release_styles_freeing_below(StyleReleaseRun& run, Element& element) {
  // After a write to the style, kept_style still holds the list its hashes came from, so the two
  // handles can differ and both are released.
  if (element.kept_style.style) run.release(*element.kept_style.style);
  run.release(element.style);
  if (element.children.empty()) return;
  for (Element& child : element.children) release_styles_freeing_below(run, child);
  { const std::vector<Element> spent = std::move(element.children); }
}

}  // namespace

void free_elements(std::vector<Element> elements) {
  StyleReleaseRun run;
  for (Element& element : elements) release_styles_freeing_below(run, element);
}

void free_element(Element element) {
  StyleReleaseRun run;
  release_styles_freeing_below(run, element);
}

Element Element::default_element() {
  Element element(ElementKind{ElementKind::Box{}});
  // The explicit constructor leaves this false, which makes is_wrapper answer false at once;
  // with_name and with_name_str get true from here.
  element.wrapper_flag = true;
  return element;
}

Element Element::with_name(std::string name) {
  Element element = default_element();
  element.name = element_name_owned(std::move(name));
  return element;
}

Element Element::with_name_str(std::string_view name) {
  Element element = default_element();
  element.name = element_name(name);
  return element;
}

Element Element::push_motion_entry(Element element, const TransitionSpec& transition) {
  ElementMotionBox& motion = element.style.prop_90_record_mut();
  if (ElementMotionRecord* record = motion.get()) record->push_transition(transition);
  return element;
}

Element element_with_children(std::vector<Element> children) {
  Element element(ElementKind{ElementKind::Flex{Axis::Vertical, Justify::Start, AlignItems::Stretch}});
  for (const Element& child : children) kept_style_hashes(child);
  element.children = std::move(children);
  return element;
}

Element row_with_children(std::vector<Element> children) {
  Element element(ElementKind{ElementKind::Flex{Axis::Horizontal, Justify::Start, AlignItems::Center}});
  for (const Element& child : children) kept_style_hashes(child);
  element.children = std::move(children);
  return element;
}

Element Element::set_name(Element element, std::string_view name) {
  element.name = element_name(name);
  return element;
}

Element Element::set_name_owned(Element element, std::string name) {
  element.name = element_name_owned(std::move(name));
  return element;
}

namespace {

// Indexed by ElementKind::code(), so the order is that of the codes: code 4 gives role 1.
// std::array fills missing trailing entries with 0 without a diagnostic, so a new kind needs its
// entry at its own index.
constexpr std::array<std::uint8_t, kElementKindCount> kDefaultRoles = {
    0,  0,  0,  0,  1,  2,  3,  4,  4,  6,  0,  5,  6,  0,  0,  9,  10, 11, 12, 13, 14, 0,  0,  15, 16,
    17, 18, 19, 20, 21, 22, 23, 24, 25, 25, 47, 25, 26, 28, 30, 0,  0,  4,  54, 0,  0,  0,  0,  20};

template <std::size_t I>
bool neutral_payload(const StyleProperty::Payload& payload) {
  constexpr auto id = static_cast<PropertyId>(I);
  return !is_written_back<id>(StyleProperty::value_in<id>(payload));
}

template <std::size_t... I>
constexpr auto neutral_table(std::index_sequence<I...>) {
  using Test = bool (*)(const StyleProperty::Payload&);
  return std::array<Test, sizeof...(I)>{&neutral_payload<I>...};
}

}  // namespace

bool is_neutral_entry(const StyleProperty& property) {
  static constexpr auto kTable = neutral_table(std::make_index_sequence<kPropertyCount>{});
  const StyleProperty::Payload& payload = property.payload();
  // The payload's index picks both the test and the alternative it reads, so it must equal the
  // property id.
  if (payload.index() != property.id()) style_detail::wrong_kind();
  return kTable[payload.index()](payload);
}

Element Element::semibold(Element element) {
  if (element.style.font_weight() != 600) put_entry<21>(element.style, 600);
  return element;
}

Element Element::prop_30(Element element, float value) {
  // Compared by value, unlike height: -0.0 over 0.0 counts as unchanged, and a NaN reaches the
  // setter each time.
  if (element.style.elevation() != value) element.style.set_prop_30(value);
  return element;
}

Element Element::on_text_change(Element element, Signal<std::string> text) {
  // Replaces whatever handler the slot held. The text arrives as a view, so the signal is given a
  // string of its own.
  element.handlers_mut().input = std::make_shared<const TextChangeHandler>([text](std::string_view new_text) {
    text.set(std::string(new_text));
    return true;
  });
  return element;
}

std::uint8_t default_role(const ElementKind& kind) {
  if (const auto* leaf = std::get_if<ElementKind::Leaf>(&kind.value)) {
    WidgetDescription description;
    if (leaf->widget) leaf->widget->describe(description);
    return static_cast<std::uint8_t>(description.role);
  }
  return kDefaultRoles[kind.code()];
}

std::uint8_t Element::effective_role(const ElementKind& kind, const Style& style) {
  const std::uint8_t role = style.role();
  // 255 stands for no role, so a stored 0 still wins: on kind code 4, role 0 stays 0 while 255
  // gives 1.
  return role != 255 ? role : default_role(kind);
}

std::uint8_t Element::effective_role_for_semantics(const ElementKind& kind, const Style& style) {
  return effective_role(kind, style);
}

// A flagged element is a wrapper as soon as it has children, a region, a setup or a runtime mount,
// whatever its style. Without these the style decides, and one non-neutral entry other than 46 or
// 95 makes it a real node.
bool Element::is_wrapper(const Element& element) {
  if (!element.wrapper_flag) return false;
  if (!element.children.empty()) return true;
  if (const ElementExtras* extras = element.extras_if_any();
      extras != nullptr &&
      (extras->region.present() || extras->component || extras->runtime || extras->runtime_ref || extras->runtime_view))
    return true;
  return holds_only_inheritable_entries(element.style);
}

bool holds_only_inheritable_entries(const Style& style) {
  if (style.shares_list_with(Style::shared_empty())) return true;
  for (const EntryRef& entry : style.entries()) {
    if (entry->id() == 46 || entry->id() == 95) continue;
    if (!is_neutral_entry(*entry)) return false;
  }
  return true;
}

bool has_one_shot_metadata(const Element& element) {
  const ElementExtras* extras = element.extras_if_any();
  return extras != nullptr &&
         (extras->region.present() || extras->template_instance != nullptr || extras->component.has_value());
}

bool is_structural_fragment(const Element& element) {
  if (element.layout_role != LayoutRole::Structural) return false;
  return !element.children.empty() || has_one_shot_metadata(element) || holds_only_inheritable_entries(element.style);
}

HostAttributes Element::host_attributes(const Element& element) {
  // Initialised by position, so the order must follow the fields of HostAttributes. The element
  // keeps its own parts; these are copies.
  HostAttributes host{element.name,       element.style,       element.kind,          element.binding(),
                      element.handlers(), element.interaction, std::nullopt};
  if (element.class_bindings()) host.class_bindings = *element.class_bindings();
  return host;
}

void release_element_hooks(Element& element) {
  for (auto child = element.children.rbegin(); child != element.children.rend(); ++child) {
    release_element_hooks(*child);
  }
  // Without this test, runtime_view_mut would allocate an ElementExtras for each element that has
  // none.
  if (element.extras_if_any() == nullptr) return;
  // Moving the hook out leaves the slot null, so a second walk releases nothing twice; the hook is
  // destroyed right after its release.
  if (std::unique_ptr<RuntimeViewHook> hook = std::move(element.runtime_view_mut())) hook->release();
}

// With equal z and a reference of names [a, b], a has position 0 and an unlisted c has position 2,
// the list's size. Two unlisted elements, or two of the same name, tie and neither sorts first, so
// only a stable sort keeps their order. Each comparison with equal z scans the reference twice.
bool element_child_order(const std::vector<Element>& reference, const Element& a, const Element& b) {
  const std::int16_t za = a.style.z_index();
  const std::int16_t zb = b.style.z_index();
  if (za != zb) return za < zb;
  const auto position = [&](const Element& element) {
    const std::string_view name = element.name_text();
    const auto found = std::find_if(reference.begin(), reference.end(),
                                    [&](const Element& entry) { return entry.name_text() == name; });
    return static_cast<std::size_t>(found - reference.begin());
  };
  return position(a) < position(b);
}

}  // namespace vesk_ui
