#pragma once
// The learning step the dictation service runs after an insertion: read the focused field back,
// compare it with what was inserted, and learn the user's corrections as vocabulary entries.
//
// The step neither saves nor notifies: it gives the service the new record to save and apply,
// and the terms to announce (learned_notice gives each notice's text).
#include <optional>

#include "core/learn/learn_vocabulary.h"
#include "core/learn/pending_learn.h"
#include "core/settings/settings.h"
#include "framework/platform/text_inserter.h"

namespace murmel {

// The comparison of one read-back: nothing when the field has no text, belongs to another
// application (identifiers compared exactly), either text has more than MAX_LEARN_TOKENS tokens,
// or no replacement was found; otherwise the updated copy of `current`. When the field's text was
// cut at the read limit, its last token is left out, since it may be part of a word.
std::optional<LearnResult> learn_from_field(const PendingLearn& pending, const vesk_platform::FieldContext& field,
                                            const Settings& current);

// Takes the note out of `pending` first (so each insertion is looked at once, whatever happens),
// then reads the first LEARN_READ_CHARS characters of the focused field. The inserter never reads
// a secure field or one whose secure state is undetermined; a refused or failed read teaches
// nothing. The caller holds the inserter's lock for the call. Nothing: keep the current settings.
std::optional<LearnResult> learn_from_edit(std::optional<PendingLearn>& pending,
                                           vesk_platform::TextInserter& inserter, const Settings& current);

}  // namespace murmel
