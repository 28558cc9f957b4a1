#pragma once
// The records of screen transitions and shared-element flights as the layout animator holds them.
// Their fields come with the transitions themselves; until then a screen map stays empty.
#include <map>
#include <string>

namespace vesk_ui {

// What the animator keeps per screen name between frames.
struct ScreenState {
  bool operator==(const ScreenState&) const = default;
};

// A node that hosts a screen, as the collection walk finds it.
struct ScreenParticipant {
  bool operator==(const ScreenParticipant&) const = default;
};

using ScreenMap = std::map<std::string, ScreenState, std::less<>>;

}  // namespace vesk_ui
