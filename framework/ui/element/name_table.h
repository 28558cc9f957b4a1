#pragma once
// The element names of this thread, each text held once: a view rebuilt every frame names its
// elements as it did the frame before, and every rebuilt element then takes the name the last
// tree's element holds instead of a block of its own. Rebuilding allocates no name, and freeing
// the tree left over frees none: both would otherwise cost a small block per element.
#include <string>
#include <string_view>

#include "framework/ui/element/element.h"

namespace vesk_ui {

// The thread's shared name of `text` (null for an empty one, as `make_shared_text` gives). Texts
// longer than a name usually is, and every text once the thread has torn its table down, get a
// block of their own.
SharedText element_name(std::string_view text);
// The same, taking the text's storage when it is not held yet.
SharedText element_name_owned(std::string text);

// How many texts the thread's table holds, for tests: names no element holds any more stay until
// the table next fills, when they go.
std::size_t element_names_held();

}  // namespace vesk_ui
