/*
 * Builds the overlay's element tree from the reactive UI state. The component's setup derives the
 * smoothed level, the meter key, the status text and the content key as Signals, and returns a
 * region that redraws the pill when the content key moves. Inside the pill, the meter and the
 * status text are regions of their own, so a new level or transcript does not rebuild the rest.
 * Regions subscribe in one callback and build in another with untracked reads. The last visible
 * state is kept across builds so that a hidden pill has something to fade out.
 */
#include "app/ui/overlay/overlay.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/i18n/interface_language.h"
#include "app/ui/host/revision.h"
#include "app/ui/host/shared_handlers.h"
#include "app/ui/icons/icon_set.h"
#include "app/ui/overlay/status_text.h"
#include "app/ui/view/level_bars.h"
#include "app/ui/view/style_operations.h"
#include "framework/text/case_mapping.h"
#include "framework/ui/element/handler_events.h"
#include "framework/ui/motion/element_motion.h"
#include "framework/ui/scheduled_effect.h"

namespace murmel_app::ui::overlay {
namespace {

using state::language_of;
using state::OverlayPhase;
using state::UiState;
using vesk_ui::Element;
using view::Colour;

constexpr Colour LIGHT_TEXT = view::rgb8(0xec, 0xec, 0xec);
constexpr Colour TEAL = view::rgb8(0x00, 0xc2, 0xa8);
constexpr Colour AMBER = view::rgb8(0xf5, 0xa5, 0x24);
constexpr Colour INK = view::rgb8(0x0b, 0x0d, 0x12);

// The motion record's channels: 18 opacity, 19 rotation, 20 scale.
constexpr std::uint8_t OPACITY_CHANNEL = 18;
constexpr std::uint8_t ROTATION_CHANNEL = 19;
constexpr std::uint8_t SCALE_CHANNEL = 20;
constexpr std::uint8_t REPEAT_LOOP = 1;
constexpr std::uint8_t REPEAT_ALTERNATE = 2;
constexpr std::uint32_t FADE_MS = 150;

vesk_ui::MotionCurve bezier(float x1, float y1, float x2, float y2) {
  return vesk_ui::MotionCurve{vesk_ui::MotionCurve::CubicBezier{x1, y1, x2, y2}};
}
// The showing curve starts fast and settles; the hiding curve starts slowly and speeds up. Hiding
// thus begins gently and showing reacts at once.
const vesk_ui::MotionCurve SHOWING_CURVE = bezier(0.0f, 0.0f, 0.58f, 1.0f);
const vesk_ui::MotionCurve HIDING_CURVE = bezier(0.42f, 0.0f, 1.0f, 1.0f);

vesk_ui::StateMotion timing(std::uint32_t ms, vesk_ui::MotionCurve curve) {
  return vesk_ui::StateMotion{vesk_ui::MotionDuration{vesk_ui::MotionDuration::Ms{ms}},
                              vesk_ui::EasingValue{vesk_ui::EasingValue::Curve{std::move(curve)}}};
}

// Fills in the time, curve and repeat mode and leaves the tracks alone, so the caller must have
// put the tracks in `spec` beforehand.
vesk_ui::KeyframeSpec repeating(vesk_ui::KeyframeSpec spec, std::uint32_t ms, vesk_ui::MotionCurve curve,
                                std::uint8_t repeat) {
  spec.duration = vesk_ui::MotionDuration{vesk_ui::MotionDuration::Ms{ms}};
  spec.curve = vesk_ui::EasingValue{vesk_ui::EasingValue::Curve{std::move(curve)}};
  spec.repeat = repeat;
  return spec;
}

// Without a motion record to write to, the element comes back unchanged and simply stands still.
Element with_keyframes(Element element, vesk_ui::KeyframeSpec spec) {
  if (vesk_ui::ElementMotion* motion = vesk_ui::element_motion_mut(element.style)) {
    motion->keyframes.push_back(std::move(spec));
  }
  return element;
}

// Wraps a plain callback as a press handler that reports the press as handled. The callback is
// moved into the handler, so what it captures must outlive the build that made it.
vesk_ui::SharedHandler press_action(std::function<void()> action) {
  return std::make_shared<const vesk_ui::PressHandler>(
      [action = std::move(action)](const vesk_ui::PressArgument&) {
        action();
        return vesk_ui::HandlerResponse::handled_response();
      });
}

// The radius far exceeds half of the 10 px side, which makes the square a circle.
Element dot(Colour colour) {
  Element element = Element::width(Element::default_element(), 10.0f);
  element = Element::radius(Element::height(std::move(element), 10.0f), 999.0f);
  return Element::background_rgba(std::move(element), colour.r, colour.g, colour.b, colour.a);
}

// Both tracks share one 700 ms spec, so size and opacity move together: the 10 px dot grows to 14
// px while it fades to 0.4, then comes back because the repeat alternates.
Element listening_dot() {
  vesk_ui::KeyframeSpec pulse = vesk_ui::KeyframeSpec::with_track(
      vesk_ui::KeyframeSpec::track(SCALE_CHANNEL, 1.0f, 1.4f), OPACITY_CHANNEL, 1.0f, 0.4f);
  return with_keyframes(Element::set_name(dot(TEAL), "indicator.dot"),
                        repeating(std::move(pulse), 700, bezier(0.42f, 0.0f, 0.58f, 1.0f), REPEAT_ALTERNATE));
}

// The 13 px glyph box is centred in a 22 px circle, which leaves 4.5 px on each side whatever the
// glyph.
Element glyph_badge(std::string glyph) {
  Element text = Element::semibold(view::text_style(Element::text_element(std::move(glyph)), view::BODY_TEXT, INK));
  text = Element::height(Element::width(std::move(text), 13.0f), 13.0f);
  Element badge = Element::height(Element::width(view::center_box(std::move(text)), 22.0f), 22.0f);
  badge = Element::radius(std::move(badge), 999.0f);
  return Element::set_name(Element::background_rgba(std::move(badge), TEAL.r, TEAL.g, TEAL.b, TEAL.a),
                           "indicator.badge");
}

// The error test comes first, so a failed dictation gets the amber dot whatever its mode. A mode
// that is none of the three named ones falls back to the pulsing dot.
Element leading_mark(const UiState& shown, const UiHandle& handle) {
  if (shown.phase == OverlayPhase::Error) return Element::set_name(dot(AMBER), "indicator.dot");
  if (shown.mode == "ask") return glyph_badge("問");
  if (shown.mode == "command") return glyph_badge("改");
  if (shown.mode != "translate") return listening_dot();
  Element mark = glyph_badge("譯");
  // With a target such as "de" the mark becomes a row of the badge and "DE"; without one it stays
  // the bare badge. The name, role and press handler are set after this choice, so they land on
  // the outermost element and the whole mark is pressable either way.
  if (shown.translate_target) {
    Element target = Element::text_named("indicator.target", vesk_text::upper_case(*shown.translate_target));
    target = Element::semibold(view::text_style(std::move(target), view::CAPTION_TEXT, LIGHT_TEXT));
    std::vector<Element> group;
    group.push_back(std::move(mark));
    group.push_back(std::move(target));
    mark = view::row(std::move(group), 6.0f);
  }
  mark = Element::set_name(Element::role(std::move(mark), view::BUTTON_ROLE), "indicator.translate");
  mark = Element::label(std::move(mark), i18n::localize_ui_text(language_of(shown), "Next translation language"));
  // The handler holds its own copy of the handle, because it runs long after this function has
  // returned.
  return Element::on_press(std::move(mark), press_action([handle] { (void)next_translation_language(handle); }));
}

// The row's height is fixed at 20 px, so bars that grow and shrink with the level do not change
// the pill's layout.
Element meter_bars(float level) {
  std::vector<Element> bars;
  for (const float height : view::bar_heights(level)) {
    Element bar = Element::height(Element::width(Element::default_element(), 3.0f), height);
    bar = Element::radius(std::move(bar), 1.5f);
    bars.push_back(Element::background_rgba(std::move(bar), LIGHT_TEXT.r, LIGHT_TEXT.g, LIGHT_TEXT.b, LIGHT_TEXT.a));
  }
  return Element::height(view::row(std::move(bars), 2.0f), 20.0f);
}

// Text of a dictation still in progress is dimmed to 0.7; outcomes are drawn at full strength.
Element status_element(std::string text, OverlayPhase shown) {
  const bool live = shown == OverlayPhase::Listening || shown == OverlayPhase::Finishing;
  const Colour colour{LIGHT_TEXT.r, LIGHT_TEXT.g, LIGHT_TEXT.b, live ? 0.7f : 1.0f};
  return view::text_style(Element::text_named("indicator.text", std::move(text)), view::BODY_TEXT, colour);
}

// The reactive values the pill's parts read.
struct PillInputs {
  UiHandle handle;
  vesk_ui::Signal<UiState> ui_state;
  vesk_ui::Signal<float> smoothed_level;
  vesk_ui::Signal<std::string> meter_key;
  vesk_ui::Signal<std::string> status_text;
  std::shared_ptr<OverlayCounts> counts;
};

// `tracking` reads the Signals whose change should rebuild the region, and `content` builds the
// element. A Signal that `content` needs but `tracking` leaves out does not trigger a rebuild by
// itself, so a new dependency belongs in `tracking`.
Element region_element(std::string name, std::move_only_function<void()> tracking,
                       std::move_only_function<Element()> content) {
  Element region = Element::with_name(std::move(name));
  region.region_mut() = vesk_ui::RegionPart{0, std::move(tracking), std::move(content)};
  return region;
}

// Subscribes to the key and not to the level itself: a move from 0.50 to 0.52 keeps key 12 and
// leaves the bars alone.
Element meter_region(const PillInputs& inputs) {
  return region_element(
      "indicator.meter", [key = inputs.meter_key] { (void)key.get(); },
      [level = inputs.smoothed_level, counts = inputs.counts] {
        ++counts->meter_builds;
        // The exact smoothed level is drawn, read untracked so that easing within one key step
        // causes no rebuild.
        return meter_bars(level.get_untracked());
      });
}

// An empty result means the pill has no indicator at all, not even an empty slot; `pill` then
// skips the child.
std::optional<Element> trailing_indicator(OverlayPhase shown, const PillInputs& inputs) {
  switch (shown) {
    case OverlayPhase::Listening:
      return meter_region(inputs);
    case OverlayPhase::Finishing: {
      // A full turn at constant speed ends where it began, so the loop restarts without a visible
      // jump.
      vesk_ui::KeyframeSpec spin = vesk_ui::KeyframeSpec::track(ROTATION_CHANNEL, 0.0f, 360.0f);
      return with_keyframes(icons::icon(icons::LOADER_CIRCLE, LIGHT_TEXT, 16.0f),
                            repeating(std::move(spin), 900, vesk_ui::MotionCurve{vesk_ui::MotionCurve::Linear{}},
                                      REPEAT_LOOP));
    }
    case OverlayPhase::Inserted:
      return icons::icon(icons::CHECK, TEAL, 16.0f);
    case OverlayPhase::Kept:
      return icons::icon(icons::CLIPBOARD_CHECK, LIGHT_TEXT, 16.0f);
    case OverlayPhase::Hidden:
    case OverlayPhase::Error:
      return std::nullopt;
  }
  return std::nullopt;
}

Element status_text(const UiState& shown, OverlayPhase current, const PillInputs& inputs) {
  // While the pill fades out, `ui_state` is already hidden and its status text is empty. The text
  // is therefore taken from the kept state as a fixed element, not from the Signal, or the words
  // would vanish before the pill does.
  if (current == OverlayPhase::Hidden) return status_element(overlay_status_text(shown), shown.phase);
  // The captured phase cannot go stale while this region lives on, because a phase change moves
  // the content key and rebuilds the whole pill.
  return region_element(
      "indicator.status", [text = inputs.status_text] { (void)text.get(); },
      [text = inputs.status_text, phase = shown.phase, counts = inputs.counts] {
        ++counts->status_builds;
        return status_element(text.get_untracked(), phase);
      });
}

// `shown` is the state to draw and `current` the phase the overlay is really in. They differ only
// while hidden: marks, icons and text come from `shown`, visibility from `current`.
Element pill(const UiState& shown, OverlayPhase current, const PillInputs& inputs) {
  std::vector<Element> children;
  if (shown.phase == OverlayPhase::Listening || shown.phase == OverlayPhase::Error) {
    children.push_back(leading_mark(shown, inputs.handle));
  }
  if (std::optional<Element> trailing = trailing_indicator(shown.phase, inputs)) children.push_back(std::move(*trailing));
  children.push_back(status_text(shown, current, inputs));

  const bool visible = current != OverlayPhase::Hidden;
  Element element = view::padding(view::row(std::move(children), 12.0f), 16.0f, 0.0f);
  element = Element::radius(Element::height(std::move(element), 44.0f), 999.0f);
  element = Element::set_name(Element::live(std::move(element), "polite"), "indicator.pill");
  element = Element::opacity(std::move(element), visible ? 1.0f : 0.0f);
  if (vesk_ui::ElementMotion* motion = vesk_ui::element_motion_mut(element.style)) {
    // Changes to an existing pill use the curve for the direction it is going; a newly entering
    // one uses the showing curve.
    motion->layout = vesk_ui::MotionSpec{timing(FADE_MS, visible ? SHOWING_CURVE : HIDING_CURVE)};
    motion->enter = vesk_ui::PresenceMotion{vesk_ui::MotionSpec{timing(FADE_MS, SHOWING_CURVE)}};
  }
  // The whole error pill acts as one button, whereas in translation the button is the leading
  // mark.
  if (shown.phase == OverlayPhase::Error) {
    element = Element::role(std::move(element), view::BUTTON_ROLE);
    element = Element::on_press(std::move(element),
                                press_action([handle = inputs.handle] { (void)press_error_pill(handle); }));
  }
  return element;
}

}  // namespace

Overlay::Overlay(UiHandle handle, vesk_ui::Signal<UiState> ui_state, OverlayClock clock)
    : handle_(std::move(handle)), ui_state_(ui_state), clock_(std::move(clock)) {}

// The setup copies the members into its closure, so the component does not point back at this
// Overlay. The counts are shared, which is how `counts()` sees builds made by the component.
Element Overlay::view() const {
  Element host = Element::default_element();
  host.component_mut() = vesk_ui::ComponentPart{
      TYPE_NAME, [handle = handle_, ui = ui_state_, clock = clock_, counts = counts_]() -> Element {
        vesk_ui::install_element_motion_factory();
        // The meter state starts from the first snapshot's level at the set-up instant.
        auto meter = std::make_shared<std::optional<MeterState>>();
        const Instant set_up_at = clock();
        // Each evaluation advances the meter as a side effect. The first one seeds it with the
        // current reading, so previous level and target are equal and the meter starts there
        // instead of climbing from zero.
        const vesk_ui::Signal<float> smoothed = vesk_ui::computed([ui, meter, clock, set_up_at] {
          const float target = ui.with([](const UiState& state) { return state.level; });
          if (!*meter) *meter = MeterState{target, set_up_at};
          return step_level(**meter, target, clock());
        });
        // The level eases with every new state, whether or not the meter is on show.
        vesk_ui::effect([smoothed] { (void)smoothed.get(); });
        const vesk_ui::Signal<Key> key = vesk_ui::computed(
            [ui] { return ui.with([](const UiState& state) { return Key{content_key(state)}; }); });
        // Shared so that the kept state survives from one run of the content callback to the next.
        auto kept = std::make_shared<std::optional<UiState>>();

        PillInputs inputs{handle,
                          ui,
                          smoothed,
                          vesk_ui::computed([smoothed] { return meter_key(smoothed.get()); }),
                          vesk_ui::computed([ui] {
                            return ui.with([](const UiState& state) { return overlay_status_text(state); });
                          }),
                          counts};
        return region_element(
            "indicator.content", [key] { (void)key.get(); },
            [inputs = std::move(inputs), kept] {
              ++inputs.counts->content_builds;
              UiState sample = inputs.ui_state.get_untracked();
              // Taken before `sample` may be moved into `kept`. After Inserted, a Hidden snapshot
              // gives `current` Hidden while `kept` still holds Inserted, so the check icon fades
              // out. On the very first build there is nothing kept, so even a hidden state is
              // stored.
              const OverlayPhase current = sample.phase;
              // A hidden phase keeps showing the last visible state while the pill fades out.
              if (!*kept || current != OverlayPhase::Hidden) *kept = std::move(sample);
              return pill(**kept, current, inputs);
            });
      }};
  return host;
}

}  // namespace murmel_app::ui::overlay
