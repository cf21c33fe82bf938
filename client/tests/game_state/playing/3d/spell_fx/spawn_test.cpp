// Ability answers become spells in the battle world: their particles, their
// clock, their impact and their removal.
#include "battle_testing.hpp"

#include "game_state/common/remove_entity.hpp"
#include "game_state/loading/warmup.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/spell_fx/spawn.hpp"

#include <gtest/gtest.h>

#include <set>

namespace velmorin::battle_testing {
namespace {

using model::AbilityId;

// Runs ability answers through a whole battle app and checks the spell entities that come out. The
// fixture spawns two characters and a tile, sends an answer as the server would, and steps frames;
// each test then reads back the spell, its child particles and their materials. A cast does
// nothing visible until the next frame, so tests call frame() before they look for spells. Time
// advances with the frames, which is why moments such as the impact are checked to within one
// frame. The last test needs no world: it compares material settings directly.
struct SpellWorld : BattleApp {
    engine::Entity hero = add_character("hero", 2, 3, false);
    engine::Entity foe = add_character("foe", 10, 10, true);
    // The one cell the answers' cell change names: changes off the board are dropped.
    engine::Entity tile = world().spawn(BoardPositionComponent{0, 0}, CellComponent{});

    // The id is what an answer's caster_id is matched against, so a cast must use the same string.
    // The Enemy tag makes the character an opponent, which decides whether its traps may be shown.
    engine::Entity add_character(std::string id, std::uint64_t i, std::uint64_t j, bool enemy) {
        CharacterComponent character;
        character.id = std::move(id);
        const engine::Entity entity = world().spawn(BoardPositionComponent{i, j}, std::move(character));
        if (enemy) world().insert(entity, common::Enemy{});
        return entity;
    }
    // Queues the answer and returns; no spell exists until a frame has run. Several casts may be
    // queued before one frame, and the tests expect the spells in the order of the casts.
    void cast(std::string caster, AbilityId ability, std::uint64_t i, std::uint64_t j) {
        model::NetworkServerResponse::Ability answer;
        answer.caster_id = std::move(caster);
        answer.ability = ability;
        answer.target = {i, j};
        answer.cell_changes = {model::CellChange{}};
        send(model::NetworkServerResponse{std::move(answer)});
    }
    // Returns a copy of the child list, so the entities can still be asked about after the spell
    // and its list are gone. The spell must be alive and have children when this is called.
    std::vector<engine::Entity> particles_of(engine::Entity spell) {
        std::vector<engine::Entity> found(world().get<engine::Children>(spell)->begin(), world().get<engine::Children>(spell)->end());
        return found;
    }
    // Follows the particle's handle into the asset store. The reference is for reading at once:
    // take it again after a frame.
    const engine::StandardMaterial& material_of(engine::Entity particle) {
        return *world().resource<engine::Assets<engine::StandardMaterial>>().get(
            world().get<engine::MeshMaterial3d<engine::StandardMaterial>>(particle)->handle);
    }
};

TEST(SpellSpawn, ARecipeSpellCarriesItsActionClockAndParticlesInStageOrder) {
    SpellWorld w;
    w.cast("hero", AbilityId::LongShot, 8, 3);
    w.frame();
    const std::vector<engine::Entity> spells = w.with<AbilitySpellComponent>();
    ASSERT_EQ(spells.size(), 1u);
    const engine::Entity spell = spells[0];
    const auto& clock = *w.world().get<AbilitySpellComponent>(spell);
    EXPECT_TRUE(clock.recipe);
    EXPECT_NEAR(clock.travel_start, 0.2f, 1e-6f);
    EXPECT_NEAR(clock.impact, 0.5f, 1e-6f);
    EXPECT_NEAR(clock.end, 1.0f, 1e-6f);
    // A board cell (i, j) lies at x = i, z = j on the ground, so (2, 3) becomes (2, 0, 3).
    EXPECT_EQ(clock.from, glm::vec3(2, 0, 3));
    EXPECT_EQ(clock.to, glm::vec3(8, 0, 3));
    const auto& action = *w.world().get<AbilityActionComponent>(spell);
    EXPECT_EQ(action.caster, w.hero);
    EXPECT_EQ(action.caster_position, (model::BoardPosition{2, 3}));
    EXPECT_EQ(action.target_position, (model::BoardPosition{8, 3}));
    EXPECT_EQ(action.cell_changes.size(), 1u);
    EXPECT_EQ(action.ability, static_cast<std::uint8_t>(AbilityId::LongShot));
    // One frame creates the spell but must not yet apply its cell changes; these wait for the
    // impact at 0.5 s.
    EXPECT_EQ(*w.world().get<AbilityActionState>(spell), AbilityActionState::Pending);

    const std::vector<engine::Entity> particles = w.particles_of(spell);
    ASSERT_EQ(particles.size(), 11u);
    const auto& shapes = w.world().resource<SpellMeshesResource>();
    // The order is part of the check: four cubes, one sphere, then six cubes. A particle's index
    // selects its stage when it is posed, so swapping stages would give particles the wrong shape
    // for their motion.
    const SpellMesh expected[] = {SpellMesh::Cube, SpellMesh::Cube, SpellMesh::Cube, SpellMesh::Cube, SpellMesh::Sphere,
                                  SpellMesh::Cube, SpellMesh::Cube, SpellMesh::Cube, SpellMesh::Cube, SpellMesh::Cube,
                                  SpellMesh::Cube};
    std::set<std::uint32_t> materials;
    for (std::size_t k = 0; k < particles.size(); ++k) {
        const SpellParticle& particle = *w.world().get<SpellParticle>(particles[k]);
        EXPECT_EQ(particle.spell, spell);
        // The index runs on through the whole spell and does not restart with a new stage.
        EXPECT_EQ(particle.index, k);
        // One mesh per shape, shared; one material per particle, its own.
        EXPECT_EQ(w.world().get<engine::Mesh3d>(particles[k])->handle, shapes.meshes[std::size_t(expected[k])]) << k;
        materials.insert(w.world().get<engine::MeshMaterial3d<engine::StandardMaterial>>(particles[k])->handle.index);
        EXPECT_TRUE(w.world().get<engine::NotShadowCaster>(particles[k]));
        const engine::StandardMaterial& material = w.material_of(particles[k]);
        EXPECT_TRUE(material.unlit);
        EXPECT_TRUE(material.double_sided);
        EXPECT_EQ(material.alpha_mode, engine::AlphaMode::Add);
        // The sRGB channel is made linear first and doubled afterwards: 0.5 becomes about 0.214,
        // then 0.428. Doubling before the conversion would give another glow.
        EXPECT_NEAR(material.emissive.r, 2.0f * engine::srgb_to_linear(particle.color.r), 1e-5f);
        EXPECT_NEAR(material.emissive.a, 2.0f, 1e-6f);
    }
    // Opacity is written into the material's base colour, so particles sharing one material would
    // fade together.
    EXPECT_EQ(materials.size(), 11u);
    std::set<std::uint32_t> meshes;
    for (engine::Entity particle : particles) meshes.insert(w.world().get<engine::Mesh3d>(particle)->handle.index);
    EXPECT_EQ(meshes.size(), 2u) << "eleven particles, two shapes";
}

TEST(SpellSpawn, TheClockAppliesTheActionAtImpactAndRemovesTheSpellAtItsEnd) {
    SpellWorld w;
    w.cast("hero", AbilityId::LongShot, 3, 3);  // one cell: the travel is held at 0.15 s
    w.frame();
    const engine::Entity spell = w.with<AbilitySpellComponent>().at(0);
    EXPECT_NEAR(w.world().get<AbilitySpellComponent>(spell)->impact, 0.35f, 1e-6f);
    const std::vector<engine::Entity> particles = w.particles_of(spell);
    // Minus one means "not seen yet". It also makes the lower bounds below fail if the event never
    // happens.
    float applied_at = -1.0f, removed_at = -1.0f;
    bool shown = false;
    // Eighty frames of about 16 ms give some 1.3 s, enough for the end at 0.85 s and the few
    // frames until the entity is gone. The liveness test comes before the reads in the body, which
    // need a living spell.
    for (int frame = 0; frame < 80 && w.world().is_alive(spell); ++frame) {
        const auto& clock = *w.world().get<AbilitySpellComponent>(spell);
        if (applied_at < 0 && *w.world().get<AbilityActionState>(spell) == AbilityActionState::Applied)
            applied_at = clock.elapsed;
        // The removal mark comes before the entity disappears, so the clock can still be read at
        // that moment.
        if (removed_at < 0 && w.world().get<common::RemovedEntity>(spell)) removed_at = clock.elapsed;
        for (engine::Entity particle : particles)
            if (*w.world().get<engine::Visibility>(particle) == engine::Visibility::Inherited) shown = true;
        w.frame();
    }
    EXPECT_TRUE(shown);
    EXPECT_GE(applied_at, 0.35f);
    // The clock moves in frame steps, so the change is seen at the first step at or past 0.35 s,
    // less than one frame late.
    EXPECT_LT(applied_at, 0.35f + 0.017f);
    EXPECT_GE(removed_at, 0.85f);
    EXPECT_LT(removed_at, 0.85f + 0.017f);
    EXPECT_FALSE(w.world().is_alive(spell));
    for (engine::Entity particle : particles) EXPECT_FALSE(w.world().is_alive(particle));
    // Once each, though the spell lives on for a few frames after its end.
    EXPECT_EQ(w.logs.count(engine::log::Level::Info,
                           "Spell LongShot cast from (2, 3) to (3, 3): impact at 0.35 s, end at 0.85 s"), 1u);
    EXPECT_EQ(w.logs.count(engine::log::Level::Info, "Spell LongShot reached its target"), 1u);
    EXPECT_EQ(w.logs.count(engine::log::Level::Info, "Spell LongShot ended"), 1u);
}

// A single step jumps past both the impact at 0.2 s and the shortened end at 0.25 s. The action
// must still be applied, not lost because the spell is removed in the same frame.
TEST(SpellSpawn, OneLongFrameAppliesAndRemovesTogether) {
    SpellWorld w;
    w.cast("hero", AbilityId::GoodHit, 3, 3);
    w.frame();
    const engine::Entity spell = w.with<AbilitySpellComponent>().at(0);
    EXPECT_NEAR(w.world().get<AbilitySpellComponent>(spell)->impact, 0.2f, 1e-6f);
    EXPECT_NEAR(w.world().get<AbilitySpellComponent>(spell)->end, 1.1f, 1e-6f);
    // The virtual clock takes at most 250 ms a frame: an end within reach of one.
    w.world().get_mut<AbilitySpellComponent>(spell)->end = 0.25f;
    w.world().insert_resource(engine::TimeUpdateStrategy::manual(std::chrono::milliseconds(250)));
    // Without this check the test could pass on an action applied before the long frame.
    ASSERT_EQ(*w.world().get<AbilityActionState>(spell), AbilityActionState::Pending);
    w.frame();
    EXPECT_EQ(*w.world().get<AbilityActionState>(spell), AbilityActionState::Applied);
    EXPECT_TRUE(w.world().get<common::RemovedEntity>(spell));
}

TEST(SpellSpawn, VisibleParticlesGetTheirPoseAndTheirFadedColour) {
    SpellWorld w;
    w.cast("hero", AbilityId::Fireball, 8, 3);
    for (int frame = 0; frame < 20; ++frame) w.frame();  // about 0.3 s: flying
    const engine::Entity spell = w.with<AbilitySpellComponent>().at(0);
    std::size_t visible = 0;
    for (engine::Entity particle : w.particles_of(spell)) {
        const bool shown = *w.world().get<engine::Visibility>(particle) == engine::Visibility::Inherited;
        const std::uint64_t index = w.world().get<SpellParticle>(particle)->index;
        // Hidden particles are skipped, as their pose and colour need not be current.
        if (!shown) continue;
        ++visible;
        EXPECT_LT(index, 16u) << "only the charge and the fireball fly";
        const engine::StandardMaterial& material = w.material_of(particle);
        EXPECT_GT(material.base_color.a, 0.01f);
        EXPECT_LE(material.base_color.a, 1.0f);
        EXPECT_NE(w.world().get<engine::Transform>(particle)->scale, glm::vec3(0.0f));
    }
    // Keeps the loop from passing merely because nothing was visible.
    EXPECT_GT(visible, 8u);
}

// The first three answers fail for different reasons: an unknown caster, an opponent's trap, and
// an answer that is no ability. The second round changes one thing at a time: the same trap from
// the hero, then another ability from the foe, and both appear.
TEST(SpellSpawn, SkipsAnswersWithoutASpellOrACasterAndHidesAnOpponentsTraps) {
    SpellWorld w;
    w.cast("nobody", AbilityId::LongShot, 8, 3);
    w.cast("foe", AbilityId::ZoneTrap, 8, 3);
    w.send(model::NetworkServerResponse{model::NetworkServerResponse::PlayerGold{"p", 3}});
    w.frame();
    EXPECT_TRUE(w.with<AbilitySpellComponent>().empty());

    w.cast("hero", AbilityId::ZoneTrap, 8, 3);
    w.cast("foe", AbilityId::LongShot, 2, 3);
    w.frame();
    const std::vector<engine::Entity> spells = w.with<AbilitySpellComponent>();
    ASSERT_EQ(spells.size(), 2u);
    EXPECT_EQ(w.particles_of(spells[0]).size(), 14u);
    EXPECT_EQ(w.world().get<AbilityActionComponent>(spells[1])->caster, w.foe);

    for (AbilityId trap : {AbilityId::ZoneTrap, AbilityId::DeathTrap, AbilityId::SurgicalTrap}) {
        EXPECT_TRUE(ability_lays_trap(trap));
        // The second argument says whether the caster is an opponent.
        EXPECT_FALSE(ability_action_shows_spell(trap, true));
        EXPECT_TRUE(ability_action_shows_spell(trap, false));
    }
    EXPECT_TRUE(ability_action_shows_spell(AbilityId::RecoilShot, true));
    // The caster is no opponent here, so the refusal comes from the ability value and not from the
    // trap rule.
    EXPECT_FALSE(ability_action_shows_spell(static_cast<AbilityId>(200), false));
}

TEST(SpellSpawn, AHandBuiltSpellTakesItsOwnTimesAndParticles) {
    SpellWorld w;
    // The flight takes 14 / 28 = 0.5 s after a 0.15 s start, giving the impact at 0.65 s; the end
    // follows 0.6 s later.
    w.cast("hero", AbilityId::RecoilShot, 16, 3);  // 14 cells at 28 cells/s
    w.cast("hero", AbilityId::MagicalExpert, 9, 9);
    w.frame();
    const std::vector<engine::Entity> spells = w.with<AbilitySpellComponent>();
    ASSERT_EQ(spells.size(), 2u);
    const auto& shot = *w.world().get<AbilitySpellComponent>(spells[0]);
    // An empty recipe marks a hand-built spell, whose poses come from its own rules instead of
    // stages.
    EXPECT_FALSE(shot.recipe);
    EXPECT_EQ(shot.travel_start, 0.0f);
    EXPECT_NEAR(shot.impact, 0.65f, 1e-5f);
    EXPECT_NEAR(shot.end, 1.25f, 1e-5f);
    const std::vector<engine::Entity> particles = w.particles_of(spells[0]);
    ASSERT_EQ(particles.size(), 7u);
    EXPECT_EQ(w.material_of(particles[2]).alpha_mode, engine::AlphaMode::Blend);
    EXPECT_EQ(w.world().get<SpellParticle>(particles[1])->color, engine::Color::srgb(0.85f, 0.85f, 0.9f));
    EXPECT_NEAR(w.world().get<AbilitySpellComponent>(spells[1])->impact, 0.5f, 1e-6f);
    EXPECT_EQ(w.particles_of(spells[1]).size(), 10u);
}

// The renderer tells pipelines apart by blending and culling alone: the warm-up must
// have built both of the particles' before a battle starts.
TEST(SpellSpawn, TheWarmUpPreparesEveryParticleMaterial) {
    const std::vector<engine::StandardMaterial> prepared = game_state::loading::warmup_standard_materials();
    for (std::uint8_t blend : {spell_blend_add, spell_blend_alpha}) {
        // Colour and shape are arbitrary, since the comparison below looks at neither.
        const engine::StandardMaterial particle =
            spell_particle_material({engine::Color::srgb(1, 0.5f, 0.1f), blend, SpellMesh::Sphere});
        // Culling is compared by effect, not flag by flag: a double-sided material and one that
        // keeps its back faces count as equal. A prepared material with a base colour or normal
        // texture does not count as a match.
        const bool found = std::any_of(prepared.begin(), prepared.end(), [&](const engine::StandardMaterial& m) {
            return m.alpha_mode == particle.alpha_mode &&
                   (m.double_sided || !m.cull_back_faces) == (particle.double_sided || !particle.cull_back_faces) &&
                   !m.base_color_texture.is_valid() && !m.normal_map_texture.is_valid();
        });
        // Cast to int because a std::uint8_t would be printed as a character.
        EXPECT_TRUE(found) << int(blend);
    }
}

}  // namespace
}  // namespace velmorin::battle_testing
