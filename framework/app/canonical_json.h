#pragma once
// The canonical copy of a JSON value: the form from which the launch specification's digest is
// computed, so that two documents that differ only in key order or spacing get the same digest.
#include "framework/json/value.h"

namespace vesk_app {

// A new value equal to `value` with every object's keys in ascending byte order, at every level.
// Null, booleans and numbers are copied unchanged (a number keeps its form: 1 and 1.0 stay
// distinct, a large unsigned integer is not rounded), texts are copied, arrays keep their order.
vesk_json::JsonValue canonical_json(const vesk_json::JsonValue& value);

}  // namespace vesk_app
