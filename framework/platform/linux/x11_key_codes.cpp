/*
 * Translates between X key codes and the application's own key values in both directions, from one
 * constant table. Each direction scans the table from the top, and codes the table lacks travel as
 * raw codes. The code-to-key lookup also serves the reverse one, which calls it to find out
 * whether a raw code has a name. Nothing here talks to the X server or changes state, so the
 * active layout plays no part.
 */
#include "framework/platform/linux/x11_key_codes.h"

#include <array>

namespace vesk_platform::x11 {
namespace {

using vesk_input::InputKey;
using vesk_input::ModifierKey;
using vesk_input::NamedKey;

struct Row {
  unsigned int keycode;
  InputKey key;
};

// Each code and each key stands in one row only, which makes the two lookups inverses of each
// other; with a duplicate, the first row would win. A code is the Linux input code plus 8, so A,
// input code 30, is 38. Gaps such as 77 or 92 to 94 are deliberate input to the raw fallback. The
// array size has to grow with an added row, or the table no longer compiles.
const std::array<Row, 115> ROWS = {{
    {9, NamedKey::Escape},       {10, NamedKey::Digit1},       {11, NamedKey::Digit2},
    {12, NamedKey::Digit3},      {13, NamedKey::Digit4},       {14, NamedKey::Digit5},
    {15, NamedKey::Digit6},      {16, NamedKey::Digit7},       {17, NamedKey::Digit8},
    {18, NamedKey::Digit9},      {19, NamedKey::Digit0},       {20, NamedKey::Minus},
    {21, NamedKey::Equal},       {22, NamedKey::Backspace},    {23, NamedKey::Tab},
    {24, NamedKey::Q},           {25, NamedKey::W},            {26, NamedKey::E},
    {27, NamedKey::R},           {28, NamedKey::T},            {29, NamedKey::Y},
    {30, NamedKey::U},           {31, NamedKey::I},            {32, NamedKey::O},
    {33, NamedKey::P},           {34, NamedKey::BracketLeft},  {35, NamedKey::BracketRight},
    {36, NamedKey::Enter},       {37, ModifierKey::ControlLeft}, {38, NamedKey::A},
    {39, NamedKey::S},           {40, NamedKey::D},            {41, NamedKey::F},
    {42, NamedKey::G},           {43, NamedKey::H},            {44, NamedKey::J},
    {45, NamedKey::K},           {46, NamedKey::L},            {47, NamedKey::Semicolon},
    {48, NamedKey::Quote},       {49, NamedKey::Backquote},    {50, ModifierKey::ShiftLeft},
    {51, NamedKey::Backslash},   {52, NamedKey::Z},            {53, NamedKey::X},
    {54, NamedKey::C},           {55, NamedKey::V},            {56, NamedKey::B},
    {57, NamedKey::N},           {58, NamedKey::M},            {59, NamedKey::Comma},
    {60, NamedKey::Period},      {61, NamedKey::Slash},        {62, ModifierKey::ShiftRight},
    {63, NamedKey::NumpadMultiply}, {64, ModifierKey::AltLeft}, {65, NamedKey::Space},
    {66, NamedKey::CapsLock},    {67, NamedKey::F1},           {68, NamedKey::F2},
    {69, NamedKey::F3},          {70, NamedKey::F4},           {71, NamedKey::F5},
    {72, NamedKey::F6},          {73, NamedKey::F7},           {74, NamedKey::F8},
    {75, NamedKey::F9},          {76, NamedKey::F10},          {78, NamedKey::ScrollLock},
    {79, NamedKey::Numpad7},     {80, NamedKey::Numpad8},      {81, NamedKey::Numpad9},
    {82, NamedKey::NumpadSubtract}, {83, NamedKey::Numpad4},   {84, NamedKey::Numpad5},
    {85, NamedKey::Numpad6},     {86, NamedKey::NumpadAdd},    {87, NamedKey::Numpad1},
    {88, NamedKey::Numpad2},     {89, NamedKey::Numpad3},      {90, NamedKey::Numpad0},
    {91, NamedKey::NumpadDecimal}, {95, NamedKey::F11},        {96, NamedKey::F12},
    {104, NamedKey::NumpadEnter}, {105, ModifierKey::ControlRight}, {106, NamedKey::NumpadDivide},
    {107, NamedKey::PrintScreen}, {108, ModifierKey::AltRight}, {110, NamedKey::Home},
    {111, NamedKey::Up},         {112, NamedKey::PageUp},      {113, NamedKey::Left},
    {114, NamedKey::Right},      {115, NamedKey::End},         {116, NamedKey::Down},
    {117, NamedKey::PageDown},   {118, NamedKey::Insert},      {119, NamedKey::Delete},
    {127, NamedKey::Pause},      {133, ModifierKey::MetaLeft}, {134, ModifierKey::MetaRight},
    {135, NamedKey::ContextMenu}, {191, NamedKey::F13},        {192, NamedKey::F14},
    {193, NamedKey::F15},        {194, NamedKey::F16},         {195, NamedKey::F17},
    {196, NamedKey::F18},        {197, NamedKey::F19},         {198, NamedKey::F20},
    {199, NamedKey::F21},        {200, NamedKey::F22},         {201, NamedKey::F23},
    {202, NamedKey::F24},
}};

}  // namespace

InputKey key_from_x_keycode(unsigned int keycode) {
  for (const auto& row : ROWS) {
    if (row.keycode == keycode) return row.key;
  }
  // No range check here: 77 becomes raw 77, and so would 300, which the reverse lookup then
  // refuses.
  return InputKey::raw(keycode);
}

// Raw keys are settled before the table is searched. Raw 77 has no row and gives 77, raw 38 is
// refused because that code arrives as A, and raw 7 or 256 falls outside the range.
std::optional<unsigned int> x_keycode_of(const InputKey& key) {
  if (const auto* raw = key.raw_code()) {
    // A code that has a name arrives as the named key, so a raw form of it would never match.
    if (raw->code < 8 || raw->code > 255 || !key_from_x_keycode(raw->code).raw_code()) return std::nullopt;
    return raw->code;
  }
  for (const auto& row : ROWS) {
    if (row.key == key) return row.keycode;
  }
  // Reached by a named or modifier key that has no row.
  return std::nullopt;
}

}  // namespace vesk_platform::x11
