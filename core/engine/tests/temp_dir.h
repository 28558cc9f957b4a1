#pragma once
// A fresh folder under the system's temporary folder, removed with its contents at the end.
#include <cstdlib>
#include <filesystem>
#include <string>
#include "framework/testing/scratch_dir.h"

namespace murmel {

using TempDir = vesk_testing::ScratchDir;

}  // namespace murmel
