/*
 * Answers lookups by name on a finished module and writes type expressions back as text. The
 * lookups scan declarations in source order, return the first match, and give a null pointer when
 * there is none.
 */
#include "framework/gpu_render/custom_post/wgsl/wgsl_syntax.h"

namespace vesk_render::wgsl {

std::string FunctionDecl::stage() const {
  for (const Attribute& a : attributes) {
    if (a.name == "vertex" || a.name == "fragment" || a.name == "compute") return a.name;
  }
  return {};
}

// The pointer goes into the `functions` vector, so adding a function may invalidate it; the other
// two lookups behave alike.
const FunctionDecl* Module::function(std::string_view name) const {
  for (const FunctionDecl& f : functions) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

const StructDecl* Module::struct_decl(std::string_view name) const {
  for (const StructDecl& s : structs) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

const AliasDecl* Module::alias(std::string_view name) const {
  for (const AliasDecl& a : aliases) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

// Recurses through the tree, so source spacing is lost: `vec2< f32 >` becomes `vec2<f32>`. A
// call's arguments are left out, keeping only its name and template list.
std::string Module::type_text(ExprId type) const {
  const Expr& e = exprs[type];
  switch (e.kind) {
    case ExprKind::ident:
    case ExprKind::call: {
      std::string text = e.text;
      if (!e.template_args.empty()) {
        text += '<';
        for (std::size_t i = 0; i < e.template_args.size(); ++i) {
          if (i > 0) text += ", ";
          text += type_text(e.template_args[i]);
        }
        text += '>';
      }
      return text;
    }
    case ExprKind::unary: return e.text + type_text(e.operands[0]);
    case ExprKind::binary: return type_text(e.operands[0]) + " " + e.text + " " + type_text(e.operands[1]);
    case ExprKind::member: return type_text(e.operands[0]) + "." + e.text;
    case ExprKind::index: return type_text(e.operands[0]) + "[" + type_text(e.operands[1]) + "]";
    default: return e.text;
  }
}

}  // namespace vesk_render::wgsl
