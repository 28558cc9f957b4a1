/*
 * Walks the tree depth first by recursion, looking ids up in the module's tables and calling the
 * visitor on a node before anything beneath it.
 */
#include "framework/gpu_render/custom_post/wgsl/wgsl_walk.h"

namespace vesk_render::wgsl {

void walk_expr(const Module& module, ExprId expr, const TreeVisitor& visitor) {
  visitor.on_expr(expr);
  for (const ExprId operand : module.exprs[expr].operands) walk_expr(module, operand, visitor);
}

void walk_stmt(const Module& module, StmtId stmt, const TreeVisitor& visitor) {
  const Stmt& s = module.stmts[stmt];
  visitor.on_stmt(s);
  if (s.init) walk_stmt(module, *s.init, visitor);
  for (const ExprId e : s.exprs) walk_expr(module, e, visitor);
  // The update is reported ahead of the child statements.
  if (s.update) walk_stmt(module, *s.update, visitor);
  for (const StmtId child : s.children) walk_stmt(module, child, visitor);
}

}  // namespace vesk_render::wgsl
