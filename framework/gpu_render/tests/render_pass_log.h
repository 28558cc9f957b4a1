#pragma once
// Render-pass commands on a scripted device as one line each, for tests that check what a pass
// body recorded: "begin <label>" with each colour attachment's load ("load" or "clear(r, g, b,
// a)") and store, then the viewports, bind groups (by the names a test gave them), draws and the
// end. Install it from a ScriptedNullContext's script_entries; the entries forward to the real
// library.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "framework/gpu/entry_table.h"
#include "framework/gpu/scripted_table.h"

namespace vesk_render_testing {

struct RenderPassLog {
  static inline std::vector<std::string> commands;
  static inline std::map<vesk_gpu::c::WGPUBindGroup, std::string> group_names;

  static void install(vesk_gpu::EntryTable& scripted) {
    reset();
    scripted.command_encoder_begin_render_pass = &begin;
    scripted.render_pass_set_viewport = &viewport;
    scripted.render_pass_set_bind_group = &group;
    scripted.render_pass_draw = &draw;
    scripted.render_pass_end = &end;
  }
  static void reset() {
    commands.clear();
    group_names.clear();
  }
  // The "begin" lines only.
  static std::vector<std::string> begun() {
    std::vector<std::string> lines;
    for (const std::string& line : commands) {
      if (line.starts_with("begin ")) lines.push_back(line);
    }
    return lines;
  }

 private:
  static const vesk_gpu::EntryTable& real() { return vesk_gpu::ScriptedTable::active().real(); }
  static vesk_gpu::c::WGPURenderPassEncoder begin(vesk_gpu::c::WGPUCommandEncoder encoder,
                                                  const vesk_gpu::c::WGPURenderPassDescriptor* d) {
    namespace c = vesk_gpu::c;
    std::string line = fmt::format("begin {}", std::string_view(d->label.data, d->label.length));
    for (std::size_t i = 0; i < d->colorAttachmentCount; ++i) {
      const c::WGPURenderPassColorAttachment& a = d->colorAttachments[i];
      const c::WGPUColor& v = a.clearValue;
      line += a.loadOp == c::WGPULoadOp::Clear ? fmt::format(" clear({:.3g}, {:.3g}, {:.3g}, {:.3g})", v.r, v.g, v.b, v.a)
                                               : std::string(" load");
      line += a.storeOp == c::WGPUStoreOp::Store ? " store" : " discard";
    }
    commands.push_back(line);
    return real().command_encoder_begin_render_pass(encoder, d);
  }
  static void viewport(vesk_gpu::c::WGPURenderPassEncoder pass, float x, float y, float w, float h, float near,
                       float far) {
    commands.push_back(fmt::format("viewport {} {} {} {} {} {}", x, y, w, h, near, far));
    real().render_pass_set_viewport(pass, x, y, w, h, near, far);
  }
  static void group(vesk_gpu::c::WGPURenderPassEncoder pass, std::uint32_t index, vesk_gpu::c::WGPUBindGroup bind_group,
                    std::size_t count, const std::uint32_t* offsets) {
    const auto it = group_names.find(bind_group);
    commands.push_back(fmt::format("group {} {}", index, it == group_names.end() ? "?" : it->second));
    real().render_pass_set_bind_group(pass, index, bind_group, count, offsets);
  }
  static void draw(vesk_gpu::c::WGPURenderPassEncoder pass, std::uint32_t vertices, std::uint32_t instances,
                   std::uint32_t first, std::uint32_t first_instance) {
    commands.push_back(fmt::format("draw {} {}", vertices, instances));
    real().render_pass_draw(pass, vertices, instances, first, first_instance);
  }
  static void end(vesk_gpu::c::WGPURenderPassEncoder pass) {
    commands.push_back("end");
    real().render_pass_end(pass);
  }
};

}  // namespace vesk_render_testing
