#pragma once
// WGSL's predeclared names as our front end needs them: which calls name a built-in function (and
// what kind of work it is), and which names are predeclared types.
#include <string_view>

namespace vesk_render::wgsl {

enum class BuiltinKind {
  none,            // not a built-in function
  arithmetic,      // math, select, derivatives, relational (`all`, `any`), packing, `bitcast`
  texture_access,  // image samples, gathers and loads
  other,           // queries, atomics, barriers, stores, `arrayLength`
};

BuiltinKind builtin_function_kind(std::string_view name);

// The shape of a value of a predeclared type, by the type's name.
enum class Shape { unknown, scalar, vector, matrix, other };
// `scalar` for bool and the numeric scalars, `vector` for vecN and its aliases (`vec4f`),
// `matrix` for matCxR and its aliases, `other` for the other predeclared types (array, atomic,
// ptr, samplers, textures), `unknown` for a name WGSL does not predeclare.
Shape predeclared_type_shape(std::string_view name);

// A predeclared type that can be called as a constructor or conversion: scalars, vectors,
// matrices and arrays.
bool is_constructible_type(std::string_view name);

}  // namespace vesk_render::wgsl
