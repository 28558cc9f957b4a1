// The temporal upscaler on lavapipe against a CPU twin of the accumulate and sharpen rules, with a
// constant history and a constant prepared texture (so every filtered read of them is exact).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/gpu_render/post_upscale/upscale_passes.h"
#include "framework/gpu_render/tests/post_effects_rig.h"

namespace vesk_render_testing {
namespace post_upscale_test_file {

using V3 = std::array<float, 3>;

// rgb_of is the exact inverse: red (1, 0, 0) becomes (0.25, 0.5, -0.25), and back 0.25 + 0.5 +
// 0.25 = 1 for red with 0 for green and blue.
V3 ycocg(V3 c) {
  return {0.25f * c[0] + 0.5f * c[1] + 0.25f * c[2], 0.5f * c[0] - 0.5f * c[2], -0.25f * c[0] + 0.5f * c[1] - 0.25f * c[2]};
}
V3 rgb_of(V3 c) { return {c[0] + c[1] - c[2], c[0] + c[2], c[0] - c[1] - c[2]}; }
float max3(V3 c) { return std::max({c[0], c[1], c[2]}); }
V3 scaled(V3 c, float k) { return {c[0] * k, c[1] * k, c[2] * k}; }
// Divides by one plus the largest channel, so non-negative colours land below 1: a peak of 3
// becomes 0.75, and expand multiplies by 1 / (1 - 0.75) = 4 to get 3 back. The floor of 1e-3 in
// expand caps that gain at 1000.
V3 compress(V3 c) { return scaled(c, 1.0f / (std::max(0.0f, max3(c)) + 1.0f)); }
V3 expand(V3 c) { return scaled(c, 1.0f / std::max(1e-3f, 1.0f - max3(c))); }
float mix(float a, float b, float t) { return a + (b - a) * t; }
// Takes the squared distance, which spares a square root. The weight is 1 at 0, crosses zero at
// distance 1, is negative up to distance 2 and 0 there; the clamp to 4 keeps it 0 beyond.
float lanczos2(float x2) {
  const float x = std::min(x2, 4.0f);
  const float a = 0.4f * x - 1.0f, b = 0.25f * x - 1.0f;
  return (1.5625f * a * a - 0.5625f) * b * b;
}

// One accumulate set-up shared by the GPU run and the twin. Motion, depth clip and history are
// single values for the whole image; scene must hold iw × ih texels, since the twin indexes it by
// row and column.
struct UpscaleCase {
  std::uint32_t iw = 4, ih = 4, dw = 8, dh = 8;
  std::array<float, 2> jitter{0.25f, -0.125f};
  bool valid = false;             // jitter.z
  std::array<float, 2> mv{0, 0};  // uv units
  float clip = 0.0f;
  Texel history{0.5f, 0.5f, 0.5f, 0.0f};
  std::vector<Texel> scene;  // internal size
};

// The twin of one accumulate pixel.
Texel twin_accumulate(const UpscaleCase& c, std::uint32_t qx, std::uint32_t qy) {
  const float dsx = float(c.iw) / float(c.dw), dsy = float(c.ih) / float(c.dh);
  const float jx = c.jitter[0], jy = c.jitter[1];
  const float hx = (qx + 0.5f) / c.dw, hy = (qy + 0.5f) / c.dh;
  const float spx = (qx + 0.5f) * dsx, spy = (qy + 0.5f) * dsy;
  // Picks the internal texel whose jittered sample is nearest. With the defaults, qx = 1 gives spx
  // = 0.75, plus jitter 0.25 is 1.0, so texel 1; its sample sits at 1.5 - 0.25 = 1.25, hence bx =
  // 0.5.
  const float pixx = std::floor(spx + jx), pixy = std::floor(spy + jy);
  const float bx = (pixx + 0.5f - jx) - spx, by = (pixy + 0.5f - jy) - spy;
  const float velocity = std::hypot(c.mv[0] * c.dw, c.mv[1] * c.dh);
  const float rx = hx - c.mv[0], ry = hy - c.mv[1];
  const bool existing = rx >= 0 && rx <= 1 && ry >= 0 && ry <= 1;
  // No usable history: either the whole frame has none or the motion points outside the image.
  // Such a pixel counts as fully reactive in the kernel below.
  const bool fresh = !existing || !c.valid;
  V3 history{0, 0, 0};
  float reactive = 0;
  bool was_moving = false;
  if (!fresh) {
    history = {std::max(c.history[0], 0.0f), std::max(c.history[1], 0.0f), std::max(c.history[2], 0.0f)};
    was_moving = c.history[3] < 0;
    reactive = std::fabs(c.history[3]);
  }
  const float kernel_reactive = std::max(reactive, fresh ? 1.0f : 0.0f);
  // A larger bias narrows the kernel. At a 2× upscale it starts at min(1.99, 2) = 1.99; bias_min
  // comes out as 1, because (1 + 1.99) × 0.3 is below 1. A fresh pixel has kernel_reactive 1, so
  // the mix ends at bias_min and the filter keeps its plain width.
  const float bias_max = std::min(1.99f, 1.0f + (1.0f / dsx - 1.0f)) * (1.0f - kernel_reactive);
  const float bias_min = std::max(1.0f, (1.0f + bias_max) * 0.3f);
  const float bias = mix(bias_max, bias_min, std::max(0.0f, std::max(0.25f * c.clip, kernel_reactive)));
  const float rect = mix(-2.0f, -3.0f, std::clamp(velocity / 50.0f, 0.0f, 1.0f));
  const int taps[9][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}};
  V3 sum{0, 0, 0}, lo{}, hi{}, centre{}, moment{};
  float sum_w = 0, box_w = 0;
  for (int k = 0; k < 9; ++k) {
    const int tx = std::clamp(int(pixx) + taps[k][0], 0, int(c.iw) - 1);
    const int ty = std::clamp(int(pixy) + taps[k][1], 0, int(c.ih) - 1);
    const Texel& s = c.scene[ty * c.iw + tx];
    const V3 col = ycocg({std::max(s[0], 0.0f), std::max(s[1], 0.0f), std::max(s[2], 0.0f)});
    const float ox = bx + taps[k][0], oy = by + taps[k][1];
    const float w = lanczos2((ox * bias) * (ox * bias) + (oy * bias) * (oy * bias));
    const float b = std::exp(rect * (ox * ox + oy * oy));
    for (int i = 0; i < 3; ++i) {
      sum[i] += col[i] * w;
      lo[i] = k == 0 ? col[i] : std::min(lo[i], col[i]);
      hi[i] = k == 0 ? col[i] : std::max(hi[i], col[i]);
      centre[i] += col[i] * b;
      moment[i] += col[i] * col[i] * b;
    }
    sum_w += w;
    box_w += b;
  }
  if (std::fabs(box_w) <= 1e-3f) box_w = 1;
  V3 spread{};
  for (int i = 0; i < 3; ++i) {
    centre[i] /= box_w;
    // Standard deviation from the weighted moments; rounding can push the difference slightly
    // below zero, and fabs keeps the root from becoming a NaN then.
    spread[i] = std::sqrt(std::fabs(moment[i] / box_w - centre[i] * centre[i]));
  }
  // Fallback when the Lanczos weights nearly cancel out: the box mean is used and up_w stays 0, so
  // with history alpha becomes 0 and the clamped history wins outright.
  V3 up = centre;
  float up_w = 0;
  if (sum_w > 1e-3f) {
    for (int i = 0; i < 3; ++i) up[i] = std::clamp(sum[i] / sum_w, lo[i], hi[i]);
    // With a zero offset and bias 1 the centre weighs 1, the four side taps 0 and the corners
    // -0.125 each, so sum_w is 0.5 and up_w about 0.056.
    up_w = sum_w / 9;
  }
  float acc = (existing ? 1.0f : 0.0f) * (1 - reactive) * (1 - c.clip);
  // A pixel that moves by 0.1 display pixels or more, or did last frame, keeps at most ten up
  // weights of history; the next line takes that down to one up weight at 20 pixels.
  acc = std::min(acc, mix(acc, 10 * up_w, std::max(was_moving ? 1.0f : 0.0f, std::clamp(10 * velocity, 0.0f, 1.0f))));
  acc = std::min(acc, mix(acc, up_w, std::clamp(velocity / 20, 0.0f, 1.0f)));
  V3 result = rgb_of(up);
  if (!fresh) {
    V3 h = ycocg(history);
    // Width of the history box in spreads. Default sizes give 1 / 0.25 = 4, cubed 64, limited to
    // 20; equal sizes give 1. Speed or a depth clip then pulls it towards 1.
    const float influence = std::min(20.0f, std::pow(1.0f / std::max(dsx * dsy, 1e-4f), 3.0f));
    const float scale = mix(influence, 1.0f, std::max(c.clip, std::clamp(velocity / 20, 0.0f, 1.0f)));
    bool outside = false;
    for (int i = 0; i < 3; ++i) {
      const float l = std::max(lo[i], centre[i] - spread[i] * scale);
      const float u = std::min(hi[i], centre[i] + spread[i] * scale);
      if (h[i] < l || h[i] > u) outside = true;
      h[i] = std::clamp(h[i], l, u);
    }
    // One channel outside is enough to distrust the history: with up_w 0.056, alpha rises to at
    // least 0.056 / 0.156, about 0.36.
    if (outside) acc = std::min(acc, 0.1f);
    const float alpha = up_w / std::max(1e-3f, acc + up_w);
    // Mixing compressed colours stops a single very bright value from dominating; expand restores
    // the scale afterwards.
    const V3 a = ycocg(compress(rgb_of(h))), b = ycocg(compress(rgb_of(up)));
    result = expand(rgb_of({mix(a[0], b[0], alpha), mix(a[1], b[1], alpha), mix(a[2], b[2], alpha)}));
  }
  for (float& v : result) v = std::max(v, 0.0f);
  float r = std::min(0.99f, reactive);
  r = std::max(r, mix(r, 0.4f, std::clamp(velocity, 0.0f, 1.0f)));
  // Squaring lets the reactive amount die out over frames: 0.4 becomes 0.16, then 0.026 once the
  // motion stops. A depth clip of 0.6 holds it at 0.06 or more.
  r = std::max(r * r, 0.1f * c.clip);
  if (fresh) r = 1;
  // The sign is the flag read back as was_moving; the floor of 1e-3 is there because a zero could
  // not carry it. This has to follow the fresh case, so that a moving fresh pixel gives -1.
  if (std::clamp(10 * velocity, 0.0f, 1.0f) >= 1) r = -std::max(1e-3f, r);
  return {result[0], result[1], result[2], r};
}

std::vector<Texel> upscale_scene(std::uint32_t w, std::uint32_t h) {
  std::vector<Texel> t;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const float v = ((x * 5 + y * 3) % 7) / 6.0f;
      t.push_back({0.1f + 0.8f * v, 0.6f - 0.4f * v, 0.3f + 0.2f * float(x % 2), 1});
    }
  }
  return effects_halved(t);
}

class UpscaleGpu : public PostEffectsGpu {
 protected:
  // Writes two identity matrices, whose diagonal entries are five floats apart, then the sixteen
  // floats of rest from index 32 on. The upscaler object must exist by then, as it is dereferenced
  // for its buffer.
  void uniform(const UpscaleCase& c, float sharpness) {
    std::vector<float> u(48, 0.0f);
    for (int i = 0; i < 4; ++i) u[i * 5] = u[16 + i * 5] = 1.0f;
    const float rest[] = {float(c.iw), float(c.ih), float(c.dw), float(c.dh), c.jitter[0], c.jitter[1],
                          c.valid ? 1.0f : 0.0f, 0.0f, 0.1f, 100.0f, 0.0f, 1.0f, sharpness, 0, 0, 0};
    std::copy(std::begin(rest), std::end(rest), u.begin() + 32);
    write_uniform(stack->objects.upscaler->buffer, u);
  }
  std::vector<Texel> accumulate(const UpscaleCase& c) {
    uniform(c, 0.0f);
    const auto scene = image(c.iw, c.ih, c.scene);
    const auto history = image(c.dw, c.dh, effects_filled(c.dw * c.dh, c.history));
    const auto prepared = image(c.iw, c.ih, effects_filled(c.iw * c.ih, {c.mv[0], c.mv[1], c.clip, 0.5f}));
    const auto out = post_target(*gpu, c.dw, c.dh);
    run([&](vesk_render::RenderGraph& graph) {
      const auto sh = import(graph, scene, "scene");
      const auto hh = import(graph, history, "upscale-history-previous");
      const auto ph = import(graph, prepared, "upscale-prepared");
      const auto oh = import(graph, out, "upscale-history");
      add_pass(graph, "upscale", {sh, hh, ph}, {oh},
               vesk_render::upscale_accumulate_body(*stack, {.scene_color = sh.resource,
                                                             .history_previous = hh.resource,
                                                             .prepared = ph.resource,
                                                             .history = oh.resource}));
    });
    return read(out, c.dw, c.dh);
  }
  void expect_twin(const UpscaleCase& c, const std::string& what) {
    const std::vector<Texel> got = accumulate(c);
    for (std::uint32_t y = 0; y < c.dh; ++y) {
      for (std::uint32_t x = 0; x < c.dw; ++x) {
        const Texel want = twin_accumulate(c, x, y);
        expect_texel_near(got[y * c.dw + x], want, 4e-3f * std::max(1.0f, std::fabs(want[0])),
                          what + " at " + std::to_string(x) + "," + std::to_string(y));
      }
    }
  }
  std::vector<Texel> sharpen(std::uint32_t w, std::uint32_t h, const std::vector<Texel>& texels, float sharpness) {
    UpscaleCase c;
    c.iw = c.dw = w;
    c.ih = c.dh = h;
    uniform(c, sharpness);
    const auto in = image(w, h, texels);
    const auto out = post_target(*gpu, w, h);
    run([&](vesk_render::RenderGraph& graph) {
      const auto ih = import(graph, in, "upscale-history");
      const auto oh = import(graph, out, "upscaled");
      add_pass(graph, "upscale-sharpen", {ih}, {oh},
               vesk_render::upscale_sharpen_body(*stack, ih.resource, oh.resource));
    });
    return read(out, w, h);
  }
};

// Prepare dilates the motion to the closest surface of the 3 × 3 neighbourhood (the first of equal
// depths in scan order); without a surface the far plane moves with the camera (here: not at all);
// without history the depth clip is 0.
TEST_F(UpscaleGpu, PrepareTakesTheNearestNeighboursMotion) {
  constexpr std::uint32_t n = 4;
  UpscaleCase c;
  c.iw = c.dw = n;
  c.ih = c.dh = n;
  uniform(c, 0.0f);
  std::vector<Texel> motion_texels, depth_texels;
  for (std::uint32_t y = 0; y < n; ++y) {
    for (std::uint32_t x = 0; x < n; ++x) {
      // The motion encodes the texel's own position, so the output tells which neighbour was
      // taken.
      motion_texels.push_back({0.01f * float(x), 0.01f * float(y), 0, 0});
      depth_texels.push_back({x == 2 && y == 1 ? 0.25f : 0.5f, 0, 0, 1});
    }
  }
  const auto run_prepare = [&](const std::vector<Texel>& depth_values) {
    const auto depth = image(n, n, depth_values);
    const auto motion = image(n, n, motion_texels);
    const auto previous = image(n, n, effects_filled(n * n, {0, 0, 0, 1}));
    const auto out = post_target(*gpu, n, n);
    run([&](vesk_render::RenderGraph& graph) {
      const auto dh = import(graph, depth, "depth");
      const auto mh = import(graph, motion, "motion");
      const auto ph = import(graph, previous, "upscale-prepared-previous");
      const auto oh = import(graph, out, "upscale-prepared");
      add_pass(graph, "upscale-prepare", {dh, mh, ph}, {oh},
               vesk_render::upscale_prepare_body(*stack, {.depth = dh.resource,
                                                          .motion = mh.resource,
                                                          .prepared_previous = ph.resource,
                                                          .prepared = oh.resource}));
    });
    return read(out, n, n);
  };
  const std::vector<Texel> got = run_prepare(depth_texels);
  expect_texel_near(got[1 * n + 1], {0.02f, 0.01f, 0, 0.25f}, 1e-4f, "beside the near pixel");
  // The neighbourhood of (3, 3) starts at row 2, so it misses the near texel at (2, 1); its depths
  // are all 0.5 and (2, 2) comes first.
  expect_texel_near(got[3 * n + 3], {0.02f, 0.02f, 0, 0.5f}, 1e-4f, "equal depths: the first in scan order");
  for (const Texel& t : run_prepare(effects_filled(n * n, {1, 0, 0, 1}))) {
    expect_texel_near(t, {0, 0, 0, 1}, 1e-5f, "sky");
  }
}

TEST_F(UpscaleGpu, WithoutHistoryTheColourIsTheClampedUpsampleAndAlphaMarksMotion) {
  UpscaleCase c;
  c.scene = upscale_scene(c.iw, c.ih);
  expect_twin(c, "still");
  for (const Texel& t : accumulate(c)) EXPECT_EQ(t[3], 1.0f);
  c.mv = {0.1f / 8 * 1.01f, 0};  // just over 0.1 display pixels
  expect_twin(c, "moving");
  for (const Texel& t : accumulate(c)) EXPECT_EQ(t[3], -1.0f);
  // Internal size equal to the display size: a Lanczos filter around the jittered sample.
  UpscaleCase same;
  same.iw = same.dw = 6;
  same.ih = same.dh = 6;
  same.jitter = {0.3f, -0.2f};
  same.scene = upscale_scene(6, 6);
  expect_twin(same, "same size");
}

TEST_F(UpscaleGpu, HistoryIsWeighedClippedAndMovingPixelsAreLimited) {
  UpscaleCase c;
  c.valid = true;
  c.scene = upscale_scene(c.iw, c.ih);
  c.history = {0.45f, 0.4f, 0.35f, 0.001f};
  expect_twin(c, "inside the box");
  c.history[3] = -0.001f;  // moved last frame: history weight at most 10 × the up weight
  expect_twin(c, "was moving");
  c.history = {8.0f, 0.1f, 0.1f, 0.001f};  // far outside the widened box: clamped, accumulation ≤ 0.1
  expect_twin(c, "clipped");
  // Keeps the far-off history from above: acc falls to about 0.4 and then to the 0.1 limit where
  // the history is clamped, and the box scale drops from 20 to 8.6.
  c.clip = 0.6f;
  expect_twin(c, "depth clip");
}

TEST_F(UpscaleGpu, ANanIsWrittenAsZero) {
  // An infinite scene: its YCoCg green is ∞ − ∞.
  UpscaleCase c;
  const float inf = std::numeric_limits<float>::infinity();
  c.scene = effects_filled(c.iw * c.ih, {inf, inf, inf, 1});
  // The expected values are written out because the twin cannot supply them: its std::max(v, 0.0f)
  // returns v when v is NaN. Alpha is still 1, since without history it does not depend on the
  // colour.
  for (const Texel& t : accumulate(c)) expect_texel_near(t, {0, 0, 0, 1}, 0, "not a number");
}

// The twin of the sharpen pass at one pixel.
Texel twin_rcas(const std::vector<Texel>& img, std::uint32_t w, std::uint32_t h, int x, int y, float sharpness) {
  const auto tap = [&](int dx, int dy) {
    const Texel& t = img[std::clamp(y + dy, 0, int(h) - 1) * w + std::clamp(x + dx, 0, int(w) - 1)];
    return compress({t[0], t[1], t[2]});
  };
  const V3 b = tap(0, -1), d = tap(-1, 0), e = tap(0, 0), f = tap(1, 0), hh = tap(0, 1);
  float lobe_max = -1e30f;
  for (int i = 0; i < 3; ++i) {
    const float mn = std::min({b[i], d[i], f[i], hh[i]}), mx = std::max({b[i], d[i], f[i], hh[i]});
    // hit_min and hit_max give the lobes at which the result would reach 0 or 1. Neither limit is
    // above zero, and the one nearest zero over the three channels wins, so that no channel
    // overshoots.
    const float hit_min = std::min(mn, e[i]) / (4 * std::max(mx, 1e-5f));
    const float hit_max = (1 - std::max(mx, e[i])) / (4 * mn - 4);
    lobe_max = std::max(lobe_max, std::max(-hit_min, hit_max));
  }
  // The cap of -0.1875 keeps the divisor 4 * lobe + 1 at 0.25 or more. Sharpness 0 scales the lobe
  // by 2^-2 = 0.25 and 1 leaves it whole, so 0 is the weakest setting, not off.
  float lobe = std::max(-0.1875f, std::min(lobe_max, 0.0f)) * std::exp2(2 * std::clamp(sharpness, 0.0f, 1.0f) - 2);
  const auto luma = [](V3 v) { return 0.5f * v[2] + 0.5f * v[0] + v[1]; };
  const float l[5] = {luma(b), luma(d), luma(f), luma(hh), luma(e)};
  const float range = std::max(*std::max_element(l, l + 5) - *std::min_element(l, l + 5), 1e-5f);
  // Near 1 when the centre stands alone against its neighbours, as noise does; the lobe is then
  // halved.
  const float n = std::clamp(std::fabs(0.25f * (l[0] + l[1] + l[2] + l[3]) - l[4]) / range, 0.0f, 1.0f);
  lobe *= 1 - 0.5f * n;
  V3 sharp{};
  // Dividing by the sum of the weights leaves a flat area as it is: (4 * lobe * e + e) / (4 * lobe
  // + 1) = e.
  for (int i = 0; i < 3; ++i) sharp[i] = std::max((lobe * (b[i] + d[i] + hh[i] + f[i]) + e[i]) / (4 * lobe + 1), 0.0f);
  const V3 out = expand(sharp);
  return {out[0], out[1], out[2], 1};
}

TEST_F(UpscaleGpu, SharpenFollowsTheTwinAndLeavesAFlatImage) {
  constexpr std::uint32_t n = 6;
  const std::vector<Texel> flat = effects_filled(n * n, {0.3f, 0.6f, 0.2f, 1});
  for (const float s : {0.0f, 1.0f}) {
    const std::vector<Texel> got = sharpen(n, n, flat, s);
    for (const Texel& t : got) expect_texel_near(t, flat[0], 1e-3f, "flat");
  }
  const std::vector<Texel> varied = upscale_scene(n, n);
  for (const float s : {0.0f, 1.0f}) {
    const std::vector<Texel> got = sharpen(n, n, varied, s);
    // Guards against a pass that merely copies its input; only red is compared.
    std::size_t changed = 0;
    for (std::uint32_t y = 0; y < n; ++y) {
      for (std::uint32_t x = 0; x < n; ++x) {
        expect_texel_near(got[y * n + x], twin_rcas(varied, n, n, int(x), int(y), s), 3e-3f,
                          "sharpness " + std::to_string(s) + " at " + std::to_string(x) + "," + std::to_string(y));
        if (std::fabs(got[y * n + x][0] - varied[y * n + x][0]) > 2e-3f) ++changed;
      }
    }
    EXPECT_GT(changed, 0u) << "sharpness " << s << " still sharpens";
  }
}

}  // namespace post_upscale_test_file
}  // namespace vesk_render_testing
