/*
 * Checks what can be tested without a device: the numeric values of the C declarations, the error
 * values from opening a library, and the parser for the backend list. Failures must come back as
 * text naming the path, symbol or word at fault.
 */
#include <gtest/gtest.h>

#include "framework/gpu/entry_table.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu/webgpu_c.h"

namespace {

using namespace vesk_gpu;

// Values read off the package's definitions once; a wrong one sends Dawn a different request.
TEST(WebGpuDeclarations, KeepTheValuesTheLibraryUses) {
  EXPECT_EQ(static_cast<std::uint32_t>(c::WGPUTextureFormat::RGBA8Unorm), 18u);
  EXPECT_EQ(static_cast<std::uint32_t>(c::WGPUSType::ShaderSourceWGSL), 2u);
  EXPECT_EQ(static_cast<std::uint32_t>(c::WGPUCallbackMode::AllowProcessEvents), 2u);
  EXPECT_EQ(static_cast<std::uint32_t>(c::WGPURequestAdapterStatus::Success), 1u);
  EXPECT_EQ(static_cast<std::uint32_t>(c::WGPURequestDeviceStatus::Success), 1u);
}

TEST(GpuLibrary, AWrongPathIsAnErrorThatNamesIt) {
  auto library = Library::open("/nonexistent/libwebgpu_wrapper.so");
  ASSERT_FALSE(library);
  EXPECT_NE(library.error().find("/nonexistent/libwebgpu_wrapper.so"), std::string::npos) << library.error();
}

TEST(GpuLibrary, AMissingSymbolIsAnErrorThatNamesIt) {
  // The C maths library opens fine but has none of the entry points.
  auto library = Library::open("libm.so.6");
  ASSERT_FALSE(library);
  // libm lacks all the entry points, so this also fixes which missing one is reported.
  EXPECT_NE(library.error().find("has no symbol wgpuCreateInstance"), std::string::npos) << library.error();
}

TEST(GpuBackends, ParseTheEnvironmentList) {
  struct Case {
    const char* list;
    std::vector<Backend> expected;
  };
  const Case cases[] = {
      {"vulkan", {Backend::vulkan}},
      {"gles,null", {Backend::gles, Backend::null}},
      {"null,vulkan,gles", {Backend::null, Backend::vulkan, Backend::gles}},
  };
  for (const Case& c : cases) {
    auto parsed = parse_backends(c.list);
    ASSERT_TRUE(parsed) << c.list;
    // The comparison includes order, which matters because the test fixture takes the front entry
    // as its backend.
    EXPECT_EQ(*parsed, c.expected) << c.list;
  }
  // One bad item rejects the whole list, and an empty item counts as bad, so a trailing or doubled
  // comma fails beside valid names.
  for (const char* bad : {"", "metal", "vulkan,", "vulkan,,null"}) {
    EXPECT_FALSE(parse_backends(bad)) << bad;
  }
  EXPECT_NE(parse_backends("metal").error().find("\"metal\""), std::string::npos);
}

}  // namespace
