#pragma once
// What the host draws over the UI's own operations: the document selection's highlight, and for
// the bound text field its composition underline, its selection and its caret.
#include <vector>

#include "framework/app/product_root/host_text_queries.h"
#include "framework/app/product_root/window_text_records.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_app {

inline constexpr vesk_math::Srgba kDocumentSelectionColour{0.2F, 0.45F, 0.95F, 0.3F};
inline constexpr vesk_math::Srgba kCompositionUnderlineColour{0.82F, 0.66F, 0.18F, 1.0F};
inline constexpr float kCompositionMinimumWidth = 4.0F;
inline constexpr float kCompositionUnderlineWidth = 2.0F;
inline constexpr float kCaretWidth = 2.0F;
inline constexpr float kCaretGap = 2.0F;
inline constexpr float kCaretRadius = 1.0F;
inline constexpr float kFieldSelectionMinimumWidth = 2.0F;

// The stored selection checked against the UI host's last laid-out roots: it stays when the hit
// test at its anchor node's centre finds the same node, the same runs and the same end flag in
// some root. A selection that no longer holds is dropped with the active flag; one that holds
// appends a highlight per run rectangle of its range.
void append_document_selection(const ProductRoot& root, WindowDocumentState& document,
                               std::vector<vesk_ui::PaintOp>& ops);

// The bound field's composition underline, selection and caret, measured on the bullets for a
// secure field; nothing when the field is unbound or its node is not laid out.
void append_text_field_overlays(const HostTextWindow& window, std::vector<vesk_ui::PaintOp>& ops);

}  // namespace vesk_app
