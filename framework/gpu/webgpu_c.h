/*
 * Declares the handles, codes, callback types and records that pass between the program and the
 * WebGPU library. Descriptors are filled in by the caller and point to borrowed arrays and
 * strings, while other records are filled in by the library. Optional extra data hangs from a
 * chain pointer and is recognised by its type tag. Field order, width and padding are the binary
 * contract with the library, so a change here must match it, and the assertions on sizes and
 * offsets stop the build when a checked layout moves.
 */
#pragma once
// The few parts of the WebGPU C API (webgpu.h, 2025 layout, as Dawn exports it) that vesk uses,
// declared by hand: the library is opened with dlopen, so nothing here is linked, and nothing
// that is not used is declared. Layouts were checked by hand against the FFI struct definitions of
// the bun-webgpu@0.1.7 package, which drives the same libwebgpu_wrapper.so that
// bun-webgpu-linux-x64@0.1.7 ships; the static_asserts below keep them. The sampler, binding
// layout, pipeline layout and limits records came later: they are held to the library by the tests
// that use them (a draw through an explicit layout, limits against WebGPU's guaranteed values, a
// required limit read back), and are still to be checked against that package by hand.
#include <cstddef>
#include <cstdint>

namespace vesk_gpu::c {

// These types are declared and left incomplete, so a handle can be passed around but not
// dereferenced or copied by value. A separate type for each handle makes the compiler reject, say,
// a texture passed where a view is expected.
struct WGPUInstanceImpl;
struct WGPUAdapterImpl;
struct WGPUDeviceImpl;
struct WGPUQueueImpl;
struct WGPUBufferImpl;
struct WGPUShaderModuleImpl;
struct WGPUBindGroupLayoutImpl;
struct WGPUBindGroupImpl;
struct WGPUComputePipelineImpl;
struct WGPUCommandEncoderImpl;
struct WGPUComputePassEncoderImpl;
struct WGPUCommandBufferImpl;
struct WGPUTextureImpl;
struct WGPUTextureViewImpl;
struct WGPURenderPipelineImpl;
struct WGPURenderPassEncoderImpl;
struct WGPUSurfaceImpl;
struct WGPUQuerySetImpl;
struct WGPUSamplerImpl;
struct WGPUPipelineLayoutImpl;
struct WGPURenderBundleEncoderImpl;
struct WGPURenderBundleImpl;
using WGPUInstance = WGPUInstanceImpl*;
using WGPUAdapter = WGPUAdapterImpl*;
using WGPUDevice = WGPUDeviceImpl*;
using WGPUQueue = WGPUQueueImpl*;
using WGPUBuffer = WGPUBufferImpl*;
using WGPUShaderModule = WGPUShaderModuleImpl*;
using WGPUBindGroupLayout = WGPUBindGroupLayoutImpl*;
using WGPUBindGroup = WGPUBindGroupImpl*;
using WGPUComputePipeline = WGPUComputePipelineImpl*;
using WGPUCommandEncoder = WGPUCommandEncoderImpl*;
using WGPUComputePassEncoder = WGPUComputePassEncoderImpl*;
using WGPUCommandBuffer = WGPUCommandBufferImpl*;
using WGPUTexture = WGPUTextureImpl*;
using WGPUTextureView = WGPUTextureViewImpl*;
using WGPURenderPipeline = WGPURenderPipelineImpl*;
using WGPURenderPassEncoder = WGPURenderPassEncoderImpl*;
using WGPUSurface = WGPUSurfaceImpl*;
using WGPUQuerySet = WGPUQuerySetImpl*;
using WGPUSampler = WGPUSamplerImpl*;
using WGPUPipelineLayout = WGPUPipelineLayoutImpl*;
using WGPURenderBundleEncoder = WGPURenderBundleEncoderImpl*;
using WGPURenderBundle = WGPURenderBundleImpl*;

using WGPUBool = std::uint32_t;
using WGPUFlags = std::uint64_t;
// Given as the length of a string view, this means the data ends at a null terminator instead of
// having a counted length.
inline constexpr std::size_t WGPU_STRLEN = SIZE_MAX;
// As a binding size this means the rest of the buffer from the offset. Zero would not mean that.
inline constexpr std::uint64_t WGPU_WHOLE_SIZE = UINT64_MAX;
inline constexpr std::size_t WGPU_WHOLE_MAP_SIZE = SIZE_MAX;
// For colour attachments that are not 3D views. Zero would name a real slice.
inline constexpr std::uint32_t WGPU_DEPTH_SLICE_UNDEFINED = UINT32_MAX;
// Leaves a row or image stride unstated, which WebGPU permits only where the copy does not need
// it, such as a single row.
inline constexpr std::uint32_t WGPU_COPY_STRIDE_UNDEFINED = UINT32_MAX;
// Given as a timestamp index, this skips the write at that end of the pass. Zero would be the
// first query.
inline constexpr std::uint32_t WGPU_QUERY_SET_INDEX_UNDEFINED = UINT32_MAX;

// Enumerations are 32-bit in the C API; only the values used are named.
enum class WGPUSType : std::uint32_t {
  // A tag tells the library which record a chain link belongs to, so it must match the record that
  // holds the link. This one goes with WGPUShaderSourceWGSL.
  ShaderSourceWGSL = 2,
  SurfaceSourceXlibWindow = 6,
  CompatibilityModeLimits = 0x00020000,
};
// Decides when a callback may run: during a wait on its future, also while events are processed,
// or at any moment. With the last, the callback may come on another thread, so the state it
// touches needs locking.
enum class WGPUCallbackMode : std::uint32_t { WaitAnyOnly = 1, AllowProcessEvents = 2, AllowSpontaneous = 3 };
// Success is 1 here and in the request statuses below, so neither a zeroed status nor a test
// against zero means success.
enum class WGPUStatus : std::uint32_t { Success = 1, Error = 2 };
// The codes are specific to each request. Error is 4 here but 3 for a device request, so a status
// must be compared through its own type.
enum class WGPURequestAdapterStatus : std::uint32_t { Success = 1, CallbackCancelled = 2, Unavailable = 3, Error = 4 };
enum class WGPURequestDeviceStatus : std::uint32_t { Success = 1, CallbackCancelled = 2, Error = 3 };
// Says whether the pop worked. Whether the scope caught anything comes separately as a
// WGPUErrorType, where NoError means it was empty.
enum class WGPUPopErrorScopeStatus : std::uint32_t { Success = 1, CallbackCancelled = 2, Error = 3 };
enum class WGPUMapAsyncStatus : std::uint32_t { Success = 1, CallbackCancelled = 2, Error = 3, Aborted = 4 };
// The kinds of error reported. They are not numbered like the filters below: Validation is 2 here
// and 1 as a filter, so one cannot be cast to the other.
enum class WGPUErrorType : std::uint32_t { NoError = 1, Validation = 2, OutOfMemory = 3, Internal = 4, Unknown = 5 };
enum class WGPUErrorFilter : std::uint32_t { Validation = 1, OutOfMemory = 2, Internal = 3 };
// Destroyed is also what an ordinary teardown reports, so a lost-device callback is not a failure
// in every case.
enum class WGPUDeviceLostReason : std::uint32_t { Unknown = 1, Destroyed = 2, CallbackCancelled = 3, FailedCreation = 4 };
enum class WGPUBackendType : std::uint32_t { Undefined = 0, Null = 1, Vulkan = 6, OpenGL = 7, OpenGLES = 8 };
enum class WGPUAdapterType : std::uint32_t { DiscreteGPU = 1, IntegratedGPU = 2, CPU = 3, Unknown = 4 };
enum class WGPUFeatureLevel : std::uint32_t { Undefined = 0, Compatibility = 1, Core = 2 };
enum class WGPUPowerPreference : std::uint32_t { Undefined = 0, LowPower = 1, HighPerformance = 2 };
// ASTC codes run from ASTC4x4Unorm in block order (4x4, 5x4, 5x5, 6x5, 6x6, 8x5, 8x6, 8x8, 10x5, 10x6,
// 10x8, 10x10, 12x10, 12x12), each unorm then unorm-srgb.
enum class WGPUTextureFormat : std::uint32_t {
  // Zero stands for no format, which is how a field for an absent attachment is left. The gaps in
  // the numbers are formats with no name here, so a new entry needs its exact code and not the
  // next free one.
  Undefined = 0,
  R8Unorm = 1,
  R8Uint = 3,
  R16Float = 7,
  RG8Unorm = 8,
  R32Float = 12,
  R32Uint = 13,
  RG16Float = 17,
  RGBA8Unorm = 18,
  RGBA8UnormSrgb = 19,
  BGRA8Unorm = 23,
  BGRA8UnormSrgb = 24,
  RGB10A2Unorm = 26,
  RG32Float = 29,
  RGBA16Float = 34,
  RGBA32Float = 35,
  RGBA32Uint = 36,
  Stencil8 = 38,
  Depth16Unorm = 39,
  Depth24Plus = 40,
  Depth24PlusStencil8 = 41,
  Depth32Float = 42,
  BC1RGBAUnorm = 44,
  BC1RGBAUnormSrgb = 45,
  BC2RGBAUnorm = 46,
  BC2RGBAUnormSrgb = 47,
  BC3RGBAUnorm = 48,
  BC3RGBAUnormSrgb = 49,
  BC7RGBAUnorm = 56,
  BC7RGBAUnormSrgb = 57,
  ETC2RGB8Unorm = 58,
  ETC2RGB8UnormSrgb = 59,
  ETC2RGB8A1Unorm = 60,
  ETC2RGB8A1UnormSrgb = 61,
  ETC2RGBA8Unorm = 62,
  ETC2RGBA8UnormSrgb = 63,
  // Start of the computed ASTC range. The codes from 69 to 94 have no enumerators, but the fixed
  // underlying type lets the enumeration hold them after a cast.
  ASTC4x4Unorm = 68,
  // The end of that range, 68 + 2 * 13 + 1, which lets a test check the arithmetic against a named
  // value.
  ASTC12x12UnormSrgb = 95
};

namespace buffer_usage {
// Single bits to be combined with or: a readback buffer is MapRead | CopyDst, which is 1 | 8 = 9.
// WebGPU lets MapRead be joined by CopyDst alone, so data reaches such a buffer by a copy.
inline constexpr WGPUFlags MapRead = 1u << 0, MapWrite = 1u << 1, CopySrc = 1u << 2, CopyDst = 1u << 3,
                           Index = 1u << 4, Vertex = 1u << 5, Uniform = 1u << 6, Storage = 1u << 7,
                           Indirect = 1u << 8, QueryResolve = 1u << 9;
}
// The leading D is there because an identifier cannot begin with a digit.
enum class WGPUTextureDimension : std::uint32_t { Undefined = 0, D1 = 1, D2 = 2, D3 = 3 };
enum class WGPUTextureAspect : std::uint32_t { Undefined = 0, All = 1 };
// Load keeps what the attachment held before the pass and Clear replaces it with the clear value.
// Undefined is for an aspect that is absent or read-only.
enum class WGPULoadOp : std::uint32_t { Undefined = 0, Load = 1, Clear = 2 };
// Discard drops the attachment's contents at the end of the pass. A resolve target still receives
// its result.
enum class WGPUStoreOp : std::uint32_t { Undefined = 0, Store = 1, Discard = 2 };
enum class WGPUPrimitiveTopology : std::uint32_t {
  Undefined = 0,
  PointList = 1,
  LineList = 2,
  LineStrip = 3,
  TriangleList = 4,
  TriangleStrip = 5
};
// The width of one index: 2 bytes or 4. Strips also need it in the pipeline, because the largest
// value of that width restarts the strip.
enum class WGPUIndexFormat : std::uint32_t { Undefined = 0, Uint16 = 1, Uint32 = 2 };
enum class WGPUQueryType : std::uint32_t { Occlusion = 1, Timestamp = 2 };
// These codes are passed in requiredFeatures when a device is created. A feature the adapter
// offers is not usable on a device that did not ask for it.
enum class WGPUFeatureName : std::uint32_t {
  TimestampQuery = 3,
  TextureCompressionBC = 4,
  TextureCompressionETC2 = 6,
  TextureCompressionASTC = 7,
  IndirectFirstInstance = 9,
  BGRA8UnormStorage = 12,
  Float32Filterable = 13,
  Float32Blendable = 14,
  Subgroups = 17,
  // Dawn's own range; the code is this library's (its feature table maps it to
  // "multi-draw-indirect"), and moves between Dawn releases.
  MultiDrawIndirect = 0x00050034,
  // Dawn's "transient-attachments": attachments that live only inside a render pass (tile memory
  // or lazily allocated), made with `texture_usage::TransientAttachment`.
  TransientAttachments = 0x00050006
};
enum class WGPUFrontFace : std::uint32_t { Undefined = 0, CCW = 1, CW = 2 };
enum class WGPUCullMode : std::uint32_t { Undefined = 0, None = 1, Front = 2, Back = 3 };
// Undefined is 2 here, unlike most of these enumerations, so a zeroed field is a definite False
// and not an unset value.
enum class WGPUOptionalBool : std::uint32_t { False = 0, True = 1, Undefined = 2 };
// The Clamp operations stop at the ends of the stencil range, while the Wrap ones continue from
// the other end: in 8 bits, 255 incremented stays 255 or becomes 0.
enum class WGPUStencilOperation : std::uint32_t {
  Undefined = 0,
  Keep = 1,
  Zero = 2,
  Replace = 3,
  Invert = 4,
  IncrementClamp = 5,
  DecrementClamp = 6,
  IncrementWrap = 7,
  DecrementWrap = 8
};
// Subtract takes the destination term from the source term and ReverseSubtract does the opposite.
// Min and Max compare the two values and need both factors to be One.
enum class WGPUBlendOperation : std::uint32_t {
  Undefined = 0,
  Add = 1,
  Subtract = 2,
  ReverseSubtract = 3,
  Min = 4,
  Max = 5
};
enum class WGPUBlendFactor : std::uint32_t {
  Undefined = 0,
  Zero = 1,
  One = 2,
  Src = 3,
  OneMinusSrc = 4,
  SrcAlpha = 5,
  OneMinusSrcAlpha = 6,
  Dst = 7,
  OneMinusDst = 8,
  DstAlpha = 9,
  OneMinusDstAlpha = 10,
  SrcAlphaSaturated = 11,
  Constant = 12,
  OneMinusConstant = 13
};
// Vertex moves to the next element for each vertex and Instance for each instance, so per-object
// data can be stored once.
enum class WGPUVertexStepMode : std::uint32_t { Undefined = 0, Vertex = 1, Instance = 2 };
// The formats the renderers' vertex buffers use; the codes are the library's.
enum class WGPUVertexFormat : std::uint32_t {
  // The suffix gives the component count, so this one takes 4 bytes and Float32x3 takes 12. Unorm
  // and Snorm integers reach the shader as floats, in 0 to 1 and -1 to 1, whereas Uint formats
  // stay integers.
  Unorm8x4 = 9,
  Uint16x4 = 15,
  Snorm16x2 = 23,
  Snorm16x4 = 24,
  Float16x2 = 26,
  Float16x4 = 27,
  Float32 = 28,
  Float32x2 = 29,
  Float32x3 = 30,
  Float32x4 = 31,
  Uint32 = 32,
  Uint32x2 = 33,
  Uint32x4 = 35
};
enum class WGPUAddressMode : std::uint32_t { Undefined = 0, ClampToEdge = 1, Repeat = 2, MirrorRepeat = 3 };
enum class WGPUFilterMode : std::uint32_t { Undefined = 0, Nearest = 1, Linear = 2 };
// A type apart from WGPUFilterMode although the codes agree, because it selects between mip levels
// and not between texels.
enum class WGPUMipmapFilterMode : std::uint32_t { Undefined = 0, Nearest = 1, Linear = 2 };
// In a sampler, Undefined makes an ordinary sampler, and another value makes a comparison sampler
// that the shader must declare as such.
enum class WGPUCompareFunction : std::uint32_t {
  Undefined = 0,
  Never = 1,
  Less = 2,
  Equal = 3,
  LessEqual = 4,
  Greater = 5,
  NotEqual = 6,
  GreaterEqual = 7,
  Always = 8
};
// In the binding layouts, 0 (BindingNotUsed) marks the kinds of resource an entry is not.
enum class WGPUBufferBindingType : std::uint32_t { BindingNotUsed = 0, Uniform = 2, Storage = 3, ReadOnlyStorage = 4 };
enum class WGPUSamplerBindingType : std::uint32_t { BindingNotUsed = 0, Filtering = 2, NonFiltering = 3, Comparison = 4 };
// A filtering sampler needs Float. UnfilterableFloat is for formats such as 32-bit floats on a
// device without the filtering feature.
enum class WGPUTextureSampleType : std::uint32_t {
  BindingNotUsed = 0,
  Float = 2,
  UnfilterableFloat = 3,
  Depth = 4,
  Sint = 5,
  Uint = 6
};
// Not interchangeable with WGPUTextureDimension: D3 is 6 here and 3 there. Arrays and cubes are
// ways of viewing a 2D texture, so they appear only in this enumeration.
enum class WGPUTextureViewDimension : std::uint32_t {
  Undefined = 0,
  D1 = 1,
  D2 = 2,
  D2Array = 3,
  Cube = 4,
  CubeArray = 5,
  D3 = 6
};
// Zero and Undefined differ here: 0 says the entry is no storage texture at all, while 1 says that
// it is one whose access was not stated.
enum class WGPUStorageTextureAccess : std::uint32_t {
  BindingNotUsed = 0,
  Undefined = 1,
  WriteOnly = 2,
  ReadOnly = 3,
  ReadWrite = 4
};
namespace shader_stage {
// Bits that say which stages may see a binding. Vertex | Fragment is 3.
inline constexpr WGPUFlags Vertex = 1u << 0, Fragment = 1u << 1, Compute = 1u << 2;
}

// Fifo waits for the display's refresh and is the mode a surface can be relied on to support. The
// others should be looked up in its capabilities first.
enum class WGPUPresentMode : std::uint32_t { Undefined = 0, Fifo = 1, FifoRelaxed = 2, Immediate = 3, Mailbox = 4 };
enum class WGPUCompositeAlphaMode : std::uint32_t {
  Auto = 0,
  Opaque = 1,
  Premultiplied = 2,
  Unpremultiplied = 3,
  Inherit = 4
};
// The two success codes come with a texture. Outdated asks for the surface to be configured again,
// whereas Lost means the surface itself has to be made anew.
enum class WGPUSurfaceGetCurrentTextureStatus : std::uint32_t {
  SuccessOptimal = 1,
  SuccessSuboptimal = 2,
  Timeout = 3,
  Outdated = 4,
  Lost = 5,
  Error = 6
};

namespace texture_usage {
// Numbered apart from buffer_usage: CopySrc is 1 here and 4 there. Both are WGPUFlags, so the
// compiler does not notice when one is used for the other.
inline constexpr WGPUFlags CopySrc = 1u << 0, CopyDst = 1u << 1, TextureBinding = 1u << 2, StorageBinding = 1u << 3,
                           RenderAttachment = 1u << 4;
// Dawn's usage for a texture that is never stored (device feature `TransientAttachments`).
inline constexpr WGPUFlags TransientAttachment = 1u << 5;
}
namespace color_write_mask {
// One bit for each of the four colour channels. A mask of zero is valid and writes no colour, so a
// zeroed target state draws nothing visible.
inline constexpr WGPUFlags All = 0xF;
}
namespace map_mode {
inline constexpr WGPUFlags Read = 1u << 0, Write = 1u << 1;
}

// Borrowed text that need not end in a null byte, so it must be read by its length. The owner has
// to keep the characters alive for as long as the receiver reads them.
struct WGPUStringView {
  const char* data;
  std::size_t length;
};

// The link that extends a record. An extension has this as its first member, so a pointer to the
// link is also a pointer to the whole extension, and sType tells the library which type to read it
// as.
struct WGPUChainedStruct {
  const WGPUChainedStruct* next;
  WGPUSType sType;
};

// Names a pending operation so that it can be waited on. The result itself arrives through the
// callback.
struct WGPUFuture {
  std::uint64_t id;
};

using WGPURequestAdapterCallback = void (*)(WGPURequestAdapterStatus, WGPUAdapter, WGPUStringView, void*, void*);
using WGPURequestDeviceCallback = void (*)(WGPURequestDeviceStatus, WGPUDevice, WGPUStringView, void*, void*);
using WGPUPopErrorScopeCallback = void (*)(WGPUPopErrorScopeStatus, WGPUErrorType, WGPUStringView, void*, void*);
using WGPUBufferMapCallback = void (*)(WGPUMapAsyncStatus, WGPUStringView, void*, void*);
using WGPUDeviceLostCallback = void (*)(const WGPUDevice*, WGPUDeviceLostReason, WGPUStringView, void*, void*);
using WGPUUncapturedErrorCallback = void (*)(const WGPUDevice*, WGPUErrorType, WGPUStringView, void*, void*);

// Every *CallbackInfo of the C API has this shape, with its own callback type.
template <class Callback>
struct WGPUCallbackInfo {
  const WGPUChainedStruct* nextInChain;
  // This field is 4 bytes and is followed by 4 of padding, which puts the callback at offset 16.
  WGPUCallbackMode mode;
  Callback callback;
  // Both pointers are handed back to the callback unchanged. What they point to must live until
  // the callback has run, which can be long after the call that took this record.
  void* userdata1;
  void* userdata2;
};
using WGPURequestAdapterCallbackInfo = WGPUCallbackInfo<WGPURequestAdapterCallback>;
using WGPURequestDeviceCallbackInfo = WGPUCallbackInfo<WGPURequestDeviceCallback>;
using WGPUPopErrorScopeCallbackInfo = WGPUCallbackInfo<WGPUPopErrorScopeCallback>;
using WGPUBufferMapCallbackInfo = WGPUCallbackInfo<WGPUBufferMapCallback>;
using WGPUDeviceLostCallbackInfo = WGPUCallbackInfo<WGPUDeviceLostCallback>;

// Unlike the template above it has no mode, since this callback is not tied to one operation and
// may run many times. That makes it 32 bytes and not 40, so the template cannot be used for it.
struct WGPUUncapturedErrorCallbackInfo {
  const WGPUChainedStruct* nextInChain;
  WGPUUncapturedErrorCallback callback;
  void* userdata1;
  void* userdata2;
};

struct WGPURequestAdapterOptions {
  const WGPUChainedStruct* nextInChain;
  WGPUFeatureLevel featureLevel;
  WGPUPowerPreference powerPreference;
  WGPUBool forceFallbackAdapter;
  WGPUBackendType backendType;
  // Untyped, so the compiler accepts any pointer here. It should be a WGPUSurface or null when
  // nothing is to be presented.
  void* compatibleSurface;
};

// Filled in by the library, hence the writable chain pointer. The strings belong to the library
// and are released through the C API, so text that is to be kept must be copied first.
struct WGPUAdapterInfo {
  WGPUChainedStruct* nextInChain;
  WGPUStringView vendor;
  WGPUStringView architecture;
  WGPUStringView device;
  WGPUStringView description;
  WGPUBackendType backendType;
  WGPUAdapterType adapterType;
  std::uint32_t vendorID;
  std::uint32_t deviceID;
  std::uint32_t subgroupMinSize;
  std::uint32_t subgroupMaxSize;
};

// The limits in webgpu.h order, as this Dawn lays them out (each field was told apart by asking a
// device for more than the adapter offers, which the library refuses naming the limit). `later`
// keeps room for fields a later library may append, so that its writes stay inside the record;
// when limits are required it is all ones, the C API's "undefined" for 32- and 64-bit limits
// alike.
struct WGPULimits {
  // Writable, because the library fills in this record and those chained to it when limits are
  // read. The same record is passed as const when limits are required.
  WGPUChainedStruct* nextInChain;
  std::uint32_t maxTextureDimension1D;
  std::uint32_t maxTextureDimension2D;
  std::uint32_t maxTextureDimension3D;
  std::uint32_t maxTextureArrayLayers;
  std::uint32_t maxBindGroups;
  std::uint32_t maxBindGroupsPlusVertexBuffers;
  std::uint32_t maxBindingsPerBindGroup;
  std::uint32_t maxDynamicUniformBuffersPerPipelineLayout;
  std::uint32_t maxDynamicStorageBuffersPerPipelineLayout;
  std::uint32_t maxSampledTexturesPerShaderStage;
  std::uint32_t maxSamplersPerShaderStage;
  std::uint32_t maxStorageBuffersPerShaderStage;
  std::uint32_t maxStorageTexturesPerShaderStage;
  std::uint32_t maxUniformBuffersPerShaderStage;
  // The first 64-bit limit. The fourteen 32-bit ones before it run from offset 8 to 64, so it
  // needs no padding; one more or one fewer above would move the fields after it.
  std::uint64_t maxUniformBufferBindingSize;
  std::uint64_t maxStorageBufferBindingSize;
  std::uint32_t minUniformBufferOffsetAlignment;
  std::uint32_t minStorageBufferOffsetAlignment;
  std::uint32_t maxVertexBuffers;
  // Follows three 32-bit fields that end at offset 92, so 4 bytes of padding bring it to 96.
  std::uint64_t maxBufferSize;
  std::uint32_t maxVertexAttributes;
  std::uint32_t maxVertexBufferArrayStride;
  std::uint32_t maxInterStageShaderVariables;
  std::uint32_t maxColorAttachments;
  std::uint32_t maxColorAttachmentBytesPerSample;
  std::uint32_t maxComputeWorkgroupStorageSize;
  std::uint32_t maxComputeInvocationsPerWorkgroup;
  std::uint32_t maxComputeWorkgroupSizeX;
  std::uint32_t maxComputeWorkgroupSizeY;
  std::uint32_t maxComputeWorkgroupSizeZ;
  std::uint32_t maxComputeWorkgroupsPerDimension;
  std::uint32_t maxImmediateSize;
  // The spare room is 31 * 4 = 124 bytes from offset 152 to 276, and alignment to 8 rounds the
  // record up to 280. A new named limit should take its space from here so that the total size
  // stays the same.
  std::uint32_t later[31];
};

// The per-stage storage limits, chained to WGPULimits both when limits are read and when they are
// required.
struct WGPUCompatibilityModeLimits {
  // Must stay first, so that a pointer to the chain is a pointer to this record. Its tag is
  // CompatibilityModeLimits.
  WGPUChainedStruct chain;
  std::uint32_t maxStorageBuffersInVertexStage;
  std::uint32_t maxStorageTexturesInVertexStage;
  std::uint32_t maxStorageBuffersInFragmentStage;
  std::uint32_t maxStorageTexturesInFragmentStage;
};
// Marks a limit the caller does not ask for, leaving its default. Zero would be an actual request.
inline constexpr std::uint32_t WGPU_LIMIT_U32_UNDEFINED = UINT32_MAX;
inline constexpr std::uint64_t WGPU_LIMIT_U64_UNDEFINED = UINT64_MAX;

struct WGPUQueueDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
};

struct WGPUDeviceDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  // A count and a pointer that must agree. The array is borrowed for the call, and a count of zero
  // goes with a null pointer.
  std::size_t requiredFeatureCount;
  const WGPUFeatureName* requiredFeatures;
  // Null asks for the default limits, which may be lower than what the adapter offers.
  const WGPULimits* requiredLimits;
  // Held by value, as are the two callback records after it, so their sizes add to this one: 48 +
  // 24 + 40 + 32 = 144. A change to one of them moves what follows.
  WGPUQueueDescriptor defaultQueue;
  WGPUDeviceLostCallbackInfo deviceLostCallbackInfo;
  WGPUUncapturedErrorCallbackInfo uncapturedErrorCallbackInfo;
};

struct WGPUBufferDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUFlags usage;
  std::uint64_t size;
  // When true the buffer starts out mapped for writing, even without MapWrite, and must be
  // unmapped before the GPU uses it. WebGPU then requires a size that is a multiple of 4.
  WGPUBool mappedAtCreation;
};

// Carries the shader text. The module descriptor has no field for source, so this record must be
// chained to it with the ShaderSourceWGSL tag.
struct WGPUShaderSourceWGSL {
  WGPUChainedStruct chain;
  WGPUStringView code;
};

struct WGPUShaderModuleDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
};

struct WGPUComputeState {
  const WGPUChainedStruct* nextInChain;
  WGPUShaderModule module;
  WGPUStringView entryPoint;
  std::size_t constantCount;
  // Untyped because no record for pipeline constants is declared here. A count of zero with a null
  // pointer overrides none.
  const void* constants;
};

struct WGPUComputePipelineDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUPipelineLayout layout;  // null: the layout is derived from the shader
  WGPUComputeState compute;
};

struct WGPUBindGroupEntry {
  const WGPUChainedStruct* nextInChain;
  std::uint32_t binding;
  // An entry names one resource: a buffer with its offset and size, a sampler, or a texture view.
  // The other handles stay null.
  WGPUBuffer buffer;
  std::uint64_t offset;
  std::uint64_t size;
  WGPUSampler sampler;
  WGPUTextureView textureView;
};

struct WGPUSamplerDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUAddressMode addressModeU;
  WGPUAddressMode addressModeV;
  WGPUAddressMode addressModeW;
  WGPUFilterMode magFilter;
  WGPUFilterMode minFilter;
  WGPUMipmapFilterMode mipmapFilter;
  // The range of mip levels the sampler may reach. Equal bounds pin it to one level.
  float lodMinClamp;
  float lodMaxClamp;
  WGPUCompareFunction compare;
  // 16 bits wide, unlike its neighbours. It must be at least 1, so a zeroed descriptor is not
  // valid, and values above 1 need linear filtering throughout.
  std::uint16_t maxAnisotropy;
};

struct WGPUBufferBindingLayout {
  const WGPUChainedStruct* nextInChain;
  WGPUBufferBindingType type;
  // When true the offset is supplied each time the group is bound, so one bind group can serve
  // many slices of a buffer.
  WGPUBool hasDynamicOffset;
  // Zero puts the size check off until the draw or dispatch, while a real size lets it happen
  // once, when the bind group is made.
  std::uint64_t minBindingSize;
};

struct WGPUSamplerBindingLayout {
  const WGPUChainedStruct* nextInChain;
  WGPUSamplerBindingType type;
};

struct WGPUTextureBindingLayout {
  const WGPUChainedStruct* nextInChain;
  WGPUTextureSampleType sampleType;
  WGPUTextureViewDimension viewDimension;
  WGPUBool multisampled;
};

struct WGPUStorageTextureBindingLayout {
  const WGPUChainedStruct* nextInChain;
  WGPUStorageTextureAccess access;
  WGPUTextureFormat format;
  WGPUTextureViewDimension viewDimension;
};

// This Dawn has bindingArraySize (its validation messages name it); 0 means a single binding.
struct WGPUBindGroupLayoutEntry {
  const WGPUChainedStruct* nextInChain;
  std::uint32_t binding;
  WGPUFlags visibility;
  std::uint32_t bindingArraySize;
  // Of this and the three layouts after it, one is filled in and the others stay zeroed, since a
  // zero type means not used. The four are held by value, which makes the entry 120 bytes.
  WGPUBufferBindingLayout buffer;
  WGPUSamplerBindingLayout sampler;
  WGPUTextureBindingLayout texture;
  WGPUStorageTextureBindingLayout storageTexture;
};

struct WGPUBindGroupLayoutDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  std::size_t entryCount;
  const WGPUBindGroupLayoutEntry* entries;
};

// immediateSize: this Dawn has immediates (its validation messages name them); 0 uses none.
struct WGPUPipelineLayoutDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  std::size_t bindGroupLayoutCount;
  // The position in this array is the group number that the shader uses.
  const WGPUBindGroupLayout* bindGroupLayouts;
  std::uint32_t immediateSize;
};

struct WGPUBindGroupDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUBindGroupLayout layout;
  std::size_t entryCount;
  const WGPUBindGroupEntry* entries;
};

struct WGPUCommandEncoderDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
};

struct WGPUQuerySetDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUQueryType type;
  // The number of queries. Resolving them writes 8 bytes each, so 2 timestamps need 16 bytes in
  // the target buffer.
  std::uint32_t count;
};

struct WGPUPassTimestampWrites {
  const WGPUChainedStruct* nextInChain;
  WGPUQuerySet querySet;
  // The two indices must differ. Either may be WGPU_QUERY_SET_INDEX_UNDEFINED when only one end of
  // the pass is to be timed.
  std::uint32_t beginningOfPassWriteIndex;
  std::uint32_t endOfPassWriteIndex;
};

struct WGPUComputePassDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  const WGPUPassTimestampWrites* timestampWrites;
};

struct WGPUCommandBufferDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
};

struct WGPUExtent3D {
  std::uint32_t width;
  std::uint32_t height;
  // Depth for a 3D texture and the layer count for others. A plain 2D texture has 1 here, since
  // zero would make it empty.
  std::uint32_t depthOrArrayLayers;
};

struct WGPUOrigin3D {
  std::uint32_t x;
  std::uint32_t y;
  std::uint32_t z;
};

struct WGPUTextureDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUFlags usage;
  WGPUTextureDimension dimension;
  // Made of 32-bit fields, so it can start at offset 36, straight after the dimension, and end at
  // 48 without padding.
  WGPUExtent3D size;
  WGPUTextureFormat format;
  std::uint32_t mipLevelCount;
  // WebGPU allows 1 or 4. A texture with 4 samples has a single mip level and is read by resolving
  // it or through a multisampled binding.
  std::uint32_t sampleCount;
  std::size_t viewFormatCount;
  // Other formats that views of this texture may use. WebGPU limits them to variants that differ
  // only in sRGB encoding.
  const WGPUTextureFormat* viewFormats;
};

// `usage` 0 takes the texture's usage; a mip or layer count of WGPU_MIP_LEVEL_COUNT_UNDEFINED
// (WGPU_ARRAY_LAYER_COUNT_UNDEFINED) runs to the texture's last level (layer).
struct WGPUTextureViewDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUTextureFormat format;
  WGPUTextureViewDimension dimension;
  std::uint32_t baseMipLevel;
  std::uint32_t mipLevelCount;
  std::uint32_t baseArrayLayer;
  std::uint32_t arrayLayerCount;
  WGPUTextureAspect aspect;
  WGPUFlags usage;
};
inline constexpr std::uint32_t WGPU_MIP_LEVEL_COUNT_UNDEFINED = UINT32_MAX;
inline constexpr std::uint32_t WGPU_ARRAY_LAYER_COUNT_UNDEFINED = UINT32_MAX;

struct WGPUColor {
  double r, g, b, a;
};

struct WGPURenderPassColorAttachment {
  const WGPUChainedStruct* nextInChain;
  WGPUTextureView view;
  // Should be WGPU_DEPTH_SLICE_UNDEFINED unless the view is 3D, so a zeroed attachment is wrong
  // for an ordinary 2D target.
  std::uint32_t depthSlice;
  // Null for no resolve. Otherwise it is a single-sampled view that receives the combined samples
  // when the pass ends, whatever storeOp says.
  WGPUTextureView resolveTarget;
  WGPULoadOp loadOp;
  WGPUStoreOp storeOp;
  WGPUColor clearValue;
};

struct WGPURenderPassDepthStencilAttachment {
  const WGPUChainedStruct* nextInChain;
  WGPUTextureView view;
  WGPULoadOp depthLoadOp;
  WGPUStoreOp depthStoreOp;
  float depthClearValue;
  // A read-only aspect must leave its load and store operations Undefined. In return the same
  // depth texture can be sampled during the pass.
  WGPUBool depthReadOnly;
  WGPULoadOp stencilLoadOp;
  WGPUStoreOp stencilStoreOp;
  std::uint32_t stencilClearValue;
  WGPUBool stencilReadOnly;
};

struct WGPURenderPassDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  std::size_t colorAttachmentCount;
  const WGPURenderPassColorAttachment* colorAttachments;
  // Takes a WGPURenderPassDepthStencilAttachment, or null for a pass without depth and stencil. As
  // it is untyped, the compiler cannot catch a pointer to the wrong record.
  const void* depthStencilAttachment;
  void* occlusionQuerySet;
  const void* timestampWrites;
};

struct WGPUVertexAttribute {
  const WGPUChainedStruct* nextInChain;
  WGPUVertexFormat format;
  std::uint64_t offset;
  std::uint32_t shaderLocation;
};

struct WGPUVertexBufferLayout {
  const WGPUChainedStruct* nextInChain;
  WGPUVertexStepMode stepMode;
  // The distance in bytes from one element to the next. Attribute offsets count from the start of
  // an element, so each attribute has to fit inside the stride.
  std::uint64_t arrayStride;
  std::size_t attributeCount;
  const WGPUVertexAttribute* attributes;
};

struct WGPUBlendComponent {
  WGPUBlendOperation operation;
  WGPUBlendFactor srcFactor;
  WGPUBlendFactor dstFactor;
};

struct WGPUBlendState {
  WGPUBlendComponent color;
  WGPUBlendComponent alpha;
};

struct WGPUStencilFaceState {
  WGPUCompareFunction compare;
  WGPUStencilOperation failOp;
  WGPUStencilOperation depthFailOp;
  WGPUStencilOperation passOp;
};

struct WGPUDepthStencilState {
  const WGPUChainedStruct* nextInChain;
  WGPUTextureFormat format;
  // Three-valued, so that a format with no depth aspect can leave it undefined. A zeroed state
  // turns depth writes off.
  WGPUOptionalBool depthWriteEnabled;
  WGPUCompareFunction depthCompare;
  WGPUStencilFaceState stencilFront;
  WGPUStencilFaceState stencilBack;
  // The masks limit which stencil bits are compared and written. Zeroed masks would make the
  // stencil test ignore the buffer and write nothing.
  std::uint32_t stencilReadMask;
  std::uint32_t stencilWriteMask;
  std::int32_t depthBias;
  float depthBiasSlopeScale;
  float depthBiasClamp;
};

struct WGPUVertexState {
  const WGPUChainedStruct* nextInChain;
  WGPUShaderModule module;
  WGPUStringView entryPoint;
  std::size_t constantCount;
  const void* constants;
  std::size_t bufferCount;
  // Points to WGPUVertexBufferLayout records, bufferCount of them. The position in the array is
  // the slot in which a vertex buffer is set.
  const void* buffers;
};

struct WGPUPrimitiveState {
  const WGPUChainedStruct* nextInChain;
  WGPUPrimitiveTopology topology;
  WGPUIndexFormat stripIndexFormat;
  WGPUFrontFace frontFace;
  WGPUCullMode cullMode;
  WGPUBool unclippedDepth;
};

struct WGPUMultisampleState {
  const WGPUChainedStruct* nextInChain;
  std::uint32_t count;
  // One bit per sample, so all ones keeps every sample, while a zeroed mask would discard all
  // output.
  std::uint32_t mask;
  WGPUBool alphaToCoverageEnabled;
};

struct WGPUColorTargetState {
  const WGPUChainedStruct* nextInChain;
  WGPUTextureFormat format;
  // Points to a WGPUBlendState, or null to replace the destination without blending.
  const void* blend;
  WGPUFlags writeMask;
};

struct WGPUFragmentState {
  const WGPUChainedStruct* nextInChain;
  WGPUShaderModule module;
  WGPUStringView entryPoint;
  std::size_t constantCount;
  const void* constants;
  std::size_t targetCount;
  const WGPUColorTargetState* targets;
};

struct WGPURenderPipelineDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUPipelineLayout layout;  // null: the layout is derived from the shaders
  WGPUVertexState vertex;
  WGPUPrimitiveState primitive;
  // Points to a WGPUDepthStencilState, or null when the pipeline is used in passes without such an
  // attachment.
  const void* depthStencil;
  WGPUMultisampleState multisample;
  // Null makes a pipeline without a fragment stage, as for a depth-only pass.
  const WGPUFragmentState* fragment;
};

struct WGPUTexelCopyTextureInfo {
  WGPUTexture texture;
  std::uint32_t mipLevel;
  WGPUOrigin3D origin;
  WGPUTextureAspect aspect;
};

struct WGPUTexelCopyBufferLayout {
  std::uint64_t offset;
  // A multiple of 256 for copies between buffers and textures in an encoder. For compressed
  // formats it covers one row of blocks, and rowsPerImage likewise counts rows of blocks.
  std::uint32_t bytesPerRow;
  std::uint32_t rowsPerImage;
};

struct WGPUTexelCopyBufferInfo {
  WGPUTexelCopyBufferLayout layout;
  WGPUBuffer buffer;
};

// The surface records: the package drives no surface (its canvas is a mock), so these follow the
// 2025 webgpu.h layout alone.
struct WGPUSurfaceSourceXlibWindow {
  WGPUChainedStruct chain;
  // The Xlib Display connection, borrowed. It has to stay open for as long as the surface exists.
  void* display;
  std::uint64_t window;
};

struct WGPUSurfaceDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
};

// Filled in by the library, which also owns the three arrays. They are to be copied before the
// record is released through the C API.
struct WGPUSurfaceCapabilities {
  WGPUChainedStruct* nextInChain;
  WGPUFlags usages;
  std::size_t formatCount;
  const WGPUTextureFormat* formats;
  std::size_t presentModeCount;
  const WGPUPresentMode* presentModes;
  std::size_t alphaModeCount;
  const WGPUCompositeAlphaMode* alphaModes;
};

struct WGPUSurfaceConfiguration {
  const WGPUChainedStruct* nextInChain;
  WGPUDevice device;
  WGPUTextureFormat format;
  WGPUFlags usage;
  // The size in pixels, which must not be zero. After the window is resized the surface has to be
  // configured again with the new size.
  std::uint32_t width;
  std::uint32_t height;
  std::size_t viewFormatCount;
  const WGPUTextureFormat* viewFormats;
  WGPUCompositeAlphaMode alphaMode;
  WGPUPresentMode presentMode;
};

// What the shader compiler said about a module: one record per diagnostic. Line and column
// count from 1 (0: the message has no location); the column, offset and length are in UTF-8
// bytes of the source (the UTF-16 counts come in a chained record, not read here).
enum class WGPUCompilationInfoRequestStatus : std::uint32_t { Success = 1, CallbackCancelled = 2 };
enum class WGPUCompilationMessageType : std::uint32_t { Error = 1, Warning = 2, Info = 3 };
struct WGPUCompilationMessage {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView message;
  WGPUCompilationMessageType type;
  std::uint64_t lineNum;
  std::uint64_t linePos;
  std::uint64_t offset;
  std::uint64_t length;
};
// Handed to the callback by the library. The messages and their text are borrowed, so anything
// needed after the callback returns must be copied.
struct WGPUCompilationInfo {
  const WGPUChainedStruct* nextInChain;
  std::size_t messageCount;
  const WGPUCompilationMessage* messages;
};
using WGPUCompilationInfoCallback = void (*)(WGPUCompilationInfoRequestStatus, const WGPUCompilationInfo*, void*,
                                             void*);
using WGPUCompilationInfoCallbackInfo = WGPUCallbackInfo<WGPUCompilationInfoCallback>;

struct WGPUSurfaceTexture {
  WGPUChainedStruct* nextInChain;
  WGPUTexture texture;
  // To be checked before the texture is used, because a call that fails still fills in this
  // record.
  WGPUSurfaceGetCurrentTextureStatus status;
};

// The numbers below assume 8-byte pointers and sizes, so a 32-bit build stops here. The offset
// checks add what sizes alone would miss, such as two fields of the same width changing places.
static_assert(sizeof(WGPUStringView) == 16);
static_assert(sizeof(WGPUChainedStruct) == 16);
static_assert(sizeof(WGPURequestAdapterCallbackInfo) == 40);
// One instance is enough for the template: the callback types are all plain function pointers of
// the same size, so the layout is shared.
static_assert(offsetof(WGPURequestAdapterCallbackInfo, callback) == 16);
static_assert(sizeof(WGPUUncapturedErrorCallbackInfo) == 32);
static_assert(sizeof(WGPURequestAdapterOptions) == 32);
static_assert(offsetof(WGPURequestAdapterOptions, backendType) == 20);
static_assert(offsetof(WGPURequestAdapterOptions, compatibleSurface) == 24);
static_assert(sizeof(WGPUAdapterInfo) == 96);
static_assert(offsetof(WGPUAdapterInfo, backendType) == 72);
static_assert(offsetof(WGPUAdapterInfo, adapterType) == 76);
static_assert(offsetof(WGPULimits, maxTextureDimension1D) == 8);
static_assert(offsetof(WGPULimits, maxUniformBufferBindingSize) == 64);
static_assert(offsetof(WGPULimits, maxStorageBufferBindingSize) == 72);
static_assert(offsetof(WGPULimits, minUniformBufferOffsetAlignment) == 80);
static_assert(offsetof(WGPULimits, maxBufferSize) == 96);
static_assert(offsetof(WGPULimits, maxVertexAttributes) == 104);
static_assert(offsetof(WGPULimits, maxComputeWorkgroupsPerDimension) == 144);
static_assert(offsetof(WGPULimits, maxImmediateSize) == 148);
static_assert(offsetof(WGPULimits, later) == 152);
static_assert(sizeof(WGPULimits) == 280);
static_assert(offsetof(WGPUCompatibilityModeLimits, maxStorageBuffersInVertexStage) == 16);
static_assert(sizeof(WGPUCompatibilityModeLimits) == 32);
static_assert(sizeof(WGPUDeviceDescriptor) == 144);
static_assert(offsetof(WGPUDeviceDescriptor, defaultQueue) == 48);
static_assert(offsetof(WGPUDeviceDescriptor, deviceLostCallbackInfo) == 72);
static_assert(offsetof(WGPUDeviceDescriptor, uncapturedErrorCallbackInfo) == 112);
static_assert(sizeof(WGPUBufferDescriptor) == 48);
static_assert(offsetof(WGPUBufferDescriptor, usage) == 24);
static_assert(offsetof(WGPUBufferDescriptor, mappedAtCreation) == 40);
static_assert(sizeof(WGPUShaderSourceWGSL) == 32);
static_assert(sizeof(WGPUComputeState) == 48);
static_assert(sizeof(WGPUComputePipelineDescriptor) == 80);
static_assert(offsetof(WGPUComputePipelineDescriptor, compute) == 32);
static_assert(sizeof(WGPUBindGroupEntry) == 56);
static_assert(sizeof(WGPUBindGroupDescriptor) == 48);
static_assert(sizeof(WGPUSamplerDescriptor) == 64);
static_assert(offsetof(WGPUSamplerDescriptor, addressModeU) == 24);
static_assert(offsetof(WGPUSamplerDescriptor, lodMinClamp) == 48);
static_assert(offsetof(WGPUSamplerDescriptor, compare) == 56);
static_assert(offsetof(WGPUSamplerDescriptor, maxAnisotropy) == 60);
static_assert(sizeof(WGPUBufferBindingLayout) == 24);
static_assert(sizeof(WGPUSamplerBindingLayout) == 16);
static_assert(sizeof(WGPUTextureBindingLayout) == 24);
static_assert(sizeof(WGPUStorageTextureBindingLayout) == 24);
static_assert(sizeof(WGPUBindGroupLayoutEntry) == 120);
// The 32-bit binding before it leaves 4 bytes of padding, which put this 64-bit field at 16 and
// not 12.
static_assert(offsetof(WGPUBindGroupLayoutEntry, visibility) == 16);
static_assert(offsetof(WGPUBindGroupLayoutEntry, bindingArraySize) == 24);
static_assert(offsetof(WGPUBindGroupLayoutEntry, buffer) == 32);
static_assert(offsetof(WGPUBindGroupLayoutEntry, sampler) == 56);
// Render bundles: the formats and sample count the bundle's passes must have, and whether it
// leaves the depth and stencil aspects unwritten.
struct WGPURenderBundleEncoderDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  std::size_t colorFormatCount;
  // Must match the colour attachments of the pass in number and order, or the pass cannot execute
  // the bundle.
  const WGPUTextureFormat* colorFormats;
  WGPUTextureFormat depthStencilFormat;
  std::uint32_t sampleCount;
  WGPUBool depthReadOnly;
  WGPUBool stencilReadOnly;
};

struct WGPURenderBundleDescriptor {
  const WGPUChainedStruct* nextInChain;
  WGPUStringView label;
};

static_assert(sizeof(WGPURenderBundleEncoderDescriptor) == 56);
static_assert(offsetof(WGPURenderBundleEncoderDescriptor, depthStencilFormat) == 40);
static_assert(sizeof(WGPURenderBundleDescriptor) == 24);
static_assert(offsetof(WGPUBindGroupLayoutEntry, texture) == 72);
static_assert(offsetof(WGPUBindGroupLayoutEntry, storageTexture) == 96);
static_assert(sizeof(WGPUBindGroupLayoutDescriptor) == 40);
static_assert(sizeof(WGPUPipelineLayoutDescriptor) == 48);
static_assert(offsetof(WGPUPipelineLayoutDescriptor, immediateSize) == 40);
static_assert(sizeof(WGPUComputePassDescriptor) == 32);
static_assert(sizeof(WGPUQuerySetDescriptor) == 32);
static_assert(offsetof(WGPUQuerySetDescriptor, count) == 28);
static_assert(sizeof(WGPUPassTimestampWrites) == 24);
static_assert(sizeof(WGPUTextureDescriptor) == 80);
// Catches a change in the width of the usage or dimension fields, which the total of 80 bytes
// might hide in padding.
static_assert(offsetof(WGPUTextureDescriptor, size) == 36);
static_assert(offsetof(WGPUTextureDescriptor, format) == 48);
static_assert(offsetof(WGPUTextureDescriptor, viewFormatCount) == 64);
static_assert(sizeof(WGPUTextureViewDescriptor) == 64);
static_assert(offsetof(WGPUTextureViewDescriptor, baseMipLevel) == 32);
static_assert(offsetof(WGPUTextureViewDescriptor, usage) == 56);
static_assert(sizeof(WGPURenderPassColorAttachment) == 72);
static_assert(offsetof(WGPURenderPassColorAttachment, resolveTarget) == 24);
static_assert(offsetof(WGPURenderPassColorAttachment, clearValue) == 40);
static_assert(sizeof(WGPURenderPassDescriptor) == 64);
static_assert(sizeof(WGPUVertexState) == 64);
static_assert(sizeof(WGPUVertexAttribute) == 32);
static_assert(sizeof(WGPUVertexBufferLayout) == 40);
static_assert(sizeof(WGPUBlendState) == 24);
static_assert(sizeof(WGPUDepthStencilState) == 72);
static_assert(offsetof(WGPUDepthStencilState, stencilReadMask) == 52);
static_assert(sizeof(WGPURenderPassDepthStencilAttachment) == 48);
static_assert(sizeof(WGPUPrimitiveState) == 32);
static_assert(sizeof(WGPUMultisampleState) == 24);
static_assert(sizeof(WGPUColorTargetState) == 32);
static_assert(sizeof(WGPUFragmentState) == 64);
// The sum of the nested records: 32 bytes of header, 64 vertex, 32 primitive, 8 pointer, 24
// multisample and 8 pointer make 168.
static_assert(sizeof(WGPURenderPipelineDescriptor) == 168);
static_assert(offsetof(WGPURenderPipelineDescriptor, primitive) == 96);
static_assert(offsetof(WGPURenderPipelineDescriptor, multisample) == 136);
static_assert(offsetof(WGPURenderPipelineDescriptor, fragment) == 160);
static_assert(sizeof(WGPUTexelCopyTextureInfo) == 32);
static_assert(sizeof(WGPUTexelCopyBufferInfo) == 24);
static_assert(sizeof(WGPUSurfaceSourceXlibWindow) == 32);
static_assert(sizeof(WGPUSurfaceCapabilities) == 64);
static_assert(sizeof(WGPUSurfaceConfiguration) == 64);
static_assert(offsetof(WGPUSurfaceConfiguration, usage) == 24);
static_assert(offsetof(WGPUSurfaceConfiguration, alphaMode) == 56);
static_assert(sizeof(WGPUSurfaceTexture) == 24);
static_assert(sizeof(WGPUCompilationMessage) == 64);
static_assert(offsetof(WGPUCompilationMessage, lineNum) == 32);
static_assert(sizeof(WGPUCompilationInfo) == 24);
static_assert(sizeof(WGPUCompilationInfoCallbackInfo) == 40);

}  // namespace vesk_gpu::c
