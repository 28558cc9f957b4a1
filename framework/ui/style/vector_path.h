#pragma once
// Path elements and the shared path that effects, masks and paint operations hold. A path is
// immutable while shared: copies share one block under an atomic count, and a change first makes
// the path unique (copy on write), so a copy behaves like a deep copy.
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "framework/ui/style/record_shape.h"

namespace vesk_ui {

struct PathEl {
  VESK_UI_CHOICE;
  using MoveTo = OneField<"MoveTo", Vector2>;
  using LineTo = OneField<"LineTo", Vector2>;
  struct QuadTo {
    VESK_UI_UNNAMED(QuadTo);
    Vector2 control;
    Vector2 to;
    template <class F>
    void fields(F& f) const {
      f("", control);
      f("", to);
    }
    bool operator==(const QuadTo&) const = default;
  };
  struct CubicTo {
    VESK_UI_UNNAMED(CubicTo);
    Vector2 control1;
    Vector2 control2;
    Vector2 to;
    template <class F>
    void fields(F& f) const {
      f("", control1);
      f("", control2);
      f("", to);
    }
    bool operator==(const CubicTo&) const = default;
  };
  VESK_UI_UNIT(Close);
  std::variant<MoveTo, LineTo, QuadTo, CubicTo, Close> value;

  // 0 MoveTo, 1 LineTo, 2 QuadTo, 3 CubicTo, 4 Close.
  std::uint32_t kind() const { return static_cast<std::uint32_t>(value.index()); }
  bool operator==(const PathEl&) const = default;
};

class VectorPath {
 public:
  VectorPath() = default;
  explicit VectorPath(std::vector<PathEl> elements)
      : elements_(std::make_shared<std::vector<PathEl>>(std::move(elements))) {}

  std::span<const PathEl> elements() const {
    return elements_ ? std::span<const PathEl>(*elements_) : std::span<const PathEl>();
  }
  bool empty() const { return elements().empty(); }
  // Whether another copy holds the same block (what a change would have to copy).
  bool is_shared() const { return elements_ && elements_.use_count() > 1; }
  // How many paths hold this one's block (0 for a path that never had elements).
  long use_count() const { return elements_.use_count(); }

  // The element list to change: copied first when another copy shares it.
  std::vector<PathEl>& make_mut();
  void push(PathEl element) { make_mut().push_back(element); }
  // Appends the other path's elements, making this path unique first; the other holder keeps its own.
  void extend(const VectorPath& other);

  // By content: two paths are equal when their elements are, shared or not.
  bool operator==(const VectorPath& other) const;

 private:
  // Never changed while another copy holds it.
  std::shared_ptr<std::vector<PathEl>> elements_;
};

// Path { els: [..] }: the path record of effects and masks.
void text_form(const VectorPath& value, std::string& out);

}  // namespace vesk_ui
