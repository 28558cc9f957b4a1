#pragma once
// The render layer's errors live with the scene model, below this component; this name of the
// header stays for the code that included it here.
#include "framework/render/error.h"
