#include "framework/net/header_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace vesk_net {

bool is_valid_header_name(std::string_view name) {
  static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
           extra.find(c) != std::string_view::npos;
  });
}

bool is_valid_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && u != '\t') || u == 0x7f;
  });
}

std::optional<std::string> header_problem(std::string_view name, std::string_view value) {
  if (!is_valid_header_name(name)) {
    if (!is_valid_header_value(name)) return std::string("invalid header name: control characters are not allowed");
    return fmt::format("invalid header name `{}`", name);
  }
  if (!is_valid_header_value(value)) {
    return fmt::format("invalid value for header `{}`: control characters are not allowed", name);
  }
  return std::nullopt;
}

}  // namespace vesk_net
