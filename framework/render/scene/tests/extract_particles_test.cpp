// Particle effects in the frame: replayed from their description and age, placed by the entity,
// drawn with the effect's texture, sheet grid, soft distance and blend.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "framework/fx/effect_replay.h"
#include "framework/fx/emitter.h"
#include "framework/fx/particle_module.h"
#include "framework/render/scene/tests/extract_fixture.h"

namespace extract_particles_test {
namespace {

using namespace extract_fixture;
using namespace vesk_render::scene;
using vesk_fx::ParticleEffectDefinition;

// Gives the tests one base effect: 30 particles a second, each living one second. The soft
// distance is negative on purpose, because the draw is expected to carry 0 instead, while blend 2
// is expected to arrive unchanged.
std::shared_ptr<const ParticleEffectDefinition> effect_with(std::vector<vesk_fx::ParticleModule> modules) {
  auto definition = std::make_shared<ParticleEffectDefinition>();
  definition->emitter.rate = 30.0f;
  definition->emitter.start_lifetime = vesk_fx::scalar_spec::Constant{1.0f};
  definition->modules = std::move(modules);
  definition->soft_distance = -2.0f;
  definition->blend = 2;
  return definition;
}

TEST(ExtractParticles, TheReplayedParticlesArePlacedByTheEntity) {
  ExtractScene scene;
  scene.camera(placed({0, 0, 5}));
  const auto effect = effect_with({vesk_fx::sprite_frames_module(0, 4, 4, 10.0f, false)});
  const AssetHandle texture = scene.texture();
  const Mat4 at = placed({1, 2, 3}, {}, {2.0f, 2.0f, 2.0f});
  // The two entities share definition, texture and matrix and differ only in their time, 10 and 0,
  // so a difference in sprites comes from the replay alone.
  scene.world.spawn(ParticleEffect3d{effect, texture, 10.0f}, GlobalMatrix{at});
  scene.world.spawn(ParticleEffect3d{effect, texture, 0.0f}, GlobalMatrix{at});

  const std::optional<SceneFrame> frame = scene.extract();
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->draws.particles.size(), 2u);
  const ParticleDraw& late = frame->draws.particles[0];
  EXPECT_EQ(late.texture, lease_of(texture));
  EXPECT_EQ(late.sheet_columns, 1u) << "a count of 0 reads as 1";
  EXPECT_EQ(late.sheet_rows, 4u);
  EXPECT_EQ(late.soft_distance, 0.0f);
  EXPECT_EQ(late.blend, 2);
  ASSERT_EQ(frame->textures.size(), 1u) << "one texture for both effects";

  // Ten seconds in, a lifetime of 1 s replays steps 480 to 599 from a clock at step 479.
  const vesk_fx::ReplayWindow window = vesk_fx::replay_window(1.0f, 10.0f);
  // Steps 0 to 599 over ten seconds make 60 a second, so steps 480 to 599 are 120 steps, the last
  // two seconds.
  EXPECT_EQ(window.first_step, 479u);
  EXPECT_EQ(window.last_step, 599u);
  std::vector<ParticleSprite> want;
  // The expected sprites come from the same replay and the same conversion as the draw, which is
  // why exact equality can be asked for. Particles with no life left are skipped here and must be
  // missing from the draw too.
  for (const vesk_fx::Particle& p : vesk_fx::replay_effect(*effect, 10.0f)) {
    if (p.life > 0.0f) want.push_back(particle_sprite(p, at));
  }
  // Without this, two empty lists would compare equal and prove nothing.
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(late.sprites, want);
  EXPECT_EQ(late.sprites.capacity(), late.sprites.size()) << "reserved once, at the live count";

  // At time 0 there are no steps: the sprites of a fresh emitter.
  EXPECT_EQ(frame->draws.particles[1].sprites.size(),
            vesk_fx::make_emitter(effect->emitter, effect->max_particles).particles.size());
}

TEST(ExtractParticles, SpriteFromParticle) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float frame;
    std::uint32_t sheet_frame;
  };
  // Covers the values a plain float to unsigned cast leaves undefined: negative and NaN give 0 and
  // too large gives the maximum, while 3.7 is cut to 3, not rounded to 4.
  const Case cases[] = {{-2.0f, 0}, {3.7f, 3}, {nan, 0}, {1e20f, std::numeric_limits<std::uint32_t>::max()}};
  for (const Case& c : cases) {
    vesk_fx::Particle particle;
    particle.custom.x = c.frame;
    particle.position = {1, 0, 0};
    particle.size = 0.5f;
    particle.rotation = 0.25f;
    particle.color = {0.1f, 0.2f, 0.3f, 0.4f};
    // Scale comes before translation: (1, 0, 0) times 3 is (3, 0, 0), then plus (0, 1, 0) is (3,
    // 1, 0). The size 0.5 times 3 is 1.5. Rotation and colour pass through untouched.
    const ParticleSprite sprite = particle_sprite(particle, placed({0, 1, 0}, {}, {3.0f, 3.0f, 3.0f}));
    EXPECT_EQ(sprite.sheet_frame, c.sheet_frame) << c.frame;
    EXPECT_EQ(sprite.centre, (Vec3{3, 1, 0}));
    EXPECT_EQ(sprite.size, 1.5f) << "times the length of the X axis";
    EXPECT_EQ(sprite.rotation, 0.25f);
    EXPECT_EQ(sprite.color, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
  }
}

TEST(ExtractParticles, AnEffectWithoutItsTextureWaits) {
  ExtractScene scene;
  scene.camera(placed({0, 0, 5}));
  const auto effect = effect_with({});
  // A handle to an asset of another type reads as not loaded.
  scene.world.spawn(ParticleEffect3d{effect, scene.morph_set(), 1.0f}, GlobalMatrix{placed({})});
  // The opposite half: the texture is of the right type but there is no definition, so the null
  // pointer alone has to keep the effect out.
  scene.world.spawn(ParticleEffect3d{nullptr, scene.texture(), 1.0f}, GlobalMatrix{placed({})});
  const std::optional<SceneFrame> frame = scene.extract();
  // The frame itself must still come back; an effect that cannot be drawn drops out without taking
  // the frame with it.
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->draws.particles.empty());
}

}  // namespace
}  // namespace extract_particles_test
