// Choosing the current character: by card, board press and keys, across turn
// ends and the add-hero button; and the discs that mark it and the hovered card.
#include "battle_moves_testing.hpp"

#include "engine/gltf/spawn.hpp"
#include "engine/input/input.hpp"
#include "engine/picking/picking.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/visual.hpp"
#include "engine/window/window.hpp"
#include "game_state/common/ability_icons.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "game_state/playing/3d/character_state.hpp"
#include "game_state/playing/ui/character_ability.hpp"
#include "game_state/playing/ui/character_current_info.hpp"
#include "game_state/playing/ui/character_list.hpp"
#include "game_state/playing/ui/plugin.hpp"
#include "game_state/playing/ui/ui_component/panel_style.hpp"

#include <map>

namespace velmorin::battle_testing {
namespace {

using engine::KeyCode;
using D = CycleDirection;

// The answer is an index into the list as passed, not a character number, and the list is
// deliberately out of order: index 0 holds number 1, index 1 holds number 0, index 2 holds number
// 3. With number 0 current, Next looks for number 1 and so gives index 0.
TEST(CharacterCycle, NumbersAreMatchedExactlyAndWrapAround) {
    // The entries keep the addresses of these strings, so the strings have to outlive the list.
    const std::string a = "a", b = "b", c = "c";
    // Numbers 0, 1 and 3: number 2 has died.
    const std::vector<CycleEntry> own = {{1, &b}, {0, &a}, {3, &c}};
    struct Row {
        std::optional<std::uint32_t> current;
        D direction;
        std::size_t chosen;
    };
    // With nobody current, Next starts at the lowest number (index 1) and Previous at the highest
    // (index 2). From there a step looks for exactly one number up or down and goes round to the
    // other end when that number is absent. From 3, Next looks for 4, finds none and lands on
    // number 0.
    for (const Row& row : std::vector<Row>{{std::nullopt, D::Next, 1},
                                           {std::nullopt, D::Previous, 2},
                                           {0, D::Next, 0},
                                           {1, D::Next, 1},  // no 2: back to the lowest
                                           {0, D::Previous, 2},
                                           {3, D::Previous, 2},  // no 2: round to the highest, itself
                                           {3, D::Next, 1}}) {
        // 99 in the trace stands for no current character.
        SCOPED_TRACE(row.current.value_or(99));
        EXPECT_EQ(cycle_character(own, row.current, row.direction), row.chosen);
    }
    // An empty list has to give no index at all, since index 0 would point past its end.
    EXPECT_EQ(cycle_character({}, std::nullopt, D::Next), std::nullopt);
}

// One byte serves as both the hero's state and the armed ability: it holds either an ability id or
// one of the S constants. The function therefore takes that byte and answers with the next one to
// arm.
TEST(AbilityCycle, ReadyThenEachAbilityThenNone) {
    using A = model::AbilityId;
    // The ids are unsorted so that the test tells list order from numeric order: from 7 the next
    // is 3, not 12.
    const std::vector<A> abc = {A(7), A(3), A(12)};
    struct Row {
        std::uint8_t state;
        D direction;
        std::optional<std::uint8_t> armed;
    };
    // Two different "nothing" answers must be kept apart. no_ability means disarm, which comes
    // after stepping off either end of the list; nullopt means leave the hero as it is, for a busy
    // state or an id that the hero does not have.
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
    // A ready hero without abilities still gets no_ability and not nullopt, in both directions.
    EXPECT_EQ(cycle_ability({}, S::Ready, D::Next), no_ability);
    EXPECT_EQ(cycle_ability({}, S::Ready, D::Previous), no_ability);
}

struct Selection : MovesBattle {
    // The state defaults to Released because the bindings act on release; a press or an
    // auto-repeat has to be asked for explicitly.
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
    // The enemy stands on the board so that the cycle has something to skip: going right from "b"
    // must wrap to "a" without stopping at "e".
    put("e", {5, 5}, true);
    frame();
    // A first press and then an auto-repeat, with no release, must leave the selection empty even
    // after the two frames that a release needs.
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
    // Going left from the lowest number wraps to the highest, so "a" leads back to "b".
    release(KeyCode::ArrowLeft);
    EXPECT_EQ(current_ids(), std::vector<std::string>{"b"});
    (void)a;
    (void)b;

    // Bindings are read from the player's settings.
    common::KeyboardBindingsResource bindings;
    // Replacing the resource takes effect on the next key. ArrowRight is then no longer bound to
    // the next character, so "b" stays current until KeyN wraps round to "a".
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
    // From Ready the forward key arms 0, then 1, then steps off the end back to Ready; the
    // backward key then enters from the other end and arms 1 again.
    const std::vector<std::uint8_t> expected = {0, 1, S::Ready, 1};
    const std::vector<KeyCode> keys = {KeyCode::KeyD, KeyCode::KeyD, KeyCode::KeyD, KeyCode::KeyQ};
    for (std::size_t k = 0; k < keys.size(); ++k) {
        release(keys[k]);
        // Both sides are cast to int so that a failure prints numbers, as gtest prints a byte as a
        // character.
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
    // The own hero is selected first so that the enemy card below has a selection to drop.
    select(x);
    EXPECT_EQ(current_ids(), std::vector<std::string>{"x"});
    select(e);
    EXPECT_TRUE(current_ids().empty()) << "an enemy card drops the selection and selects nothing";
    // An id that belongs to no character must be ignored quietly.
    w().write_message(UiCharacterListEvent{"nobody"});
    frame();
    EXPECT_TRUE(current_ids().empty());

    select(x);
    // The argument names the player whose turn begins. The selection is cleared while the opponent
    // plays, but the hero is remembered and restored when the turn returns to "me".
    end_turn("them");
    EXPECT_TRUE(current_ids().empty());
    end_turn("me");
    EXPECT_EQ(current_ids(), std::vector<std::string>{"x"}) << "taken back at the local turn";

    // Dead in between: nothing comes back.
    end_turn("them");
    // The entity is still in the world and merely carries the removal mark, so restoring the
    // selection has to look at that mark and not just at whether the entity exists.
    w().insert(x, common::RemovedEntity{});
    end_turn("me");
    EXPECT_TRUE(current_ids().empty());

    // "y" is used from here because "x" is now marked as removed.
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
    // The press on the enemy also must not clear the selection, unlike a press on an enemy's card,
    // which drops it.
    press(3, 3);
    frame();
    EXPECT_EQ(current_ids(), std::vector<std::string>{"a"}) << "an enemy is not selected";

    set_state(a, 5);  // an ability armed: the press aims, it does not select
    press(2, 2);
    frame();
    EXPECT_EQ(current_ids(), std::vector<std::string>{"a"});

    // Moving is not an armed ability, so the same press on (2, 2) that was taken as aiming a
    // moment ago now selects "b".
    set_state(a, S::Moving);
    press(2, 2);
    frame();
    EXPECT_EQ(current_ids(), std::vector<std::string>{"b"});

    // The effect is pushed straight into the enemy's component. It is the sole difference from the
    // earlier refused press on (3, 3), apart from which own hero is current.
    w().get_mut<AbilityEffectReceived>(e)->effects.push_back(
        model::AbilityEffect{model::AbilityEffect::ControlTarget{{model::EffectDuration::Forever{}}}});
    press(3, 3);
    frame();
    EXPECT_EQ(current_ids(), std::vector<std::string>{"e"}) << "an enemy under control";
    (void)b;
}

TEST_F(Selection, TheGreenDiscFollowsTheSelectionAndTheTurn) {
    // The discs are queried anew at each use, because the entity carrying the marker may change
    // when the selection does.
    auto discs = [&] { return battle.with<CurrentCharacterMarker>(); };
    const engine::Entity a = put("a", {1, 1});
    const engine::Entity b = put("b", {2, 2});
    select(a);
    frame();
    // This has to be an ASSERT: the lines below index the first disc, which would be out of bounds
    // if there were none.
    ASSERT_EQ(discs().size(), 1u);
    EXPECT_EQ(battle.parent_of(discs()[0]), a);
    const engine::StandardMaterial* material = w().resource<engine::Assets<engine::StandardMaterial>>().get(
        w().get<engine::MeshMaterial3d<engine::StandardMaterial>>(discs()[0])->handle);
    ASSERT_TRUE(material);
    EXPECT_EQ(material->base_color, engine::Color::srgb(0.25f, 0.85f, 0.25f, 0.7f));
    EXPECT_EQ(material->alpha_mode, engine::AlphaMode::Blend);
    // The height is local to the hero, whose child the disc is, so it lies 0.001 above the hero's
    // own origin.
    EXPECT_NEAR(w().get<engine::Transform>(discs()[0])->translation.y, 0.001f, 1e-7f);

    select(b);
    frame();
    // Still exactly one disc: moving the selection must not leave the old one behind under "a".
    ASSERT_EQ(discs().size(), 1u);
    EXPECT_EQ(battle.parent_of(discs()[0]), b);

    // The disc goes and comes back with the remembered selection, so after the opponent's turn it
    // must sit under "b" again, the last hero chosen.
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
    // The cards here are bare entities with just the two components that the hover code needs.
    // UiCharacterListEvent serves as a component naming the card's hero here, while other tests
    // send the same type as a message.
    const engine::Entity card_a = w().spawn(UiCharacterListEvent{"a"}, engine::Interaction::None);
    const engine::Entity card_h = w().spawn(UiCharacterListEvent{"h"}, engine::Interaction::None);
    auto discs = [&] { return battle.with<HoveredCharacterMarker>(); };

    *w().get_mut<engine::Interaction>(card_a) = engine::Interaction::Hovered;
    frame(2);
    ASSERT_EQ(discs().size(), 1u);
    EXPECT_EQ(battle.parent_of(discs()[0]), a);
    const float scale = w().get<engine::Transform>(discs()[0])->scale.x;
    // The clock is read after the same frame that set the scale, with no frame in between, so the
    // formula can be checked to 1e-5. The scale swings between 0.92 and 1.08; at 0.5 s, for
    // example, it is 1 + 0.08 * sin(2), about 1.073.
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

// Heroes spawned as the server spawns them, given a model that plays their clips, on a board seen
// through a picking camera and a window whose pointer the test moves and presses.
struct Pointed : MovesBattle {
    engine::Entity window, camera;
    Pointed() : MovesBattle(Pointer::Picking) {}
    void SetUp() override {
        // The base set-up comes first because the lines below load clips and spawn entities into
        // the world it prepares.
        MovesBattle::SetUp();
        load_warrior_clips(w());
        window = w().spawn(engine::Window{}, engine::PrimaryWindow{});
        engine::Camera lens;
        lens.projection = engine::PerspectiveProjection{glm::radians(40.0f), 0.1f, 100.0f};
        // The camera stands off the (0, 0) corner and looks down the board's diagonal, so a ray
        // that passes over a figure lands on a cell with larger i and j. The expectations about
        // cells behind a figure depend on this.
        camera = w().spawn(lens, engine::Camera3d{}, engine::MeshPickingCamera{},
                           engine::Transform::from_xyz(-3.0f, 9.0f, -3.0f).looking_at({7.5f, 0.0f, 7.5f}, {0.0f, 1.0f, 0.0f}));
        frame();
    }
    // A hero of whoever has the turn, shown once its spawn clip runs.
    engine::Entity spawn(const std::string& id, model::BoardPosition cell, std::vector<model::AbilityEffect> effects = {}) {
        std::vector<model::CharacterChange> changes;
        for (model::AbilityEffect& effect : effects)
            changes.push_back(model::CharacterChange{model::CharacterChange::NewAbilityEffectReceived{id, std::move(effect)}});
        // The order matters: the frame after the message creates the character, and only then can
        // it be looked up by id and given a model player and a body.
        send(NetworkServerResponse{NetworkServerResponse::SpawnCharacter{hero_with(), id, cell, 0, 0, std::move(changes)}});
        frame();
        const engine::Entity character = named(id);
        players[character] = give_model_player(w(), character);
        give_body(character);
        for (int k = 0; k < 20; ++k) {  // 2 s: the spawn clip has played, the idle loop runs
            advance_model_player(w(), players[character], 0.1f);
            frame();
        }
        return character;
    }
    // Filled by spawn and read by die. The lookup there uses operator[], which would quietly add
    // an empty entry for a character that spawn did not create.
    std::map<engine::Entity, engine::Entity> players;
    // The model a loaded scene would give: one body, a figure's height, standing on the cell.
    void give_body(engine::Entity character) {
        // The node is raised by 0.5 so that the body stands on the cell instead of being sunk
        // halfway into it; chest() aims at height 0.8, in its upper half.
        const engine::Entity node = w().spawn(engine::Transform::from_xyz(0.0f, 0.5f, 0.0f), engine::Visibility::Inherited);
        w().add_child(character, node);
        const engine::Handle<engine::Mesh> body =
            w().resource_mut<engine::Assets<engine::Mesh>>()->add(engine::cuboid_mesh(0.26f, 0.5f, 0.2f));
        w().add_child(node, w().spawn(engine::Mesh3d{body}, engine::Transform{}, engine::Visibility::Inherited));
        // The character's scene lists the node as its root, which ties the hand-made body to the
        // character in the form of a loaded model.
        w().insert(character, engine::GltfSceneInstance{0, {node}});
    }
    // Its death clip plays out and it goes.
    void die(engine::Entity character) {
        // At most 80 steps of 0.1 s, so 8 s of clip. The limit makes a character that is not
        // removed fail the check below instead of looping forever.
        for (int k = 0; k < 80 && w().is_alive(character); ++k) {
            advance_model_player(w(), players[character], 0.1f);
            frame();
        }
        // A failed ASSERT leaves this helper and not the test that called it, so the caller runs
        // on after the failure is recorded.
        ASSERT_FALSE(w().is_alive(character));
    }
    // Collects each cell with a non-zero hover value, not just the first, so that a stale cell
    // shows up beside the one under the pointer.
    Cells hovered() {
        Cells cells;
        for (engine::Entity t : battle.with<CellEventState>())
            if (w().get<CellEventState>(t)->value != 0)
                cells.emplace(w().get<BoardPositionComponent>(t)->i, w().get<BoardPositionComponent>(t)->j);
        return cells;
    }
    // The pointer over a point of the world, pressed or not, for a few frames.
    void point_at(glm::vec3 at, bool press = false) {
        // The world point is projected with the camera's GlobalTransform into a viewport of 1280
        // by 720. That size is written out here, so it must be kept equal to the size of the
        // window spawned in SetUp.
        const engine::Camera& lens = *w().get<engine::Camera>(camera);
        const std::optional<glm::vec2> cursor =
            engine::world_to_viewport(w().get<engine::GlobalTransform>(camera)->matrix, lens.projection, {1280.0f, 720.0f}, at);
        // There is no cursor position for a point that cannot be projected, and the next line
        // dereferences the result.
        ASSERT_TRUE(cursor);
        w().get_mut<engine::Window>(window)->physical_cursor = *cursor;
        if (press) w().write_message(engine::MouseButtonInput{engine::MouseButton::Left, engine::ButtonState::Pressed, window});
        // The press gets a frame of its own before the release is sent, so the two are not handled
        // together. With or without a press, the helper runs three frames in total.
        frame();
        if (press) w().write_message(engine::MouseButtonInput{engine::MouseButton::Left, engine::ButtonState::Released, window});
        frame(2);
    }
    // A cell's i runs along world x and its j along world z, one unit per cell, with the cell
    // centred on the whole numbers.
    glm::vec3 chest(model::BoardPosition cell) { return {float(cell.i), 0.8f, float(cell.j)}; }
    // No stream is connected, so each attempted request leaves this error in the log and can be
    // counted there. The count runs from the start of the test, so compare it with an earlier
    // reading, not with zero.
    std::size_t requests() { return battle.logs.count(engine::log::Level::Error, "No stream available to send request"); }
    std::uint8_t hover(std::uint64_t i, std::uint64_t j) { return w().get<CellEventState>(tile(i, j))->value; }
};

// Only tiles were pickable: a press on a hero's chest hit the cell behind it and walked the
// selected hero there.
TEST_F(Pointed, APressOnAHerosBodySelectsItAndAsksForNoMove) {
    const engine::Entity h1 = spawn("h1", {4, 4});
    const engine::Entity h2 = spawn("h2", {7, 4});
    ASSERT_EQ(*w().get<engine::Visibility>(h2), engine::Visibility::Visible);
    // A newly spawned hero of the local player becomes current, so the later spawn wins.
    EXPECT_EQ(current_ids(), std::vector<std::string>{"h2"});
    frame(2);
    EXPECT_EQ(state(h2), S::Ready);

    const std::size_t asked = requests();  // the board, on entering the battle
    point_at(chest({4, 4}), true);
    EXPECT_EQ(current_ids(), std::vector<std::string>{"h1"});
    EXPECT_EQ(hover(4, 4), 1) << "over the figure is over its cell";
    // (5, 5) is the cell behind the figure. The ray from the camera at (-3, 9, -3) through the
    // chest at (4, 0.8, 4) would reach the ground near (4.7, 4.7), which rounds to (5, 5).
    EXPECT_EQ(hover(5, 5), 0);
    frame(2);
    point_at(chest({7, 4}), true);
    EXPECT_EQ(current_ids(), std::vector<std::string>{"h2"});
    EXPECT_EQ(requests(), asked) << "a press that selects asks the server for nothing";

    // From the figure down to its own tile, the tile stays hovered.
    point_at({6.6f, 0.0f, 3.6f});
    // (6.6, 3.6) rounds to (7, 4), and it lies on the camera's side of the figure, so here the ray
    // meets the tile and not the body.
    EXPECT_EQ(hover(7, 4), 1);
    EXPECT_EQ(hover(4, 4), 0);

    // A press on a free cell still asks for the move.
    frame(2);
    point_at({9.0f, 0.0f, 9.0f}, true);
    EXPECT_EQ(requests(), asked + 1);
    (void)h1;
}

TEST_F(Pointed, AnInvisibleEnemysFigureIsNeverPicked) {
    // The turn is handed over before spawning because a spawned hero belongs to whoever has the
    // turn; both figures below are therefore enemies.
    end_turn("them");
    const engine::Entity seen = spawn("seen", {6, 6});
    const engine::Entity hidden = spawn("hidden", {9, 6}, {model::AbilityEffect{
                                            model::AbilityEffect::Invisibility{{model::EffectDuration::Forever{}}}}});
    frame(2);
    ASSERT_EQ(*w().get<engine::Visibility>(hidden), engine::Visibility::Hidden);
    point_at(chest({6, 6}));
    // The visible enemy is the control case: it shows that an enemy's figure can be picked, so the
    // zero for the hidden one is due to its invisibility.
    EXPECT_EQ(hover(6, 6), 1);
    point_at(chest({9, 6}));
    // The ray goes through the hidden figure and reaches the ground near (10.2, 6.9), so cell (9,
    // 6) itself is not under the pointer.
    EXPECT_EQ(hover(9, 6), 0) << "picking it would tell where it stands";
    EXPECT_EQ(hover(6, 6), 0);
    (void)seen;
}

// The engine told a figure nothing when it went: the dead enemy's cell stayed hovered beside the
// one under the pointer, and the armed area was drawn around it.
TEST_F(Pointed, AHoveredEnemyKilledUnderThePointerLeavesNoHoveredCell) {
    // Spawned before the turn changes, so "h" is ours, while "foe" below belongs to the opponent.
    const engine::Entity h = spawn("h", {7, 4});
    end_turn("them");
    const engine::Entity foe = spawn("foe", {4, 4});
    point_at(chest({4, 4}));
    ASSERT_EQ(hovered(), (Cells{{4, 4}}));

    // One message both hands the turn back to "me" and reports the death. The pointer is not moved
    // while the clip plays, so the figure vanishes from under it.
    send(NetworkServerResponse{NetworkServerResponse::EndTurn{"me", 0, {model::CharacterChange{model::CharacterChange::Death{"foe"}}}}});
    frame();
    die(foe);
    point_at({12.0f, 0.0f, 12.0f});
    EXPECT_EQ(hovered(), (Cells{{12, 12}}));

    // The turn came back with the message above, so "h" was restored as current; the ability event
    // below arms its ability.
    ASSERT_EQ(current_ids(), std::vector<std::string>{"h"});
    w().write_message(UiCharacterAbilityEvent{std::uint8_t(model::AbilityId::Fireball)});
    point_at({7.0f, 0.0f, 1.0f});
    const Cells area = colored(6);
    // The area is the diamond |di| + |dj| <= 3, which has 1 + 4 + 8 + 12 = 25 cells. Around (7,
    // 1), three of them fall on j = -1 and one on j = -2, which leaves 21.
    EXPECT_EQ(area.size(), 21u) << "the 25 cells around (7, 1) that lie on the board";
    EXPECT_TRUE(area.count({7, 1}) && area.count({7, 4}) && area.count({4, 1})) << "centred on the pointer";
    // (4, 4) is 3 + 3 = 6 steps from (7, 1), so it could be coloured only if the area were also
    // drawn around the dead enemy's cell.
    EXPECT_FALSE(area.count({4, 4}));
    (void)h;
}

// A press on our hero in its death clip selected it; nor does its card.
TEST_F(Pointed, ADyingHeroIsNotSelected) {
    const engine::Entity doomed = spawn("doomed", {4, 4});
    spawn("h", {7, 4});
    end_turn("them");
    send(NetworkServerResponse{NetworkServerResponse::EndTurn{"me", 0, {model::CharacterChange{model::CharacterChange::Death{"doomed"}}}}});
    // Two frames are enough to start dying, but the model player is not advanced, so the clip
    // cannot have ended and the hero is still on the board to be pressed.
    frame(2);
    ASSERT_EQ(state(doomed), S::Dying);
    // "h" was spawned last and so was the hero remembered over the opponent's turn; the press and
    // the card below must leave it current.
    ASSERT_EQ(current_ids(), std::vector<std::string>{"h"});
    point_at(chest({4, 4}), true);
    EXPECT_EQ(current_ids(), std::vector<std::string>{"h"});
    w().write_message(UiCharacterListEvent{"doomed"});  // its card
    frame(2);
    EXPECT_EQ(current_ids(), std::vector<std::string>{"h"});
}

// The selection's marks through the real death and spawn: the green disc, the current-hero panel,
// the ability bar and the list card all follow.
struct Marks : MovesBattle {
    Marks()
        : MovesBattle(Pointer::None, [](engine::App& app) {
              // This runs on the app while the fixture is being built. It puts in the ability
              // icons and the settings first and then adds the real interface plugin, so the tests
              // see its panels react.
              common::init_ability_icons(app.world());
              app.world().init_resource<common::SettingsResource>();
              app.add_plugin(playing::ui::PlayingUiPlugin{});
          }) {}
    void SetUp() override {
        MovesBattle::SetUp();
        load_warrior_clips(w());
    }
    // The hero has a single ability, and no model player is attached here; a test that needs a
    // clip to play has to attach one itself.
    engine::Entity spawn(const std::string& id, model::BoardPosition cell) {
        model::Hero hero = hero_with({model::AbilityId::LongShot});
        send(NetworkServerResponse{NetworkServerResponse::SpawnCharacter{hero, id, cell, 0, 0, {}}});
        frame(3);
        return named(id);
    }
    // Zero means either that there is no panel container or that it has no children; the caller
    // cannot tell the two apart.
    std::size_t panel_cards() {
        return battle.with<playing::ui::character_current_info::UiCharacterCurrentInfoContainer>().empty()
                   ? 0
                   : children(battle.with<playing::ui::character_current_info::UiCharacterCurrentInfoContainer>()[0]).size();
    }
    // Unlike the panel, the bar's container is required to exist: at(0) throws if it does not.
    std::size_t bar_buttons() { return children(battle.with<playing::ui::character_ability::UiAbilityContainer>().at(0)).size(); }
    // Returns a copy, so the list stays valid while the world changes, and an empty list for an
    // entity without a Children component.
    std::vector<engine::Entity> children(engine::Entity e) {
        const engine::Children* c = w().get<engine::Children>(e);
        return c ? std::vector<engine::Entity>(c->begin(), c->end()) : std::vector<engine::Entity>{};
    }
    // Gives nullopt both when no card bears the id and when the matching card has no background
    // colour.
    std::optional<engine::Color> card_colour(const std::string& id) {
        for (engine::Entity card : battle.with<UiCharacterListEvent>())
            if (w().get<UiCharacterListEvent>(card)->character_id == id && w().get<engine::BackgroundColor>(card))
                return w().get<engine::BackgroundColor>(card)->color;
        return std::nullopt;
    }
};

TEST_F(Marks, OurCurrentHerosDeathEmptiesThePanelAndTheBar) {
    const engine::Entity h = spawn("h", {4, 4});
    ASSERT_EQ(current_ids(), std::vector<std::string>{"h"});
    EXPECT_EQ(panel_cards(), 1u);
    EXPECT_EQ(bar_buttons(), 2u);
    EXPECT_EQ(battle.with<CurrentCharacterMarker>().size(), 1u);

    // The model player is attached only now, because nothing before this point needs a clip to
    // advance.
    const engine::Entity model = give_model_player(w(), h);
    send(NetworkServerResponse{NetworkServerResponse::EndTurn{"me", 0, {model::CharacterChange{model::CharacterChange::Death{"h"}}}}});
    // The loop waits for the removal mark, not for the entity to disappear, and gives up after 80
    // steps of 0.1 s.
    for (int k = 0; k < 80 && !w().get<common::RemovedEntity>(h); ++k) {
        advance_model_player(w(), model, 0.1f);
        frame();
    }
    ASSERT_TRUE(w().get<common::RemovedEntity>(h)) << "its death clip ended";
    // The interface gets one more frame after the mark appears, so that it can react to the
    // removal before it is checked.
    frame();
    EXPECT_EQ(panel_cards(), 0u);
    EXPECT_EQ(bar_buttons(), 0u);
    EXPECT_TRUE(battle.with<CurrentCharacterMarker>().empty());
    EXPECT_EQ(card_colour("h"), std::nullopt);
}

TEST_F(Marks, AnOpponentsSpawnDeselectsAsAnyDeselectionDoes) {
    spawn("h", {4, 4});
    end_turn("them");
    w().write_message(UiCharacterListEvent{"h"});  // selected again from its card in the opponent's turn
    frame(3);
    ASSERT_EQ(current_ids(), std::vector<std::string>{"h"});
    ASSERT_EQ(panel_cards(), 1u);
    EXPECT_EQ(card_colour("h"), playing::ui::ui_component::panel_style::current_color);
    // It is the opponent's turn, so this hero is an enemy. Its arrival must clear the selection
    // together with the disc, the panel and the card's highlight.
    spawn("foe", {12, 12});
    EXPECT_TRUE(current_ids().empty());
    EXPECT_TRUE(battle.with<CurrentCharacterMarker>().empty()) << "the green disc goes";
    EXPECT_EQ(panel_cards(), 0u);
    EXPECT_EQ(card_colour("h"), playing::ui::ui_component::panel_style::idle_color);
    // Deselecting keeps the bar's entries but takes away their Button component, so they no longer
    // react; the death of the current hero, by contrast, empties the bar.
    for (engine::Entity button : children(battle.with<playing::ui::character_ability::UiAbilityContainer>().at(0)))
        EXPECT_FALSE(w().get<engine::Button>(button)) << "the bar greys";
}

}  // namespace
}  // namespace velmorin::battle_testing
