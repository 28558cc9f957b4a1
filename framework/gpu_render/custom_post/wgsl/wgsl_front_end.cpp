/*
 * Turns WGSL text into a module whose called names all have a definition, or into one error.
 * Parsing runs first and its failure ends the work, since resolution needs a whole tree.
 * Resolution then walks function bodies, initializers and const asserts, and keeps the unresolved
 * call nearest the start of the text.
 */
#include "framework/gpu_render/custom_post/wgsl/wgsl_front_end.h"

#include <string>

#include "framework/gpu_render/custom_post/wgsl/wgsl_builtins.h"
#include "framework/gpu_render/custom_post/wgsl/wgsl_parser.h"
#include "framework/gpu_render/custom_post/wgsl/wgsl_walk.h"

namespace vesk_render::wgsl {

std::optional<Error> resolve_calls(const Module& module) {
  std::optional<Error> first;
  const auto defined = [&](const std::string& name) {
    return module.function(name) != nullptr || module.struct_decl(name) != nullptr || module.alias(name) != nullptr ||
           builtin_function_kind(name) != BuiltinKind::none || is_constructible_type(name);
  };
  TreeVisitor visitor;
  visitor.on_expr = [&](ExprId id) {
    const Expr& e = module.exprs[id];
    if (e.kind != ExprKind::call || defined(e.text)) return;
    // The walk takes functions before globals, so it does not follow the text: a bad call at
    // offset 40 in a global's initializer replaces one already found at offset 200 in a function.
    if (!first || e.name_span.offset < first->span->offset) {
      first = Error{"no definition in scope for identifier: `" + e.text + "`", e.name_span};
    }
  };
  for (const FunctionDecl& f : module.functions) walk_stmt(module, f.body, visitor);
  for (const GlobalVar& v : module.globals) {
    if (v.initializer) walk_expr(module, *v.initializer, visitor);
  }
  for (const GlobalConst& c : module.consts) {
    if (c.initializer) walk_expr(module, *c.initializer, visitor);
  }
  for (const StmtId s : module.const_asserts) walk_stmt(module, s, visitor);
  return first;
}

std::expected<Module, Error> parse_and_resolve(std::string_view text) {
  auto module = parse_module(text);
  if (!module) return module;
  if (auto unresolved = resolve_calls(*module)) return std::unexpected(std::move(*unresolved));
  return module;
}

}  // namespace vesk_render::wgsl
