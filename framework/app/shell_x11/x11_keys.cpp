/*
 * Turns the two numbers that describe a key into the shell's terms. An evdev code indexes a table
 * that is filled once from the name pairs. A keysym is tried against a series of rules until one
 * names it: function keys, named keys, dead keys, then the character it types. The two lookups
 * share no state and can be called in either order. Neither reports an error: a code without a
 * name gives an empty optional, a keysym without one the text "Unidentified".
 */
#include "framework/app/shell_x11/x11_keys.h"

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <string_view>
#include <utility>

#include "framework/app/shell/key_code_names.h"

namespace vesk_app::x11_shell {
namespace {

// Linux input event codes (linux/input-event-codes.h) and the code names of their keys.
constexpr std::pair<std::uint16_t, std::string_view> kEvdevNames[] = {
    {1, "Escape"},          {2, "Digit1"},         {3, "Digit2"},          {4, "Digit3"},
    {5, "Digit4"},          {6, "Digit5"},         {7, "Digit6"},          {8, "Digit7"},
    {9, "Digit8"},          {10, "Digit9"},        {11, "Digit0"},         {12, "Minus"},
    {13, "Equal"},          {14, "Backspace"},     {15, "Tab"},            {16, "KeyQ"},
    {17, "KeyW"},           {18, "KeyE"},          {19, "KeyR"},           {20, "KeyT"},
    {21, "KeyY"},           {22, "KeyU"},          {23, "KeyI"},           {24, "KeyO"},
    {25, "KeyP"},           {26, "BracketLeft"},   {27, "BracketRight"},   {28, "Enter"},
    {29, "ControlLeft"},    {30, "KeyA"},          {31, "KeyS"},           {32, "KeyD"},
    {33, "KeyF"},           {34, "KeyG"},          {35, "KeyH"},           {36, "KeyJ"},
    {37, "KeyK"},           {38, "KeyL"},          {39, "Semicolon"},      {40, "Quote"},
    {41, "Backquote"},      {42, "ShiftLeft"},     {43, "Backslash"},      {44, "KeyZ"},
    {45, "KeyX"},           {46, "KeyC"},          {47, "KeyV"},           {48, "KeyB"},
    {49, "KeyN"},           {50, "KeyM"},          {51, "Comma"},          {52, "Period"},
    {53, "Slash"},          {54, "ShiftRight"},    {55, "NumpadMultiply"}, {56, "AltLeft"},
    {57, "Space"},          {58, "CapsLock"},      {59, "F1"},             {60, "F2"},
    {61, "F3"},             {62, "F4"},            {63, "F5"},             {64, "F6"},
    {65, "F7"},             {66, "F8"},            {67, "F9"},             {68, "F10"},
    {69, "NumLock"},        {70, "ScrollLock"},    {71, "Numpad7"},        {72, "Numpad8"},
    {73, "Numpad9"},        {74, "NumpadSubtract"}, {75, "Numpad4"},       {76, "Numpad5"},
    {77, "Numpad6"},        {78, "NumpadAdd"},     {79, "Numpad1"},        {80, "Numpad2"},
    {81, "Numpad3"},        {82, "Numpad0"},       {83, "NumpadDecimal"},  {85, "Lang5"},
    {86, "IntlBackslash"},  {87, "F11"},           {88, "F12"},            {89, "IntlRo"},
    {90, "Katakana"},       {91, "Hiragana"},      {92, "Convert"},        {93, "KanaMode"},
    {94, "NonConvert"},     {96, "NumpadEnter"},   {97, "ControlRight"},   {98, "NumpadDivide"},
    {99, "PrintScreen"},    {100, "AltRight"},     {102, "Home"},          {103, "ArrowUp"},
    {104, "PageUp"},        {105, "ArrowLeft"},    {106, "ArrowRight"},    {107, "End"},
    {108, "ArrowDown"},     {109, "PageDown"},     {110, "Insert"},        {111, "Delete"},
    {113, "AudioVolumeMute"}, {114, "AudioVolumeDown"}, {115, "AudioVolumeUp"}, {116, "Power"},
    {117, "NumpadEqual"},   {119, "Pause"},        {121, "NumpadComma"},   {122, "Lang1"},
    {123, "Lang2"},         {124, "IntlYen"},      {125, "SuperLeft"},     {126, "SuperRight"},
    {127, "ContextMenu"},   {128, "BrowserStop"},  {129, "Again"},         {130, "Props"},
    {131, "Undo"},          {133, "Copy"},         {134, "Open"},          {135, "Paste"},
    {136, "Find"},          {137, "Cut"},          {138, "Help"},          {140, "LaunchApp2"},
    {142, "Sleep"},         {143, "WakeUp"},       {148, "LaunchApp1"},    {155, "LaunchMail"},
    {156, "BrowserFavorites"}, {158, "BrowserBack"}, {159, "BrowserForward"}, {161, "Eject"},
    {163, "MediaTrackNext"}, {164, "MediaPlayPause"}, {165, "MediaTrackPrevious"}, {166, "MediaStop"},
    {172, "BrowserHome"},   {173, "BrowserRefresh"}, {179, "NumpadParenLeft"}, {180, "NumpadParenRight"},
    {183, "F13"},           {184, "F14"},          {185, "F15"},           {186, "F16"},
    {187, "F17"},           {188, "F18"},          {189, "F19"},           {190, "F20"},
    {191, "F21"},           {192, "F22"},          {193, "F23"},           {194, "F24"},
    {217, "BrowserSearch"}, {226, "MediaSelect"},
};

// Searched from the front, so the first entry for a keysym wins. Left and right modifiers share a
// name, as do main and keypad forms: XKB_KEY_Home and XKB_KEY_KP_Home both give "Home". Keypad
// digits have no entry because they type characters: XKB_KEY_KP_7 passes this table and comes out
// as "7". Return, Tab, BackSpace, Escape and Delete have to be listed, since they convert to
// control characters, which would end as "Unidentified".
constexpr std::pair<std::uint32_t, std::string_view> kNamedKeysyms[] = {
    {XKB_KEY_Return, "Enter"},        {XKB_KEY_KP_Enter, "Enter"},       {XKB_KEY_Escape, "Escape"},
    {XKB_KEY_BackSpace, "Backspace"}, {XKB_KEY_Tab, "Tab"},              {XKB_KEY_ISO_Left_Tab, "Tab"},
    {XKB_KEY_Delete, "Delete"},       {XKB_KEY_KP_Delete, "Delete"},     {XKB_KEY_Insert, "Insert"},
    {XKB_KEY_KP_Insert, "Insert"},    {XKB_KEY_Home, "Home"},            {XKB_KEY_KP_Home, "Home"},
    {XKB_KEY_End, "End"},             {XKB_KEY_KP_End, "End"},           {XKB_KEY_Page_Up, "PageUp"},
    {XKB_KEY_KP_Page_Up, "PageUp"},   {XKB_KEY_Page_Down, "PageDown"},   {XKB_KEY_KP_Page_Down, "PageDown"},
    {XKB_KEY_Left, "ArrowLeft"},      {XKB_KEY_KP_Left, "ArrowLeft"},    {XKB_KEY_Right, "ArrowRight"},
    {XKB_KEY_KP_Right, "ArrowRight"}, {XKB_KEY_Up, "ArrowUp"},           {XKB_KEY_KP_Up, "ArrowUp"},
    {XKB_KEY_Down, "ArrowDown"},      {XKB_KEY_KP_Down, "ArrowDown"},    {XKB_KEY_Shift_L, "Shift"},
    {XKB_KEY_Shift_R, "Shift"},       {XKB_KEY_Control_L, "Control"},    {XKB_KEY_Control_R, "Control"},
    {XKB_KEY_Alt_L, "Alt"},           {XKB_KEY_Alt_R, "Alt"},            {XKB_KEY_Meta_L, "Meta"},
    {XKB_KEY_Meta_R, "Meta"},         {XKB_KEY_Super_L, "Meta"},         {XKB_KEY_Super_R, "Meta"},
    {XKB_KEY_Hyper_L, "Hyper"},       {XKB_KEY_Hyper_R, "Hyper"},        {XKB_KEY_Caps_Lock, "CapsLock"},
    {XKB_KEY_Num_Lock, "NumLock"},    {XKB_KEY_Scroll_Lock, "ScrollLock"}, {XKB_KEY_Pause, "Pause"},
    {XKB_KEY_Print, "PrintScreen"},   {XKB_KEY_Menu, "ContextMenu"},     {XKB_KEY_ISO_Level3_Shift, "AltGraph"},
    {XKB_KEY_Mode_switch, "ModeChange"}, {XKB_KEY_Help, "Help"},         {XKB_KEY_Clear, "Clear"},
    {XKB_KEY_KP_Begin, "Clear"},      {XKB_KEY_Select, "Select"},        {XKB_KEY_Execute, "Execute"},
    {XKB_KEY_Cancel, "Cancel"},       {XKB_KEY_Find, "Find"},            {XKB_KEY_Undo, "Undo"},
    {XKB_KEY_Redo, "Redo"},           {XKB_KEY_XF86AudioRaiseVolume, "AudioVolumeUp"},
    {XKB_KEY_XF86AudioLowerVolume, "AudioVolumeDown"}, {XKB_KEY_XF86AudioMute, "AudioVolumeMute"},
    {XKB_KEY_XF86AudioPlay, "MediaPlayPause"}, {XKB_KEY_XF86AudioNext, "MediaTrackNext"},
    {XKB_KEY_XF86AudioPrev, "MediaTrackPrevious"}, {XKB_KEY_XF86AudioStop, "MediaStop"},
    {XKB_KEY_XF86Back, "BrowserBack"}, {XKB_KEY_XF86Forward, "BrowserForward"},
};

// Dead keys that have a spacing character of their own.
constexpr std::pair<std::uint32_t, std::string_view> kDeadCharacters[] = {
    {XKB_KEY_dead_grave, "`"},        {XKB_KEY_dead_acute, "\u00B4"},     {XKB_KEY_dead_circumflex, "^"},
    {XKB_KEY_dead_tilde, "~"},        {XKB_KEY_dead_macron, "\u00AF"},    {XKB_KEY_dead_breve, "\u02D8"},
    {XKB_KEY_dead_abovedot, "\u02D9"}, {XKB_KEY_dead_diaeresis, "\u00A8"}, {XKB_KEY_dead_abovering, "\u02DA"},
    {XKB_KEY_dead_doubleacute, "\u02DD"}, {XKB_KEY_dead_caron, "\u02C7"}, {XKB_KEY_dead_cedilla, "\u00B8"},
    {XKB_KEY_dead_ogonek, "\u02DB"},
};

// Spreads the sparse pairs over a flat array, so a lookup is one index instead of a search. Codes
// missing from the pairs, such as 84, stay empty.
std::array<std::optional<ShellKeyCode>, 256> build_evdev_table() {
  std::array<std::optional<ShellKeyCode>, 256> table{};
  // The index is not checked here, so a code added to the pairs must stay below 256; the highest
  // now is 226. A code listed twice would keep its last name.
  for (const auto& [code, name] : kEvdevNames) table[code] = key_code_named(name);
  return table;
}

}  // namespace

// Expects the offset of 8 to be taken off already: X keycode 38 has to arrive as 30 to find
// "KeyA".
std::optional<ShellKeyCode> key_code_of_evdev(std::uint32_t evdev_code) {
  // Built on the first call and only read afterwards. The language runs a local static's
  // initializer once, even when several threads arrive together.
  static const auto table = build_evdev_table();
  // Evdev numbers go beyond 255 (mouse buttons, for one), so the bound is tested before the array
  // is indexed.
  return evdev_code < table.size() ? table[evdev_code] : std::nullopt;
}

// No modifier state is consulted, because the keysym already reflects it: XKB_KEY_a gives "a" and
// XKB_KEY_A gives "A". The tests run from special to general, and the first that matches decides.
std::string logical_key_of_keysym(std::uint32_t keysym) {
  // The function keysyms are consecutive, so the distance from F1 gives the number: XKB_KEY_F5
  // lies 4 above XKB_KEY_F1, and 4 + 1 makes "F5".
  if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F35) return "F" + std::to_string(keysym - XKB_KEY_F1 + 1);
  for (const auto& [sym, name] : kNamedKeysyms) {
    if (sym == keysym) return std::string(name);
  }
  // Has to come before the range test below, which covers these keysyms too and would answer
  // "Dead" for XKB_KEY_dead_tilde instead of "~".
  for (const auto& [sym, text] : kDeadCharacters) {
    if (sym == keysym) return std::string(text);
  }
  // Catches the dead keys of this range that the table above leaves out, such as
  // XKB_KEY_dead_iota.
  if (keysym >= XKB_KEY_dead_grave && keysym <= XKB_KEY_dead_greek) return "Dead";
  // A character takes at most 4 bytes in UTF-8, plus the terminating zero, so 8 bytes are enough.
  char text[8] = {};
  const int length = xkb_keysym_to_utf8(keysym, text, sizeof text);
  // The returned length counts the terminating zero. Zero means the keysym has no character, a
  // negative value that the buffer was too small, and 1 would be an empty string.
  if (length <= 1) return "Unidentified";
  // Plain char may be signed; the cast keeps the comparisons below on values from 0 to 255.
  const auto first = static_cast<unsigned char>(text[0]);
  // A length of 2 means a single byte, the only form a control character below 0x20 or DEL can
  // take. Space is 0x20 and passes as text.
  if (length == 2 && (first < 0x20 || first == 0x7F)) return "Unidentified";
  // Leaves out the terminating zero: for XKB_KEY_eacute the length is 3 and the result holds the 2
  // bytes of "é".
  return std::string(text, static_cast<std::size_t>(length - 1));
}

}  // namespace vesk_app::x11_shell
