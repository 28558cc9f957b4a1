#pragma once
// The value every view builds: one node of a declarative tree. Elements are plain values that are
// moved by the code building them; the one-shot parts (a Component's setup, a region's closures, a
// template instance, the runtime mounts) are owned, so an element is move-only and copies are made
// on purpose, with clone(). Handlers and shared records are shared closures:
// copies of an element's interaction part take new references to the same objects.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/signal.h"
#include "framework/ui/style/boxed.h"
#include "framework/ui/style/element_kind.h"
#include "framework/ui/style/style.h"

namespace vesk {
class SipHash13;
}

namespace vesk_ui {

class Element;
namespace theme {
enum class KitRole : std::uint8_t;
}
struct TemplateInstance;
// The text editor's shared rules; defined with the editor.
struct EditorConfig;

// A shared immutable text (names and keys). Null is the empty name.
using SharedText = std::shared_ptr<const std::string>;
SharedText make_shared_text(std::string text);
// Inline: every walk over a tree reads each element's name through it.
inline std::string_view text_of(const SharedText& text) { return text ? std::string_view(*text) : std::string_view(); }

// The prefix of a name that keys an element among its siblings: a keyed child is told apart from
// its siblings by the rest of its name rather than by its place.
inline constexpr std::string_view kElementKeyPrefix = "@key:";

// A class name that is part of the element's class list while its Signal reads true.
struct ClassBinding {
  std::string class_name;
  Signal<bool> signal;
  bool operator==(const ClassBinding&) const = default;
};
using ClassBindings = std::vector<ClassBinding>;

// The text-change handler of a text input: answers whether the edit is accepted.
using TextChangeHandler = std::function<bool(std::string_view new_text)>;
// A handler whose signature is fixed by the code that installs and calls it; carried here as a
// shared, type-erased object (the installer casts it back).
using SharedHandler = std::shared_ptr<const void>;

// The twelve handler slots and the two shared records beside them. Copies take new references.
// The slots the input dispatch calls hold (handler_events.h): press a PressHandler, key and
// key_down a KeyHandler, pointer a PointerHandler, keyed_data a KeyedDataHandler, keyed_event a
// KeyedEventHandler; dismiss a DismissCallback (input/dismiss_callback.h), which is also the
// element's input hook; focus_change a FocusChangeHandler and focus_visible a FocusVisibleHandler
// (focus/focus_notify.h); gesture a GestureHandler (gesture/gesture_state.h).
struct ElementHandlers {
  SharedHandler gesture;
  SharedHandler press;
  SharedHandler key;
  SharedHandler key_down;
  SharedHandler pointer;
  SharedHandler focus_change;
  SharedHandler focus_visible;
  SharedHandler dismiss;
  SharedHandler keyed_data;
  SharedHandler keyed_event;
  SharedHandler scroll;
  std::shared_ptr<const TextChangeHandler> input;
  // The element's input hook, then a second shared record.
  SharedHandler input_hook;
  SharedHandler record;

  // Every slot with its index, for operations that treat them alike (presence, authoring).
  static constexpr std::size_t kSlotCount = 14;
  bool any() const;
};

// The binding slot written by the widget kit's element builders: a shared context and two
// callbacks, each shared so that a host can lend them to a Component's root.
struct ElementBinding {
  std::shared_ptr<const void> context;
  std::shared_ptr<const void> first;
  std::shared_ptr<const void> second;
};

// The text roles Element::with_theme_role applies, by the names of the theme's built-in text styles.
enum class TextRoleIndex : std::uint8_t { App = 1, Body = 2, Label = 3 };

enum class BindingKind : std::uint8_t { Reactive = 0, None = 2 };
enum class LayoutRole : std::uint8_t { Geometry = 0, Structural = 1 };

// The four interaction bytes: press setting A, its override, press setting B, its override.
inline constexpr std::uint8_t kUnsetSetting = 0xFF;
inline constexpr std::uint8_t kUnsetOverride = 0xFE;
using InteractionBytes = std::array<std::uint8_t, 4>;
inline constexpr InteractionBytes kUnsetInteraction{kUnsetSetting, kUnsetOverride, kUnsetSetting, kUnsetOverride};

struct ScopePair {
  std::uint8_t tag = 0;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  bool operator==(const ScopePair&) const = default;
};

struct SlotOrigin {
  std::uint16_t flag = 0;
  std::uint16_t slot = 0;
  bool operator==(const SlotOrigin&) const = default;
};

// A Component still to expand: its static name and its setup, run once.
struct ComponentPart {
  std::string_view name;
  std::move_only_function<Element()> setup;
};

// A live region: mode 0 or 1 (2 means no region), its tracking body and its content function.
struct RegionPart {
  std::uint8_t mode = 2;
  std::move_only_function<void()> tracking;
  std::move_only_function<Element()> content;
  bool present() const { return mode != 2; }
};

// The object an embedded runtime mounts at an element.
class EmbeddedRuntime {
 public:
  virtual ~EmbeddedRuntime() = default;
};

// The hook of a runtime view mounted at an element; released once before it is destroyed.
class RuntimeViewHook {
 public:
  virtual ~RuntimeViewHook() = default;
  virtual void release() = 0;
};

// What a Component's host element lends to the Component's root.
struct HostAttributes {
  SharedText name;
  Style style;
  ElementKind kind;
  std::optional<ElementBinding> binding;
  ElementHandlers handlers;
  InteractionBytes interaction = kUnsetInteraction;
  std::optional<ClassBindings> class_bindings;
};

// The hashes of an element's style values and name, kept with the element so that a tree rebuilt
// or laid out again hashes each style list and name once. The kept handle holds the list it was taken from: a list is
// never written while shared, so a style written since has a list of its own and the hashes are
// taken again. Kept on the thread that builds and lays out the element, as its style is.
struct KeptStyleHashes {
  std::optional<Style> style;  // absent until hashes are taken
  std::uint64_t layout = 0;    // the entries of the layout signature
  std::uint64_t looks = 0;     // the entries of the looks signature
  std::uint64_t whole = 0;     // the entries of neither, by identity, after the two hashes above
  // The name's value and `whole` as one word, taken again with either: what the walks valuing whole
  // trees read of the element's name and style.
  std::uint64_t own = 0;
  // The name's value hash, with the shared name it was taken from (held, so that no other name can
  // take its address): the walks over every element compare the handle instead of reading the text.
  SharedText name;
  std::uint64_t name_value = 0;
  bool name_known = false;
  bool clip = false;        // property 55 (the one entry outside both signatures the partial value reads)
  bool name_keyed = false;  // the name starts with `kElementKeyPrefix`
  bool anchored = false;  // `Style::is_anchored`: the walks over every element read it here
  // What the walks before a layout pass read of the style itself, taken with the hashes: read here,
  // the style's entries are first fetched by the pass, which reads them all, instead of by each walk.
  bool fixed_size = false;     // both width and height set (properties 4, 5)
  bool cover = false;          // laid apart from its parent's flow (property 61's position)
  std::uint8_t direction = 0;  // property 46
  bool themed = false;         // property 95 holds a theme
};

// The parts of an element that few elements have, kept out of line so that the element the walks
// over a tree read stays small: a typical element never allocates them.
struct ElementExtras {
  ElementExtras();
  ElementExtras(const ElementExtras&) = delete;
  ElementExtras& operator=(const ElementExtras&) = delete;
  ~ElementExtras();
  // The record an element without its own reads: every part empty, never written.
  static const ElementExtras& none() {
    static const ElementExtras kNone;
    return kNone;
  }

  std::optional<ComponentPart> component;
  RegionPart region;
  std::unique_ptr<ClassBindings> class_bindings;
  std::unique_ptr<TemplateInstance> template_instance;
  std::optional<ElementBinding> binding;
  ElementHandlers handlers;
  std::shared_ptr<const EditorConfig> editor_rules;
  std::unique_ptr<EmbeddedRuntime> runtime;
  std::unique_ptr<RuntimeViewHook> runtime_view;
  std::optional<std::array<std::uint8_t, 16>> tag;
  std::shared_ptr<const void> runtime_ref;
};

class Element {
 public:
  // An element of an explicit kind: not a wrapper.
  explicit Element(ElementKind kind);
  Element(Element&&) noexcept;
  Element& operator=(Element&&) noexcept;
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;
  // Inline: the loops tearing down whole child lists destroy each element in place instead of
  // calling out for it.
  ~Element() = default;

  // Kind Box, empty name, the shared empty style, nothing else: a wrapper.
  static Element default_element();
  static Element with_name(std::string name);
  // `with_name` over a copy of `name`.
  static Element with_name_str(std::string_view name);
  // Appends `transition` to the motion record of property 90, inserting the record when absent;
  // while no motion system has installed its record factory there is no record to append to, and
  // the element is returned unchanged.
  static Element push_motion_entry(Element element, const TransitionSpec& transition);
  // Writes the element's name, kind, layout-relevant style and, in order, its children (defined
  // with the element tree hash).
  static void hash_into(vesk::SipHash13& hasher, const Element& element);

  // The fields every walk over a tree reads, together at the front of the element.
  ElementKind kind;
  SharedText name;
  Style style;
  std::vector<Element> children;
  // Hashes taken from the element's values, checked against them before use (see above).
  mutable KeptStyleHashes kept_style;
  InteractionBytes interaction = kUnsetInteraction;
  SlotOrigin slot_origin;
  std::optional<std::uint16_t> order;
  BindingKind binding_kind = BindingKind::None;
  LayoutRole layout_role = LayoutRole::Geometry;
  bool wrapper_flag = false;
  // A pass-through slot: geometry projection puts its children in its place, and the conversion
  // of a resolved component tree turns it into a plain Box. Not the template provenance above,
  // which marks real content taken from a slot.
  bool slot_marker = false;

 private:
  // The rarely written parts, allocated on the first write of one: most elements never have them.
  std::unique_ptr<ElementExtras> extras_;

 public:
  std::optional<ScopePair> scope;
  // A text of the element's own, beside its kind's. Few elements have one: boxed, it costs the
  // others a pointer rather than a string's room in every element the walks over a tree read.
  Boxed<std::string> text;

  // The rarely written parts (see `ElementExtras`). The reader of an element that has none sees
  // the empty record; the `_mut` accessor gives the element its own record first.
  const std::optional<ComponentPart>& component() const { return extras().component; }
  std::optional<ComponentPart>& component_mut() { return extras_mut().component; }
  const RegionPart& region() const { return extras().region; }
  RegionPart& region_mut() { return extras_mut().region; }
  const std::unique_ptr<ClassBindings>& class_bindings() const { return extras().class_bindings; }
  std::unique_ptr<ClassBindings>& class_bindings_mut() { return extras_mut().class_bindings; }
  const std::unique_ptr<TemplateInstance>& template_instance() const { return extras().template_instance; }
  std::unique_ptr<TemplateInstance>& template_instance_mut() { return extras_mut().template_instance; }
  const std::optional<ElementBinding>& binding() const { return extras().binding; }
  std::optional<ElementBinding>& binding_mut() { return extras_mut().binding; }
  const ElementHandlers& handlers() const { return extras().handlers; }
  ElementHandlers& handlers_mut() { return extras_mut().handlers; }
  const std::shared_ptr<const EditorConfig>& editor_rules() const { return extras().editor_rules; }
  std::shared_ptr<const EditorConfig>& editor_rules_mut() { return extras_mut().editor_rules; }
  const std::unique_ptr<EmbeddedRuntime>& runtime() const { return extras().runtime; }
  std::unique_ptr<EmbeddedRuntime>& runtime_mut() { return extras_mut().runtime; }
  const std::unique_ptr<RuntimeViewHook>& runtime_view() const { return extras().runtime_view; }
  std::unique_ptr<RuntimeViewHook>& runtime_view_mut() { return extras_mut().runtime_view; }
  const std::optional<std::array<std::uint8_t, 16>>& tag() const { return extras().tag; }
  std::optional<std::array<std::uint8_t, 16>>& tag_mut() { return extras_mut().tag; }
  const std::shared_ptr<const void>& runtime_ref() const { return extras().runtime_ref; }
  std::shared_ptr<const void>& runtime_ref_mut() { return extras_mut().runtime_ref; }
  // The element's own record of the rare parts, or null while it has none.
  const ElementExtras* extras_if_any() const { return extras_.get(); }

  std::string_view name_text() const { return text_of(name); }

  static Element set_name(Element element, std::string_view name);
  static Element set_name_owned(Element element, std::string name);
  // Installs a press handler and marks the node a hit-test target (property 94).
  static Element on_press(Element element, SharedHandler handler);
  static Element semibold(Element element);
  // Writes the kit role's style into the element once and records the role (properties 57, 58).
  static Element apply_kit_role(Element element, theme::KitRole role);
  static Element prop_30(Element element, float value);
  // Leaves the element out of the accessibility tree (property 69 set to 1), for decorative parts.
  static Element prop_69_on(Element element);
  // Installs a text-change handler that stores each new text in `text` and accepts it.
  static Element on_text_change(Element element, Signal<std::string> text);

  // ---- Constructors and fluent setters. A setter writes its property only when the value changes,
  // so rebuilding a view with the same values keeps sharing its style blocks. ----
  // An element of `kind` named `name` on the thread's shared empty style; every other field default.
  static Element new_element(ElementKind kind, std::string name);
  static Element new_named(ElementKind kind, std::string_view name);
  // A Text element (at most 32 lines) with the "body" text role.
  static Element text_element(std::string text);
  static Element text_named(std::string_view name, std::string text);
  // An Icon element on the shared icon preset (20 x 20).
  static Element icon(std::string_view name, std::string_view icon_name);
  // Property 4 / 5 as present(value), written when absent or the bits differ.
  static Element width(Element element, float value);
  static Element height(Element element, float value);
  // Property 70, written when the byte differs (the absent default is 255).
  static Element role(Element element, std::uint8_t role);
  static Element label(Element element, std::optional<std::string> label);
  // Property 66, the live-region politeness ("polite").
  static Element live(Element element, std::string_view politeness);
  // Appends one child; the first child gets a vector of capacity 1.
  static Element child(Element element, Element child);
  // Appends the children in order; an element without children adopts the vector as it is.
  static Element append_children(Element element, std::vector<Element> children);
  // The text role's size, role fonts and role name (properties 20, 59); an element on the shared
  // empty style takes the thread's cached style for the role, shared with every such element.
  static Element with_theme_role(Element element, TextRoleIndex role);
  // Property 11 as a literal colour (alpha held to 0..1, NaN kept) or a palette role.
  static Element background_rgba(Element element, float r, float g, float b, float a);
  static Element background_token(Element element, ColorRole role);

  // ---- The kit's fluent setters. Spacing i is entry i of the current theme's spacing scale (the
  // last entry for a larger i). Whole properties are written only when the value changes, and the
  // default value (0, all-zero edges, no colour) removes the entry; the setters of fields inside
  // properties 82, 85, 87 and 88 write the field in place, creating the property first. ----
  static Element flex_one(Element element);
  // Both gaps of a grid template whose row and column gaps are still 0; otherwise property 10.
  static Element gap_token(Element element, std::size_t index);
  static Element min_height(Element element, float value);
  static Element padding_token(Element element, std::size_t index);
  static Element z_index(Element element, std::int16_t value);
  static Element fg_role(Element element, std::optional<ColorRole> role);
  static Element radius(Element element, float value);
  static Element border(Element element, std::optional<ColorRole> role, float width);
  // Held to 0..1 (a NaN stays out: the property is left as it is).
  static Element opacity(Element element, float value);
  static Element orientation(Element element, std::optional<Axis> orientation);
  // Roving focus with wrap-around along `orientation`.
  static Element roving(Element element, std::optional<Axis> orientation);
  static Element tab_index(Element element, std::optional<std::int32_t> index);
  static Element has_popup_menu(Element element);
  static Element checked(Element element, std::optional<CheckedState> state);
  static Element disabled(Element element, bool disabled);
  // An element whose editor rules are secure is always a password input.
  static Element input_type(Element element, InputType type);
  static Element margin(Element element, Edges margin);
  static Element wrap(Element element);
  // A Spacer with flex 1.
  static Element spacer();
  // The widget of a Leaf element when it is the text input widget; otherwise none.
  static std::shared_ptr<CustomWidget> downcast_payload(const Element& element);
  // A copy of `element` with the kit role applied, as apply_kit_role.
  static Element with_kit_role(const Element& element, theme::KitRole role);

  // A deep copy: children copied in turn, the style block and shared records shared as every copy
  // of them is, the kind's payload copied (a Leaf's widget shared). The one-shot parts (a
  // Component's setup, a live region, the runtime mounts and their view hook) have no copy and are
  // absent in it; a template instance is copied with the slot values that can be cloned.
  Element clone() const;
  // The same without children, template instance or any one-shot part: the fields every copy of
  // an element keeps.
  Element clone_without_children() const;

  // The semantic role: property 70 when set, else the kind's default role (a Leaf asks its widget).
  static std::uint8_t effective_role(const ElementKind& kind, const Style& style);
  static std::uint8_t effective_role_for_semantics(const ElementKind& kind, const Style& style);
  static bool is_wrapper(const Element& element);
  static HostAttributes host_attributes(const Element& element);

 private:
  // The fields `clone_without_children` keeps, each copied straight from `source`: a default
  // element would make a kind and take the empty style only to replace them.
  struct WithoutChildren {};
  Element(const Element& source, WithoutChildren);

  const ElementExtras& extras() const { return extras_ ? *extras_ : ElementExtras::none(); }
  ElementExtras& extras_mut() {
    if (!extras_) extras_ = std::make_unique<ElementExtras>();
    return *extras_;
  }
};

Element element_with_children(std::vector<Element> children);
Element row_with_children(std::vector<Element> children);

// Frees the elements with their subtrees, as letting them go would, but gives the styles of each
// run of elements holding one list back together (`StyleReleaseRun`): elements built alike share
// their list, and one by one its count would take two locked writes for every element freed.
void free_elements(std::vector<Element> elements);
void free_element(Element element);

// The kept style hashes of `element`, taken now unless they are still those of its style. The
// builders that attach children take them for each child, so that a tree is hashed as it is built.
const KeptStyleHashes& kept_style_hashes(const Element& element);

// Takes out and releases every runtime view hook of the tree: children last to first, then the
// element itself.
void release_element_hooks(Element& element);
// Whether `a` sorts before `b`: by z order, then by the position of the first entry of `reference`
// with the same name (an element not listed comes after every listed one).
bool element_child_order(const std::vector<Element>& reference, const Element& a, const Element& b);

// Whether a style entry holds its neutral value: the value a computed style's write-back drops.
bool is_neutral_entry(const StyleProperty& property);
// Whether a style carries nothing a node would show itself: the shared empty style, or only the
// inherited direction and theme (46, 95) besides neutral entries. Wrappers and structural
// fragments are told apart from real nodes by it.
bool holds_only_inheritable_entries(const Style& style);
// Whether any of the three one-shot Component parts (a live region, a template instance, a
// Component's setup) is still present.
bool has_one_shot_metadata(const Element& element);
// A structural element that geometry projection flattens: it holds children or one-shot
// metadata, or its style holds only inheritable entries.
bool is_structural_fragment(const Element& element);

// The kind's default role, from the kind table (a Leaf's is asked of its widget).
std::uint8_t default_role(const ElementKind& kind);

}  // namespace vesk_ui
