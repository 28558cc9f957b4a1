/*
 * Runs the skinned pipeline check over small flag tables and expects a refusal only when there are
 * skinned draws and no entry has its first flag set.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/gpu_render/scene_pass/scene_skinned_check.h"

namespace {

using namespace vesk_render;

TEST(SceneSkinnedCheck, SkinnedDrawsNeedAnEntryWhoseFirstFlagIsSet) {
  struct Case {
    const char* what;
    bool skinned;
    std::vector<SkinnedPipelineFlags> table;
    bool ok;
  };
  // The later flags alone do not help: {false, true, true} with {false, false, true} is refused,
  // while {true, false, false} passes even as the second entry.
  const Case cases[] = {
      {"no skinned draws, no pipelines", false, {}, true},
      {"no skinned draws, refused pipelines", false, {{false, true, true}}, true},
      {"skinned draws, an empty table", true, {}, false},
      {"skinned draws, only later flags set", true, {{false, true, true}, {false, false, true}}, false},
      {"skinned draws, one entry built", true, {{false, true, false}, {true, false, false}}, true},
  };
  for (const Case& test : cases) {
    const auto checked = check_skinned_pipelines(test.skinned, test.table);
    EXPECT_EQ(checked.has_value(), test.ok) << test.what;
    if (!checked) {
      EXPECT_EQ(to_string(checked.error()), "render unavailable: this device refused the skinned mesh pipelines")
          << test.what;
    }
  }
}

}  // namespace
