/*
 * Counts the arithmetic and texture accesses written in a module's function bodies; module-level
 * initializers serve only to learn shapes. One walk per function does the counting and also
 * records each local declaration, so that the shape reader can look names up. Shapes decide a
 * single question, whether a one-argument constructor converts its value or merely spreads a
 * scalar. Inference is partial by design of its result type: what it cannot tell is `unknown`,
 * never an error.
 */
#include "framework/gpu_render/custom_post/wgsl/wgsl_measure.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/gpu_render/custom_post/wgsl/wgsl_builtins.h"
#include "framework/gpu_render/custom_post/wgsl/wgsl_walk.h"

namespace vesk_render::wgsl {

namespace wgsl_measure_detail {

// What is known of a value's type: its shape, and the type expression it was declared with (for
// struct members and array elements).
struct Typed {
  Shape shape = Shape::unknown;
  // An id into the module's expressions, with aliases already followed. It is empty when only the
  // shape was inferred, and then member and element lookups on a struct or array give `unknown`.
  std::optional<ExprId> type;
};

// Built-ins whose result is a scalar whatever their arguments.
bool returns_scalar(std::string_view n) {
  // The prefix `pack` does not match the `unpack` functions, whose results are vectors.
  return n == "dot" || n == "length" || n == "distance" || n == "determinant" || n == "all" || n == "any" ||
         n == "arrayLength" || n == "dot4I8Packed" || n == "dot4U8Packed" || n.starts_with("pack") ||
         n.starts_with("textureNum") || n.starts_with("atomic");
}

class ShapeReader {
 public:
  explicit ShapeReader(const Module& module) : module_(module) {
    for (const GlobalVar& v : module.globals) {
      if (v.type) declare(v.name, of_type(*v.type));
      else if (v.initializer) declare(v.name, infer(*v.initializer));
    }
    for (const GlobalConst& c : module.consts) {
      if (c.type) declare(c.name, of_type(*c.type));
      else if (c.initializer) declare(c.name, infer(*c.initializer));
    }
    // Everything below this mark is module scope and survives from one function to the next.
    globals_ = scope_.size();
  }

  void begin_function(const FunctionDecl& f) {
    // Drops the previous function's parameters and locals; without this its names would answer
    // lookups in the next one.
    scope_.resize(globals_);
    for (const Param& p : f.params) declare(p.name, of_type(p.type));
  }

  void declare(const std::string& name, Typed typed) { scope_.emplace_back(name, typed); }

  // Works on constructor calls as well as on declared types, since both hold the type's name in
  // `text` and its arguments in `template_args`. The depth limit ends the recursion when aliases
  // name each other in a circle; the name left over then gives `unknown`.
  Typed of_type(ExprId type, int depth = 0) const {
    const Expr& e = module_.exprs[type];
    if (const AliasDecl* alias = module_.alias(e.text); alias != nullptr && depth < 16) {
      return of_type(alias->type, depth + 1);
    }
    if (module_.struct_decl(e.text) != nullptr) return {Shape::other, type};
    return {predeclared_type_shape(e.text), type};
  }

  Typed infer(ExprId id) const {
    const Expr& e = module_.exprs[id];
    switch (e.kind) {
      case ExprKind::bool_literal:
      case ExprKind::int_literal:
      case ExprKind::float_literal: return {Shape::scalar, std::nullopt};
      case ExprKind::ident:
        // The newest entry is searched first, so a local or parameter hides a global of the same
        // name.
        for (auto it = scope_.rbegin(); it != scope_.rend(); ++it) {
          if (it->first == e.text) return it->second;
        }
        return {};
      case ExprKind::call: return infer_call(id, e);
      case ExprKind::unary: return infer(e.operands[0]);
      case ExprKind::binary: return infer_binary(e);
      case ExprKind::index: {
        const Typed base = infer(e.operands[0]);
        if (base.shape == Shape::vector) return {Shape::scalar, std::nullopt};
        if (base.shape == Shape::matrix) return {Shape::vector, std::nullopt};
        if (base.type) {
          const Expr& t = module_.exprs[*base.type];
          // The first template argument is the element type: indexing an `array<vec3f, 4>` gives a
          // vector. An array built without template arguments gives `unknown`.
          if (t.text == "array" && !t.template_args.empty()) return of_type(t.template_args[0]);
        }
        return {};
      }
      case ExprKind::member: {
        const Typed base = infer(e.operands[0]);
        // A swizzle's length sets the shape: `v.x` is a scalar, `v.xyz` a vector.
        if (base.shape == Shape::vector) return {e.text.size() == 1 ? Shape::scalar : Shape::vector, std::nullopt};
        if (base.type) {
          if (const StructDecl* s = module_.struct_decl(module_.exprs[*base.type].text)) {
            for (const StructMember& m : s->members) {
              if (m.name == e.text) return of_type(m.type);
            }
          }
        }
        return {};
      }
    }
    return {};
  }

 private:
  const Module& module_;
  std::vector<std::pair<std::string, Typed>> scope_;
  std::size_t globals_ = 0;

  Typed infer_call(ExprId id, const Expr& e) const {
    if (module_.struct_decl(e.text) != nullptr || module_.alias(e.text) != nullptr || is_constructible_type(e.text)) {
      return of_type(id);
    }
    // The module's functions are tried before the built-ins, so a function that reuses a
    // built-in's name gives its own result type.
    if (const FunctionDecl* f = module_.function(e.text)) return f->result ? of_type(*f->result) : Typed{};
    // Must precede the first-argument rule below, which would make `length(v)` a vector.
    if (returns_scalar(e.text)) return {Shape::scalar, std::nullopt};
    if (e.text == "transpose") return {Shape::matrix, std::nullopt};
    if (e.text.starts_with("unpack") || e.text.starts_with("textureSample") || e.text.starts_with("textureGather") ||
        e.text == "textureLoad") {
      return {Shape::vector, std::nullopt};
    }
    // Component-wise built-ins (and `select`, `cross`, `normalize`) take the shape of their first
    // argument.
    if (builtin_function_kind(e.text) == BuiltinKind::arithmetic && !e.operands.empty()) {
      return {infer(e.operands[0]).shape, std::nullopt};
    }
    return {};
  }

  Typed infer_binary(const Expr& e) const {
    const Shape l = infer(e.operands[0]).shape;
    const Shape r = infer(e.operands[1]).shape;
    if (e.text == "*") {
      if ((l == Shape::matrix && r == Shape::vector) || (l == Shape::vector && r == Shape::matrix)) {
        return {Shape::vector, std::nullopt};
      }
      if (l == Shape::matrix || r == Shape::matrix) {
        // A matrix times an unknown stays unknown, because the other side could be a vector,
        // giving a vector, or a scalar or matrix, giving a matrix.
        return {(l == Shape::unknown || r == Shape::unknown) ? Shape::unknown : Shape::matrix, std::nullopt};
      }
    }
    if (l == Shape::matrix && r == Shape::matrix) return {Shape::matrix, std::nullopt};
    // One vector is enough even beside an unknown operand: a scalar, a vector or, under `*`, a
    // matrix all leave a vector.
    if (l == Shape::vector || r == Shape::vector) return {Shape::vector, std::nullopt};
    if (l == Shape::scalar && r == Shape::scalar) return {Shape::scalar, std::nullopt};
    return {};
  }
};

}  // namespace wgsl_measure_detail

ExpressionCounts count_expressions(const Module& module) {
  using namespace wgsl_measure_detail;
  ShapeReader shapes(module);
  ExpressionCounts counts;
  TreeVisitor visitor;
  visitor.on_stmt = [&](const Stmt& s) {
    if (s.kind == StmtKind::compound_assign || s.kind == StmtKind::increment || s.kind == StmtKind::decrement) {
      ++counts.arithmetic;
    }
  };
  visitor.on_expr = [&](ExprId id) {
    const Expr& e = module.exprs[id];
    if (e.kind == ExprKind::unary) {
      // The other unary operators, `&` and `*`, form or follow a pointer and compute nothing.
      if (e.text == "-" || e.text == "!" || e.text == "~") ++counts.arithmetic;
    } else if (e.kind == ExprKind::binary) {
      ++counts.arithmetic;
    } else if (e.kind == ExprKind::call) {
      // A call of the module's own function adds nothing here; the operations in its body are
      // counted once, when that body is walked, however many calls it has.
      if (module.function(e.text) != nullptr || module.struct_decl(e.text) != nullptr) return;
      const BuiltinKind kind = builtin_function_kind(e.text);
      if (kind == BuiltinKind::arithmetic) {
        ++counts.arithmetic;
      } else if (kind == BuiltinKind::texture_access) {
        ++counts.texture_access;
      } else if (e.operands.size() == 1 && (is_constructible_type(e.text) || module.alias(e.text) != nullptr)) {
        const Shape target = shapes.of_type(id).shape;
        const Shape argument = shapes.infer(e.operands[0]).shape;
        const bool composite = target == Shape::vector || target == Shape::matrix;
        // `f32(i)` counts as a cast. `vec3f(1.0)` spreads a scalar and does not count, while
        // `vec3f(v)` with a vector `v` does, and so does an argument of unknown shape. A
        // constructor with several arguments, such as `vec4f(rgb, 1.0)`, only assembles its value
        // and never gets here.
        if (target == Shape::scalar || (composite && argument != Shape::scalar)) {
          ++counts.arithmetic;
        }
      }
    }
  };
  // Declarations enter the scope as the walk reaches them, so later expressions see their types.
  TreeVisitor declaring = visitor;
  declaring.on_stmt = [&](const Stmt& s) {
    // The copy's statement hook is replaced, so the counting hook has to be called from here or
    // compound assignments and increments would be lost.
    visitor.on_stmt(s);
    if (s.kind == StmtKind::let_decl || s.kind == StmtKind::const_decl || s.kind == StmtKind::var_decl) {
      if (s.type) shapes.declare(s.name, shapes.of_type(*s.type));
      else if (!s.exprs.empty()) shapes.declare(s.name, shapes.infer(s.exprs[0]));
    }
  };
  for (const FunctionDecl& f : module.functions) {
    shapes.begin_function(f);
    walk_stmt(module, f.body, declaring);
  }
  return counts;
}

}  // namespace vesk_render::wgsl
