#pragma once
// The syntax tree of a WGSL module as our front end reads it: declarations in source order, with
// every expression and statement in one arena of the module and referred to by index. Each node
// keeps its byte span in the source text, so that errors and checks can point at a line and
// column.
//
// Types are expressions, as in WGSL's grammar: an identifier with an optional template list
// (`vec4<f32>`, `array<vec4<f32>, 16>`, `texture_2d<f32>`), whose template arguments are
// expressions again.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/gpu_render/custom_post/wgsl/wgsl_span.h"

namespace vesk_render::wgsl {

using ExprId = std::uint32_t;
using StmtId = std::uint32_t;

enum class ExprKind : std::uint8_t {
  bool_literal,
  int_literal,
  float_literal,
  ident,   // `name` or `name<args>` (a type, or a variable); template arguments in `template_args`
  call,    // `name(args)` or `name<args>(args)`: a function, a built-in or a type constructor
  unary,   // `text` is the operator: - ! ~ * &
  binary,  // `text` is the operator; operands left then right
  index,   // operands: the base, then the index
  member,  // operands: the base; `text` is the member or swizzle name
};

struct Expr {
  ExprKind kind = ExprKind::ident;
  Span span;
  std::string text;                  // literal text, name, operator or member
  Span name_span;                    // ident and call: the name alone
  std::vector<ExprId> template_args;  // ident and call
  std::vector<ExprId> operands;      // call arguments, unary/binary operands, index and member bases
};

enum class StmtKind : std::uint8_t {
  block,            // children: the statements
  return_value,     // exprs: the value, when there is one
  let_decl,         // name, type, exprs: the initialiser
  const_decl,       // name, type, exprs: the initialiser
  var_decl,         // name, address space, type, exprs: the initialiser when there is one
  assign,           // exprs: target, value
  compound_assign,  // text: the operator (`+=`); exprs: target, value
  increment,        // exprs: the target
  decrement,        // exprs: the target
  phony_assign,     // `_ = value`; exprs: the value
  call,             // exprs: the call expression
  if_else,          // exprs: the condition; children: the block, then the else branch (block or if)
  switch_select,    // exprs: the selector; children: the clauses
  case_clause,      // exprs: the selectors (none for a bare `default`); children: the block
  loop,             // children: the body's statements (a `continuing` among them)
  continuing,       // children: the statements
  for_loop,         // init, update: statements; exprs: the condition; children: the body
  while_loop,       // exprs: the condition; children: the body
  break_loop,
  break_if,  // exprs: the condition
  continue_loop,
  discard,
  const_assert,  // exprs: the condition
  empty,
};

struct Stmt {
  StmtKind kind = StmtKind::empty;
  Span span;
  std::string name;  // declared name
  std::string text;  // compound operator; a `var`'s address space
  std::optional<ExprId> type;
  std::vector<ExprId> exprs;
  std::vector<StmtId> children;
  std::optional<StmtId> init;
  std::optional<StmtId> update;
  bool has_default = false;  // case_clause: `default` is among the selectors
};

struct Attribute {
  std::string name;
  std::vector<ExprId> args;
  Span span;
};

struct StructMember {
  std::vector<Attribute> attributes;
  std::string name;
  ExprId type = 0;
  Span span;
};

struct StructDecl {
  std::string name;
  std::vector<StructMember> members;
  Span span;
};

// A module-scope `var`: its address space and access mode as written (empty when absent, as for
// textures and samplers), and group and binding when their attributes hold integer literals.
struct GlobalVar {
  std::vector<Attribute> attributes;
  std::string name;
  std::string address_space;
  std::string access;
  std::optional<ExprId> type;
  std::optional<ExprId> initializer;
  bool has_binding = false;  // carries a `@binding` attribute
  std::optional<std::uint32_t> group;
  std::optional<std::uint32_t> binding;
  Span span;
};

// A module-scope `const` or `override`.
struct GlobalConst {
  bool is_override = false;
  std::vector<Attribute> attributes;
  std::string name;
  std::optional<ExprId> type;
  std::optional<ExprId> initializer;
  Span span;
};

struct AliasDecl {
  std::string name;
  ExprId type = 0;
  Span span;
};

struct Param {
  std::vector<Attribute> attributes;
  std::string name;
  ExprId type = 0;
  Span span;
};

struct FunctionDecl {
  std::vector<Attribute> attributes;
  std::string name;
  Span name_span;
  std::vector<Param> params;
  std::optional<ExprId> result;
  std::vector<Attribute> result_attributes;
  StmtId body = 0;  // a block
  Span span;
  // "vertex", "fragment" or "compute" for an entry point, else empty.
  std::string stage() const;
};

struct Module {
  std::vector<Expr> exprs;
  std::vector<Stmt> stmts;
  std::vector<StructDecl> structs;
  std::vector<GlobalVar> globals;
  std::vector<GlobalConst> consts;
  std::vector<AliasDecl> aliases;
  std::vector<FunctionDecl> functions;
  std::vector<StmtId> const_asserts;

  const FunctionDecl* function(std::string_view name) const;
  const StructDecl* struct_decl(std::string_view name) const;
  const AliasDecl* alias(std::string_view name) const;
  // A type expression written back as text, normalised: `array<vec4<f32>, 16>`.
  std::string type_text(ExprId type) const;
};

}  // namespace vesk_render::wgsl
