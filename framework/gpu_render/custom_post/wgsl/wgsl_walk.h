#pragma once
// Visits the statements and expressions of the syntax tree in source order.
#include <functional>

#include "framework/gpu_render/custom_post/wgsl/wgsl_syntax.h"

namespace vesk_render::wgsl {

// `on_stmt` before a statement's parts; `on_expr` for every expression inside it, outer ones
// before their operands. Types and template arguments are not visited.
struct TreeVisitor {
  std::function<void(const Stmt&)> on_stmt = [](const Stmt&) {};
  std::function<void(ExprId)> on_expr = [](ExprId) {};
};

void walk_expr(const Module& module, ExprId expr, const TreeVisitor& visitor);
void walk_stmt(const Module& module, StmtId stmt, const TreeVisitor& visitor);

}  // namespace vesk_render::wgsl
