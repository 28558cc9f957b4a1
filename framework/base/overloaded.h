#pragma once
// One visitor from several lambdas, for std::visit over the tagged unions of error values.
namespace vesk {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace vesk
