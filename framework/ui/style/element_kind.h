/*
 * Models what an element is as a tagged union: small structs give the kinds their payloads, and a
 * variant holds one of them at a time. Apart from Leaf, the structs written out here pass their
 * members to a visitor through fields(), one name and value per call. Leaf has no fields() and
 * relies on a comparison and a text form of its own. The order of the variant's alternatives, not
 * the order in which the structs are declared, fixes each kind's numeric code. Equality starts at
 * the variant and ends in the payload's own operator==.
 */
#pragma once
// The kind of an element with the payload each kind carries: 49 kinds, codes 0 to 48 in
// declaration order. Copies duplicate strings and share a Leaf's widget.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "framework/ui/style/custom_widget.h"
#include "framework/ui/style/enums.h"
#include "framework/ui/style/record_shape.h"
#include "framework/ui/style/records.h"

namespace vesk_ui {

// The payload of the kinds that show one text: the text and the most lines it may take.
template <vesk::NameLiteral Name>
struct TextRun {
  // sizeof counts the terminating zero of the literal, so one is taken off: "Text" fills 5 bytes
  // and gives a name of length 4.
  static constexpr std::string_view kName{Name.text, sizeof(Name.text) - 1};
  static constexpr RecordShape kShape = RecordShape::Named;
  std::string value;
  std::uint32_t max_lines = 0;
  template <class F>
  void fields(F& f) const {
    // The visitor arrives by reference, so it can carry state from one call to the next. It meets
    // the members in the order of these calls, under the names given here as strings.
    f("value", value);
    f("max_lines", max_lines);
  }
  bool operator==(const TextRun&) const = default;
};

// The kinds that alias TextRun stay distinct types because the name is a template argument. Two
// aliases with the same name would be one type listed twice in the variant, and std::get by that
// type would no longer compile.
struct ElementKind {
  VESK_UI_CHOICE;
  struct Flex {
    VESK_UI_NAMED(Flex);
    // These members have no initializers of their own. A default-constructed variant
    // value-initializes its first alternative, which is Flex, so an ElementKind made without a
    // value is a Vertical flex with both alignments at Start, code 0.
    Axis axis;
    Justify main;
    AlignItems cross;
    template <class F>
    void fields(F& f) const {
      f("axis", axis);
      f("main", main);
      f("cross", cross);
    }
    bool operator==(const Flex&) const = default;
  };
  VESK_UI_UNIT(Box);
  VESK_UI_UNIT(Stack);
  VESK_UI_UNIT(Grid);
  VESK_UI_UNIT(Section);
  using Text = TextRun<"Text">;
  // Has the members of a TextRun with a level in front. Since level is compared first, headings of
  // levels 1 and 2 are unequal before their text is looked at.
  struct Heading {
    VESK_UI_NAMED(Heading);
    std::uint8_t level = 0;
    std::string value;
    std::uint32_t max_lines = 0;
    template <class F>
    void fields(F& f) const {
      f("level", level);
      f("value", value);
      f("max_lines", max_lines);
    }
    bool operator==(const Heading&) const = default;
  };
  struct Button {
    VESK_UI_NAMED(Button);
    std::string label;
    template <class F>
    void fields(F& f) const { f("label", label); }
    bool operator==(const Button&) const = default;
  };
  struct IconButton {
    VESK_UI_NAMED(IconButton);
    std::string icon;
    std::string label;
    template <class F>
    void fields(F& f) const {
      f("icon", icon);
      f("label", label);
    }
    bool operator==(const IconButton&) const = default;
  };
  struct Icon {
    VESK_UI_NAMED(Icon);
    std::string name;
    template <class F>
    void fields(F& f) const { f("name", name); }
    bool operator==(const Icon&) const = default;
  };
  // A shared custom widget: copies share the object.
  struct Leaf {
    static constexpr std::string_view kName = "Leaf";
    // Changing the widget in place shows through every copy of this kind, and those copies still
    // compare equal because they point at the same object. A difference appears only when a leaf
    // points at another widget.
    std::shared_ptr<CustomWidget> widget;
    // By content: the same object, or widgets of one type with the same description text.
    bool operator==(const Leaf& other) const;
  };
  struct Link {
    VESK_UI_NAMED(Link);
    std::string label;
    std::string href;
    template <class F>
    void fields(F& f) const {
      f("label", label);
      f("href", href);
    }
    bool operator==(const Link&) const = default;
  };
  struct Image {
    VESK_UI_NAMED(Image);
    std::string src;
    std::string alt;
    // Compared as numbers: 0.0 equals -0.0, while a NaN in any of the four makes an Image unequal
    // even to its own copy.
    float sx = 0.0f;
    float sy = 0.0f;
    float sw = 0.0f;
    float sh = 0.0f;
    template <class F>
    void fields(F& f) const {
      f("src", src);
      f("alt", alt);
      f("sx", sx);
      f("sy", sy);
      f("sw", sw);
      f("sh", sh);
    }
    bool operator==(const Image&) const = default;
  };
  VESK_UI_UNIT(Spacer);
  using RadialRect = OneField<"RadialRect", RadialRectSpec>;
  struct Slot {
    VESK_UI_NAMED(Slot);
    std::string id;
    template <class F>
    void fields(F& f) const { f("id", id); }
    bool operator==(const Slot&) const = default;
  };
  struct Scroll {
    VESK_UI_NAMED(Scroll);
    // Being payload, the offset counts in equality: offsets 0 and 12 give unequal kinds although
    // both have code 16.
    float offset_y = 0.0f;
    template <class F>
    void fields(F& f) const { f("offset_y", offset_y); }
    bool operator==(const Scroll&) const = default;
  };
  VESK_UI_UNIT(Table);
  VESK_UI_UNIT(TableRow);
  using TableHeader = TextRun<"TableHeader">;
  using TableCell = TextRun<"TableCell">;
  VESK_UI_UNIT(TableHead);
  VESK_UI_UNIT(TableBody);
  VESK_UI_UNIT(Header);
  VESK_UI_UNIT(Main);
  VESK_UI_UNIT(Footer);
  VESK_UI_UNIT(Nav);
  VESK_UI_UNIT(Article);
  VESK_UI_UNIT(List);
  VESK_UI_UNIT(ListItem);
  VESK_UI_UNIT(DefinitionList);
  using DefinitionTerm = TextRun<"DefinitionTerm">;
  using DefinitionData = TextRun<"DefinitionData">;
  VESK_UI_UNIT(Label);
  // A kind apart from Label: their codes are 34 and 33, so the two never compare equal, whatever
  // target holds.
  struct FieldLabel {
    VESK_UI_NAMED(FieldLabel);
    std::string target;
    template <class F>
    void fields(F& f) const { f("target", target); }
    bool operator==(const FieldLabel&) const = default;
  };
  VESK_UI_UNIT(Fieldset);
  VESK_UI_UNIT(Legend);
  struct Select {
    VESK_UI_NAMED(Select);
    std::string value;
    template <class F>
    void fields(F& f) const { f("value", value); }
    bool operator==(const Select&) const = default;
  };
  struct Option {
    VESK_UI_NAMED(Option);
    std::string value;
    std::string label;
    template <class F>
    void fields(F& f) const {
      f("value", value);
      f("label", label);
    }
    bool operator==(const Option&) const = default;
  };
  struct Switch {
    VESK_UI_NAMED(Switch);
    bool on = false;
    template <class F>
    void fields(F& f) const { f("on", on); }
    bool operator==(const Switch&) const = default;
  };
  VESK_UI_UNIT(NoScript);
  struct Details {
    VESK_UI_NAMED(Details);
    bool open = false;
    template <class F>
    void fields(F& f) const { f("open", open); }
    bool operator==(const Details&) const = default;
  };
  VESK_UI_UNIT(Summary);
  struct Form {
    VESK_UI_NAMED(Form);
    std::string action;
    FormMethod method = FormMethod::Get;
    template <class F>
    void fields(F& f) const {
      f("action", action);
      f("method", method);
    }
    bool operator==(const Form&) const = default;
  };
  VESK_UI_UNIT(Paragraph);
  struct Inline {
    VESK_UI_NAMED(Inline);
    // One kind serves all the inline marks, so Strong and Emphasis share code 45 and only this
    // member tells them apart.
    InlineMark mark = InlineMark::Strong;
    template <class F>
    void fields(F& f) const { f("mark", mark); }
    bool operator==(const Inline&) const = default;
  };
  VESK_UI_UNIT(BlockQuote);
  struct CodeBlock {
    VESK_UI_NAMED(CodeBlock);
    std::string language;
    template <class F>
    void fields(F& f) const { f("language", language); }
    bool operator==(const CodeBlock&) const = default;
  };
  struct OrderedList {
    VESK_UI_NAMED(OrderedList);
    std::uint32_t start = 0;
    template <class F>
    void fields(F& f) const { f("start", start); }
    bool operator==(const OrderedList&) const = default;
  };
  // Inserting or moving an alternative shifts the code of those after it: Text is 5 and Heading 6,
  // so a new entry between them would make Heading 7. The storage has room for the largest
  // payload, so even a Spacer takes at least the space of an Image.
  std::variant<Flex, Box, Stack, Grid, Section, Text, Heading, Button, IconButton, Icon, Leaf, Link, Image, Spacer, RadialRect, Slot, Scroll, Table, TableRow, TableHeader, TableCell, TableHead, TableBody, Header, Main, Footer, Nav, Article, List, ListItem, DefinitionList, DefinitionTerm, DefinitionData, Label, FieldLabel, Fieldset, Legend, Select, Option, Switch, NoScript, Details, Summary, Form, Paragraph, Inline, BlockQuote, CodeBlock, OrderedList> value;

  // The cast loses nothing for indexes 0 to 48. A variant left valueless by an exception has index
  // variant_npos, which the cast turns into 255, outside the range of kinds.
  std::uint8_t code() const { return static_cast<std::uint8_t>(value.index()); }
  std::string_view name() const;
  bool operator==(const ElementKind&) const = default;
};

inline constexpr std::size_t kElementKindCount = 49;
// Fails the build when an alternative is added or removed without updating the count. Two swapped
// alternatives still pass, though their codes change.
static_assert(std::variant_size_v<decltype(ElementKind::value)> == kElementKindCount);

// Leaf(<the widget's description>); "Leaf()" for a leaf without a widget.
void text_form(const ElementKind::Leaf& value, std::string& out);

}  // namespace vesk_ui
