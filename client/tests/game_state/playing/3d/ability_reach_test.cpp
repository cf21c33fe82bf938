// The armed ability's reach: which tiles are targets, what stops the line of
// sight, who refuses to be targeted, and the area around the aimed tile.
#include "battle_moves_testing.hpp"

#include "game_state/playing/3d/board_ability_reach.hpp"
#include "rules/targeting.hpp"

namespace velmorin::battle_testing {
namespace {

using model::AbilityId;
using model::BoardPosition;

struct Reach : MovesBattle {
    // The tests below repeat these two cells by hand in their blocker lists, so a change here must
    // be made there too.
    std::vector<BoardPosition> forbidden_cells() const override { return {{9, 9}, {14, 14}}; }
    engine::Entity caster;

    // The ability's id doubles as the unit's state value, so arming is just a state change, and
    // setting S::Ready disarms. The frame lets the systems react before a test reads targets or
    // colours.
    void arm(engine::Entity who, AbilityId ability) {
        set_state(who, static_cast<std::uint8_t>(ability));
        frame();
    }
    Cells targets() {
        Cells cells;
        for (const BoardPosition& cell : w().resource<AbilityTargets>().cells) cells.emplace(cell.i, cell.j);
        return cells;
    }
    // What the rules say with exactly these blockers.
    Cells reachable(BoardPosition from, AbilityId ability, const std::vector<BoardPosition>& blockers, bool obstacles) {
        // Asks the rules about each of the 256 tiles, giving the tests an expectation computed
        // apart from the AbilityTargets resource. The obstacles flag picks the candidates: false
        // skips {9, 9} and {14, 14}, true skips everything else. Blockers are passed separately,
        // so an obstacle can still block sight when it is no candidate.
        Cells cells;
        const auto forbidden = forbidden_cells();
        for (std::uint64_t i = 0; i < 16; ++i)
            for (std::uint64_t j = 0; j < 16; ++j) {
                const bool is_obstacle = std::find(forbidden.begin(), forbidden.end(), BoardPosition{i, j}) != forbidden.end();
                if (is_obstacle != obstacles) continue;
                if (rules::is_in_reach({i, j}, from, hero_with(), ability, {}, blockers)) cells.emplace(i, j);
            }
        return cells;
    }
};

model::AbilityEffect invisible() { return {model::AbilityEffect::Invisibility{{model::EffectDuration::Forever{}}}}; }

TEST_F(Reach, AlliesAndVisibleEnemiesBlockTheLineOfSightHiddenEnemiesDoNot) {
    caster = put("c", {5, 5});
    put("ally", {5, 7});
    put("seen", {5, 3}, true);
    put("unseen", {7, 5}, true, hero_with(), {invisible()});
    put("fogged", {3, 5}, true);
    // The fog is an entity of its own, tied to the enemy only by sharing the cell {3, 5}.
    w().spawn(FogComponent{}, BoardPositionComponent{3, 5});
    select(caster);
    arm(caster, AbilityId::CelestialHit);

    // The caster's own cell counts as a blocker too. {7, 5} and {3, 5} are left out because the
    // invisible and the fogged enemy must not affect the result.
    const std::vector<BoardPosition> blockers = {{9, 9}, {14, 14}, {5, 5}, {5, 7}, {5, 3}};
    const Cells expected = reachable({5, 5}, AbilityId::CelestialHit, blockers, false);
    // Guards the comparison below: if dropping {5, 7} and {5, 3} changed nothing, it would pass
    // even with units that never block.
    EXPECT_NE(expected, reachable({5, 5}, AbilityId::CelestialHit, {{9, 9}, {14, 14}, {5, 5}}, false))
        << "the ally and the seen enemy must hide something";
    EXPECT_EQ(targets(), expected);
    EXPECT_EQ(colored(reach_color), expected);
}

TEST_F(Reach, ShieldedAndAlreadyHitCharactersAreNoTargets) {
    caster = put("c", {5, 5});
    const engine::Entity other_caster = put("c2", {6, 3});
    const engine::Entity shielded = put("s", {5, 6}, true, hero_with(),
                                        {model::AbilityEffect{model::AbilityEffect::Shield{
                                            model::SpecialState::Untargetable, {model::EffectDuration::Forever{}}}}});
    const engine::Entity hit = put("h", {6, 5}, true);
    // The entry pairs the ability with the caster who used it, which is why the same target is
    // open to c2 further down.
    w().get_mut<AbilityConstraintReceived>(hit)->constraints.emplace_back(std::uint8_t(AbilityId::CelestialHit), caster);
    select(caster);
    arm(caster, AbilityId::CelestialHit);
    EXPECT_FALSE(targets().contains({5, 6}));
    EXPECT_FALSE(targets().contains({6, 5})) << "once per hero, by this caster";
    // An empty tile as a control: without it, the two refusals above would also pass on an empty
    // target set.
    EXPECT_TRUE(targets().contains({6, 6}));
    EXPECT_EQ(w().get<CellColorState>(tile(5, 6))->value, 0);

    set_state(caster, S::Ready);
    select(other_caster);
    arm(other_caster, AbilityId::CelestialHit);
    EXPECT_TRUE(targets().contains({6, 5})) << "another caster may";
    (void)shielded;
}

TEST_F(Reach, TheAimedTargetAndItsAreaAndTheClearingOnDisarm) {
    caster = put("c", {5, 5});
    select(caster);
    arm(caster, AbilityId::CelestialHit);
    hover(5, 8);
    frame(2);
    EXPECT_EQ(w().get<CellColorState>(tile(5, 8))->value, area_color) << "the area covers its centre";
    // A plus shape: the aimed tile and its four direct neighbours. {5, 7} lies between caster and
    // target and shows the area colour, while {5, 6}, two tiles from the centre, keeps the reach
    // colour.
    EXPECT_EQ(colored(area_color), (Cells{{5, 8}, {4, 8}, {6, 8}, {5, 7}, {5, 9}}));
    EXPECT_TRUE(colored(reach_color).contains({5, 6}));

    hover(5, 12);  // out of reach: no aimed target, no area
    frame(2);
    EXPECT_TRUE(colored(area_color).empty());
    EXPECT_TRUE(colored(aimed_color).empty());

    set_state(caster, S::Ready);
    set_color(1, 1, 1);
    set_color(0, 15, 4);  // path and placement colours outlive the reach
    // The colours are set before this frame so that the clearing it triggers has the chance to
    // wipe them.
    frame();
    EXPECT_TRUE(targets().empty());
    EXPECT_TRUE(colored(reach_color).empty());
    EXPECT_EQ(colored(1), (Cells{{1, 1}}));
    EXPECT_EQ(colored(4), (Cells{{0, 15}}));
}

TEST_F(Reach, AnAbilityForObstaclesTargetsObstaclesOnly) {
    caster = put("c", {7, 9});
    select(caster);
    arm(caster, AbilityId::Mutation2);
    const Cells expected = reachable({7, 9}, AbilityId::Mutation2, {{9, 9}, {14, 14}, {7, 9}}, true);
    // Two empty sets would compare equal, so the obstacle must really be reachable from {7, 9}.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(targets(), expected);
    EXPECT_EQ(colored(reach_color), expected);
}

}  // namespace
}  // namespace velmorin::battle_testing
