#include "framework/scene/component_json.h"

#include <string>
#include <vector>

namespace vesk_scene::registry {

std::optional<std::string> find_extra_json_key(const vesk_json::JsonValue& input, const vesk_json::JsonValue& written,
                                               std::string_view path) {
  // Depth first with its own stack, since documents may nest deeper than the call stack should
  // go; one path text grows and shrinks with the walk and is copied only when a key is found.
  struct Frame {
    const vesk_json::JsonValue* input;
    const vesk_json::JsonValue* written;
    std::size_t path_length;  // of the path text naming this pair
    std::size_t next_index = 0;
    vesk_json::JsonObject::const_iterator next_key{};
  };
  std::string text(path);
  std::vector<Frame> stack;
  auto enter = [&](const vesk_json::JsonValue* in, const vesk_json::JsonValue* out) {
    Frame frame{in, out, text.size()};
    if (const vesk_json::JsonObject* object = in->as_object()) frame.next_key = object->begin();
    stack.push_back(frame);
  };
  enter(&input, &written);
  while (!stack.empty()) {
    Frame& top = stack.back();
    text.resize(top.path_length);
    const vesk_json::JsonValue* child_in = nullptr;
    const vesk_json::JsonValue* child_out = nullptr;
    if (const vesk_json::JsonObject* in = top.input->as_object()) {
      const vesk_json::JsonObject* out = top.written->as_object();
      if (out != nullptr && top.next_key != in->end()) {
        const auto& [key, value] = *top.next_key++;
        text += '.';
        text += key;
        const auto found = out->find(key);
        if (found == out->end()) return text;
        child_in = &value;
        child_out = &found->second;
      }
    } else if (const vesk_json::JsonArray* in_array = top.input->as_array()) {
      const vesk_json::JsonArray* out_array = top.written->as_array();
      if (out_array != nullptr && out_array->size() == in_array->size() && top.next_index < in_array->size()) {
        const std::size_t i = top.next_index++;
        text += '[';
        text += std::to_string(i);
        text += ']';
        child_in = &(*in_array)[i];
        child_out = &(*out_array)[i];
      }
    }
    if (child_in == nullptr) {
      stack.pop_back();
      continue;
    }
    enter(child_in, child_out);
  }
  return std::nullopt;
}

}  // namespace vesk_scene::registry
