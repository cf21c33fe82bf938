// Characters on a headless board: their spawn, the state machine, the clips
// they request and play, and where they face.
#include "battle_testing.hpp"

#include "engine/animation/player.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_animation.hpp"
#include "game_state/playing/3d/character_orientation.hpp"
#include "game_state/playing/3d/character_state.hpp"
#include "game_state/playing/3d/player_turn.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace velmorin::battle_testing {
namespace {

using model::CharacterChange;
using model::NetworkServerResponse;
using S = CharacterState;

model::Player player(std::string id, std::uint64_t order) {
    model::Player out;
    out.id = std::move(id);
    out.order = order;
    return out;
}

model::Hero hero(model::HeroClass hero_class = model::HeroClass::Warrior) {
    model::Hero out;
    out.class_ = hero_class;
    return out;
}

CharacterChange damage(std::string id) {
    return CharacterChange{CharacterChange::NewAbilityEffectReceived{std::move(id), model::AbilityEffect{model::AbilityEffect::Damage{3}}}};
}
CharacterChange death(std::string id) { return CharacterChange{CharacterChange::Death{std::move(id)}}; }

struct Battle : ::testing::Test {
    BattleApp battle;
    engine::Entity me, them;

    // The two players differ in their order and in the Enemy marker, which only the opponent
    // carries. They exist before the board arrives, so that later spawns have an owner to be
    // matched with.
    void SetUp() override {
        me = battle.world().spawn(common::PlayerComponent{player("me", 0)});
        them = battle.world().spawn(common::PlayerComponent{player("them", 1)}, common::Enemy{});
        battle.send(NetworkServerResponse{board_of(4, 4)});
        battle.frame();
    }
    engine::World& w() { return battle.world(); }
    // Spawn messages name no player; a new character belongs to whoever has the turn. Passing
    // "them" here is therefore how a test makes the next spawns the opponent's.
    void end_turn(const std::string& next, std::vector<CharacterChange> changes = {}) {
        battle.send(NetworkServerResponse{NetworkServerResponse::EndTurn{next, 0, std::move(changes)}});
        battle.frame();
    }
    // Returns the placeholder when the spawn was refused. The id is copied into the message, not
    // moved, because the lookup after the frame still needs it.
    engine::Entity spawn(std::string id, model::BoardPosition cell, std::vector<CharacterChange> changes = {}) {
        battle.send(NetworkServerResponse{NetworkServerResponse::SpawnCharacter{hero(), id, cell, 0, 0, std::move(changes)}});
        battle.frame();
        return named(id);
    }
    engine::Entity named(const std::string& id) {
        engine::Entity found = engine::Entity::placeholder();
        for (engine::Entity e : battle.with<CharacterComponent>())
            if (w().get<CharacterComponent>(e)->id == id) found = e;
        return found;
    }
    // The state is a plain number: besides the named values it can hold the number of a chosen
    // ability, so 7 means that ability 7 is armed.
    std::uint8_t state(engine::Entity e) { return w().get<CharacterState>(e)->value; }
    // Writes the value directly, past the transitions, so a test can start from a state without
    // playing the events that lead to it.
    void set_state(engine::Entity e, std::uint8_t value) { w().get_mut<CharacterState>(e)->value = value; }
    // For a turn about the y axis alone, y is sin(a/2) and w is cos(a/2), so doubling their
    // arctangent gives the angle back. A quarter turn has y = w = 0.707, atan2 gives pi/4, and the
    // result is pi/2. The result can lie up to a full turn either side of zero, hence the wrapping
    // in comparisons.
    float yaw(engine::Entity e) {
        const glm::quat r = w().get<engine::Transform>(e)->rotation;
        return 2.0f * std::atan2(r.y, r.w);
    }
};

// Brings an angle into -pi to pi by taking off the nearest whole number of turns: 3*pi/2 becomes
// -pi/2.
float wrap_angle(float a) { return std::remainder(a, 2.0f * std::numbers::pi_v<float>); }

TEST_F(Battle, SpawnsFaceTheOtherSideAndTheLocalHeroIsSelected) {
    // Three changes come with the spawn: damage for this hero, damage for another character, and a
    // removal. Only the first may end up in its list of effects.
    const engine::Entity first = spawn("h1", {0, 0}, {damage("h1"), damage("other"),
                                                      CharacterChange{CharacterChange::RemoveAbilityEffectReceived{"h1", model::AbilityEffect{model::AbilityEffect::Damage{1}}}}});
    ASSERT_NE(first, engine::Entity::placeholder());
    const engine::Transform& placed = *w().get<engine::Transform>(first);
    EXPECT_EQ(placed.scale, glm::vec3(1.4f));
    EXPECT_NEAR(wrap_angle(yaw(first)), std::numbers::pi_v<float> / 2.0f, 1e-5f);
    EXPECT_EQ(*w().get<engine::Visibility>(first), engine::Visibility::Hidden);
    EXPECT_EQ(w().get<CharacterComponent>(first)->player_id, "me");
    EXPECT_EQ(w().get<AbilityEffectReceived>(first)->effects.size(), 1u) << "only its own new effects";
    EXPECT_TRUE(w().get<CharacterActionDone>(first) && w().get<AbilityConstraintReceived>(first));
    EXPECT_TRUE(w().get<CurrentCharacter>(first));
    // Selection is what moves a fresh hero out of Spawning; the unselected summon further down
    // stays in it.
    EXPECT_EQ(state(first), S::Ready) << "selected at once, so ready";

    const engine::Entity second = spawn("h2", {1, 0});
    EXPECT_FALSE(w().get<CurrentCharacter>(first));
    EXPECT_TRUE(w().get<CurrentCharacter>(second));
    // Numbers count up within one player's side, summons included: the opponent's summon takes 0
    // and its hero then gets 1, although two local heroes came before them.
    EXPECT_EQ(w().get<CharacterComponent>(second)->side_number, 1u);

    // The opponent's summon leaves the selection; its hero takes it away.
    end_turn("them");
    // Puts a selection back so that there is something for the summon to leave alone and for the
    // enemy hero to clear.
    w().insert(second, CurrentCharacter{});  // the turn end dropped it
    battle.send(NetworkServerResponse{NetworkServerResponse::SpawnInvocation{hero(), "s1", {2, 2}, {}}});
    battle.frame();
    const engine::Entity summon = named("s1");
    EXPECT_TRUE(w().get<common::Enemy>(summon));
    EXPECT_TRUE(w().get<CharacterComponent>(summon)->spawned_by_invocation);
    EXPECT_EQ(w().get<CharacterComponent>(summon)->side_number, 0u);
    EXPECT_NEAR(wrap_angle(yaw(summon)), 0.0f, 1e-5f);
    EXPECT_EQ(state(summon), S::Spawning);
    EXPECT_TRUE(w().get<CurrentCharacter>(second));
    const engine::Entity enemy_hero = spawn("e1", {3, 3});
    // An enemy hero does not take the selection over; it leaves nobody selected.
    EXPECT_TRUE(battle.with<CurrentCharacter>().empty());
    EXPECT_EQ(w().get<CharacterComponent>(enemy_hero)->side_number, 1u);

    // Bad input: a cell with no tile.
    battle.send(NetworkServerResponse{NetworkServerResponse::SpawnCharacter{hero(), "far", {9, 0}, 0, 0, {}}});
    battle.frame();
    // The board is 4 by 4, so (9, 0) lies outside it. The spawn is dropped whole, with a single
    // warning and no half-built character left behind.
    EXPECT_EQ(named("far"), engine::Entity::placeholder());
    EXPECT_EQ(battle.logs.count(engine::log::Level::Warn, "no tile at (9, 0)"), 1u);
}

TEST_F(Battle, AHeroSpawnedDeadIsRemovedWhenItsDeathClipEnds) {
    const engine::Entity doomed = spawn("d", {0, 0}, {death("d")});
    // The death in the spawn message wins over the immediate selection, which would otherwise have
    // made this local hero Ready.
    EXPECT_EQ(state(doomed), S::Dying);
    // Inserting this request is how the end of a clip is signalled. No model is loaded here, so
    // the test sends the signal itself.
    w().insert(doomed, common::RemoveComponent<CharacterAnimation>{});
    // The counterpart: the same signal on a character in Hit leads back to Ready, which shows that
    // removal depends on Dying and not on the clip's end alone.
    const engine::Entity hit = spawn("h", {1, 1});
    set_state(hit, S::Hit);
    w().insert(hit, common::RemoveComponent<CharacterAnimation>{});
    battle.frame();
    EXPECT_TRUE(w().get<common::RemovedEntity>(doomed));
    EXPECT_FALSE(w().get<common::RemovedEntity>(hit));
    EXPECT_EQ(state(hit), S::Ready);
    // Removal has two stages: the character is first marked as removed, and the entity itself is
    // gone some frames later.
    for (int i = 0; i < 3; ++i) battle.frame();
    EXPECT_FALSE(w().is_alive(doomed));
}

// One row per transition: the state before, whether the character is selected,
// what happens, and the state after.
TEST_F(Battle, StateMachine) {
    struct Row {
        const char* name;
        std::uint8_t from;
        bool selected;
        std::function<void(Battle&, engine::Entity)> trigger;
        std::uint8_t to;
    };
    // The event carries no character, so it reaches whichever one is selected. That is why the
    // rows have a selected column.
    auto ui_ability = [](std::uint8_t a) {
        return [a](Battle& t, engine::Entity) { t.w().write_message(UiCharacterAbilityEvent{a}); };
    };
    auto add_hero = [](Battle& t, engine::Entity) { t.w().write_message(UiPlayerEvent{}); };
    auto server = [](auto response) {
        return [response](Battle& t, engine::Entity) { t.battle.send(NetworkServerResponse{response}); };
    };
    // Builds the end of a walk, with the consequences that were held back until arrival. The
    // markers go in before the request that ends the move, so all of it is seen in the same frame.
    auto arrive = [](bool dies, bool hit) {
        return [dies, hit](Battle& t, engine::Entity e) {
            if (dies) t.w().insert(e, DeathAfterMove{});
            if (hit) t.w().insert(e, HitAfterMove{});
            t.w().insert(e, common::RemoveComponent<CharacterMove>{});
        };
    };
    auto clip_ends = [](Battle& t, engine::Entity e) { t.w().insert(e, common::RemoveComponent<CharacterAnimation>{}); };
    auto select = [](Battle& t, engine::Entity e) { t.w().insert(e, CurrentCharacter{}); };
    // The action is spawned already applied and landed, so its changes count in the next frame
    // without waiting for an effect to play out.
    auto applied = [](std::vector<CharacterChange> changes) {
        return [changes](Battle& t, engine::Entity) {
            AbilityActionComponent action;
            action.character_changes = changes;
            t.w().spawn(std::move(action), AbilityActionState::Applied, AbilityActionLanded{});
        };
    };
    using R = NetworkServerResponse;
    // Some rows matter as pairs. Damage and death in either order both end in Dying, so the order
    // of changes cannot revive anyone. A death inside an end turn acts at once, while the mover's
    // own death inside its move answer leaves it Moving until the path ends. A clip ending while
    // ability 7 is armed must not disarm it.
    const std::vector<Row> rows = {
        {"ability chosen", S::Ready, true, ui_ability(7), 7},
        {"no ability chosen", 7, true, ui_ability(no_ability), S::Ready},
        {"ability while moving", S::Moving, true, ui_ability(7), S::Moving},
        {"ability while dying", S::Dying, true, ui_ability(7), S::Dying},
        {"ability, not selected", S::Ready, false, ui_ability(7), S::Ready},
        {"add hero disarms", 7, true, add_hero, S::Ready},
        {"add hero while moving", S::Moving, true, add_hero, S::Moving},
        {"move answer", S::Ready, false, server(R::MoveCharacter{"c", {{1, 1}}, 1, {}, false}), S::Moving},
        {"ability answer", 7, false, server(R::Ability{"c", model::AbilityId(7), {1, 1}, {}, {}}), S::Attacking},
        {"end turn ends an attack", S::Attacking, false, server(R::EndTurn{"me", 0, {}}), S::Ready},
        {"end turn leaves a walk", S::Moving, false, server(R::EndTurn{"me", 0, {}}), S::Moving},
        {"end turn leaves a death", S::Dying, false, server(R::EndTurn{"me", 0, {}}), S::Dying},
        {"selected", S::Spawning, false, select, S::Ready},
        {"selected while dying", S::Dying, false, select, S::Dying},
        {"path ends", S::Moving, false, arrive(false, false), S::Ready},
        {"path ends with a hit", S::Moving, false, arrive(false, true), S::Hit},
        {"path ends in death", S::Moving, false, arrive(true, true), S::Dying},
        {"attack clip ends", S::Attacking, false, clip_ends, S::Ready},
        {"clip ends while armed", 7, false, clip_ends, 7},
        {"damage", S::Ready, false, applied({damage("c")}), S::Hit},
        {"damage then death", S::Ready, false, applied({damage("c"), death("c")}), S::Dying},
        {"death then damage", S::Ready, false, applied({death("c"), damage("c")}), S::Dying},
        {"a change for someone else", S::Ready, false, applied({death("x")}), S::Ready},
        {"death in an end turn", S::Ready, false, server(R::EndTurn{"me", 0, {death("c")}}), S::Dying},
        {"the mover's own death waits", S::Ready, false,
         server(R::MoveCharacter{"c", {{1, 1}}, 1, {death("c")}, false}), S::Moving},
        // Dying is final, whatever arrives after it.
        {"move answer while dying", S::Dying, false, server(R::MoveCharacter{"c", {{1, 1}}, 1, {}, false}), S::Dying},
        {"ability answer while dying", S::Dying, false, server(R::Ability{"c", model::AbilityId(7), {1, 1}, {}, {}}),
         S::Dying},
        {"path ends while dying", S::Dying, false, arrive(false, false), S::Dying},
        {"path ends with a hit while dying", S::Dying, false, arrive(false, true), S::Dying},
        {"a hit while dying", S::Dying, false, applied({damage("c")}), S::Dying},
    };
    // A single character runs through the whole table, so each row has to clear what the row
    // before left on it.
    const engine::Entity c = spawn("c", {2, 1});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        w().remove<CurrentCharacter>(c);
        // A leftover death or hit marker would take effect at the next row's path end and give it
        // the wrong final state.
        w().remove<DeathAfterMove>(c);
        w().remove<HitAfterMove>(c);
        battle.frame();
        // Selection comes first and gets its own frame because selecting can itself write Ready;
        // done after the starting state is set, it could overwrite it.
        if (row.selected) {
            w().insert(c, CurrentCharacter{});
            battle.frame();
        }
        set_state(c, row.from);
        battle.frame();
        row.trigger(*this, c);
        battle.frame();
        // The cast makes a failure print numbers; an 8-bit value would be printed as a character.
        EXPECT_EQ(int(state(c)), int(row.to));
        // An action left alive would carry its changes into the following rows.
        for (engine::Entity action : battle.with<AbilityActionComponent>()) w().despawn(action);
    }
}

TEST(CharacterAnimationChoice, EachStateAsksForItsClip) {
    struct Row {
        std::uint8_t state;
        bool lifted;
        std::uint8_t clip;
        bool repeat, short_clip, death;
    };
    // The values after the state are lifted, clip number, repeat, short clip and death. State 12
    // has no name of its own and stands for an armed ability, which idles like Ready. A lifted
    // character that moves keeps the idle clip 5 in place of the walk clip 1. Only idling and
    // walking loop.
    for (const Row& row : std::vector<Row>{{S::Ready, false, 5, true, false, false},
                                           {S::Reserved, false, 5, true, false, false},
                                           {12, false, 5, true, false, false},
                                           {S::Moving, false, 1, true, false, false},
                                           {S::Moving, true, 5, true, false, false},
                                           {S::Attacking, false, 0, false, false, false},
                                           {S::Hit, false, 3, false, false, false},
                                           {S::Dying, false, 2, false, true, true},
                                           {S::Spawning, false, 4, false, true, false}}) {
        SCOPED_TRACE(int(row.state));
        const CharacterAnimationDescriptor d = animation_for_state(row.state, row.lifted);
        EXPECT_EQ(d.clip_number, row.clip);
        EXPECT_EQ(d.repeat, row.repeat);
        EXPECT_EQ(d.short_clip, row.short_clip);
        EXPECT_EQ(d.death, row.death);
    }
}

// A character whose model holds an animation player, with six loaded clips of 1 s.
struct Animated : Battle {
    engine::Entity character, model_player;
    // The order counts: the clips are loaded before the character asks for one, the turn is passed
    // before the spawn so that the character is the opponent's, and the model's player is attached
    // once the character exists.
    void SetUp() override {
        Battle::SetUp();
        load_warrior_clips(w());
        end_turn("them");
        character = spawn("a", {1, 2});  // the opponent's: not selected, so its spawn clip plays out
        model_player = give_model_player(w(), character);
    }
    // The clip the player runs, by its number.
    int playing_clip() {
        const auto* graph = w().get<engine::AnimationGraphHandle>(model_player);
        const engine::AnimationPlayer& player = *w().get<engine::AnimationPlayer>(model_player);
        // Returns -1 while no graph is linked or nothing is active, and -2 at the end if the
        // active clip is none of the six.
        if (!graph || player.active.empty()) return -1;
        // The player knows only a node index, so the clip is found through the graph: the first
        // active animation gives the index, and that node holds the clip handle to compare.
        const auto& node = w().resource<engine::Assets<engine::AnimationGraph>>().get(graph->handle)->nodes[player.active.begin()->first];
        const auto& assets = w().resource<common::AssetsResource>().warrior_assets;
        const engine::Handle<engine::AnimationClip> clips[] = {assets.animation0_clip, assets.animation1_clip, assets.animation2_clip,
                                                               assets.animation3_clip, assets.animation4_clip, assets.animation5_clip};
        for (int i = 0; i < 6; ++i)
            if (clips[i] == node.clip) return i;
        return -2;
    }
    // Time goes by as the engine's animation step would count it.
    void step(float seconds) {
        // The clock moves before the frame, so the systems see the new time in that same frame.
        advance_model_player(w(), model_player, seconds);
        battle.frame();
    }
};

TEST_F(Animated, SpawnPlaysHalfASecondThenTheIdleLoop) {
    battle.frame();  // the player is linked
    battle.frame();  // the spawn clip starts, the idle loop waits
    EXPECT_EQ(playing_clip(), 4);
    EXPECT_EQ(*w().get<engine::Visibility>(character), engine::Visibility::Hidden);
    // The descriptor on the character is a request still waiting its turn: clip 5 is asked for
    // while clip 4 plays.
    ASSERT_TRUE(w().get<CharacterAnimationDescriptor>(character));
    EXPECT_EQ(w().get<CharacterAnimationDescriptor>(character)->clip_number, 5);
    step(0.1f);
    EXPECT_EQ(*w().get<engine::Visibility>(character), engine::Visibility::Visible) << "shown once the clip runs";
    // Starts at 0.1 to count the step already taken above.
    float played = 0.1f;
    bool signalled = false;
    // The limit of 20 steps, two seconds in all, lets a clip that never changes fail the checks
    // below and not hang the test.
    for (int i = 0; i < 20 && playing_clip() != 5; ++i) {
        step(0.1f);
        played += 0.1f;
        // Collected over the steps because the signal could come and go within the loop, where a
        // single check at the end would miss it.
        signalled = signalled || w().get<common::RemoveComponent<CharacterAnimation>>(character);
    }
    EXPECT_EQ(playing_clip(), 5);
    EXPECT_GE(played, 0.5f);
    // The clip is one second long, so playing it in full would take this to about 1.0. The gap
    // between 0.5 and 0.95 leaves room for the few steps the switch takes.
    EXPECT_LT(played, 0.95f) << "a short clip ends at half a second, not at its end";
    EXPECT_FALSE(signalled) << "a request waited: no end signal";
    EXPECT_TRUE(w().get<CharacterAnimation>(character)->repeat);

    // A hit ends the loop at once; its own end, with nothing waiting, returns the character to ready.
    set_state(character, S::Hit);
    // Small steps keep the switch to the hit clip from using up much of the clip itself.
    for (int i = 0; i < 5 && playing_clip() != 3; ++i) step(0.016f);
    EXPECT_EQ(playing_clip(), 3);
    for (int i = 0; i < 20 && state(character) != S::Ready; ++i) step(0.1f);
    EXPECT_EQ(state(character), S::Ready) << "the hit is over";
    const engine::ActiveAnimation& held = w().get<engine::AnimationPlayer>(model_player)->active.begin()->second;
    // With no request waiting when the hit ends, the player is not emptied but paused on a pose,
    // which holds the model until the idle request made by Ready takes over.
    EXPECT_TRUE(held.paused);
    EXPECT_FLOAT_EQ(held.seek_time, 0.5f) << "the pose at half a second";
    for (int i = 0; i < 5 && playing_clip() != 5; ++i) step(0.016f);
    EXPECT_EQ(playing_clip(), 5);
}

TEST_F(Animated, TheDeathClipRemovesTheCharacter) {
    battle.frame();
    battle.frame();
    set_state(character, S::Dying);
    // The spawn clip is still running when the state changes, so the death clip may have to wait
    // for it; the loop allows two seconds for that.
    for (int i = 0; i < 20 && playing_clip() != 2; ++i) step(0.1f);
    EXPECT_EQ(playing_clip(), 2);
    // Nothing signals the end by hand here: the mark must come from the death clip running out.
    for (int i = 0; i < 20 && !w().get<common::RemovedEntity>(character); ++i) step(0.1f);
    EXPECT_TRUE(w().get<common::RemovedEntity>(character));
}

// Its path ends while the death clip plays: the death still ends it.
TEST_F(Animated, AHeroKilledOnItsWayDiesAndGoes) {
    // Waits for the idle loop so that the spawn clip cannot delay the walk or the death clip.
    for (int i = 0; i < 40 && playing_clip() != 5; ++i) step(0.1f);
    ASSERT_EQ(playing_clip(), 5) << "idle after its spawn";
    battle.send(NetworkServerResponse{NetworkServerResponse::MoveCharacter{"a", {{2, 2}}, 1, {}, false}});
    // Two short steps let the move begin, so the death lands on a hero already under way.
    step(0.016f);
    step(0.016f);
    AbilityActionComponent killing;
    // This death comes from a separate action and not from the move answer, so it is not held back
    // until arrival.
    killing.character_changes = {death("a")};
    w().spawn(std::move(killing), AbilityActionState::Applied, AbilityActionLanded{});
    bool walked = false;  // the walk ended while the death clip still played
    for (int i = 0; i < 120 && !w().get<common::RemovedEntity>(character); ++i) {
        step(0.016f);
        // Catches the moment when the move is over but the character is not yet marked as removed.
        // It is remembered because later passes may no longer show it.
        walked = walked || (!w().get<CharacterMove>(character) && !w().get<common::RemovedEntity>(character));
        // Checked on each step: the end of a path normally leads to Ready, which would ask for the
        // idle clip and lose the death.
        EXPECT_EQ(int(state(character)), int(S::Dying));
    }
    EXPECT_TRUE(walked);
    EXPECT_TRUE(w().get<common::RemovedEntity>(character));
    // The character reached its destination, so the walk ran to its end and was not cut short by
    // the death.
    EXPECT_EQ(*w().get<BoardPositionComponent>(character), (BoardPositionComponent{2, 2}));
}

TEST_F(Battle, CharactersFaceWhereTheyWalkAimOrCast) {
    const engine::Entity walker = spawn("w", {1, 1});
    const engine::Entity aimer = spawn("a", {2, 2});
    end_turn("them");
    const engine::Entity enemy = spawn("e", {3, 3});
    struct Case {
        model::BoardPosition to;
        float angle;
    };
    // atan2(-dx, -dz): toward +z is half a turn, toward +x a quarter back.
    const float pi = std::numbers::pi_v<float>;
    // From (1, 1) to (3, 1), dx is 2 and dz is 0, so the angle is atan2(-2, 0) = -pi/2.
    for (const Case& c : std::vector<Case>{{{1, 3}, pi}, {{3, 1}, -pi / 2}, {{0, 1}, pi / 2}, {{1, 0}, 0.0f}}) {
        w().insert(walker, BoardMovement{{1, 1}, c.to});
        set_state(walker, S::Moving);
        battle.frame();
        // The difference is wrapped, not the yaw alone, because a half turn may read as pi or -pi;
        // those differ by a full turn, which wraps to zero.
        EXPECT_NEAR(wrap_angle(yaw(walker) - c.angle), 0.0f, 1e-5f);
    }
    const float before = yaw(walker);
    w().insert(walker, BoardMovement{{1, 1}, {1, 1}});
    battle.frame();
    EXPECT_NEAR(yaw(walker), before, 1e-6f) << "already there";

    // The aimer looks at the newest tile entered; its own cell and presses do not turn it.
    set_state(aimer, 7);
    // The walker is Ready, with no ability armed, so the pointer must not turn it.
    set_state(walker, S::Ready);
    const float ready_yaw = yaw(walker);
    // Three events in one frame: the later entry (2, 3) must win over (0, 0), and leaving (3, 2)
    // must not count although it comes last. From (2, 2) to (2, 3) is toward +z, hence pi.
    w().write_message(BoardEvent{BoardEventKind::PointerEntered, battle.tile_at(0, 0)});
    w().write_message(BoardEvent{BoardEventKind::PointerEntered, battle.tile_at(2, 3)});
    w().write_message(BoardEvent{BoardEventKind::PointerLeft, battle.tile_at(3, 2)});
    battle.frame();
    EXPECT_NEAR(wrap_angle(yaw(aimer) - pi), 0.0f, 1e-5f);
    EXPECT_NEAR(yaw(walker), ready_yaw, 1e-6f);
    w().write_message(BoardEvent{BoardEventKind::PointerEntered, battle.tile_at(2, 2)});
    // Looking at (0, 2) would give pi/2, so an aimer that followed presses would be caught by the
    // check below.
    w().write_message(BoardEvent{BoardEventKind::Pressed, battle.tile_at(0, 2)});
    battle.frame();
    EXPECT_NEAR(wrap_angle(yaw(aimer) - pi), 0.0f, 1e-5f);

    // The opponent turns toward its target; not on its own cell; the local caster not here.
    const float enemy_yaw = yaw(enemy);
    battle.send(NetworkServerResponse{NetworkServerResponse::Ability{"e", model::AbilityId(1), {3, 3}, {}, {}}});
    battle.frame();
    EXPECT_NEAR(yaw(enemy), enemy_yaw, 1e-6f);
    const float aimer_yaw = yaw(aimer);
    // Both casts go out before one frame. The enemy at (3, 3) turns toward (3, 0), which is angle
    // 0, while the local caster keeps its yaw; turning toward (0, 0) would have given it pi/4.
    battle.send(NetworkServerResponse{NetworkServerResponse::Ability{"e", model::AbilityId(1), {3, 0}, {}, {}}});
    battle.send(NetworkServerResponse{NetworkServerResponse::Ability{"a", model::AbilityId(1), {0, 0}, {}, {}}});
    battle.frame();
    EXPECT_NEAR(wrap_angle(yaw(enemy)), 0.0f, 1e-5f);
    EXPECT_NEAR(yaw(aimer), aimer_yaw, 1e-6f);
}

}  // namespace
}  // namespace velmorin::battle_testing
