// Kit controls laid out by the layout engine in a real face: a form field with an error through the semantics
// build, and an open menu through focus collection and focus sync.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/input/focus_sync.h"
#include "framework/ui/kit/controls.h"
#include "framework/ui/kit/menu.h"
#include "framework/ui/kit/tests/kit_test_support.h"
#include "framework/ui/layout/focus_candidates.h"
#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/measure/tests/real_fonts.h"
#include "framework/ui/semantics/semantics_build.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui::kit {
namespace {

// Lays out one root with a default theme and returns it as a list, the form that the semantics
// build and focus collection take. The cache lives for this call alone, so a second call reuses
// nothing from the first.
std::vector<LayoutNode> laid_out(const Element& root) {
  LayoutCache cache;
  std::vector<LayoutNode> roots;
  roots.push_back(layout_dispatch(root, root.style, std::make_shared<const theme::Theme>(), cache,
                                  LayoutConstraint{0.0f, 480.0f, 0.0f, 480.0f}, 0.0f, 0.0f));
  return roots;
}

// Laid out as a window lays them out: their texts measured in a real face.
class KitEndToEnd : public vesk_ui::testing::WithRealFonts {};

TEST_F(KitEndToEnd, AFieldWithAnErrorIsAnInvalidTextFieldLabelledAndDescribedByItsParts) {
  FormFieldSpec spec(Signal<std::string>(std::string("ada")), Signal<bool>(false));
  spec.field_id = "email";
  // The names of the label and the error derive from this identifier, not from `field_id`:
  // "email.input" gives "email.input.label" and "email.input.error".
  spec.input_id = "email.input";
  spec.label = "Email";
  spec.error = Signal<std::optional<std::string>>(std::string("Enter a full address"));
  const Element field = build_form_field(spec);

  const std::vector<LayoutNode> roots = laid_out(field);
  const auto snapshot = build_surface_semantics(roots, 1.0f);
  // A fatal check, because the snapshot is dereferenced from here on.
  ASSERT_TRUE(snapshot) << to_string(snapshot.error());
  const SemanticNode* input = find_by_name(snapshot->nodes, "email.input");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->role, static_cast<std::uint8_t>(SemanticRole::TextField));
  EXPECT_EQ(input->labelled_by, "email.input.label");
  EXPECT_EQ(input->described_by, "email.input.error");
  EXPECT_EQ(input->invalid, 1);
  const SemanticNode* error = find_by_name(snapshot->nodes, "email.input.error");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->live, 1) << "polite";
  // `labelled_by` and `described_by` are plain names, so the nodes they name must be in the
  // snapshot as well; otherwise the references would lead nowhere.
  EXPECT_NE(find_by_name(snapshot->nodes, "email.input.label"), nullptr);
}

TEST_F(KitEndToEnd, AnOpenMenuTakesFocusOnItsInitialRow) {
  MenuState state = testing::open_menu_state();
  // Asks for focus to start at the end of the menu. The last row, "paste", has true as its first
  // field and takes no focus, so the start moves up to "copy".
  state.focus_last.set(true);
  const std::vector<MenuItem> items{MenuItem{MenuAction{false, std::nullopt, "cut", "Cut"}},
                                    MenuItem{MenuAction{false, std::nullopt, "copy", "Copy"}},
                                    MenuItem{MenuAction{true, std::nullopt, "paste", "Paste"}}};
  // The menu sits inside a window box, so the focus code has to find its rows below the root.
  Element root = Element::new_element(ElementKind{ElementKind::Box{}}, "window");
  root = Element::child(std::move(root), menu("edit", std::nullopt, state, items, nullptr, kit_context()));

  const std::vector<LayoutNode> roots = laid_out(root);
  const FocusCandidates focusables = collect_focusables(roots);
  // Starts with no focus, so the name checked below can only come from sync_focus. The order
  // matters: focusables are collected from laid-out nodes, and the sync needs both them and the
  // element tree.
  SurfaceInteraction interaction;
  sync_focus(interaction, root, focusables);
  EXPECT_EQ(interaction.focus.focused, "edit.menu.copy") << "the last row that takes focus";
}

}  // namespace
}  // namespace vesk_ui::kit
