// Abilities and their effects on a headless board: the server's answers become
// actions that land after their wait, effect lists follow the server's changes
// and count down at turn starts, and texts, traps, glyphs, fog, possession and
// recorded cells appear and go with them.
#include "battle_testing.hpp"

#include "game_state/playing/3d/ability_action.hpp"
#include "game_state/playing/3d/ability_effect.hpp"
#include "game_state/playing/3d/ability_effect_duration.hpp"
#include "game_state/playing/3d/ability_effect_fog.hpp"
#include "game_state/playing/3d/ability_effect_glyph.hpp"
#include "game_state/playing/3d/ability_effect_info.hpp"
#include "game_state/playing/3d/ability_effect_possession.hpp"
#include "game_state/playing/3d/ability_effect_record.hpp"
#include "game_state/playing/3d/ability_effect_trap.hpp"
#include "engine/log/log.hpp"
#include "game_state/loading/warmup.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_health_bar.hpp"
#include "game_state/common/user_data/settings_resource.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <cmath>

namespace velmorin::battle_testing {
namespace {

using namespace std::chrono_literals;
using model::AbilityEffect;
using model::AbilityId;
using model::CellChange;
using model::CharacterChange;
using model::EffectDuration;
using model::NetworkServerResponse;
using E = AbilityEffect;

// The count is part of an effect's equality, so the same effect with one turn left and with two
// turns left are different entries when lists are compared or removals matched.
EffectDuration turns(std::uint64_t n) { return EffectDuration{EffectDuration::ForTurnTimes{n}}; }
EffectDuration forever() { return EffectDuration{EffectDuration::Forever{}}; }
model::Characteristic stat(model::CharacteristicKind kind, std::int32_t amount) { return {kind, amount}; }

// The id travels inside the change, so one message can touch several characters, or name one that
// does not exist, as the "ghost" cases do.
CharacterChange added(std::string id, AbilityEffect effect) {
    return CharacterChange{CharacterChange::NewAbilityEffectReceived{std::move(id), std::move(effect)}};
}
// A removal carries the whole effect, since the entry to drop is found by equality and not by an
// index.
CharacterChange removed(std::string id, AbilityEffect effect) {
    return CharacterChange{CharacterChange::RemoveAbilityEffectReceived{std::move(id), std::move(effect)}};
}
CellChange on_cell(model::BoardPosition cell, AbilityEffect effect) {
    return CellChange{CellChange::NewAbilityEffectReceived{cell, std::move(effect)}};
}
AbilityEffect damage(std::uint32_t amount) { return AbilityEffect{E::Damage{amount}}; }
AbilityEffect aoe_trap() { return AbilityEffect{E::Trap{model::AbilityEffectTrap{model::AbilityEffectTrap::AoeDamage{10, 1}}}}; }

// Each test gets its own battle with two players on a 4 by 4 board, so valid cell indices run from
// 0 to 3. SetUp() ends with the local player's turn; the helpers send server messages and then run
// frames, and the tests read the resulting entities.
struct Effects : ::testing::Test {
    BattleApp battle;
    engine::Entity camera;

    void SetUp() override {
        battle.world().spawn(common::PlayerComponent{player("me", 0)});
        battle.world().spawn(common::PlayerComponent{player("them", 1)}, common::Enemy{});
        battle.send(NetworkServerResponse{board_of(4, 4)});
        battle.frame();
        camera = w().spawn(engine::Camera3d{}, engine::Transform::from_xyz(7.5f, 12.0f, 20.0f),
                           engine::GlobalTransform{});
        // Gives "me" the turn, so characters spawned at the start of a test belong to the local
        // player.
        end_turn("me");
    }
    static model::Player player(std::string id, std::uint64_t order) {
        model::Player out;
        out.id = std::move(id);
        out.order = order;
        return out;
    }
    engine::World& w() { return battle.world(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) battle.frame();
    }
    // The argument names the player whose turn starts, not the one whose turn ends. The message
    // and its changes are read within the frame run here.
    void end_turn(const std::string& next, std::vector<CharacterChange> changes = {}) {
        battle.send(NetworkServerResponse{NetworkServerResponse::EndTurn{next, 0, std::move(changes)}});
        battle.frame();
    }
    // The message has no owner field, so a test calls end_turn("them") first when it wants an
    // opponent's character. The returned entity is a placeholder if no character with that id came
    // to exist.
    engine::Entity spawn(std::string id, model::BoardPosition cell, std::vector<CharacterChange> changes = {}) {
        model::Hero hero;
        battle.send(NetworkServerResponse{NetworkServerResponse::SpawnCharacter{hero, id, cell, 0, 0, std::move(changes)}});
        battle.frame();
        return named(id);
    }
    // Searches the live characters at each call, so it also works after the test's own entity
    // variables have gone out of scope.
    engine::Entity named(const std::string& id) {
        engine::Entity found = engine::Entity::placeholder();
        for (engine::Entity e : battle.with<CharacterComponent>())
            if (w().get<CharacterComponent>(e)->id == id) found = e;
        return found;
    }
    // Only sends, without running a frame. That lets a test put two answers into the same frame,
    // or choose itself when the answer is read; cast() is the version that waits for the impact.
    void ability(std::string caster, AbilityId id, model::BoardPosition target, std::vector<CharacterChange> changes,
                 std::vector<CellChange> cells = {}) {
        battle.send(NetworkServerResponse{
            NetworkServerResponse::Ability{std::move(caster), id, target, std::move(changes), std::move(cells)}});
    }
    // From the answer's frame to the frame of its impact, whichever clock the action keeps.
    void cast(std::string caster, AbilityId id, model::BoardPosition target, std::vector<CharacterChange> changes,
              std::vector<CellChange> cells = {}) {
        ability(std::move(caster), id, target, std::move(changes), std::move(cells));
        battle.frame();
        // The wait ends when no action is pending, whoever cast it. The limit of 200 frames keeps
        // an action that never lands from hanging the test.
        for (int n = 0; n < 200 && pending_action(); ++n) battle.frame();
    }
    // An applied action stays in the world for some frames before it is removed, so the state is
    // checked and not the mere presence of an action.
    bool pending_action() {
        for (engine::Entity action : battle.with<AbilityActionState>())
            if (*w().get<AbilityActionState>(action) == AbilityActionState::Pending) return true;
        return false;
    }
    // An empty path is allowed and moves nobody; many tests use it as the quickest way to bring
    // effect changes, which land within this one frame.
    void move(std::string id, std::vector<model::BoardPosition> path, std::vector<CharacterChange> changes = {}) {
        battle.send(NetworkServerResponse{NetworkServerResponse::MoveCharacter{std::move(id), std::move(path), 0, std::move(changes), false}});
        battle.frame();
    }
    // This refers to the live list in the component, so ask again after a frame and do not keep
    // the reference.
    const std::vector<AbilityEffect>& effects(engine::Entity e) { return w().get<AbilityEffectReceived>(e)->effects; }
};

// --- actions ---

TEST(AbilityActionTimer, AddsWholeMillisecondsAndSaturates) {
    // The timer is a 32-bit count of milliseconds. In the last row 4'294'967'000 plus 10'000 would
    // pass the maximum by 9'705, so it stops at 4'294'967'295; wrapping round to a small number
    // would make the action start its wait again.
    struct Case {
        std::uint32_t timer;
        std::chrono::nanoseconds delta;
        std::uint32_t after;
    };
    const Case cases[] = {
        {0, 16'666'666ns, 16},        // the remainder is dropped
        {240, 16ms, 256},
        {0, 400ms, 400},              // one long frame
        {5, 999'999ns, 5},            // under a millisecond adds nothing
        {4'294'967'000u, 10s, 4'294'967'295u},
    };
    for (const Case& c : cases) EXPECT_EQ(advance_action_timer(c.timer, c.delta), c.after) << c.timer;
}

// An opponent's trap is laid unseen: the one answer a spell does not time.
TEST_F(Effects, AGenericActionLandsAfterItsWaitAndGoesOnTheNextRun) {
    const engine::Entity target = spawn("h2", {1, 0});
    // The turn passes to the opponent before "e1" is spawned, which makes it an opponent's
    // character and its trap one that shows no spell.
    end_turn("them");
    const engine::Entity caster = spawn("e1", {0, 0});
    ability("e1", AbilityId::ZoneTrap, {1, 0}, {added("h2", damage(12))});
    battle.frame();
    std::vector<engine::Entity> actions = battle.with<AbilityActionComponent>();
    ASSERT_EQ(actions.size(), 1u);
    const engine::Entity action = actions.front();
    const AbilityActionComponent& made = *w().get<AbilityActionComponent>(action);
    EXPECT_EQ(made.caster, caster);
    EXPECT_EQ(made.caster_position, (model::BoardPosition{0, 0}));
    EXPECT_EQ(made.target_position, (model::BoardPosition{1, 0}));
    EXPECT_EQ(made.ability, static_cast<std::uint8_t>(AbilityId::ZoneTrap));
    // Without a spell component the action is timed by its own timer_ms, which the checks below
    // follow frame by frame.
    EXPECT_FALSE(w().get<AbilitySpellComponent>(action));

    auto state = [&] { return *w().get<AbilityActionState>(action); };
    // The action was made in the frame before with its timer at 0, and each frame adds 16 ms: 15 *
    // 16 = 240.
    frames(15);
    EXPECT_EQ(w().get<AbilityActionComponent>(action)->timer_ms, 240u);
    battle.frame();
    EXPECT_EQ(w().get<AbilityActionComponent>(action)->timer_ms, 256u);
    // The frame that brings the timer to 256 still leaves the action pending; the next one applies
    // it. A change in the order of counting and comparing shows up here.
    EXPECT_EQ(state(), AbilityActionState::Pending);
    EXPECT_TRUE(effects(target).empty()) << "nothing lands before the impact";
    battle.frame();
    EXPECT_EQ(state(), AbilityActionState::Applied);
    // Removal is marked one run after the action is applied, so other systems get a frame in which
    // they can see the applied state.
    EXPECT_FALSE(w().get<common::RemovedEntity>(action));
    battle.frame();
    EXPECT_TRUE(w().get<common::RemovedEntity>(action));
    EXPECT_EQ(effects(target), std::vector<AbilityEffect>{damage(12)});
    // The mark does not take the entity away at once; a few frames later it is gone.
    frames(4);
    EXPECT_TRUE(battle.with<AbilityActionComponent>().empty());
}

// --- the server's order ---

// A cast and End turn at once: the answer's state lands before the turn starts, so the turn start
// counts its one-turn shield out as the server did; the spell, the hit and the texts keep their time.
TEST_F(Effects, AnAnswerOvertakenByTheTurnsEndLandsBeforeTheTurnStart) {
    spawn("h1", {0, 0});
    const engine::Entity h2 = spawn("h2", {3, 3});
    const AbilityEffect shield{E::Shield{model::SpecialState::Immunity, turns(1)}};
    // The two effects are told apart by the turn start: damage has no duration and stays in the
    // list, while the one-turn shield is counted out.
    ability("h1", AbilityId::Fireball, {3, 3}, {added("h2", damage(5)), added("h2", shield)});
    // One frame lets the answer be read and its action made, so the turn's end arrives while the
    // fireball is in flight.
    battle.frame();
    end_turn("them");
    EXPECT_EQ(effects(h2), std::vector<AbilityEffect>{damage(5)}) << "landed, and its shield counted out";
    EXPECT_TRUE(pending_action()) << "the spell still flies";
    // The effect list is already up to date here, but the character's reaction and the floating
    // texts still wait for the impact.
    EXPECT_NE(w().get<CharacterState>(h2)->value, CharacterState::Hit);
    EXPECT_TRUE(battle.with<AbilityEffectCharacteristicChange>().empty());

    for (int n = 0; n < 200 && pending_action(); ++n) battle.frame();
    battle.frame();
    EXPECT_EQ(w().get<CharacterState>(h2)->value, CharacterState::Hit) << "the hit is the impact's";
    EXPECT_FALSE(battle.with<AbilityEffectCharacteristicChange>().empty());
    // Well past the impact, the list is read again: the changes were applied early, and the impact
    // must not apply them a second time.
    frames(125);  // two seconds on
    EXPECT_EQ(effects(h2), std::vector<AbilityEffect>{damage(5)}) << "nothing lands twice";
}

// Whatever the server sends after an answer meets the world as that answer left it, however long
// its spell still flies: removals find what it added, the turn start counts what it laid, a move
// springs its trap and starts where it put the mover.
TEST(ServerOrder, AnAnswersStateLandsBeforeALaterMessage) {
    // Deriving from the fixture gives the table a battle it can create anew for each row. The
    // empty TestBody() is required because it is pure virtual in the test base class.
    struct Order : Effects {
        void TestBody() override {}
    };
    const AbilityEffect hidden{E::Invisibility{forever()}};
    const AbilityEffect glyph{E::Glyph{model::GlyphEffect{model::GlyphEffect::PA{1}}, turns(1)}};
    // Builds the row's first step. The lambda captures the lists by value, since it runs long
    // after the arguments of this call are gone.
    auto fireball = [](std::vector<CharacterChange> changes, std::vector<CellChange> cells = {}) {
        return [=](Order& t) { t.ability("h1", AbilityId::Fireball, {3, 3}, changes, cells); };
    };
    // Looks the effect up by equality in h2's current list. The effect lasts forever, so only a
    // removal can make it vanish, never a turn start.
    auto still_hidden = [&](Order& t) {
        const std::vector<AbilityEffect>& list = t.effects(t.named("h2"));
        return std::find(list.begin(), list.end(), hidden) != list.end();
    };
    // A row is an answer, a message that overtakes it, and a check made after both have played
    // out. Some rows also check inside the later step, while the spell is still in flight.
    struct Row {
        const char* name;
        std::function<void(Order&)> answer, later;
        std::function<void(Order&)> check;
    };
    const std::vector<Row> rows = {
        {"a removal the turn's end carries", fireball({added("h2", hidden)}),
         [&](Order& t) { t.end_turn("them", {removed("h2", hidden)}); },
         [&](Order& t) { EXPECT_FALSE(still_hidden(t)); }},
        {"a removal a move carries", fireball({added("h2", hidden)}),
         [&](Order& t) { t.move("h2", {{3, 2}}, {removed("h2", hidden)}); },
         [&](Order& t) { EXPECT_FALSE(still_hidden(t)); }},
        // The opponent's trap shows no spell: it lands 251 ms after it is read, before the fireball.
        {"a removal by a later answer that lands first", fireball({added("h2", hidden)}),
         [&](Order& t) { t.ability("foe", AbilityId::ZoneTrap, {3, 3}, {removed("h2", hidden)}); },
         [&](Order& t) { EXPECT_FALSE(still_hidden(t)); }},
        {"a one-turn glyph the turn's end counts out", fireball({}, {on_cell({2, 2}, glyph)}),
         [&](Order& t) { t.end_turn("them"); },
         [&](Order& t) { EXPECT_TRUE(t.battle.with<GlyphComponent>().empty()); }},
        // A message that carries no change of the answer's kind still comes after it.
        {"any later message, gold alone", fireball({}, {on_cell({2, 2}, glyph)}),
         [&](Order& t) {
             t.battle.send(NetworkServerResponse{NetworkServerResponse::PlayerGold{"me", 40}});
             t.battle.frame();
             EXPECT_TRUE(t.pending_action()) << "the spell still flies";
             // The gold message has nothing to do with cells, yet the glyph is already there in
             // its frame, before the spell lands. The check after the impact then makes sure there
             // is still one and not two.
             EXPECT_EQ(t.battle.with<GlyphComponent>().size(), 1u);
         },
         [&](Order& t) { EXPECT_EQ(t.battle.with<GlyphComponent>().size(), 1u) << "laid once"; }},
        {"a trap a later move springs", fireball({}, {on_cell({3, 2}, aoe_trap())}),
         [&](Order& t) { t.move("h2", {{3, 2}}); },
         [&](Order& t) { EXPECT_TRUE(t.battle.with<TrapComponent>().empty()); }},
        {"a walk from the cell it was pulled to",
         [](Order& t) {
             // The answer pulls h2 from (3, 3) to (1, 3); the walk that follows is only possible
             // in a straight line from there.
             t.ability("h1", AbilityId::Attraction, {3, 3}, {CharacterChange{CharacterChange::Position{"h2", {1, 3}}}});
         },
         [&](Order& t) {
             t.move("h2", {{1, 2}, {1, 1}});
             // Right after the move is read, h2 stands where the pull put it. The walk along (1,
             // 2) and (1, 1) starts from that cell and ends at (1, 1), as the final check
             // confirms.
             EXPECT_EQ(*t.w().get<BoardPositionComponent>(t.named("h2")), (BoardPositionComponent{1, 3}));
         },
         [&](Order& t) {
             const engine::Entity h2 = t.named("h2");
             EXPECT_EQ(*t.w().get<BoardPositionComponent>(h2), (BoardPositionComponent{1, 1}));
             // Cell indices double as world coordinates, i for x and j for z, so the model must
             // stand at (1, 1) along with its board position.
             EXPECT_NEAR(t.w().get<engine::Transform>(h2)->translation.x, 1.0f, 1e-4f);
             EXPECT_NEAR(t.w().get<engine::Transform>(h2)->translation.z, 1.0f, 1e-4f);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh battle for every row. The test framework did not create this object as a running
        // test, so SetUp() has to be called by hand.
        Order t;
        t.SetUp();
        t.spawn("h1", {0, 0});
        t.spawn("h2", {3, 3});
        // The turn goes to the opponent and back so that "foe" belongs to them while h1 and h2 are
        // the local player's.
        t.end_turn("them");
        t.spawn("foe", {0, 3});
        t.end_turn("me");
        t.frames(40);  // the spawn clips
        row.answer(t);
        // This frame lets the answer be read before the later message is sent; the row is about
        // that order.
        t.battle.frame();
        row.later(t);
        t.battle.frame();
        // At 16 ms a frame this is two seconds, long enough for the spell to land, so a change
        // applied twice would be visible in the check.
        t.frames(125);
        row.check(t);
    }
}

// The server's answers are outside input: what cannot be applied is skipped, once said, and the rest lands.
TEST_F(Effects, AnswerEntriesForNobodyOrOffTheBoardAreSkippedWithOneWarningEach) {
    // Collects the log lines, so the test can count warnings by their level and a piece of their
    // text.
    engine::log::CaptureLogs logs(false);
    const engine::Entity h1 = spawn("h1", {0, 0});
    const engine::Entity h2 = spawn("h2", {1, 0});
    end_turn("them");
    spawn("e1", {3, 3});
    const AbilityEffect fog{E::Fog{turns(2)}};
    // The largest unsigned 64-bit index tests that a cell far outside the board is refused by its
    // true value and not after being narrowed to a smaller type.
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();

    // A generic action (the opponent's trap) and a spell action (ours) are both checked.
    cast("e1", AbilityId::ZoneTrap, {1, 0},
         {CharacterChange{CharacterChange::Position{"h2", {9, 9}}}, CharacterChange{CharacterChange::Thrown{"h2", {huge, 0}}},
          added("ghost", damage(1)), added("h2", damage(5))},
         {on_cell({7, 7}, fog), on_cell({1, 1}, fog)});
    cast("h1", AbilityId::LongShot, {1, 0},
         {CharacterChange{CharacterChange::Lifted{"h2", {4, 0}}}, added("h2", damage(6))}, {on_cell({0, 4}, fog)});
    frames(2);
    // Each damage entry stands in the same list as refused entries and after them, so a bad entry
    // must not end the handling of the rest.
    EXPECT_EQ(effects(h2), (std::vector<AbilityEffect>{damage(5), damage(6)}));
    EXPECT_EQ(*w().get<BoardPositionComponent>(h2), (BoardPositionComponent{1, 0}));
    EXPECT_FALSE(w().get<CharacterLifted>(h2));
    // Three fogs were sent, at (7, 7), (1, 1) and (0, 4). Only the middle one is on the board, so
    // one remains.
    const std::vector<engine::Entity> fogs = battle.with<FogComponent>();
    ASSERT_EQ(fogs.size(), 1u);
    EXPECT_EQ(battle.parent_of(fogs[0]), battle.tile_at(1, 1));
    // The five are the move to (9, 9), the throw to the huge index and the fog at (7, 7) from the
    // trap, then the lift to (4, 0) and the fog at (0, 4) from the spell. Index 4 is the first one
    // outside a 4 by 4 board.
    EXPECT_EQ(logs.count(engine::log::Level::Warn, "off the board"), 5u);
    EXPECT_EQ(logs.count(engine::log::Level::Warn, "character h2 moved to (9, 9)"), 1u);
    EXPECT_EQ(logs.count(engine::log::Level::Warn, "cell change at (7, 7)"), 1u);
    EXPECT_EQ(logs.count(engine::log::Level::Warn, "for unknown character ghost"), 1u);

    // The battle goes on.
    end_turn("me");
    // An ordinary move and an ordinary spell still work afterwards, which shows that the refused
    // entries left nothing stuck.
    move("h1", {{0, 1}});
    frames(2);
    EXPECT_EQ(*w().get<BoardPositionComponent>(h1), (BoardPositionComponent{0, 1}));
    cast("h1", AbilityId::LongShot, {1, 0}, {added("h2", damage(7))});
    EXPECT_EQ(effects(h2).size(), 3u);
}

// Its damage, deaths and cells land; nothing is drawn or recorded for a caster nobody knows.
TEST_F(Effects, AnAnswerFromAnUnknownCasterLandsWithoutItsCaster) {
    engine::log::CaptureLogs logs(false);
    const engine::Entity h1 = spawn("h1", {0, 0});
    const engine::Entity h2 = spawn("h2", {1, 0});
    const AbilityEffect glyph{E::Glyph{model::GlyphEffect{model::GlyphEffect::Damage{3}}, turns(2)}};
    // Turns the tile at (3, 3) into a forbidden cell, a change to the board itself that has
    // nothing to do with the caster.
    const CellChange wall{CellChange::Modify{{3, 3}, model::CellState{model::CellState::Forbidden{}}}};
    // A spell ability and a once-per-hero one, both from nobody.
    ability("nobody", AbilityId::LongShot, {1, 0}, {added("h2", damage(9))}, {on_cell({2, 2}, aoe_trap()), wall});
    ability("nobody", AbilityId::Blindly, {0, 0}, {CharacterChange{CharacterChange::Death{"h1"}}},
            {on_cell({2, 1}, glyph)});
    battle.frame();
    // Both answers were sent before the same frame, and each gets its own action although neither
    // has a caster.
    ASSERT_EQ(battle.with<AbilityActionComponent>().size(), 2u);
    EXPECT_TRUE(battle.with<AbilitySpellComponent>().empty()) << "no spell without its caster";
    // Together with the frame that made the actions this stays under the generic wait: 12 * 16 =
    // 192 ms.
    frames(12);
    EXPECT_TRUE(effects(h2).empty()) << "not before the generic wait";
    // The remaining wait is short, so 20 frames are a generous limit and not a measure of the
    // delay.
    for (int n = 0; n < 20 && pending_action(); ++n) battle.frame();
    frames(2);
    EXPECT_EQ(effects(h2), std::vector<AbilityEffect>{damage(9)});
    EXPECT_EQ(w().get<CharacterState>(h2)->value, CharacterState::Hit);
    EXPECT_EQ(w().get<CharacterState>(h1)->value, CharacterState::Dying);
    EXPECT_TRUE(w().get<ForbiddenCell>(battle.tile_at(3, 3)));
    EXPECT_EQ(battle.with<GlyphComponent>().size(), 1u);
    EXPECT_TRUE(battle.with<TrapComponent>().empty()) << "a trap of nobody known could be the opponent's";
    // A once-per-hero use is stored as a pair of ability and caster entity. With no caster to put
    // in the pair, nothing is recorded on h1, which stood on the target cell.
    EXPECT_TRUE(w().get<AbilityConstraintReceived>(h1)->constraints.empty());
    // Each of the two answers carries several entries, but the unknown caster is reported once for
    // the answer as a whole.
    EXPECT_EQ(logs.count(engine::log::Level::Warn, "from unknown character nobody"), 2u) << "one warning an answer";
    EXPECT_EQ(logs.count(engine::log::Level::Warn, ""), 2u);
}

// --- effect lists ---

TEST_F(Effects, ListsFollowTheServersChangesWhereverTheyCome) {
    const AbilityEffect silence{E::Silence{turns(1)}};
    const engine::Entity a = spawn("a", {0, 0});
    // A spawn's changes for another character land at once; its own come with it.
    const engine::Entity b = spawn("b", {1, 0}, {added("a", silence), added("b", damage(2))});
    EXPECT_EQ(effects(a), std::vector<AbilityEffect>{silence});
    EXPECT_EQ(effects(b), std::vector<AbilityEffect>{damage(2)}) << "not twice";

    // A move's changes land in the frame the move is read.
    move("a", {{0, 1}, {0, 2}}, {added("a", silence), added("a", damage(1))});
    // Equal effects are kept as separate entries: the second silence is added beside the first and
    // does not merge with it or refresh it.
    EXPECT_EQ(effects(a), (std::vector<AbilityEffect>{silence, silence, damage(1)}));

    // A removal takes the first equal entry only; another count is another effect.
    end_turn("them", {removed("a", silence), removed("a", AbilityEffect{E::Silence{turns(2)}}),
                      removed("ghost", damage(1)), removed("b", damage(3))});
    // The removal of damage(3) matches nothing, because the amount is part of the comparison, and
    // damage has no duration for the turn start to count.
    EXPECT_EQ(effects(b), std::vector<AbilityEffect>{damage(2)});
    // The turn start also counted `silence` out.
    EXPECT_EQ(effects(a), std::vector<AbilityEffect>{damage(1)});

    // Added and taken away again in one list; what a turn brings is not counted at that turn's start.
    end_turn("me", {added("b", damage(5)), removed("b", damage(5)), added("b", silence)});
    // Within one list the changes apply in order, so damage(5) comes and goes. The one-turn
    // silence is still here because durations are counted before the turn's own changes are
    // applied; the next turn start drops it.
    EXPECT_EQ(effects(b), (std::vector<AbilityEffect>{damage(2), silence}));
    end_turn("them");
    EXPECT_EQ(effects(b), std::vector<AbilityEffect>{damage(2)});
}

TEST(EffectDurations, ATurnStartCountsDownWhatLastsAndDropsWhatRunsOut) {
    using K = model::CharacteristicKind;
    using model::EffectTargetFilter;
    using model::EffectTrigger;
    // An empty `after` means the effect must be gone from the list, as opposed to still present
    // with a lower count.
    struct Case {
        const char* what;
        AbilityEffect before;
        std::optional<AbilityEffect> after;  // none: gone
    };
    // Durations sit in different places, directly in the effect, in a target filter or in a
    // trigger, and each place gets its rows. Three turns become two and one turn becomes gone.
    // Zero turns is gone too, since taking one from an unsigned zero would make it last almost
    // forever. The last rows hold effects that carry a count but are left as they are.
    const Case cases[] = {
        {"characteristic, 3 turns", E{E::ChangeCharacteristic{stat(K::PA, -1), turns(3)}},
         E{E::ChangeCharacteristic{stat(K::PA, -1), turns(2)}}},
        {"characteristic, last turn", E{E::ChangeCharacteristic{stat(K::PA, -1), turns(1)}}, std::nullopt},
        {"zero turns", E{E::Invisibility{turns(0)}}, std::nullopt},
        {"forever", E{E::Shield{model::SpecialState::Immunity, forever()}},
         E{E::Shield{model::SpecialState::Immunity, forever()}}},
        {"glyph", E{E::Glyph{model::GlyphEffect{model::GlyphEffect::PA{1}}, turns(2)}},
         E{E::Glyph{model::GlyphEffect{model::GlyphEffect::PA{1}}, turns(1)}}},
        {"recorded cell", E{E::RecordedPosition{{2, 3}, turns(2)}}, E{E::RecordedPosition{{2, 3}, turns(1)}}},
        {"many, for new heroes", E{E::ApplyMany{EffectTargetFilter{EffectTargetFilter::NewHero{turns(4)}}}},
         E{E::ApplyMany{EffectTargetFilter{EffectTargetFilter::NewHero{turns(3)}}}}},
        {"many, for all", E{E::ApplyMany{EffectTargetFilter{EffectTargetFilter::All{}}}},
         E{E::ApplyMany{EffectTargetFilter{EffectTargetFilter::All{}}}}},
        {"damage on hit", E{E::AdditionnalDamage{3, EffectTrigger{EffectTrigger::OnDamageReceived{turns(1)}}}},
         std::nullopt},
        {"damage on spawn", E{E::AdditionnalDamage{3, EffectTrigger{EffectTrigger::OnHeroSpawn{turns(2)}}}},
         E{E::AdditionnalDamage{3, EffectTrigger{EffectTrigger::OnHeroSpawn{turns(1)}}}}},
        {"gold is never counted", E{E::AddGold{5, EffectTrigger{EffectTrigger::OnHeroSpawn{turns(1)}}}},
         E{E::AddGold{5, EffectTrigger{EffectTrigger::OnHeroSpawn{turns(1)}}}}},
        {"nor a change of one's own", E{E::ChangeCharacteristicSelf{stat(K::PM, 2), turns(1)}},
         E{E::ChangeCharacteristicSelf{stat(K::PM, 2), turns(1)}}},
        {"nor a regeneration", E{E::SpecialHeal{model::AbilityEffectSpecialHeal{model::AbilityEffectSpecialHeal::Regenerate{2, turns(1)}}}},
         E{E::SpecialHeal{model::AbilityEffectSpecialHeal{model::AbilityEffectSpecialHeal::Regenerate{2, turns(1)}}}}},
        {"nor a saved position", E{E::SavePosition{turns(1)}}, E{E::SavePosition{turns(1)}}},
    };
    std::vector<AbilityEffect> list;
    std::vector<AbilityEffect> expected;
    for (const Case& c : cases) {
        // Every case is first counted alone, so a failure names its effect; all of them are then
        // counted in one list below.
        std::vector<AbilityEffect> one{c.before};
        count_down_effects(one);
        EXPECT_EQ(one.size(), c.after ? 1u : 0u) << c.what;
        // Guards front() when an effect that should have stayed was dropped; the size check above
        // has already reported that.
        if (c.after && !one.empty()) {
            EXPECT_EQ(one.front(), *c.after) << c.what;
        }
        list.push_back(c.before);
        if (c.after) expected.push_back(*c.after);
    }
    // Dropped and kept effects are mixed here, so this also catches an entry skipped while another
    // is being erased.
    count_down_effects(list);
    EXPECT_EQ(list, expected) << "the rest keep their order";
    std::vector<AbilityEffect> at_max{E{E::Fog{turns(std::numeric_limits<std::uint64_t>::max())}}};
    count_down_effects(at_max);
    // The largest possible count just goes down by one: it is not taken for "forever" and does not
    // overflow.
    EXPECT_EQ(at_max.front(), E{E::Fog{turns(std::numeric_limits<std::uint64_t>::max() - 1)}});
}

TEST_F(Effects, OncePerHeroUsesAreRecordedOnTheTargetUntilTheNextTurn) {
    const engine::Entity caster = spawn("h1", {0, 0});
    const engine::Entity target = spawn("h2", {2, 0});
    // The change list is empty, so the target can only be found through the character standing on
    // the target cell.
    ability("h1", AbilityId::Blindly, {2, 0}, {});
    ability("h1", AbilityId::Blindly, {3, 3}, {});    // an empty cell
    ability("h1", AbilityId::LongShot, {2, 0}, {});   // no such constraint
    frames(2);
    const auto& records = w().get<AbilityConstraintReceived>(target)->constraints;
    ASSERT_EQ(records.size(), 1u);
    // The record pairs the ability's number with the caster's entity, so the same ability used by
    // another hero would be a separate record.
    EXPECT_EQ(records.front(), std::make_pair(static_cast<std::uint8_t>(AbilityId::Blindly), caster));
    // The turn start clears the whole list; these records have no counter of their own.
    end_turn("them");
    EXPECT_TRUE(w().get<AbilityConstraintReceived>(target)->constraints.empty());
}

// --- floating texts ---

TEST(FloatingTexts, EachEffectHasItsTextAndColourInEitherLanguage) {
    using K = model::CharacteristicKind;
    struct Case {
        AbilityEffect effect;
        const char* english;
        const char* french;
        engine::Color color;
    };
    // Shared by Power, Resistance, Blocking, Dodge and Invocation, which have no colour of their
    // own.
    const engine::Color purple = engine::Color::srgb(0.8f, 0.55f, 1.0f, 1.0f);
    // Rows cover each form of the number: a gain gets a plus, a loss keeps its own minus, zero has
    // no sign, and damage is written with a space after the minus. Short names such as PA are the
    // same in both languages, while Health becomes "Vie".
    const Case cases[] = {
        {damage(12), "- 12", "- 12", engine::Color::srgb(1.0f, 0.2f, 0.2f, 1.0f)},
        {E{E::Heal{8}}, "+8", "+8", engine::Color::srgb(0.3f, 1.0f, 0.45f, 1.0f)},
        {E{E::ChangeCharacteristic{stat(K::PA, -1), turns(1)}}, "-1 PA", "-1 PA", engine::Color::srgb(0.35f, 0.65f, 1.0f, 1.0f)},
        {E{E::ChangeCharacteristicSelf{stat(K::PM, 2), turns(1)}}, "+2 PM", "+2 PM", engine::Color::srgb(0.45f, 1.0f, 0.35f, 1.0f)},
        {E{E::ChangeCharacteristic{stat(K::PO, 0), turns(1)}}, "0 PO", "0 PO", engine::Color::srgb(0.55f, 0.75f, 1.0f, 1.0f)},
        {E{E::ChangeCharacteristic{stat(K::Health, 5), forever()}}, "+5 Health", "+5 Vie", engine::Color::srgb(1.0f, 0.45f, 0.25f, 1.0f)},
        {E{E::ChangeCharacteristic{stat(K::Healing, 1), forever()}}, "+1 Healing", "+1 Soin", engine::Color::srgb(1.0f, 0.45f, 0.8f, 1.0f)},
        {E{E::ChangeCharacteristic{stat(K::Power, 2), forever()}}, "+2 Power", "+2 Puissance", purple},
        {E{E::ChangeCharacteristicSelf{stat(K::Resistance, -3), turns(2)}}, "-3 Resistance", "-3 Résistance", purple},
        {E{E::ChangeCharacteristic{stat(K::Blocking, 4), forever()}}, "+4 Blocking", "+4 Blocage", purple},
        {E{E::ChangeCharacteristic{stat(K::Dodge, 3), forever()}}, "+3 Dodge", "+3 Esquive", purple},
        {E{E::ChangeCharacteristic{stat(K::Invocation, 1), forever()}}, "+1 Invocation", "+1 Invocation", purple},
    };
    for (const Case& c : cases) {
        // The colour is checked for each language too, since it depends on the effect and not on
        // the words.
        for (const auto& [language, shown] : {std::pair{common::Language::English, c.english},
                                              std::pair{common::Language::French, c.french}}) {
            const std::optional<EffectText> text = effect_text(c.effect, language);
            ASSERT_TRUE(text) << shown;
            EXPECT_EQ(text->text, shown);
            EXPECT_EQ(text->color, c.color) << shown;
        }
    }
    // Some effects have no floating text at all; they give an empty result, and the caller spawns
    // nothing for them.
    EXPECT_FALSE(effect_text(E{E::Silence{turns(1)}}, common::Language::French));
    EXPECT_FALSE(effect_text(E{E::Dot{4, turns(2)}}, common::Language::English));

    // The outline copies: 0.1 behind the text as the camera sees it, 0.06 around it.
    const glm::quat turned = glm::angleAxis(0.7f, glm::normalize(glm::vec3{0.2f, 1.0f, 0.1f}));
    const glm::vec3 text{8.0f, 2.6f, 8.0f}, eye{-0.5f, 10.7f, -0.5f};
    // Offsets are in the text's own rotated frame, so the direction from eye to text is turned
    // back by the inverse rotation before it is compared with them.
    const glm::vec3 view = glm::normalize(glm::inverse(turned) * (text - eye));
    // The angle step is 30 degrees in radians, so twelve copies go once round the text.
    for (std::uint32_t k = 0; k < 12; ++k) {
        const glm::vec3 offset = text_layer_offset({1, float(k) * 0.5235988f, {}}, turned, text, eye);
        EXPECT_NEAR(glm::dot(offset, view), 0.1f, 1e-5f);
        // With the part along the view taken off, what remains is the sideways shift. Its length
        // is the same for all copies, which gives an outline of even width from any camera angle.
        EXPECT_NEAR(glm::length(offset - 0.1f * view), 0.06f, 1e-5f);
    }
    // Layer 0 is the text itself and must stay exactly in place, in front of its copies.
    EXPECT_EQ(text_layer_offset({0, 0.0f, {}}, turned, text, eye), glm::vec3(0.0f));
    EXPECT_NE(text_layer_offset({1, 0.0f, {}}, turned, text, eye), text_layer_offset({1, 3.14159f, {}}, turned, text, eye));

    // The scale grows with the distance to the camera, measured against 15.549206: twice that
    // distance gives 2 * 0.6 = 1.2. Near and far it is limited to factors of 0.8 and 2.2, so 0.5
    // gives 0.8 * 0.6 = 0.48, and 100, whose factor would be about 6.4, gives 1.32.
    EXPECT_FLOAT_EQ(text_distance_scale(2.0f * 15.549206f, 0.6f), 1.2f);
    EXPECT_FLOAT_EQ(text_distance_scale(0.5f, 0.6f), 0.48f);
    EXPECT_FLOAT_EQ(text_distance_scale(100.0f, 0.6f), 2.2f * 0.6f);
}

TEST_F(Effects, TextsStackPerCharacterRiseAndGoAfterTheirTime) {
    spawn("h1", {0, 0});
    spawn("h2", {2, 1});
    cast("h1", AbilityId::LongShot, {2, 1},
         {added("h2", damage(3)), added("h2", E{E::Heal{1}}), added("h2", damage(4)), added("h1", E{E::Silence{turns(1)}}),
          added("ghost", damage(1))});
    std::vector<engine::Entity> roots = battle.with<AbilityEffectCharacteristicChange>();
    // Five effects arrive but three texts appear: silence has no text, and "ghost" is nobody on
    // the board.
    ASSERT_EQ(roots.size(), 3u);
    for (engine::Entity root : roots) {
        const engine::Transform& t = *w().get<engine::Transform>(root);
        EXPECT_EQ(t.translation.x, 2.0f);
        EXPECT_EQ(t.translation.z, 1.0f);
        EXPECT_EQ(*w().get<engine::Visibility>(root), engine::Visibility::Hidden) << "until a mesh is built";
        const engine::Entity scale = w().get<engine::Children>(root)->entities.front();
        EXPECT_EQ(w().get<AbilityEffectTextScale>(scale)->base_scale, 0.6f);
        // One text and its twelve outline copies, each a child of the scaling node, so they grow
        // and shrink as one.
        EXPECT_EQ(w().get<engine::Children>(scale)->entities.size(), 13u);
    }
    frames(6);  // 0.1 s and more
    // The frame that carried it past 0.1 s grew it past full size; the next one sets it.
    EXPECT_NEAR(w().get<engine::Transform>(roots[0])->scale.x, 1.12f, 1e-4f);
    battle.frame();
    EXPECT_EQ(w().get<engine::Transform>(roots[0])->scale, glm::vec3(1.0f));
    // The glide to the stack heights starts on the frame after the spawn, and takes 0.1 s.
    std::vector<float> heights;
    for (engine::Entity root : roots) heights.push_back(w().get<engine::Transform>(root)->translation.y);
    // The order in which entities are listed need not follow the stack, so the heights are sorted
    // before they are compared.
    std::sort(heights.begin(), heights.end());
    ASSERT_EQ(heights.size(), 3u);
    // Texts that land together are stacked 1.02 apart: 2.6, 3.62 and 4.64.
    EXPECT_NEAR(heights[0], 2.6f, 0.02f);
    EXPECT_NEAR(heights[1], 3.62f, 0.02f);
    EXPECT_NEAR(heights[2], 4.64f, 0.02f);

    // A text in each of two frames: both at the first height.
    move("h2", {}, {added("h2", damage(1))});
    // move() runs a frame of its own, so the two texts are born in different frames. Stacking
    // counts only the texts of one frame, so the second starts at the first height again.
    move("h2", {}, {added("h2", damage(1))});
    frames(8);
    for (engine::Entity root : battle.with<AbilityEffectCharacteristicChange>()) {
        // The three earlier texts may still be alive, so they are left out.
        if (std::find(roots.begin(), roots.end(), root) != roots.end()) continue;
        // The limit lies between the first height of 2.6 and the second of 3.62, which leaves room
        // for the slow rise but not for a stacked text.
        EXPECT_LT(w().get<engine::Transform>(root)->translation.y, 2.9f);
    }

    frames(110);  // past 1.6 s, and the frames of removal
    EXPECT_TRUE(battle.with<AbilityEffectCharacteristicChange>().empty());

    // In French the texts read in French.
    w().insert_resource(common::SettingsResource{.language = common::Language::French});
    move("h2", {}, {added("h2", E{E::ChangeCharacteristic{stat(model::CharacteristicKind::Dodge, 2), forever()}})});
    std::vector<std::string> shown;
    for (engine::Entity layer : battle.with<AbilityEffectTextInfo>()) shown.push_back(w().get<engine::Text3d>(layer)->text);
    // All thirteen layers of the single text are listed, as the earlier texts have already been
    // removed.
    ASSERT_EQ(shown.size(), 13u);
    EXPECT_EQ(shown[0], "+2 Esquive");
}

// --- traps ---

TEST_F(Effects, OwnTrapsShowByGroupAndGoWhenACharacterStepsOnAnyOfThem) {
    spawn("h1", {0, 0});
    cast("h1", AbilityId::ZoneTrap, {2, 2},
         {}, {on_cell({1, 2}, aoe_trap()), on_cell({2, 2}, aoe_trap()), on_cell({3, 2}, aoe_trap()),
              on_cell({9, 9}, aoe_trap())});
    std::vector<engine::Entity> traps = battle.with<TrapComponent>();
    // Four traps were sent, but (9, 9) is off the board. The other three came with one action and
    // share its group, which later decides what disappears together.
    ASSERT_EQ(traps.size(), 3u);
    for (engine::Entity trap : traps) {
        EXPECT_EQ(w().get<TrapComponent>(trap)->group, 1u);
        EXPECT_EQ(w().get<engine::SceneRoot>(trap)->handle, w().resource<common::AssetsResource>().zone_trap_scene);
        const model::BoardPosition cell = w().get<TrapComponent>(trap)->position;
        EXPECT_EQ(battle.parent_of(trap), battle.tile_at(cell.i, cell.j));
    }
    // A second trap on the same cell, another group.
    cast("h1", AbilityId::SurgicalTrap, {2, 2}, {},
         {on_cell({2, 2}, E{E::Trap{model::AbilityEffectTrap{model::AbilityEffectTrap::Damage{18}}}})});
    ASSERT_EQ(battle.with<TrapComponent>().size(), 4u);

    // None of the next three steps springs a trap: an empty path ends nowhere, a walk that crosses
    // (2, 2) stops at (2, 3), and a lifted character is not set down. A trap reacts to where a
    // character comes to rest.
    move("h1", {});                          // nowhere
    move("h1", {{2, 2}, {2, 3}});            // only through
    cast("h1", AbilityId::LongShot, {3, 2},
         {CharacterChange{CharacterChange::Lifted{"h1", {3, 2}}}});  // lifting puts nobody down
    EXPECT_EQ(battle.with<TrapComponent>().size(), 4u);
    // The walk ends on (1, 2), a cell of the first group. Its three traps go together, including
    // the one on (2, 2), so the single trap left is the one of the second group on that same cell.
    move("h1", {{1, 1}, {1, 2}});
    EXPECT_EQ(battle.with<TrapComponent>().size(), 1u) << "the whole first group";
    // Being put on a cell by an ability counts as stepping on it, just like ending a walk there.
    cast("h1", AbilityId::LongShot, {2, 2}, {CharacterChange{CharacterChange::Position{"h1", {2, 2}}}});
    EXPECT_TRUE(battle.with<TrapComponent>().empty());

    // The opponent's traps stay unseen.
    end_turn("them");
    spawn("e1", {3, 3});
    cast("e1", AbilityId::ZoneTrap, {0, 3}, {}, {on_cell({0, 3}, aoe_trap())});
    // The trap is not shown to the local player even though its answer names the cell and has
    // landed.
    EXPECT_TRUE(battle.with<TrapComponent>().empty());
}

// --- glyphs and fog ---

TEST_F(Effects, GlyphsAndFogLieOnTheirCellsUntilTheirListsEmpty) {
    engine::log::CaptureLogs logs(false);
    spawn("h1", {0, 0});
    const AbilityEffect health_glyph{E::Glyph{model::GlyphEffect{model::GlyphEffect::Health{3}}, turns(1)}};
    const AbilityEffect fog{E::Fog{turns(2)}};
    // One glyph and one fog a cell for an action: what names the cell again is skipped, said once.
    cast("h1", AbilityId::LongShot, {2, 3}, {},
         {on_cell({2, 3}, health_glyph), on_cell({2, 3}, health_glyph), on_cell({2, 3}, fog), on_cell({2, 3}, fog),
          on_cell({8, 8}, fog)});
    // The count covers repeats on a cell within one action. The fog at (8, 8) is refused for being
    // off the board and is not among them, so each message says 1.
    EXPECT_EQ(logs.count(engine::log::Level::Warn, "Skipping 1 glyph effects of an ability on cells it names again"), 1u);
    EXPECT_EQ(logs.count(engine::log::Level::Warn, "Skipping 1 fog effects"), 1u);
    // Another action's glyph on the same cell lies over the first.
    cast("h1", AbilityId::LongShot, {2, 3}, {}, {on_cell({2, 3}, health_glyph), on_cell({1, 3}, health_glyph)});
    const std::vector<engine::Entity> glyphs = battle.with<GlyphComponent>();
    // One glyph from the first action and two from the second; the cell (2, 3) holds two, since
    // repeats are only skipped within an action.
    ASSERT_EQ(glyphs.size(), 3u);
    for (engine::Entity glyph : glyphs) {
        // The material is looked up through the handle, so the check is on the stored colour that
        // is really drawn with, translucent pink for a health glyph.
        const auto& material = *w().resource<engine::Assets<engine::StandardMaterial>>().get(
            w().get<engine::MeshMaterial3d<engine::StandardMaterial>>(glyph)->handle);
        EXPECT_EQ(material.base_color, engine::Color::srgb(1.0f, 0.08f, 0.58f, 0.2f));
        EXPECT_EQ(material.alpha_mode, engine::AlphaMode::Blend);
        // Each glyph keeps its own effect list, which the turn start counts down as it does a
        // character's; the glyph goes when that list becomes empty.
        EXPECT_EQ(effects(glyph), std::vector<AbilityEffect>{health_glyph});
        // Glyphs never fade: they share one square and one material a colour.
        EXPECT_EQ(w().get<engine::Mesh3d>(glyph)->handle, w().get<engine::Mesh3d>(glyphs[0])->handle);
        EXPECT_EQ(w().get<engine::MeshMaterial3d<engine::StandardMaterial>>(glyph)->handle,
                  w().get<engine::MeshMaterial3d<engine::StandardMaterial>>(glyphs[0])->handle);
    }
    EXPECT_EQ(battle.parent_of(glyphs[0]), battle.tile_at(2, 3));
    const std::vector<engine::Entity> fogs = battle.with<FogComponent>();
    // Of the three fogs sent, one is a repeat and one is off the board.
    ASSERT_EQ(fogs.size(), 1u);
    EXPECT_EQ(battle.parent_of(fogs[0]), battle.tile_at(2, 3));
    EXPECT_EQ(w().get<engine::Transform>(fogs[0])->translation, glm::vec3(0.0f, 0.0f, 0.2f));
    const auto& puffs = w().get<engine::Children>(fogs[0])->entities;
    ASSERT_EQ(puffs.size(), 8u);
    const auto& store = w().resource<engine::Assets<FogMaterial>>();
    for (std::uint32_t k = 0; k < 8; ++k) {
        const FogMaterial& material = *store.get(w().get<engine::MeshMaterial3d<FogMaterial>>(puffs[k])->handle);
        // The seed depends on the puff's number and the cell. On cell (2, 3) the cell adds 14.6 +
        // 9.3 = 23.9, so puff 0 has seed 23.9 and puff 7 has 11.9 + 23.9 = 35.8, both below the
        // wrap at 50.
        EXPECT_FLOAT_EQ(material.params.x, std::fmod(1.7f * float(k) + 2.0f * 7.3f + 3.0f * 3.1f, 50.0f));
        EXPECT_EQ(material.params.y, 0.8f);
        // Puffs must not catch the pointer, or the cell under the fog could no longer be hovered
        // or clicked.
        EXPECT_EQ(*w().get<engine::Pickable>(puffs[k]), engine::Pickable::ignore());
        EXPECT_EQ(w().get<engine::Transform>(puffs[k])->scale.z, 0.7f * fog_puffs[k].size);
        // The puffs differ only in material and transform; one mesh serves them all.
        EXPECT_EQ(w().get<engine::Mesh3d>(puffs[k])->handle, w().get<engine::Mesh3d>(puffs[0])->handle);
    }
    // A second fog on the cell puffs with the same materials.
    cast("h1", AbilityId::LongShot, {2, 3}, {}, {on_cell({2, 3}, fog)});
    const std::vector<engine::Entity> both = battle.with<FogComponent>();
    ASSERT_EQ(both.size(), 2u);
    // The order in which the two fogs are listed is not relied on, so the new one is picked as the
    // one that was not there before.
    const engine::Entity second = both[0] == fogs[0] ? both[1] : both[0];
    // Seeds come from puff and cell alone, so the same puff number on the same cell needs no new
    // material. One puff, number 3, stands for the rest.
    EXPECT_EQ(w().get<engine::MeshMaterial3d<FogMaterial>>(w().get<engine::Children>(second)->entities[3])->handle,
              w().get<engine::MeshMaterial3d<FogMaterial>>(puffs[3])->handle);

    end_turn("them");  // the glyphs' last turn; the fog has one more
    // The turn start empties the lists, and a further frame takes the entities with empty lists
    // away.
    frames(1);
    EXPECT_TRUE(battle.with<GlyphComponent>().empty());
    EXPECT_EQ(battle.with<FogComponent>().size(), 2u);
    // The fog began with two turns: the first turn start left it one, and this one uses it up.
    end_turn("me");
    frames(1);
    EXPECT_TRUE(battle.with<FogComponent>().empty());
    EXPECT_TRUE(battle.with<engine::MeshMaterial3d<FogMaterial>>().empty()) << "the puffs went with it";
}

TEST_F(Effects, TheFogMaterialIsDrawnByTheWarmUp) {
    // The resource maps an item's index to the material used to warm it up, so the fog has to be
    // found under the index of its own item.
    const auto& items = w().resource<loading::WarmupMaterialsResource>().by_item;
    EXPECT_TRUE(items.contains(loading::detail::warmup_item_index<loading::FogItem>()));
    EXPECT_TRUE(w().get_resource<engine::Assets<FogMaterial>>());
}

TEST(FogPuffs, SeedsStepByOneAndSevenTenthsAndWrapAtFifty) {
    // Checked on simple inputs first, then on the highest puff and cell 15, 15: 11.9 + 109.5 +
    // 46.5 = 167.9, which wraps to 17.9.
    EXPECT_FLOAT_EQ(fog_puff_seed(0, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(fog_puff_seed(1, 0, 0), 1.7f);
    EXPECT_FLOAT_EQ(fog_puff_seed(7, 15, 15), std::fmod(7.0f * 1.7f + 15.0f * 7.3f + 15.0f * 3.1f, 50.0f));
    EXPECT_LT(fog_puff_seed(7, 15, 15), 50.0f);
}

TEST(FogShader, FadesEdgeOnAndWhereTheNoiseIsThin) {
    // The camera looks along z, so a surface with its normal along x is seen exactly from the
    // side, while one with its normal along z faces the camera.
    const glm::vec3 camera{0.0f, 0.0f, 5.0f};
    // Seen edge-on: nothing.
    EXPECT_EQ(fog_material_color({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, camera, {0.0f, 0.8f, 0.0f, 0.0f}, 1.0f).a,
              0.0f);
    int thin = 0, seen = 0;
    // Two hundred points along a slanted line sample many values of the noise, and the bounds must
    // hold at each of them.
    for (int k = 0; k < 200; ++k) {
        const glm::vec3 at{0.013f * float(k), 0.007f * float(k), 0.0f};
        const glm::vec4 c = fog_material_color(at, {0.0f, 0.0f, 1.0f}, camera, {3.0f, 0.8f, 0.0f, 0.0f}, 2.0f);
        // Alpha may never pass the second parameter, 0.8 here. The darkest red is 0.9 * 0.78 =
        // 0.702 and the brightest blue 0.97, with a small allowance for rounding in the colour
        // bounds.
        EXPECT_LE(c.a, 0.8f);
        EXPECT_GE(c.r, 0.9f * 0.78f - 1e-5f);
        EXPECT_LE(c.b, 0.97f + 1e-5f);
        (c.a == 0.0f ? thin : seen)++;
    }
    // Without this, fog that was transparent everywhere would satisfy the bounds above.
    EXPECT_GT(seen, 0);
}

// --- possession and recorded cells ---

TEST_F(Effects, APossessorIsHiddenWhileItsHostWearsTheIndicator) {
    const engine::Entity host = spawn("host", {0, 0});
    const engine::Entity possessor = spawn("ghost", {1, 0});
    // The effect sits on the host and names the possessor by id, so hiding the possessor means
    // finding another character from the host's list.
    const AbilityEffect by_ghost{E::PossessedBy{"ghost"}};
    // Health bars are separate entities tied to a character by id, so hiding a character does not
    // hide its bar by itself; both are checked.
    auto bar_of = [&](const std::string& id) {
        engine::Entity found = engine::Entity::placeholder();
        for (engine::Entity bar : battle.with<CharacterHealthBar>())
            if (w().get<CharacterHealthBar>(bar)->character_id == id) found = bar;
        return *w().get<engine::Visibility>(found);
    };
    ASSERT_EQ(bar_of("ghost"), engine::Visibility::Inherited);
    // The second possessor does not exist. It must neither disturb the hiding of the first nor add
    // a second indicator.
    move("host", {}, {added("host", by_ghost), added("host", AbilityEffect{E::PossessedBy{"nobody"}})});
    frames(1);
    EXPECT_EQ(*w().get<engine::Visibility>(possessor), engine::Visibility::Hidden);
    EXPECT_EQ(bar_of("ghost"), engine::Visibility::Hidden);
    EXPECT_EQ(bar_of("host"), engine::Visibility::Inherited);
    // The marker sits on the possessor and records why it is hidden, so that the end of the
    // possession knows whom to show again.
    EXPECT_TRUE(w().get<HiddenByPossession>(possessor));
    EXPECT_FALSE(w().get<HiddenByPossession>(host));
    const std::vector<engine::Entity> indicators = battle.with<PossessionIndicator>();
    ASSERT_EQ(indicators.size(), 1u) << "one per host";
    EXPECT_EQ(battle.parent_of(indicators[0]), host);
    EXPECT_EQ(w().get<engine::Transform>(indicators[0])->translation, glm::vec3(0.0f, 1.6f, 0.0f));

    move("host", {}, {removed("host", by_ghost), removed("host", AbilityEffect{E::PossessedBy{"nobody"}})});
    // There is no extra frame between the move and these checks: character and bar come back in
    // the frame that reads the removal, while the indicator may take one more.
    EXPECT_EQ(*w().get<engine::Visibility>(possessor), engine::Visibility::Inherited);
    EXPECT_EQ(bar_of("ghost"), engine::Visibility::Inherited) << "in the same frame";
    EXPECT_FALSE(w().get<HiddenByPossession>(possessor));
    frames(1);
    EXPECT_TRUE(battle.with<PossessionIndicator>().empty());
}

TEST_F(Effects, OwnRecordedCellsAreMarkedAndFollowTheList) {
    const engine::Entity mine = spawn("h1", {0, 0});
    const AbilityEffect recorded{E::RecordedPosition{{2, 3}, turns(3)}};
    // Two cells are recorded at once, and only the earlier entry of the list gets a marker.
    move("h1", {}, {added("h1", recorded), added("h1", AbilityEffect{E::RecordedPosition{{1, 1}, turns(3)}})});
    frames(1);
    std::vector<engine::Entity> markers = battle.with<RecordedPositionMarker>();
    ASSERT_EQ(markers.size(), 1u) << "only the first recorded cell";
    EXPECT_EQ(battle.parent_of(markers[0]), battle.tile_at(2, 3));
    EXPECT_EQ(w().get<engine::Transform>(markers[0])->translation, glm::vec3(0.0f, 0.0f, -0.0001f));

    // Any change to the effect list, even damage, can lead to the marker being rebuilt. The old
    // one must be gone by then, or two would lie on the cell.
    move("h1", {}, {added("h1", damage(1))});
    frames(1);
    markers = battle.with<RecordedPositionMarker>();
    ASSERT_EQ(markers.size(), 1u) << "rebuilt on the same cell";
    EXPECT_EQ(battle.parent_of(markers[0]), battle.tile_at(2, 3));

    move("h1", {}, {added("h1", AbilityEffect{E::RecordedPosition{{9, 9}, turns(3)}})});
    // After the two removals the list holds the damage and the record for (9, 9). That record is
    // now the first one, and as its cell is off the board no marker is shown.
    move("h1", {}, {removed("h1", recorded), removed("h1", AbilityEffect{E::RecordedPosition{{1, 1}, turns(3)}})});
    frames(1);
    EXPECT_TRUE(battle.with<RecordedPositionMarker>().empty()) << "a cell off the board shows nothing";

    end_turn("them");
    // The effect comes with the spawn itself and names a valid cell, so the owner is the only
    // reason for the marker to be missing.
    spawn("e1", {3, 3}, {added("e1", recorded)});
    frames(1);
    EXPECT_TRUE(battle.with<RecordedPositionMarker>().empty()) << "the opponent's stay unseen";
    (void)mine;
}

}  // namespace
}  // namespace velmorin::battle_testing
