/*
 * Checks which cells an area covers and which cells an ability can reach. Area tests draw the
 * result of is_in_area as text and compare it with a picture, while reach tests go through a small
 * wrapper that puts the caster at (0, 0) with no effects or blockers unless told otherwise. Line
 * of sight is checked twice, by hand-picked cells and by comparing every placement on a small
 * board with a separate floating point rule. Further tests use coordinates near 2^32, 2^63 and
 * 2^64, where narrowed or wrapped arithmetic would give a different answer.
 */
#include "rules/targeting.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "builders.hpp"

namespace rules::test {
namespace {

using model::BoardPosition;
using A = model::AreaShape;
using K = CharacteristicKind;
// Also the value that 0 - 1 wraps to in an unsigned coordinate, which makes it the natural probe
// for a missing edge check.
constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();

// Draws rows i0..i1 and columns j0..j1 of an area: '#' inside, '.' outside.
// Also checks that nothing on the 16 x 16 board outside the window is inside.
std::string draw(const A& shape, BoardPosition centre, BoardPosition caster, std::uint64_t i0, std::uint64_t i1,
                 std::uint64_t j0, std::uint64_t j1) {
    // Each row starts with a newline instead of ending with one, so the result matches a raw
    // string whose picture begins on the line after the opening parenthesis and closes right after
    // its last cell.
    std::string out;
    for (std::uint64_t i = i0; i <= i1; ++i) {
        out += '\n';
        for (std::uint64_t j = j0; j <= j1; ++j) {
            out += is_in_area({i, j}, centre, shape, caster) ? '#' : '.';
        }
    }
    // A stray cell adds a line of text to the drawing, so the comparison with the expected picture
    // fails and the message names the cell. This is what lets a test show a small window and still
    // cover the whole board.
    for (std::uint64_t i = 0; i < 16; ++i) {
        for (std::uint64_t j = 0; j < 16; ++j) {
            const bool in_window = i >= i0 && i <= i1 && j >= j0 && j <= j1;
            if (!in_window && is_in_area({i, j}, centre, shape, caster)) {
                out += "\noutside the window: " + std::to_string(i) + "," + std::to_string(j);
            }
        }
    }
    return out;
}

// At least seven cells lie on every side, so the shapes drawn around it, of size 4 at most, are
// not cut off by the board edge.
constexpr BoardPosition centre{7, 7};

TEST(IsInArea, DiamondsAroundTheCentre) {
    const std::string diamond = R"(
..#..
.###.
#####
.###.
..#..)";
    // Two very different casters must give the same picture, because this shape depends only on
    // the distance to the centre: row 5 is two rows away, which leaves only column 7.
    EXPECT_EQ(draw(A::Basic{2}, centre, {7, 2}, 5, 9, 5, 9), diamond);
    EXPECT_EQ(draw(A::Basic{2}, centre, {0, 15}, 5, 9, 5, 9), diamond);
    EXPECT_EQ(draw(A::BasicWithoutCenter{2}, centre, {3, 3}, 5, 9, 5, 9), R"(
..#..
.###.
##.##
.###.
..#..)");
    EXPECT_EQ(draw(A::Basic{0}, centre, {3, 3}, 7, 7, 7, 7), "\n#");
    // With size 0 the centre is the only candidate, and leaving it out makes the area empty.
    EXPECT_EQ(draw(A::BasicWithoutCenter{0}, centre, {3, 3}, 7, 7, 7, 7), "\n.");
}

TEST(IsInArea, FrontIsTheFarHalfSeenFromTheCaster) {
    // The caster shares the centre's row, so columns decide: the caster is at column 2, and the
    // half from column 7 onwards is kept, centre column included.
    EXPECT_EQ(draw(A::Front{2}, centre, {7, 2}, 5, 9, 5, 9), R"(
..#..
..##.
..###
..##.
..#..)");
    EXPECT_EQ(draw(A::Front{2}, centre, {7, 12}, 5, 9, 5, 9), R"(
..#..
.##..
###..
.##..
..#..)");
    // A diagonal caster: the row comparison alone decides.
    EXPECT_EQ(draw(A::Front{2}, centre, {3, 3}, 5, 9, 5, 9), R"(
.....
.....
#####
.###.
..#..)");
    // The caster is below and to the left. Its column has no influence; the rows up to and
    // including the centre's are kept.
    EXPECT_EQ(draw(A::Front{2}, centre, {12, 3}, 5, 9, 5, 9), R"(
..#..
.###.
#####
.....
.....)");
    // With the caster on the centre there is no direction to look in, so the area is empty. The
    // window spans the whole board, so the search for '#' covers every cell.
    EXPECT_EQ(draw(A::Front{2}, centre, centre, 0, 15, 0, 15).find('#'), std::string::npos);
}

TEST(IsInArea, FrontLineRunsAwayFromTheCaster) {
    // The size counts the centre itself: size 2 covers columns 7 and 8, not two cells beyond the
    // centre.
    EXPECT_EQ(draw(A::FrontLine{2}, centre, {7, 2}, 6, 8, 6, 9), R"(
....
.##.
....)");
    EXPECT_EQ(draw(A::FrontLine{2}, centre, {12, 7}, 5, 8, 6, 8), R"(
...
.#.
.#.
...)");
    // For a diagonal caster the line follows the rows, here 7 and 8, and stays in the centre's
    // column.
    EXPECT_EQ(draw(A::FrontLine{2}, centre, {3, 3}, 6, 9, 6, 8), R"(
...
.#.
.#.
...)");
    EXPECT_EQ(draw(A::FrontLine{3}, centre, {7, 9}, 6, 8, 4, 8), R"(
.....
.###.
.....)");
    EXPECT_EQ(draw(A::FrontLine{0}, centre, {7, 2}, 0, 15, 0, 15).find('#'), std::string::npos);
    EXPECT_EQ(draw(A::FrontLine{4}, centre, centre, 0, 15, 0, 15).find('#'), std::string::npos);
}

TEST(IsInArea, OnTheWayFlanksThePathAndPassesTheCentre) {
    // The path runs from column 2 to column 7. The flanking rows cover columns 3 to 7, so cells
    // beside the caster are left out and those beside the centre are included. On the path's own
    // row only column 8, one step past the centre, belongs to the area.
    EXPECT_EQ(draw(A::OnTheWay{}, centre, {7, 2}, 6, 8, 1, 9), R"(
..#####..
.......#.
..#####..)");
    // The same shape along a column, walking towards lower rows: the flanks are at rows 8 and 7,
    // and the cell past the centre is at row 6.
    EXPECT_EQ(draw(A::OnTheWay{}, centre, {9, 7}, 5, 9, 6, 8), R"(
...
.#.
#.#
#.#
...)");
    EXPECT_EQ(draw(A::OnTheWay{}, centre, {3, 3}, 0, 15, 0, 15).find('#'), std::string::npos);
    // When the caster stands on the centre only the cell to its left remains, here column 6. The
    // wrapping test below uses this case at column 0.
    EXPECT_EQ(draw(A::OnTheWay{}, centre, centre, 7, 7, 5, 8), "\n.#..");
}

TEST(IsInArea, EdgesOfTheCoordinateRangeNeverWrap) {
    // The cell left of column 0 does not exist: it is not the last column.
    EXPECT_FALSE(is_in_area({3, u64_max}, {3, 0}, A::OnTheWay{}, {3, 0}));
    // A line leaving the board at row 0 does not come back at the top row.
    EXPECT_FALSE(is_in_area({u64_max, 0}, {0, 0}, A::FrontLine{2}, {5, 0}));
    // The line is cut at the edge, not discarded: the centre still belongs to it.
    EXPECT_TRUE(is_in_area({0, 0}, {0, 0}, A::FrontLine{2}, {5, 0}));
    // Two gaps of 2^63 do not add up to a distance of 0.
    const std::uint64_t half = std::uint64_t{1} << 63;
    // 2^63 + 2^63 is 2^64, which wraps to 0 in 64 bits and would pass any size check. The distance
    // saturates at the largest value instead.
    EXPECT_FALSE(is_in_area({0, 0}, {half, half}, A::Basic{1}, {0, 0}));
    EXPECT_EQ(distance({0, 0}, {half, half}), u64_max);
    // Gaps are taken as larger minus smaller, 3 + 2 = 5, so coordinates at the top of the range
    // still give exact distances.
    EXPECT_EQ(distance({u64_max, 2}, {u64_max - 3, 0}), 5u);
}

// Reach: caster at (0, 0), no blockers.
bool reaches(AbilityId ability, BoardPosition target, std::vector<E> effects = {},
             const model::Hero& caster_hero = hero(HeroClass::Warrior), std::vector<BoardPosition> blockers = {},
             BoardPosition caster = {0, 0}) {
    // The target comes before the caster in this call. Both are BoardPosition, so the compiler
    // would not notice a swap.
    return is_in_reach(target, caster, caster_hero, ability, effects, blockers);
}

TEST(IsInReach, MinimumMaximumAndPo) {
    struct Case {
        const char* what;
        AbilityId ability;
        std::vector<E> effects;
        model::Hero caster_hero;
        std::uint64_t last_reached;  // along row 0; 0 for none
        std::uint64_t first_reached;
    };
    const model::Hero warrior = hero(HeroClass::Warrior);
    // LongShot spans 5 to 9, so PO +2 gives 11, and PO -10 is held at the minimum of 5.
    // DisableRange is applied before PO: IceSpike drops from 3 to 1 and then gains 2, ending at 3
    // again; the other order would give 1. A fixed reach such as Jump's refuses a bonus but still
    // takes a malus.
    const Case cases[] = {
        {"plain long shot", AbilityId::LongShot, {}, warrior, 9, 5},
        {"PO effect", AbilityId::LongShot, {change(K::PO, 2)}, warrior, 11, 5},
        {"PO equipment", AbilityId::LongShot, {}, hero(HeroClass::Bowman, {EquipmentId::EagleEye}), 11, 5},
        {"PO malus stops at the minimum", AbilityId::LongShot, {change(K::PO, -10)}, warrior, 5, 5},
        {"reach 1 gains no PO", AbilityId::GoodHit, {change(K::PO, 3)}, warrior, 1, 1},
        {"fixed reach ignores a bonus", AbilityId::Jump, {change(K::PO, 3)}, warrior, 2, 1},
        {"fixed reach takes a malus", AbilityId::Jump, {change(K::PO, -1)}, warrior, 1, 1},
        {"a malus shortens", AbilityId::IceSpike, {change(K::PO, -1)}, warrior, 2, 1},
        {"disabled range", AbilityId::Jump, {E::DisableRange{turns(1)}}, warrior, 1, 1},
        {"disabled range then PO", AbilityId::IceSpike, {E::DisableRange{turns(1)}, change(K::PO, 2)}, warrior, 3, 1},
        {"disabled range spares reach 1", AbilityId::Headbutt, {E::DisableRange{turns(1)}}, warrior, 1, 1},
        {"FastWalk reaches past the board", AbilityId::FastWalk, {}, warrior, 64, 1},
    };
    for (const Case& c : cases) {
        std::uint64_t first = 0;
        std::uint64_t last = 0;
        // Starts at 1 because 0 stands for "nothing reached" in both results, and runs to 80 so
        // that the end of a reach of 64 can be seen.
        for (std::uint64_t j = 1; j <= 80; ++j) {
            if (reaches(c.ability, {0, j}, c.effects, c.caster_hero)) {
                first = first ? first : j;
                last = j;
            }
        }
        EXPECT_EQ(last, c.last_reached) << c.what;
        EXPECT_EQ(first, c.first_reached) << c.what;
    }
    // A minimum above the disabled maximum leaves nothing in reach.
    for (std::uint64_t j = 0; j <= 12; ++j) {
        // Unlike a PO malus, DisableRange is not held at the minimum: the range becomes 5 to 1,
        // which is empty.
        EXPECT_FALSE(reaches(AbilityId::LongShot, {0, j}, {E::DisableRange{forever()}}));
    }
    // Reach is a diamond, not a square.
    EXPECT_TRUE(reaches(AbilityId::ShortShot, {3, 3}));
    // ShortShot's limit is 6, compared with the sum of both gaps: 3 + 3 fits, 4 + 3 does not,
    // although neither gap alone exceeds 6.
    EXPECT_FALSE(reaches(AbilityId::ShortShot, {4, 3}));
}

TEST(IsInReach, OwnCellInLineAndUntargetable) {
    EXPECT_TRUE(reaches(AbilityId::GeneralCessation, {0, 0}));
    EXPECT_FALSE(reaches(AbilityId::GeneralCessation, {0, 1}));
    // The own cell is no exception to the minimum: distance 0 is below LongShot's 5.
    EXPECT_FALSE(reaches(AbilityId::LongShot, {0, 0}));
    // The own cell is reached even under DisableRange or with blockers around.
    EXPECT_TRUE(reaches(AbilityId::Healing, {0, 0}, {E::DisableRange{forever()}}, hero(HeroClass::Doctor), {{0, 0}}));

    EXPECT_TRUE(reaches(AbilityId::Laser, {0, 6}));
    EXPECT_TRUE(reaches(AbilityId::Laser, {6, 0}));
    EXPECT_FALSE(reaches(AbilityId::Laser, {1, 1}));
    EXPECT_TRUE(reaches(AbilityId::Fireball, {1, 1}));

    // These effects belong to the caster. While untargetable it can reach its own cell but no
    // other, whereas Immunity leaves its reach unchanged.
    const std::vector<E> phased = {E::Shield{model::SpecialState::Untargetable, turns(2)}};
    EXPECT_FALSE(reaches(AbilityId::Healing, {0, 1}, phased));
    EXPECT_TRUE(reaches(AbilityId::Healing, {0, 0}, phased));
    EXPECT_FALSE(reaches(AbilityId::LongShot, {0, 5}, phased));
    EXPECT_TRUE(reaches(AbilityId::LongShot, {0, 5}, {E::Shield{model::SpecialState::Immunity, turns(2)}}));
    EXPECT_TRUE(is_untargetable(phased));
    EXPECT_FALSE(is_untargetable({}));
}

TEST(IsInReach, LineOfSight) {
    struct Case {
        const char* what;
        AbilityId ability;
        BoardPosition target;
        BoardPosition blocker;
        bool reached;
    };
    // Towards (2, 1) the line runs exactly along the side shared by (1, 0) and (1, 1), and both
    // block. Towards (1, 3) it passes from (0, 1) to (1, 2) through the corner at (0.5, 1.5);
    // those two cells are crossed and block, while (1, 1) and (0, 2) are only touched there and do
    // not. On the diagonal to (2, 2), (1, 1) blocks because its centre lies on the line. Teleport
    // ignores cells in between but, like Jump, needs a target cell without a blocker.
    const Case cases[] = {
        {"blocker in between", AbilityId::ShortShot, {0, 3}, {0, 2}, false},
        {"blocker on the target", AbilityId::ShortShot, {0, 3}, {0, 3}, true},
        {"blocker on the caster", AbilityId::ShortShot, {0, 3}, {0, 0}, true},
        {"blocker beyond the target", AbilityId::ShortShot, {0, 2}, {0, 3}, true},
        {"blocker on the diagonal", AbilityId::ShortShot, {2, 2}, {1, 1}, false},
        {"blocker beside the diagonal", AbilityId::ShortShot, {2, 2}, {1, 0}, true},
        {"common side, first cell", AbilityId::ShortShot, {2, 1}, {1, 0}, false},
        {"common side, second cell", AbilityId::ShortShot, {2, 1}, {1, 1}, false},
        {"crossed side near the caster", AbilityId::ShortShot, {1, 3}, {0, 1}, false},
        {"crossed side near the target", AbilityId::ShortShot, {1, 3}, {1, 2}, false},
        {"touched corner", AbilityId::ShortShot, {1, 3}, {1, 1}, true},
        {"other touched corner", AbilityId::ShortShot, {1, 3}, {0, 2}, true},
        {"through obstacles", AbilityId::Teleport, {0, 3}, {0, 1}, true},
        {"free cell needed, through obstacles", AbilityId::Teleport, {0, 3}, {0, 3}, false},
        {"free cell needed, in between", AbilityId::Jump, {0, 2}, {0, 1}, false},
        {"free cell needed, on the target", AbilityId::Jump, {0, 2}, {0, 2}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reaches(c.ability, c.target, {}, hero(HeroClass::Bowman), {c.blocker}), c.reached) << c.what;
    }
    // Blockers are examined in order; one that blocks is enough.
    EXPECT_FALSE(reaches(AbilityId::ShortShot, {0, 4}, {}, hero(HeroClass::Bowman), {{5, 5}, {0, 0}, {0, 3}}));
    EXPECT_TRUE(reaches(AbilityId::ShortShot, {0, 4}, {}, hero(HeroClass::Bowman), {{5, 5}, {0, 0}, {0, 4}}));
}

// The sight rule in plain floating point on cell centres, as a second opinion.
bool float_blocks(BoardPosition caster, BoardPosition target, BoardPosition b) {
    // Converted to signed before subtracting, since a target above or left of the caster gives a
    // negative difference.
    const std::int64_t di = static_cast<std::int64_t>(target.i) - static_cast<std::int64_t>(caster.i);
    const std::int64_t dj = static_cast<std::int64_t>(target.j) - static_cast<std::int64_t>(caster.j);
    const std::int64_t wi = static_cast<std::int64_t>(b.i) - static_cast<std::int64_t>(caster.i);
    const std::int64_t wj = static_cast<std::int64_t>(b.j) - static_cast<std::int64_t>(caster.j);
    const std::int64_t dot = wi * di + wj * dj;
    // A zero cross product puts the blocker's centre on the line, and the dot product limits it to
    // the stretch between caster and target, both ends included. This catches diagonals, where the
    // line enters and leaves a cell through its corners and the side test below finds nothing.
    if (di * wj - dj * wi == 0 && dot >= 0 && dot <= di * di + dj * dj) {
        return true;
    }
    const float pi = static_cast<float>(caster.i);
    const float pj = static_cast<float>(caster.j);
    const float bi = static_cast<float>(b.i);
    const float bj = static_cast<float>(b.j);
    // Each side is a start point (row, column) followed by its direction: two sides run along the
    // columns, then two along the rows.
    const float sides[4][4] = {{bi - 0.5f, bj - 0.5f, 0, 1}, {bi + 0.5f, bj - 0.5f, 0, 1},
                               {bi - 0.5f, bj - 0.5f, 1, 0}, {bi - 0.5f, bj + 0.5f, 1, 0}};
    for (const auto& s : sides) {
        const float fdi = static_cast<float>(di);
        const float fdj = static_cast<float>(dj);
        const float w0 = pi - s[0];
        const float w1 = pj - s[1];
        const float den = fdi * s[3] - fdj * s[2];
        // Solves caster + t * direction = side start + u * side direction. For a line parallel to
        // the side the divisor is 0, and the resulting infinity or NaN fails the comparisons
        // below.
        const float t = (s[2] * w1 - s[3] * w0) / den;
        const float u = (fdi * w1 - fdj * w0) / den;
        // Strict bounds leave out corners. From (0, 0) to (1, 3) with a blocker at (1, 1), its
        // first side gives t = 0.5 and u = 1, so it does not block. With a blocker at (0, 1) the
        // third side gives t = 1/6 and u = 2/3, so it does.
        if (t > 0 && t < 1 && u > 0 && u < 1) {
            return true;
        }
    }
    return false;
}

TEST(IsInReach, SightAgreesWithTheFloatingPointRuleOnASmallBoard) {
    // Healing reaches 0..2; PO +100 makes every cell of the 7 x 7 board a candidate.
    const std::vector<E> far = {change(K::PO, 100)};
    const model::Hero doctor = hero(HeroClass::Doctor);
    int disagreements = 0;
    for (std::uint64_t ci = 0; ci < 7; ++ci)
        for (std::uint64_t cj = 0; cj < 7; ++cj)
            for (std::uint64_t ti = 0; ti < 7; ++ti)
                for (std::uint64_t tj = 0; tj < 7; ++tj)
                    for (std::uint64_t bi = 0; bi < 7; ++bi)
                        for (std::uint64_t bj = 0; bj < 7; ++bj) {
                            const BoardPosition caster{ci, cj}, target{ti, tj}, blocker{bi, bj};
                            // float_blocks counts a blocker on either end as blocking while the
                            // reach rule does not, so those placements are skipped. A caster
                            // targeting its own cell has no line to test.
                            if (target == caster || blocker == caster || blocker == target) continue;
                            const std::vector<BoardPosition> blockers = {blocker};
                            const bool reached = is_in_reach(target, caster, doctor, AbilityId::Healing, far, blockers);
                            // Reached and blocked should be opposites, so equal values are a
                            // disagreement. The increment runs for each one, but only the first
                            // five are printed.
                            if (reached == float_blocks(caster, target, blocker) && ++disagreements <= 5) {
                                ADD_FAILURE() << "caster " << ci << "," << cj << " target " << ti << "," << tj
                                              << " blocker " << bi << "," << bj;
                            }
                        }
    EXPECT_EQ(disagreements, 0);
}

TEST(IsInReach, FarCoordinatesAreNotNarrowed) {
    // Cut to 32 bits this is 0, so narrowed coordinates would make a distant cell look like the
    // caster's own.
    const std::uint64_t far = std::uint64_t{1} << 32;
    // 2^32 cells away is not the caster's own cell or its neighbour.
    EXPECT_FALSE(reaches(AbilityId::GeneralCessation, {far, 0}));
    EXPECT_FALSE(reaches(AbilityId::GoodHit, {far + 1, 0}));
    // A blocker 2^32 rows away is not on the line.
    EXPECT_TRUE(reaches(AbilityId::ShortShot, {far, 3}, {}, hero(HeroClass::Bowman), {{0, 2}}, {far, 0}));
    // Counterpart of the check above: the same column in the caster's real row does block.
    EXPECT_FALSE(reaches(AbilityId::ShortShot, {far, 3}, {}, hero(HeroClass::Bowman), {{far, 2}}, {far, 0}));
    // A huge PO bonus reaches as far as it says, and a cell at the top of the range stays out.
    const std::vector<E> huge = {change(K::PO, std::numeric_limits<std::int32_t>::max())};
    // 9 + 2'147'483'647 = 2'147'483'656, which is already past the signed 32-bit range, so the
    // maximum must be added up in a wider type.
    EXPECT_TRUE(reaches(AbilityId::LongShot, {0, 2'147'483'656u}, huge));
    EXPECT_FALSE(reaches(AbilityId::LongShot, {0, 2'147'483'657u}, huge));
    EXPECT_FALSE(reaches(AbilityId::LongShot, {u64_max, u64_max}, huge));
}

}  // namespace
}  // namespace rules::test
