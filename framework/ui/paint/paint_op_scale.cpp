// Scaling an op list by a device scale and offset, as the painters do before drawing a surface at
// its pixel density.
#include <cmath>

#include "framework/base/overloaded.h"
#include "framework/ui/paint/effect_ops.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_ui {
namespace {

struct Mapping {
  float sx, sy, tx, ty;
  float mean;  // sqrt(|sx * sy|), the factor of lengths that have no axis

  void point(float& x, float& y) const {
    x = x * sx + tx;
    y = y * sy + ty;
  }
  void point(Vector2& p) const { point(p.x, p.y); }
  void size(float& w, float& h) const {
    w *= sx;
    h *= sy;
  }
  template <class Rect>
  void rect(Rect& r) const {
    point(r.x, r.y);
    size(r.w, r.h);
  }
  void length(float& v) const { v *= mean; }
  void transform(Affine2d& m) const { scale_transform(m, sx, sy, tx, ty); }
};

// In place, so a transition's nested lists are copied once, by the clone that starts `scaled`.
void scale_in_place(PaintOp& op, const Mapping& m) {
  using P = PaintOp;
  std::visit(vesk::Overloaded{
                 [&](P::FillRect& o) {
                   m.rect(o);
                   m.length(o.radius);
                 },
                 [&](P::ClipPush& o) {
                   m.rect(o);
                   m.length(o.radius);
                 },
                 [&](P::StrokeRect& o) {
                   m.rect(o);
                   m.length(o.radius);
                   m.length(o.width);
                 },
                 [&](P::BackdropBlur& o) {
                   m.rect(o);
                   m.length(o.radius);
                   m.length(o.blur);
                 },
                 [&](P::SoftClipPush& o) {
                   m.rect(o);
                   m.length(o.radius);
                   m.length(o.softness);
                 },
                 [&](P::GradientRect& o) {
                   m.rect(o);
                   m.length(o.radius);
                   m.point(o.x0, o.y0);
                   m.point(o.x1, o.y1);
                 },
                 [&](P::Elevation& o) {
                   m.rect(o);
                   m.length(o.radius);
                   o.dy *= m.sy;
                   m.length(o.blur);
                   m.length(o.spread);
                 },
                 [&](P::RadialRect& o) {
                   if (!o.spec) return;
                   RadialRectSpec& r = *o.spec;
                   m.rect(r);
                   m.length(r.radius);
                   m.point(r.cx, r.cy);
                   r.rx *= std::fabs(m.sx);
                   r.ry *= std::fabs(m.sy);
                 },
                 [&](P::TiltShift& o) {
                   m.rect(o);
                   m.length(o.shift.band);
                   m.length(o.shift.falloff);
                   m.length(o.shift.blur);
                 },
                 [&](P::Text& o) {
                   m.point(o.x, o.y);
                   m.length(o.size);
                   // A wave's or a jitter's amplitude is a distance; the other motions' are not.
                   if (o.text_motion && (o.text_motion->variant == 2 || o.text_motion->variant == 3)) {
                     m.length(o.text_motion->amplitude);
                   }
                 },
                 [&](P::Line& o) {
                   m.point(o.x0, o.y0);
                   m.point(o.x1, o.y1);
                   m.length(o.width);
                   for (float& d : o.dash) m.length(d);
                 },
                 [&](P::Path& o) {
                   if (o.draw) m.transform(o.draw->transform);
                 },
                 [&](P::ClipPath& o) {
                   if (o.clip) m.transform(o.clip->transform);
                 },
                 [&](P::Icon& o) {
                   m.point(o.x, o.y);
                   m.length(o.size);
                 },
                 [&](P::ImageRect& o) { m.rect(o); },
                 [&](P::ImageTri& o) {
                   m.point(o.p0);
                   m.point(o.p1);
                   m.point(o.p2);
                 },
                 [&](P::Transition& o) {
                   if (!o.transition) return;
                   m.rect(*o.transition);
                   for (PaintOp& inner : o.transition->outgoing) scale_in_place(inner, m);
                   for (PaintOp& inner : o.transition->incoming) scale_in_place(inner, m);
                 },
                 [&](P::EffectPush& o) {
                   if (o.group) *o.group = scale_effect_group(*o.group, m.sx, m.sy, m.tx, m.ty);
                 },
                 [](auto&) {},
             },
             op.value);
}

}  // namespace

PaintOp PaintOp::scaled(float sx, float sy, float tx, float ty) const {
  PaintOp out = clone();
  scale_in_place(out, Mapping{sx, sy, tx, ty, std::sqrt(std::fabs(sx * sy))});
  return out;
}

}  // namespace vesk_ui
