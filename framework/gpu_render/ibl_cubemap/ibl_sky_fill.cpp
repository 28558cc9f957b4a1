/*
 * Picks one light source per call and fills the specular and irradiance cubes from it: a
 * registered cube wins, then the intensity gate, then the two-colour gradient when there is no
 * sky, else the stylised sky. Registered cubes and the sky are tried on the device inside an error
 * scope, and a failed attempt is redone on the CPU. IblFillState remembers what the cubes were
 * last filled from. A source that overwrites the specular cube also clears the records of the
 * other sources, so switching back to one of them fills again instead of matching a stale record.
 */
#include "framework/gpu_render/ibl_cubemap/ibl_sky_fill.h"

#include <algorithm>
#include <bit>
#include <string>

#include "framework/gpu/request.h"
#include "framework/gpu_render/ibl_cubemap/ibl_kernels.h"
#include "framework/gpu_render/ibl_cubemap/sky_env_cube.h"
#include "framework/gpu_render/sky/sky_cube.h"

namespace vesk_render {

namespace ibl_sky_fill_detail {

constexpr std::uint32_t specular_source_size = 32;
// Also the edge of the CPU cube in sky_irradiance, whose 0.0625 texel step is 1/16 and has to
// change together with this value.
constexpr std::uint32_t irradiance_source_size = 16;

std::uint32_t storage_limit(const GpuContext& gpu) { return gpu.limits.device.max_storage_buffers_per_shader_stage; }

// Runs a device path inside a validation scope, so that a kernel the device refuses reports
// here (and the twin runs) instead of leaving a cube half written with the frame none the wiser.
template <class Path>
std::expected<void, RenderError> scoped_device_path(const GpuContext& gpu, Path path) {
  // The scope is popped before any return below, so pushes and pops stay balanced even when the
  // path fails early. The path's own error takes precedence, then a failed pop, then a captured
  // validation message; success needs all three to be absent.
  gpu.device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  std::expected<void, RenderError> done = path();
  auto popped = vesk_gpu::block_on(gpu.device.pop_error_scope());
  if (!done) return done;
  if (!popped) return std::unexpected(RenderError(Backend{"sky_ibl_fill_device", popped.error()}));
  if (popped->has_value()) return std::unexpected(RenderError(GpuFault(Validation{(*popped)->message})));
  return {};
}

// Returns the complaint, or nullopt for a usable cube. The face count is tested before the loop,
// which then indexes faces 0 to 5 without a bounds check.
std::optional<std::string> validate_environment_cube(const EnvironmentCube& cube) {
  if (cube.face_size == 0) return "environment cube face_size must be non-zero";
  if (cube.faces.size() != 6) return "environment cube needs 6 faces, got " + std::to_string(cube.faces.size());
  // Counted in values, four per texel: a face_size of 16 expects 16 * 16 * 4 = 1024. Widening the
  // first factor keeps the product out of 32-bit arithmetic.
  const std::size_t expected = std::size_t{cube.face_size} * cube.face_size * 4;
  for (std::size_t face = 0; face < 6; ++face) {
    if (cube.faces[face].size() != expected) {
      return "environment cube face " + std::to_string(face) + " buffer mismatch (expected " +
             std::to_string(expected) + ", got " + std::to_string(cube.faces[face].size()) + ")";
    }
  }
  return std::nullopt;
}

std::expected<void, RenderError> environment_device_path(const GpuContext& gpu, const EnvironmentCube& cube,
                                                         const PrefilterPlan& plan, const IblCubeTarget& specular) {
  namespace c = vesk_gpu::c;
  // Checked before the input texture is created, so a refused device or plan costs no upload.
  if (auto checked = check_prefilter_device(storage_limit(gpu), gpu.compute, plan.face_size, plan.mip_count); !checked)
    return checked;
  // The input texture takes the precision of the target. This one flag drives the packing, the
  // texture format and the row pitch, and all three must agree: a 32-texel row is 32 * 8 = 256
  // bytes in half floats and 32 * 4 = 128 bytes in 8-bit.
  const bool half = specular.format == c::WGPUTextureFormat::RGBA16Float;
  const std::uint32_t size = cube.face_size;
  const std::vector<std::uint8_t> bytes = pack_environment_cube_faces(cube, !half);
  const vesk_gpu::TextureHandle input = gpu.device.create_texture(
      {.label = "ibl-env-cube-prefilter-input",
       .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
       .width = size,
       .height = size,
       .format = half ? c::WGPUTextureFormat::RGBA16Float : c::WGPUTextureFormat::RGBA8Unorm,
       .depth_or_array_layers = 6});
  gpu.device.write_texture(input, std::as_bytes(std::span(bytes)), size * (half ? 8 : 4), size, size, 6);
  const auto view =
      vesk_gpu::create_view(input, {.label = "ibl-env-cube-prefilter-view", .dimension = vesk_gpu::ViewDimension::cube});
  return ibl_env_cube_prefilter_device(gpu, view, create_prefilter_sampler(gpu.device), plan, specular);
}

// Fills the specular cube from a registered cube, or does nothing when the same id already filled
// it. The match is on the id alone; the cube's contents are not compared.
IblFillOutcome environment_path(const GpuContext& gpu, IblFillState& state, const IblFillTargets& targets,
                                const EnvironmentId& id, const EnvironmentCube& cube) {
  if (state.environment_filled && state.environment_id == id) {
    return IblEnvironmentFill{.status = EnvironmentFillStatus::unchanged, .reason = {}, .id = id, .changed = false};
  }
  IblEnvironmentFill fill{.status = EnvironmentFillStatus::gpu, .reason = {}, .id = id, .changed = true};
  if (auto invalid = validate_environment_cube(cube)) {
    // The cube cannot be sampled; the specular cube keeps what it held this frame.
    fill.status = EnvironmentFillStatus::cpu;
    fill.reason = to_string(RenderError(Backend{"check", "ibl_env_cube_prefilter_device: " + *invalid}));
  } else {
    // The clamp matters because check_prefilter_device rejects a plan whose face_size is zero.
    const PrefilterPlan plan = plan_prefilter(std::max<std::uint32_t>(1, targets.specular.size));
    auto device = scoped_device_path(gpu, [&] { return environment_device_path(gpu, cube, plan, targets.specular); });
    if (!device) {
      // The twin walks every face and mip of the plan again, so whatever a failed device attempt
      // left behind is overwritten.
      prefilter_cube_cpu(gpu.device, plan, targets.specular,
                         [&](const std::array<float, 3>& d) { return sample_env_cube_cpu(cube, d); });
      fill.status = EnvironmentFillStatus::cpu;
      fill.reason = to_string(device.error());
    }
  }
  // Recorded after a CPU fill too, so a device failure is not retried every frame for the same id.
  // Dropping both sky keys makes the sky refill both cubes once it is the source again.
  state.environment_filled = true;
  state.environment_id = id;
  state.specular_sky_key.reset();
  state.irradiance_sky_key.reset();
  return fill;
}

Rgb sky_radiance(const sky::StylisedSkyFrame& sky, const std::array<float, 3>& d) {
  const vesk_math::LinearRgba c = sky.radiance_without_disc({d[0], d[1], d[2]});
  return {c.r, c.g, c.b};
}

// Fills the specular cube from the sky. A device error only selects the twin here; it is not
// passed to the caller, unlike the reason environment_path reports.
void sky_specular(const GpuContext& gpu, const IblCubeTarget& specular, const sky::StylisedSkyFrame& sky) {
  const PrefilterPlan plan = plan_prefilter(std::max<std::uint32_t>(1, specular.size));
  auto device = scoped_device_path(gpu, [&]() -> std::expected<void, RenderError> {
    // The format and compute checks come before the sky is rendered, so an unsuitable device goes
    // to the twin without spending a render on the source cube.
    if (auto ok = check_sky_cube_target(gpu.adapter, specular.format, "specular cube"); !ok) return ok;
    if (auto ok = check_compute_support(storage_limit(gpu), gpu.compute, "the sky specular fill", 2); !ok) return ok;
    const SkyEnvCube source = render_sky_env_cube(gpu, specular_source_size, sky);
    const auto view = sky_env_cube_view(source, "sky-specular-env-cube-view");
    if (auto ok = check_prefilter_device(storage_limit(gpu), gpu.compute, plan.face_size, plan.mip_count); !ok)
      return ok;
    return ibl_env_cube_prefilter_device(gpu, view, create_prefilter_sampler(gpu.device), plan, specular);
  });
  if (!device) {
    // The twin evaluates the sky for each sample direction, with no source cube in between.
    prefilter_cube_cpu(gpu.device, plan, specular, [&](const std::array<float, 3>& d) { return sky_radiance(sky, d); });
  }
}

void sky_irradiance(const GpuContext& gpu, const IblCubeTarget& irradiance, const sky::StylisedSkyFrame& sky) {
  auto device = scoped_device_path(gpu, [&]() -> std::expected<void, RenderError> {
    if (auto ok = check_sky_cube_target(gpu.adapter, irradiance.format, "irradiance cube"); !ok) return ok;
    if (auto ok = check_compute_support(storage_limit(gpu), gpu.compute, "the sky irradiance fill", 1); !ok) return ok;
    const SkyEnvCube source = render_sky_env_cube(gpu, irradiance_source_size, sky);
    return fill_irradiance_cube(gpu, sky_env_cube_view(source, "sky-irradiance-env-cube-view"), irradiance);
  });
  if (device) return;
  // The twin reads a 16-texel CPU cube of the same rule through the same nearest mapping, as the
  // kernel reads the rendered one.
  EnvironmentCube source{.faces = {}, .face_size = irradiance_source_size};
  // Faces are appended in index order, giving the same layout validate_environment_cube demands:
  // six faces of 16 * 16 * 4 values.
  for (std::uint8_t face = 0; face < 6; ++face) {
    CpuFace texels;
    texels.reserve(std::size_t{irradiance_source_size} * irradiance_source_size * 4);
    for (std::uint32_t row = 0; row < irradiance_source_size; ++row) {
      for (std::uint32_t column = 0; column < irradiance_source_size; ++column) {
        // Samples at texel centres: column 0 maps to 0.5 * 0.0625 = 0.03125 and column 15 to
        // 0.96875.
        const Rgb c = sky_radiance(sky, cubemap_face_direction(face, (column + 0.5f) * 0.0625f, (row + 0.5f) * 0.0625f));
        texels.insert(texels.end(), {c[0], c[1], c[2], 1.0f});
      }
    }
    source.faces.push_back(std::move(texels));
  }
  irradiance_cube_cpu(gpu.device, irradiance,
                      [&](const std::array<float, 3>& d) { return sample_env_cube_cpu(source, d); });
}

}  // namespace ibl_sky_fill_detail

// The max_mip field is the index of the last level, hence the + 1: a 256-texel cube with max_mip 8
// has 9 mips, the count plan_prefilter gives for 256. Both targets take their format from
// cube_format.
IblFillTargets ibl_fill_targets(const IblResources& ibl) {
  const auto cube = vesk_gpu::texture_size(ibl.cube);
  const auto irradiance = vesk_gpu::texture_size(ibl.irradiance);
  // The scene pass makes the specular cube with a full chain of ⌊log2 size⌋ + 1 levels.
  return {.specular = {.texture = ibl.cube,
                       .size = cube.width,
                       .layers = cube.depthOrArrayLayers,
                       .mips = static_cast<std::uint32_t>(ibl.max_mip) + 1,
                       .format = ibl.cube_format},
          .irradiance = {.texture = ibl.irradiance,
                         .size = irradiance.width,
                         .layers = irradiance.depthOrArrayLayers,
                         .mips = 1,
                         .format = ibl.cube_format}};
}

// The pointer refers to the map's own entry, so it stays valid while other ids are added and
// dangles once this one is erased.
const EnvironmentCube* find_environment_cube(const IblFillState& state, const EnvironmentId& id) {
  const auto it = state.environment_cubes.find(id);
  return it == state.environment_cubes.end() ? nullptr : &it->second;
}

// The environment_id may keep its old value, since it is read only while environment_filled is
// true. Registered cubes stay registered.
void invalidate_ibl_caches(IblFillState& state) {
  state.environment_filled = false;
  state.specular_sky_key.reset();
  state.irradiance_sky_key.reset();
}

// True asks for a refill. The empty-key test comes first so that the optional is not dereferenced
// without a value.
bool compare_sky_keys(const std::optional<sky::StylisedSkyFrame>& key, const sky::StylisedSkyFrame& frame) {
  // Field-wise == on floats: a NaN on either side is a difference, so such a sky refills.
  return !key || !(*key == frame);
}

std::expected<void, RenderError> check_sky_cube_target(const vesk_gpu::Adapter& adapter,
                                                       vesk_gpu::c::WGPUTextureFormat format, std::string_view label) {
  namespace c = vesk_gpu::c;
  if (format == c::WGPUTextureFormat::RGBA16Float) {
    const vesk_gpu::FormatCapabilities caps =
        adapter.format_capabilities(vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float});
    const c::WGPUFlags needed = c::texture_usage::TextureBinding | c::texture_usage::RenderAttachment;
    // Comparing with the whole mask demands both usages; a plain non-zero test would accept a
    // format that has just one of them.
    if ((caps.usages & needed) == needed && caps.filterable) return {};
    return std::unexpected(Unavailable{"sky_ibl_fill_device: this device cannot render and sample Rgba16Float"});
  }
  return std::unexpected(Unavailable{"sky_ibl_fill_device: the " + std::string(label) +
                                     " is Rgba8Unorm on this device; the rendered sky cube needs Rgba16Float"});
}

IblFillOutcome sky_ibl_fill(const GpuContext& gpu, IblFillState& state, const IblFillTargets& targets,
                            const scene::FrameEnvironment& environment, const std::optional<sky::StylisedSkyFrame>& sky) {
  // The registry comes first: a registered cube lights the scene whatever the intensity says.
  if (environment.cube.tag == 1) {
    // An id that is not registered falls through to the intensity gate and the sky or gradient
    // below.
    if (const EnvironmentCube* cube = find_environment_cube(state, environment.cube.id)) {
      return ibl_sky_fill_detail::environment_path(gpu, state, targets, environment.cube.id, *cube);
    }
  }
  // Written as a negated comparison so that NaN counts as off, along with zero and negatives. The
  // cubes and their records are left as they are, so an unchanged sky need not be refilled when
  // the intensity returns.
  if (!(environment.ibl_intensity > 0.0f)) return IblFillOff{};
  if (!sky) {
    const auto& s = environment.sky_color;
    const auto& g = environment.ground_color;
    prefilter_cube_cpu(gpu.device, plan_prefilter(std::max<std::uint32_t>(1, targets.specular.size)), targets.specular,
                       [&](const std::array<float, 3>& d) {
                         // Maps the vertical component from -1..1 to 0..1: straight down gives the
                         // ground colour, the horizon an even mix, straight up the sky colour, and
                         // 0.5 gives t = 0.75.
                         const float t = d[1] * 0.5f + 0.5f;
                         return Rgb{g[0] + (s[0] - g[0]) * t, g[1] + (s[1] - g[1]) * t, g[2] + (s[2] - g[2]) * t};
                       });
    // The gradient has no key of its own, so it is written on each such call, and the records of
    // what it replaced must go.
    invalidate_ibl_caches(state);
    return IblFillGradient{};
  }
  // The two cubes have separate keys, each stored right after its own fill, so one can be refilled
  // without the other.
  if (compare_sky_keys(state.specular_sky_key, *sky)) {
    ibl_sky_fill_detail::sky_specular(gpu, targets.specular, *sky);
    // The specular cube no longer holds the registered cube, so the same id must fill again later.
    // An environment fill clears the specular key, so this branch is sure to run on the first sky
    // fill after one.
    state.environment_filled = false;
    state.specular_sky_key = *sky;
  }
  if (compare_sky_keys(state.irradiance_sky_key, *sky)) {
    ibl_sky_fill_detail::sky_irradiance(gpu, targets.irradiance, *sky);
    state.irradiance_sky_key = *sky;
  }
  return IblFillSky{};
}

}  // namespace vesk_render
