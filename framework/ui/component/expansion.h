#pragma once
// Component expansion: a Component's setup runs once under its own owner, with the setup state of
// the thread (current owner, setup-scope stack, context stack, current SetupArena) installed for
// it and restored afterwards on every path. The returned root borrows the host element's
// attributes and is projected further under the new owner, with the context extended by what the
// setup provided.
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "framework/ui/component/projection_context.h"
#include "framework/ui/component/projection_error.h"
#include "framework/ui/component/regions.h"
#include "framework/ui/element/element.h"
#include "framework/ui/setup_context.h"

namespace vesk_ui {

// Expands the Component of `host` (its `component` part is taken out first) under `parent`.
std::expected<Element, ProjectionError> expand_component(ProjectionContext& context, Element host,
                                                         std::optional<OwnerId> parent, const ContextFrame& frame);

struct SetupResult {
  Element root;
  PendingMount pending;
};

// Runs `setup` once as the Component `name` of owner `owner`. An exception of the setup passes
// through after the thread's setup state is restored (and after the scope the setup ran under is
// ended, so what it created is torn down). Without a current SetupArena it stops the program.
SetupResult run_component_setup(OwnerId owner, std::string_view name, std::move_only_function<Element()> setup,
                                const ContextFrame& frame);

// Runs `body` under a fresh scope with `frame` pushed on the context stack; returns what it
// produced and the scope, which keeps alive what the body created.
std::pair<KeyedElement, std::shared_ptr<ReactiveOwner>> run_in_child_owner(const ContextFrame& frame,
                                                                          ContentProducer& body);

// Inserts every provided entry into `target`, replacing entries of the same type identity.
void merge_context(ContextFrame& target, ContextFrame provided);

}  // namespace vesk_ui
