// Choosing the current character: by card, board press and keys, across turn
// ends and the add-hero button; and the discs that mark it and the hovered card.
#include "battle_moves_testing.hpp"

#include "engine/input/input.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/playing/3d/character_state.hpp"

namespace velmorin::battle_testing {
namespace {

using engine::KeyCode;
using D = CycleDirection;

TEST(CharacterCycle, NumbersAreMatchedExactlyAndWrapAround) {
    const std::string a = "a", b = "b", c = "c";
    // Numbers 0, 1 and 3: number 2 has died.
    const std::vector<CycleEntry> own = {{1, &b}, {0, &a}, {3, &c}};
    struct Row {
        std::optional<std::uint32_t> current;
        D direction;
        std::size_t chosen;
    };
    for (const Row& row : std::vector<Row>{{std::nullopt, D::Next, 1},
                                           {std::nullopt, D::Previous, 2},
                                           {0, D::Next, 0},
                                           {1, D::Next, 1},  // no 2: back to the lowest
                                           {0, D::Previous, 2},
                                           {3, D::Previous, 2},  // no 2: round to the highest, itself
                                           {3, D::Next, 1}}) {
        SCOPED_TRACE(row.current.value_or(99));
        EXPECT_EQ(cycle_character(own, row.current, row.direction), row.chosen);
    }
    EXPECT_EQ(cycle_character({}, std::nullopt, D::Next), std::nullopt);
}

TEST(AbilityCycle, ReadyThenEachAbilityThenNone) {
    using A = model::AbilityId;
    const std::vector<A> abc = {A(7), A(3), A(12)};
    struct Row {
        std::uint8_t state;
        D direction;
        std::optional<std::uint8_t> armed;
    };
    for (const Row& row : std::vector<Row>{{S::Ready, D::Next, 7},
                                           {7, D::Next, 3},
                                           {3, D::Next, 12},
                                           {12, D::Next, no_ability},
                                           {S::Ready, D::Previous, 12},
                                           {7, D::Previous, no_ability},
                                           {12, D::Previous, 3},
                                           {40, D::Next, std::nullopt},  // not one of the hero's
                                           {S::Moving, D::Next, std::nullopt},
                                           {S::Attacking, D::Previous, std::nullopt},
                                           {S::Spawning, D::Next, std::nullopt}}) {
        SCOPED_TRACE(int(row.state));
        EXPECT_EQ(cycle_ability(abc, row.state, row.direction), row.armed);
    }
    EXPECT_EQ(cycle_ability({}, S::Ready, D::Next), no_ability);
    EXPECT_EQ(cycle_ability({}, S::Ready, D::Previous), no_ability);
}

struct Selection : MovesBattle {
    void key(KeyCode code, engine::ButtonState state = engine::ButtonState::Released, bool repeat = false) {
        engine::KeyboardInput input;
        input.key_code = code;
        input.state = state;
        input.repeat = repeat;
        w().write_message(input);
    }
    // Key messages go through the list message: two frames to the marker.
    void release(KeyCode code) {
        key(code);
        frame(2);
    }
};

TEST_F(Selection, KeysCycleOwnCharactersActingOnRelease) {
    const engine::Entity a = put("a", {1, 1});
    const engine::Entity b = put("b", {2, 1});
    put("e", {5, 5}, true);
    frame();
    key(KeyCode::ArrowRight, engine::ButtonState::Pressed);
    key(KeyCode::ArrowRight, engine::ButtonState::Pressed, true);
    frame(2);
    EXPECT_TRUE(current_ids().empty()) << "a held key acts on release";
    release(KeyCode::ArrowRight);
    EXPECT_EQ(current_ids(), std::vector<std::string>{"a"});
    release(KeyCode::ArrowRight);
    EXPECT_EQ(current_ids(), std::vector<std::string>{"b"});
    release(KeyCode::ArrowRight);
    EXPECT_EQ(current_ids(), std::vector<std::string>{"a"}) << "wraps to the lowest number";
    release(KeyCode::ArrowLeft);
    EXPECT_EQ(current_ids(), std::vector<std::string>{"b"});
    (void)a;
    (void)b;

    // Bindings are read from the player's settings.
    common::KeyboardBindingsResource bindings;
    bindings.next_character = KeyCode::KeyN;
    w().insert_resource(bindings);
    release(KeyCode::ArrowRight);
    EXPECT_EQ(current_ids(), std::vector<std::string>{"b"});
    release(KeyCode::KeyN);
    EXPECT_EQ(current_ids(), std::vector<std::string>{"a"});
}

TEST_F(Selection, AbilityKeysArmTheCurrentHerosAbilitiesInTurn) {
    using A = model::AbilityId;
    const engine::Entity a = put("a", {1, 1}, false, hero_with({A(0), A(1)}));
    select(a);
    ASSERT_EQ(state(a), S::Ready);
    const std::vector<std::uint8_t> expected = {0, 1, S::Ready, 1};
    const std::vector<KeyCode> keys = {KeyCode::KeyD, KeyCode::KeyD, KeyCode::KeyD, KeyCode::KeyQ};
    for (std::size_t k = 0; k < keys.size(); ++k) {
        release(keys[k]);
        EXPECT_EQ(int(state(a)), int(expected[k])) << k;
    }
    // While it walks the keys do nothing.
    set_state(a, S::Moving);
    release(KeyCode::KeyD);
    EXPECT_EQ(state(a), S::Moving);
}

TEST_F(Selection, CardsSelectOwnHeroesOnlyAndTheTurnEndRemembers) {
    const engine::Entity x = put("x", {1, 1});
    const engine::Entity y = put("y", {2, 2});
    const engine::Entity e = put("e", {5, 5}, true);
    select(x);
    EXPECT_EQ(current_ids(), std::vector<std::string>{"x"});
    select(e);
    EXPECT_TRUE(current_ids().empty()) << "an enemy card drops the selection and selects nothing";
    w().write_message(UiCharacterListEvent{"nobody"});
    frame();
    EXPECT_TRUE(current_ids().empty());

    select(x);
    end_turn("them");
    EXPECT_TRUE(current_ids().empty());
    end_turn("me");
    EXPECT_EQ(current_ids(), std::vector<std::string>{"x"}) << "taken back at the local turn";

    // Dead in between: nothing comes back.
    end_turn("them");
    w().insert(x, common::RemovedEntity{});
    end_turn("me");
    EXPECT_TRUE(current_ids().empty());

    select(y);
    w().write_message(UiPlayerEvent{});
    frame();
    EXPECT_TRUE(current_ids().empty()) << "the add-hero button deselects";
}

TEST_F(Selection, BoardPressesSelectOwnHeroesAndControlledEnemies) {
    const engine::Entity a = put("a", {1, 1});
    const engine::Entity b = put("b", {2, 2});
    const engine::Entity e = put("e", {3, 3}, true);
    press(1, 1);
    frame();
    EXPECT_EQ(current_ids(), std::vector<std::string>{"a"});
    press(3, 3);
    frame();
    EXPECT_EQ(current_ids(), std::vector<std::string>{"a"}) << "an enemy is not selected";

    set_state(a, 5);  // an ability armed: the press aims, it does not select
    press(2, 2);
    frame();
    EXPECT_EQ(current_ids(), std::vector<std::string>{"a"});

    set_state(a, S::Moving);
    press(2, 2);
    frame();
    EXPECT_EQ(current_ids(), std::vector<std::string>{"b"});

    w().get_mut<AbilityEffectReceived>(e)->effects.push_back(
        model::AbilityEffect{model::AbilityEffect::ControlTarget{{model::EffectDuration::Forever{}}}});
    press(3, 3);
    frame();
    EXPECT_EQ(current_ids(), std::vector<std::string>{"e"}) << "an enemy under control";
    (void)b;
}

TEST_F(Selection, TheGreenDiscFollowsTheSelectionAndTheTurn) {
    auto discs = [&] { return battle.with<CurrentCharacterMarker>(); };
    const engine::Entity a = put("a", {1, 1});
    const engine::Entity b = put("b", {2, 2});
    select(a);
    frame();
    ASSERT_EQ(discs().size(), 1u);
    EXPECT_EQ(battle.parent_of(discs()[0]), a);
    const engine::StandardMaterial* material = w().resource<engine::Assets<engine::StandardMaterial>>().get(
        w().get<engine::MeshMaterial3d<engine::StandardMaterial>>(discs()[0])->handle);
    ASSERT_TRUE(material);
    EXPECT_EQ(material->base_color, engine::Color::srgb(0.25f, 0.85f, 0.25f, 0.7f));
    EXPECT_EQ(material->alpha_mode, engine::AlphaMode::Blend);
    EXPECT_NEAR(w().get<engine::Transform>(discs()[0])->translation.y, 0.001f, 1e-7f);

    select(b);
    frame();
    ASSERT_EQ(discs().size(), 1u);
    EXPECT_EQ(battle.parent_of(discs()[0]), b);

    end_turn("them");
    frame();
    EXPECT_TRUE(discs().empty());
    end_turn("me");
    frame();
    ASSERT_EQ(discs().size(), 1u);
    EXPECT_EQ(battle.parent_of(discs()[0]), b);
}

TEST_F(Selection, TheOrangeDiscMarksTheHoveredCardsHeroAndPulses) {
    const engine::Entity a = put("a", {1, 1});
    put("h", {2, 2}, true, hero_with(),
        {model::AbilityEffect{model::AbilityEffect::Invisibility{{model::EffectDuration::Forever{}}}}});
    const engine::Entity card_a = w().spawn(UiCharacterListEvent{"a"}, engine::Interaction::None);
    const engine::Entity card_h = w().spawn(UiCharacterListEvent{"h"}, engine::Interaction::None);
    auto discs = [&] { return battle.with<HoveredCharacterMarker>(); };

    *w().get_mut<engine::Interaction>(card_a) = engine::Interaction::Hovered;
    frame(2);
    ASSERT_EQ(discs().size(), 1u);
    EXPECT_EQ(battle.parent_of(discs()[0]), a);
    const float scale = w().get<engine::Transform>(discs()[0])->scale.x;
    const float t = w().resource<engine::Time>().elapsed_secs();
    EXPECT_NEAR(scale, 1.0f + 0.08f * std::sin(4.0f * t), 1e-5f);

    *w().get_mut<engine::Interaction>(card_a) = engine::Interaction::Pressed;
    frame(2);
    EXPECT_TRUE(discs().empty()) << "a pressed card is not hovered";

    *w().get_mut<engine::Interaction>(card_a) = engine::Interaction::None;
    *w().get_mut<engine::Interaction>(card_h) = engine::Interaction::Hovered;
    frame(2);
    EXPECT_TRUE(discs().empty()) << "an invisible enemy gets no disc";
}

}  // namespace
}  // namespace velmorin::battle_testing
