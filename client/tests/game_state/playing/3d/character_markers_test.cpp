// What stands over and under each character: its health bar, its side ring,
// and how invisibility hides an enemy and makes an own hero see-through.
#include "battle_moves_testing.hpp"

#include "engine/render/components.hpp"
#include "game_state/playing/3d/character_health_bar.hpp"
#include "game_state/playing/3d/character_invisibility.hpp"
#include "game_state/playing/3d/character_side_marker.hpp"

namespace velmorin::battle_testing {
namespace {

using model::AbilityEffect;
using model::CharacteristicKind;

AbilityEffect damage(std::uint32_t amount) { return AbilityEffect{AbilityEffect::Damage{amount}}; }
// The effect lasts forever, so it ends only when a test clears the character's effect list by
// hand.
AbilityEffect invisibility() { return AbilityEffect{AbilityEffect::Invisibility{{model::EffectDuration::Forever{}}}}; }

// The ratio is worked out from a hero and a plain list of effects, so this test needs no world.
// The maximum is read from the rules and not written as a number, which keeps the rows valid when
// the hero's base health is rebalanced.
TEST(HealthRatio, CurrentOverMaximumAndEmptyWithoutAMaximum) {
    const model::Hero hero = hero_with();
    const std::int32_t maximum = rules::base_characteristics(hero, {}).health;
    // With a maximum of 1, the integer half would be 0 and the "half" row would only repeat
    // "full".
    ASSERT_GT(maximum, 1);
    struct Row {
        const char* name;
        std::vector<AbilityEffect> effects;
        float ratio;
    };
    // Integer division rounds the damage down, so the expected half is spelled out: a maximum of
    // 15 would take 7 damage and leave 8/15, not 0.5. The "over" row would give a negative ratio
    // without a floor at zero, and "no maximum" lowers the maximum itself to zero, where a plain
    // division would have no valid result.
    const std::vector<Row> rows = {
        {"full", {}, 1.0f},
        {"half", {damage(static_cast<std::uint32_t>(maximum / 2))},
         static_cast<float>(maximum - maximum / 2) / static_cast<float>(maximum)},
        {"dead", {damage(static_cast<std::uint32_t>(maximum))}, 0.0f},
        {"over", {damage(static_cast<std::uint32_t>(maximum) * 3)}, 0.0f},
        {"no maximum", {AbilityEffect{AbilityEffect::ChangeCharacteristic{{CharacteristicKind::Health, -maximum},
                                                                          {model::EffectDuration::Forever{}}}}},
         0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FLOAT_EQ(health_ratio(hero, row.effects), row.ratio);
    }
    engine::Transform fill;
    // Both expected offsets fit -0.45 * (1 - ratio): 0.5 gives -0.225 and 0 gives -0.45. Scaling
    // alone would shrink the fill toward its middle; the shift keeps the left end of a 0.9-wide
    // bar in place.
    set_health_fill(fill, 0.5f);
    EXPECT_FLOAT_EQ(fill.scale.x, 0.5f);
    EXPECT_FLOAT_EQ(fill.translation.x, -0.225f);
    // The same transform is reused on purpose: the offset must be set, not added to. An
    // accumulating version would end at -0.675.
    set_health_fill(fill, 0.0f);
    EXPECT_FLOAT_EQ(fill.translation.x, -0.45f);
}

TEST(HealthBarPlacement, AboveTheCharacterFacingTheCamera) {
    for (const glm::vec3 camera : {glm::vec3(15.5f, 10.666667f, 15.5f), glm::vec3(-0.5f, 10.666667f, -0.5f)}) {
        const engine::Transform bar = health_bar_transform({3, 0, 4}, false, camera);
        EXPECT_EQ(bar.translation, glm::vec3(3, 1.7f, 4));
        const glm::vec3 face = bar.rotation * glm::vec3(0, 0, 1);
        // The expected direction is built from the camera alone; the cell (3, 4) plays no part, so
        // bars on different cells stay parallel to each other. For the first camera it is (15.5,
        // 12.366667, 15.5), normalized.
        const glm::vec3 expected = glm::normalize(glm::vec3(camera.x, camera.y + 1.7f, camera.z));
        // Both vectors have length 1, so a dot product of 1 means they point the same way. Roll
        // around that direction is not covered by this check.
        EXPECT_NEAR(glm::dot(face, expected), 1.0f, 1e-5f);
    }
    // A lifted character standing at height 1 gets its bar at 1 + 1.7 = 2.7.
    EXPECT_FLOAT_EQ(health_bar_transform({3, 1, 4}, true, {0, 10, 0}).translation.y, 2.7f);
}

struct Markers : MovesBattle {
    void SetUp() override {
        MovesBattle::SetUp();
        w().spawn(engine::Camera3d{}, engine::Transform::from_xyz(15.5f, 10.666667f, 15.5f));
    }
    // A bar is an entity of its own with a world position, not a child of the character, so it is
    // found by the character's id. The placeholder means no bar was found; compare against it
    // before reading components.
    engine::Entity bar_of(const std::string& id) {
        for (engine::Entity bar : battle.with<CharacterHealthBar>())
            if (w().get<CharacterHealthBar>(bar)->character_id == id) return bar;
        return engine::Entity::placeholder();
    }
    // Relies on the fill being the bar's first child. Putting another child ahead of it would make
    // the fill checks read the wrong entity.
    engine::Entity fill_of(engine::Entity bar) { return w().get<engine::Children>(bar)->entities.at(0); }
    // Looks through direct children only and returns the first match. The character must already
    // have children, because that lookup is not checked.
    template <class Marker>
    engine::Entity child_with(engine::Entity character) {
        for (engine::Entity child : w().get<engine::Children>(character)->entities)
            if (w().get<Marker>(child)) return child;
        return engine::Entity::placeholder();
    }
    // A missing component reads as Inherited, so a check for Inherited passes whether the
    // component is absent or set to that value.
    engine::Visibility visibility(engine::Entity e) {
        const engine::Visibility* v = w().get<engine::Visibility>(e);
        return v ? *v : engine::Visibility::Inherited;
    }
    // The handle is looked up anew on each call, so the result follows a material that was swapped
    // as well as one edited in place.
    const engine::StandardMaterial& material_of(engine::Entity e) {
        return *w().resource<engine::Assets<engine::StandardMaterial>>().get(
            w().get<engine::MeshMaterial3d<engine::StandardMaterial>>(e)->handle);
    }
};

TEST_F(Markers, BarsFollowHealthMovesAndRemoval) {
    const engine::Entity c = put("c", {2, 2});
    frame(2);
    const engine::Entity bar = bar_of("c");
    ASSERT_NE(bar, engine::Entity::placeholder());
    EXPECT_EQ(w().get<engine::Transform>(bar)->translation, glm::vec3(2, 1.7f, 2));
    EXPECT_FLOAT_EQ(w().get<engine::Transform>(fill_of(bar))->scale.x, 1.0f);
    EXPECT_TRUE(w().get<engine::NotShadowCaster>(bar));
    EXPECT_FLOAT_EQ(material_of(fill_of(bar)).depth_bias, 10.0f);

    const std::int32_t maximum = rules::base_characteristics(hero_with(), {}).health;
    w().get_mut<AbilityEffectReceived>(c)->effects.push_back(damage(static_cast<std::uint32_t>(maximum / 2)));
    frame();
    EXPECT_NEAR(w().get<engine::Transform>(fill_of(bar))->scale.x, health_ratio(hero_with(), w().get<AbilityEffectReceived>(c)->effects), 1e-6f);
    // Guards the comparison above, which would also hold if the damage had changed neither value.
    EXPECT_LT(w().get<engine::Transform>(fill_of(bar))->scale.x, 1.0f);

    w().insert(c, CharacterLifted{});
    // The transform is moved by hand with no move message, so the bar has to follow the transform
    // itself.
    w().get_mut<engine::Transform>(c)->translation = glm::vec3(4, 1, 2);
    frame();
    EXPECT_EQ(w().get<engine::Transform>(bar)->translation, glm::vec3(4, 2.7f, 2));

    w().insert(c, common::RemovedEntity{});
    frame(5);
    EXPECT_FALSE(w().is_alive(bar));
}

TEST_F(Markers, RingsShowTheSideAndControl) {
    const engine::Entity own = put("o", {1, 1});
    const engine::Entity enemy = put("e", {3, 3}, true);
    frame();
    const engine::Entity own_ring = child_with<SideMarkerComponent>(own);
    const engine::Entity enemy_ring = child_with<SideMarkerComponent>(enemy);
    EXPECT_EQ(material_of(own_ring).base_color, engine::Color::srgb(0, 0, 1, 0.7f));
    EXPECT_EQ(material_of(enemy_ring).base_color, engine::Color::srgb(1, 0, 0, 0.7f));
    EXPECT_EQ(material_of(own_ring).alpha_mode, engine::AlphaMode::Blend);
    EXPECT_EQ(material_of(own_ring).reflectance, 0.0f);

    // Control is an effect on the hero, not a change of owner: the ring turns purple while the
    // effect is in the list and goes back to the side's blue once it is cleared.
    w().get_mut<AbilityEffectReceived>(own)->effects.push_back(
        AbilityEffect{AbilityEffect::ControlTarget{{model::EffectDuration::Forever{}}}});
    frame();
    EXPECT_EQ(material_of(own_ring).base_color, engine::Color::srgb(0.5f, 0, 0.5f, 0.7f));
    w().get_mut<AbilityEffectReceived>(own)->effects.clear();
    frame();
    EXPECT_EQ(material_of(own_ring).base_color, engine::Color::srgb(0, 0, 1, 0.7f));
}

TEST_F(Markers, InvisibleEnemiesLeaveTheViewWithTheirBars) {
    const engine::Entity enemy = put("e", {3, 3}, true);
    frame(2);
    w().get_mut<AbilityEffectReceived>(enemy)->effects.push_back(invisibility());
    frame(2);
    EXPECT_EQ(visibility(enemy), engine::Visibility::Hidden);
    EXPECT_TRUE(w().get<HiddenByInvisibility>(enemy));
    EXPECT_EQ(visibility(bar_of("e")), engine::Visibility::Hidden);

    w().get_mut<AbilityEffectReceived>(enemy)->effects.clear();
    frame(2);
    // The enemy comes back with an explicit Visible, while its bar goes back to Inherited.
    EXPECT_EQ(visibility(enemy), engine::Visibility::Visible);
    EXPECT_FALSE(w().get<HiddenByInvisibility>(enemy));
    EXPECT_EQ(visibility(bar_of("e")), engine::Visibility::Inherited);

    // Fog on its cell hides it the same way; stepping off shows it again.
    const engine::Entity fog = w().spawn(FogComponent{}, BoardPositionComponent{3, 3});
    frame(2);
    EXPECT_TRUE(w().get<HiddenByInvisibility>(enemy));
    // The enemy stays on its cell here; taking the fog away has the same result as leaving it.
    w().despawn(fog);
    frame(2);
    EXPECT_FALSE(w().get<HiddenByInvisibility>(enemy));
}

TEST_F(Markers, OwnInvisibleHeroesTurnSeeThroughAndGetTheirMaterialsBack) {
    const engine::Entity own = put("o", {1, 1});
    // Bypassing change detection lets the test add its skin without marking the whole material
    // store as changed.
    auto& materials = w().resource_mut<engine::Assets<engine::StandardMaterial>>().bypass_change_detection();
    engine::StandardMaterial skin;
    skin.base_color = engine::Color::srgb(0.2f, 0.4f, 0.6f, 1.0f);
    const engine::Handle<engine::StandardMaterial> skin_handle = materials.add(skin);
    const engine::Entity body = w().spawn(engine::MeshMaterial3d<engine::StandardMaterial>{skin_handle});
    w().add_child(own, body);
    frame(2);
    const engine::Entity ring = child_with<SideMarkerComponent>(own);
    const engine::Handle<engine::StandardMaterial> ring_handle =
        w().get<engine::MeshMaterial3d<engine::StandardMaterial>>(ring)->handle;

    w().get_mut<AbilityEffectReceived>(own)->effects.push_back(invisibility());
    frame(2);
    EXPECT_EQ(w().get<OriginalInvisibilityMaterial>(body)->handle, skin_handle);
    // Only the alpha differs from the skin, 1.0 becoming 0.3; the colour channels must survive.
    EXPECT_EQ(material_of(body).base_color, engine::Color::srgb(0.2f, 0.4f, 0.6f, 0.3f));
    EXPECT_EQ(material_of(body).alpha_mode, engine::AlphaMode::Blend);
    EXPECT_TRUE(w().get<OriginalInvisibilityMaterial>(ring)) << "the ring too";
    EXPECT_EQ(material_of(ring).alpha_mode, engine::AlphaMode::Blend);
    EXPECT_EQ(visibility(own), engine::Visibility::Inherited);
    EXPECT_EQ(visibility(bar_of("o")), engine::Visibility::Inherited);

    // A mesh added while concealed turns see-through at the next run.
    const engine::Entity cape = w().spawn(engine::MeshMaterial3d<engine::StandardMaterial>{skin_handle});
    // The cape hangs from the body, not from the hero, so the search for meshes has to go deeper
    // than direct children.
    w().add_child(body, cape);
    frame(2);
    EXPECT_TRUE(w().get<OriginalInvisibilityMaterial>(cape));

    w().get_mut<AbilityEffectReceived>(own)->effects.clear();
    frame(2);
    EXPECT_FALSE(w().get<OriginalInvisibilityMaterial>(body));
    // Handles are compared, not colours: the body and the ring must get back the very assets they
    // had before, not lookalike copies.
    EXPECT_EQ(w().get<engine::MeshMaterial3d<engine::StandardMaterial>>(body)->handle, skin_handle);
    EXPECT_EQ(w().get<engine::MeshMaterial3d<engine::StandardMaterial>>(ring)->handle, ring_handle);
}

}  // namespace
}  // namespace velmorin::battle_testing
