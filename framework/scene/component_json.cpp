#include "framework/scene/component_json.h"

#include <string>
#include <vector>

namespace vesk_scene::registry {

std::optional<std::string> find_extra_json_key(const vesk_json::JsonValue& input, const vesk_json::JsonValue& written,
                                               std::string_view path) {
  // Documents may nest deeper than the call stack should: the walk keeps its own stack of pairs.
  struct Pending {
    const vesk_json::JsonValue* input;
    const vesk_json::JsonValue* written;
    std::string path;
  };
  std::vector<Pending> stack{{&input, &written, std::string(path)}};
  while (!stack.empty()) {
    Pending next = std::move(stack.back());
    stack.pop_back();
    // A key the written object lacks, reached in order: every subtree before it held nothing.
    if (next.input == nullptr) return std::move(next.path);
    // Children go on the stack in reverse, so that the first key (or index) is looked at first.
    std::vector<Pending> children;
    if (const vesk_json::JsonObject* in = next.input->as_object()) {
      const vesk_json::JsonObject* out = next.written->as_object();
      if (out == nullptr) continue;
      for (const auto& [key, value] : *in) {
        std::string child = next.path + "." + key;
        const auto found = out->find(key);
        if (found == out->end()) {
          // Earlier siblings' subtrees come first; later keys are not looked at.
          children.push_back({nullptr, nullptr, std::move(child)});
          break;
        }
        children.push_back({&value, &found->second, std::move(child)});
      }
    } else if (const vesk_json::JsonArray* in_array = next.input->as_array()) {
      const vesk_json::JsonArray* out_array = next.written->as_array();
      if (out_array == nullptr || out_array->size() != in_array->size() || in_array->empty()) continue;
      for (std::size_t i = 0; i < in_array->size(); ++i) {
        children.push_back({&(*in_array)[i], &(*out_array)[i], next.path + "[" + std::to_string(i) + "]"});
      }
    }
    for (auto child = children.rbegin(); child != children.rend(); ++child) stack.push_back(std::move(*child));
  }
  return std::nullopt;
}

}  // namespace vesk_scene::registry
