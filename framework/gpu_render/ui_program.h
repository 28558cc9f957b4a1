#pragma once
// The UI program "ui": one instanced quad per `UiInstance`, its kind code choosing the software
// canvas's pixel rule in the fragment stage; then the common tail (analytic clip chain, page
// mask) and, with "EMISSIVE", the conversion to intensity-scaled linear light. With "REPLACE" it
// is the program of the replace pipeline (clears, backdrop blur, tilt-shift).
#include <string_view>

namespace vesk_render {

std::string_view ui_program_wgsl();

}  // namespace vesk_render
