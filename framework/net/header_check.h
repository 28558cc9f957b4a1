#pragma once
// Header fields are checked by the base layer's one rule.
#include "framework/base/header_check.h"

namespace vesk_net {

using vesk::blank_control_characters;
using vesk::header_problem;
using vesk::is_blanked_control;
using vesk::is_valid_header_name;
using vesk::is_valid_header_value;

}  // namespace vesk_net
