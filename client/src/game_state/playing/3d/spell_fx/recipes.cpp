/*
 * Holds a table that describes the visual effect of many abilities as a list of particle stages
 * plus timing values, and answers lookups into it by ability id. Small helper functions and named
 * constants let each table line read as columns: a motion helper packs its numbers into a motion
 * kind with three parameter slots, and the rest fill in count, colour, size, blending, anchor,
 * mesh and time window. On the first lookup an index from ability id to row is built once, and
 * later lookups go straight through it. The public lookup checks the id, reads the index and turns
 * the row into a recipe, or returns nothing when the id is out of range or has no row. The rows
 * are constant data, so calls share them without changing them.
 */
#include "game_state/playing/3d/spell_fx/recipes.hpp"

#include <array>

namespace velmorin::game_state::playing::three_d {

namespace {

using A = model::AbilityId;
using enum SpellMesh;

// Pairs the travel flag with its speed so that a row fills both with a single column, either
// travel(x) or still. Writing them together keeps a row from giving a speed while leaving the flag
// off. It must stay usable in constant expressions, because both ways of making one are constexpr.
struct Clock {
    // Set for rows whose effect has to cross a distance. It is stated by the row and not worked
    // out from its stages: StealHealth and PickPocket both contain a projectile stage, yet they
    // use the still clock, so this stays false for them.
    bool travels = false;
    // Has a meaning only together with the travel flag; still rows leave it at 0. Code that
    // divides by the speed must therefore test the flag first. The travelling rows in the table
    // use values from 8 (BadThrow) to 30 (RealBullet).
    float speed = 0.0f;
};
// Sets the flag and the speed together, so travel(14) gives {true, 14}. The value isn't checked:
// travel(0) would compile and produce a travelling row with no speed, so a new row needs a
// positive number here.
constexpr Clock travel(float speed) { return {true, speed}; }
// The empty braces take the defaults declared in Clock, which are no travel and speed 0. Changing
// those defaults would change every row that names this constant, without any edit to the table
// itself.
constexpr Clock still{};

// One table entry: the key, the timing and the stages of a single ability. Rows are filled by
// position, so the order of these fields is also the order of the columns in the table. Moving
// delay and linger around would still compile, as both are plain floats, and would quietly swap
// their values in every row. The index keeps pointers to these rows, so they have to stay where
// they are for as long as lookups can happen.
struct RecipeRow {
    // The lookup key, used directly as an array position when the index is built. The rows may
    // stand in any order in the table, but each key must be below model::ability_id_count, and two
    // rows with the same key would leave just the later one reachable.
    A ability;
    // Written as travel(speed) or still in the table. The lookup takes it apart again, because the
    // public recipe carries the flag and the speed as two separate fields.
    Clock clock;
    // First of the two bare floats in a row; it is handed on unchanged. The table keeps it between
    // 0.15 and 0.4: LittleHit uses 0.15, and slower effects such as Teleport or Sacrifice use 0.4.
    float delay;
    // Second bare float, also handed on unchanged. In the table it is larger than the delay of the
    // same row, from 0.5 for LongShot up to 1.4 for Sacrifice, which helps to spot a row where the
    // two were swapped.
    float linger;
    // Kept in the order written, from a single stage (Improve) up to six (Fireball). Each stage is
    // filled by position too. For the first stage of LongShot that gives motion Projectile with
    // parameters {0.1, 0, 0}, count 4, a pale yellow, size 0.08, stretch (1, 1, 6), lift 0,
    // additive blending, the target anchor, the cube mesh and no stated phase. Because the element
    // is filled by position, a field inserted in the middle of AbilitySpellStage shifts the
    // columns of all these lines.
    std::vector<AbilitySpellStage> stages;
};

// The columns of a stage line.
constexpr SpellMotion projectile(float arc) { return {SpellMotionKind::Projectile, {arc, 0, 0}}; }
// Takes no numbers, so the table can tune a beam just through the other columns. The beam stages
// share size 0.08, the cube mesh and the target anchor, and differ in colour and in a count of 2
// to 4. All of them belong to rows with the still clock.
constexpr SpellMotion beam() { return {SpellMotionKind::Beam, {}}; }
// Radius goes to the first slot and height to the second, so burst(1.8f, 0.8f) for Fireball
// becomes {1.8, 0.8, 0}. Both are floats and the compiler can't notice a swap. The meaning of a
// slot depends on the kind beside it, so readers of the parameters must look at the kind first.
constexpr SpellMotion burst(float radius, float height) { return {SpellMotionKind::Burst, {radius, height, 0}}; }
// The one helper that fills all three slots. Spin is signed and passed on as it is: Stabilization
// gives -0.7 and UnhealthyInversion 4.5. A reader of the third slot must therefore accept negative
// values. UnhealthyInversion also shows that a row may use the same kind twice, with slightly
// different numbers for each stage.
constexpr SpellMotion orbit(float radius, float height, float spin) { return {SpellMotionKind::Orbit, {radius, height, spin}}; }
// The second slot holds the rise, not a spin as it does for the carousel. Vitality's spiral(1.2f,
// 2.05f) becomes {1.2, 2.05, 0}. Every spiral in the table uses spheres of size 0.09, so radius,
// rise, count and colour are what set one apart from another.
constexpr SpellMotion spiral(float radius, float rise) { return {SpellMotionKind::Spiral, {radius, rise, 0}}; }
// Same slot layout as the burst, but a different kind, so exchanging the two names in a table line
// compiles and keeps the numbers. Sparks are used with a height well above the radius, for example
// {0.9, 2.15, 0} for TreacherousBlow, while a burst has a height below its radius.
constexpr SpellMotion sparks(float radius, float height) { return {SpellMotionKind::Sparks, {radius, height, 0}}; }
// Only the radius is packed; there is no height to give. The rings in the table all use the torus
// mesh at size 0.2, and the size column stays the same whatever the radius is: 2.5 for
// SurgicalTrap and 4.8 for DialPowerUp both go with 0.2.
constexpr SpellMotion shockwave(float radius) { return {SpellMotionKind::Shockwave, {radius, 0, 0}}; }
// The height sits in the first slot here, whereas for burst, orbit and geyser the height is in the
// second. CelestialHit's pillar(4.0f) becomes {4, 0, 0}. Each pillar in the table is a single
// cylinder and names the Whole phase explicitly, and a new pillar line should keep to that pattern
// to match.
constexpr SpellMotion pillar(float height) { return {SpellMotionKind::Pillar, {height, 0, 0}}; }
// Used with a count of 1, a sphere and alpha blending in each pulse line, so the radius and the
// colour are the usual things to tune. Prediction is the exception in one column: its pulse has a
// lift of 0.4, the one stage in the table with a lift other than 0.
constexpr SpellMotion pulse(float radius) { return {SpellMotionKind::Pulse, {radius, 0, 0}}; }
// Radius alone, as with the pulse and the cloud. It is the kind that appears with the BeforeImpact
// phase: Fireball, Protocannon and ApprenticeBlast each place a vortex at the caster before the
// projectile lands, while other vortex lines leave the phase unset.
constexpr SpellMotion vortex(float radius) { return {SpellMotionKind::Vortex, {radius, 0, 0}}; }
// Here spin is in the second slot, not in the third as for the orbit: carousel(0.75f, 11.4f)
// becomes {0.75, 11.4, 0}. Code that shares a branch between the two kinds would read the wrong
// number. The spins in the table lie between 11.1 and 13.9, far above those given to orbits.
constexpr SpellMotion carousel(float radius, float spin) { return {SpellMotionKind::Carousel, {radius, spin, 0}}; }
// Packs radius then height, like the burst. Rage's geyser(0.95f, 1.05f) gives {0.95, 1.05, 0}. The
// geyser lines all use cones of size 0.08, so a larger effect comes from the radius, the height
// and the count and not from the size column.
constexpr SpellMotion geyser(float radius, float height) { return {SpellMotionKind::Geyser, {radius, height, 0}}; }
// The height is in the first slot, as for the pillar. Two looks share this kind: thin cubes
// stretched by (0.5, 3, 0.5), as in Punishing, and unstretched cones of size 0.45, as in
// GenerousSpades and HammerTime. The difference lies wholly in the size, stretch and mesh columns.
constexpr SpellMotion drop(float height) { return {SpellMotionKind::Drop, {height, 0, 0}}; }
// Packs the radius only. Every cloud in the table is alpha-blended with spheres of size 0.5,
// mostly in dark colours such as Haze's (0.3, 0.3, 0.35). Counts go from 3 for Poison to 10 for
// Haze and Fart.
constexpr SpellMotion cloud(float radius) { return {SpellMotionKind::Cloud, {radius, 0, 0}}; }
// The single number is a height in the first slot, and there is no radius to set. Cross lines use
// cubes of size 0.12 with a count of 2, or 3 for SincereGift, and heights from 1.0 to 1.25.
constexpr SpellMotion cross(float height) { return {SpellMotionKind::Cross, {height, 0, 0}}; }
// Shares the radius and height layout of the burst, sparks and geyser. Harassment's bounce(0.6f,
// 0.8f) gives {0.6, 0.8, 0}. Since those four helpers take the same arguments, the name in the
// table line is all that decides which motion is played.
constexpr SpellMotion bounce(float radius, float height) { return {SpellMotionKind::Bounce, {radius, height, 0}}; }
// Has no parameter to pack, like the beam, so how large a flash is comes from the size column:
// 0.15 for LongShot, 0.25 in many rows and 0.5 for Fireball. Each flash line has a count of 1 and
// an unstretched sphere.
constexpr SpellMotion flash() { return {SpellMotionKind::Flash, {}}; }
// Packs the radius only; the long thin shape comes from other columns, where each sweep line uses
// a cube of size 0.05 stretched by (1, 1, 8). The count ranges from 2 for DragonRobotBite to 8 for
// GoodHit.
constexpr SpellMotion sweep(float radius) { return {SpellMotionKind::Sweep, {radius, 0, 0}}; }

// Fixes the fourth colour component at 1, so a table line can't make a stage more transparent
// through its colour. What the blend column changes is how the stage is combined with the scene,
// not this value. Components are written as sRGB numbers from 0 to 1, and nothing here clamps
// them.
constexpr engine::Color rgb(float r, float g, float b) { return engine::Color::srgb(r, g, b, 1.0f); }
// Shortens the stretch column. The proportions are what to look at: v(1, 1, 6) makes the third
// axis six times the other two, and v(0.5, 3, 0.5) makes the middle axis six times the others. It
// isn't constexpr, so the table rows that call it are built at program start and not at compile
// time.
glm::vec3 v(float x, float y, float z) { return {x, y, z}; }
// The single-value constructor of glm::vec3 copies the number to all three components, giving (1,
// 1, 1), which is no stretch. It has to be defined above the table: objects in one source file are
// initialised from top to bottom, and the rows read this value while they are being built.
const glm::vec3 one{1.0f};
// Additive blending adds the particle's colour to what is behind it, so it can only brighten. That
// suits the bright stages, which are the larger part of the table. A nearly black colour would
// hardly show with it.
constexpr std::uint8_t add = spell_blend_add;
// Alpha blending replaces part of the background and so can darken it. DeepFear's cloud in (0.22,
// 0.05, 0.32) needs this: added to the board it would give just a faint purple tint. In the table
// it is used by the pulses, the clouds and some of the projectiles, and bright colours may use it
// too, as Fireball's outer projectile does.
constexpr std::uint8_t alpha = spell_blend_alpha;
// Names the true value of the anchor column so that a line doesn't end in a bare boolean. The
// anchor is chosen per stage, not per row, so one effect can play at both ends: Teleport has a
// pillar and a vortex at the caster, then a pillar and a burst at the target.
constexpr bool target = true;
// The false value of the same column. Rows such as Rage or MassHealing use it for all of their
// stages, while Jump mixes both: a burst and a ring at the caster, then a ring and a burst at the
// target.
constexpr bool caster = false;
// An empty optional, meaning that the line states no phase of its own. This isn't the same as
// naming the Whole phase: code that reads the column has to test for a value before using it, and
// must not treat the empty case as SpellPhase::Whole. Most stages use it, and the explicit phases
// below are the exceptions.
constexpr std::optional<SpellPhase> own{};
// Holds a value, unlike the empty one above, even though both might look like a default. The
// pillar lines are the ones that use it, for instance CelestialHit's cylinder, next to drop and
// shockwave stages in the same row that state no phase.
constexpr std::optional<SpellPhase> whole{SpellPhase::Whole};
// Used by the caster's vortex in Fireball, Protocannon and ApprenticeBlast, three rows that all
// have a travel clock. The projectile, flash and burst or ring that follow in those rows leave the
// phase unset.
constexpr std::optional<SpellPhase> before{SpellPhase::BeforeImpact};
// Used for rings at the caster, as in Jump, NoEffect or Transposition. Jump shows why it has to be
// stated: the row has two ring stages with the same radius, 3.45, and the one at the caster names
// this phase while the one at the target leaves it unset.
constexpr std::optional<SpellPhase> after{SpellPhase::AfterImpact};

// ability, clock, delay, linger; then one line per stage:
// motion(parameters), count, colour, size, stretch, lift, blend, anchor, mesh, window.
// Fire is warm and rises, ice pale and sharp, poison green, holy gold, shadow purple;
// dark colours are alpha-blended so that they show over the board.
const RecipeRow recipe_rows[] = {
    {A::LongShot, travel(20), 0.2f, 0.5f, {
        {projectile(0.1f), 4, rgb(1.0f, 0.95f, 0.7f), 0.08f, v(1.0f, 1.0f, 6.0f), 0.0f, add, target, Cube, own},
        {flash(), 1, rgb(1.0f, 0.9f, 0.5f), 0.15f, one, 0.0f, add, target, Sphere, own},
        {burst(0.8f, 0.3f), 6, rgb(1.0f, 0.9f, 0.6f), 0.05f, one, 0.0f, add, target, Cube, own}
    }},
    {A::ShortShot, travel(20), 0.2f, 0.5f, {
        {projectile(0.25f), 4, rgb(1.0f, 0.8f, 0.45f), 0.06f, v(1.0f, 1.0f, 5.0f), 0.0f, add, target, Cube, own},
        {flash(), 1, rgb(1.0f, 0.9f, 0.65f), 0.25f, one, 0.0f, add, target, Sphere, own},
        {burst(2.05f, 0.9f), 6, rgb(1.0f, 0.8f, 0.45f), 0.1f, one, 0.0f, add, target, Cube, own}
    }},
    {A::GoodHit, still, 0.2f, 0.9f, {
        {sweep(0.8f), 8, rgb(1.0f, 1.0f, 1.0f), 0.05f, v(1.0f, 1.0f, 8.0f), 0.0f, add, target, Cube, own},
        {flash(), 1, rgb(1.0f, 0.9f, 0.6f), 0.2f, one, 0.0f, add, target, Sphere, own},
        {burst(1.0f, 0.4f), 6, rgb(1.0f, 0.9f, 0.6f), 0.06f, one, 0.0f, add, target, Cube, own}
    }},
    {A::CelestialHit, still, 0.3f, 1.2f, {
        {pillar(4.0f), 1, rgb(1.0f, 0.95f, 0.6f), 0.35f, one, 0.0f, add, target, Cylinder, whole},
        {drop(4.0f), 4, rgb(1.0f, 1.0f, 0.8f), 0.2f, v(0.5f, 3.0f, 0.5f), 0.0f, add, target, Cube, own},
        {shockwave(3.0f), 3, rgb(1.0f, 0.9f, 0.5f), 0.2f, one, 0.0f, add, target, Torus, own},
        {burst(1.6f, 1.2f), 10, rgb(1.0f, 0.95f, 0.6f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Jump, still, 0.35f, 1.0f, {
        {burst(1.95f, 0.85f), 6, rgb(0.75f, 0.45f, 0.2f), 0.1f, one, 0.0f, add, caster, Cube, own},
        {shockwave(3.45f), 2, rgb(0.9f, 0.65f, 0.35f), 0.2f, one, 0.0f, add, caster, Torus, after},
        {shockwave(3.45f), 2, rgb(0.75f, 0.45f, 0.2f), 0.2f, one, 0.0f, add, target, Torus, own},
        {burst(1.55f, 0.65f), 8, rgb(0.75f, 0.45f, 0.2f), 0.1f, one, 0.0f, add, target, Cube, own}
    }},
    {A::Vitality, still, 0.3f, 1.1f, {
        {spiral(1.2f, 2.05f), 8, rgb(0.3f, 0.95f, 0.35f), 0.09f, one, 0.0f, add, caster, Sphere, own},
        {pulse(1.9f), 1, rgb(0.55f, 1.0f, 0.45f), 0.2f, one, 0.0f, alpha, caster, Sphere, own},
        {cross(1.25f), 2, rgb(0.3f, 0.95f, 0.35f), 0.12f, one, 0.0f, add, target, Cube, own}
    }},
    {A::Mutilation, still, 0.3f, 1.0f, {
        {sweep(0.85f), 6, rgb(0.9f, 0.08f, 0.1f), 0.05f, v(1.0f, 1.0f, 8.0f), 0.0f, add, caster, Cube, own},
        {burst(1.75f, 0.75f), 10, rgb(0.9f, 0.08f, 0.1f), 0.1f, one, 0.0f, add, caster, Sphere, own},
        {flash(), 1, rgb(1.0f, 0.3f, 0.25f), 0.25f, one, 0.0f, add, caster, Sphere, own}
    }},
    {A::Amplification, still, 0.3f, 1.1f, {
        {shockwave(4.75f), 4, rgb(0.3f, 0.35f, 1.0f), 0.2f, one, 0.0f, add, target, Torus, own},
        {spiral(1.15f, 1.95f), 6, rgb(0.3f, 0.35f, 1.0f), 0.09f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Heeling, still, 0.25f, 1.0f, {
        {carousel(0.75f, 11.4f), 4, rgb(0.3f, 0.95f, 0.35f), 0.05f, v(1.0f, 1.0f, 6.0f), 0.0f, add, caster, Cube, own},
        {cross(1.05f), 2, rgb(0.3f, 0.95f, 0.35f), 0.12f, one, 0.0f, add, target, Cube, own},
        {flash(), 1, rgb(0.55f, 1.0f, 0.45f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Rage, still, 0.3f, 1.2f, {
        {geyser(0.95f, 1.05f), 8, rgb(1.0f, 0.2f, 0.05f), 0.08f, one, 0.0f, add, caster, Cone, own},
        {pulse(1.7f), 1, rgb(1.0f, 0.5f, 0.15f), 0.2f, one, 0.0f, alpha, caster, Sphere, own},
        {shockwave(3.65f), 3, rgb(1.0f, 0.2f, 0.05f), 0.2f, one, 0.0f, add, caster, Torus, own}
    }},
    {A::LittleHit, still, 0.15f, 0.7f, {
        {sweep(0.8f), 4, rgb(0.7f, 0.78f, 0.9f), 0.05f, v(1.0f, 1.0f, 8.0f), 0.0f, add, target, Cube, own},
        {burst(1.35f, 1.2f), 4, rgb(0.7f, 0.78f, 0.9f), 0.1f, one, 0.0f, add, target, Cube, own}
    }},
    {A::Charge, still, 0.3f, 1.1f, {
        {carousel(0.85f, 12.3f), 5, rgb(0.7f, 0.78f, 0.9f), 0.05f, v(1.0f, 1.0f, 6.0f), 0.0f, add, caster, Cube, own},
        {burst(1.85f, 0.8f), 6, rgb(0.7f, 0.78f, 0.9f), 0.1f, one, 0.0f, add, caster, Cube, own},
        {shockwave(3.65f), 2, rgb(0.7f, 0.78f, 0.9f), 0.2f, one, 0.0f, add, target, Torus, own},
        {flash(), 1, rgb(0.85f, 0.9f, 1.0f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::PowerScream, still, 0.3f, 1.2f, {
        {shockwave(2.65f), 4, rgb(1.0f, 0.2f, 0.05f), 0.2f, one, 0.0f, add, caster, Torus, own},
        {burst(1.35f, 1.2f), 8, rgb(1.0f, 0.2f, 0.05f), 0.1f, one, 0.0f, add, caster, Sphere, own}
    }},
    {A::Concentration, still, 0.4f, 1.1f, {
        {vortex(1.25f), 10, rgb(0.3f, 0.35f, 1.0f), 0.1f, one, 0.0f, add, caster, Sphere, own},
        {pulse(1.6f), 1, rgb(0.55f, 0.6f, 1.0f), 0.2f, one, 0.0f, alpha, caster, Sphere, own},
        {shockwave(3.25f), 2, rgb(0.3f, 0.35f, 1.0f), 0.2f, one, 0.0f, add, caster, Torus, own}
    }},
    {A::Fireball, travel(14), 0.25f, 0.8f, {
        {vortex(0.8f), 8, rgb(1.0f, 0.55f, 0.1f), 0.1f, one, 0.0f, add, caster, Sphere, before},
        {projectile(0.6f), 6, rgb(1.0f, 0.4f, 0.05f), 0.5f, one, 0.0f, alpha, target, Sphere, own},
        {projectile(0.6f), 2, rgb(1.0f, 0.95f, 0.5f), 0.25f, one, 0.0f, add, target, Sphere, own},
        {flash(), 1, rgb(1.0f, 0.5f, 0.1f), 0.5f, one, 0.0f, add, target, Sphere, own},
        {burst(1.8f, 0.8f), 12, rgb(1.0f, 0.6f, 0.15f), 0.15f, one, 0.0f, add, target, Sphere, own},
        {shockwave(3.5f), 2, rgb(1.0f, 0.45f, 0.1f), 0.2f, one, 0.0f, add, target, Torus, own}
    }},
    {A::Invisibility, still, 0.4f, 1.0f, {
        {vortex(1.05f), 8, rgb(0.5f, 0.9f, 0.95f), 0.1f, one, 0.0f, add, caster, Sphere, own},
        {cloud(1.15f), 4, rgb(0.25f, 0.45f, 0.65f), 0.5f, one, 0.0f, alpha, caster, Sphere, own}
    }},
    {A::InvisibilityOfOthers, travel(12), 0.2f, 1.1f, {
        {projectile(0.45f), 5, rgb(0.5f, 0.9f, 0.95f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {vortex(1.35f), 8, rgb(0.5f, 0.9f, 0.95f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {cloud(1.35f), 4, rgb(0.25f, 0.45f, 0.65f), 0.5f, one, 0.0f, alpha, target, Sphere, own}
    }},
    {A::DeathTrap, still, 0.2f, 1.0f, {
        {geyser(0.65f, 1.15f), 8, rgb(0.55f, 0.15f, 0.85f), 0.08f, one, 0.0f, add, target, Cone, own},
        {shockwave(2.65f), 2, rgb(0.7f, 0.35f, 1.0f), 0.2f, one, 0.0f, add, target, Torus, own}
    }},
    {A::Fear, still, 0.2f, 0.9f, {
        {flash(), 1, rgb(0.7f, 0.35f, 1.0f), 0.25f, one, 0.0f, add, target, Sphere, own},
        {shockwave(3.65f), 2, rgb(0.7f, 0.35f, 1.0f), 0.2f, one, 0.0f, add, target, Torus, own},
        {burst(1.7f, 0.7f), 5, rgb(0.55f, 0.15f, 0.85f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::DeepFear, still, 0.25f, 1.2f, {
        {cloud(1.0f), 6, rgb(0.22f, 0.05f, 0.32f), 0.5f, one, 0.0f, alpha, target, Sphere, own},
        {vortex(1.55f), 8, rgb(0.55f, 0.15f, 0.85f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {shockwave(4.3f), 3, rgb(0.55f, 0.15f, 0.85f), 0.2f, one, 0.0f, add, target, Torus, own}
    }},
    {A::Haze, travel(11), 0.2f, 1.3f, {
        {projectile(0.4f), 3, rgb(0.3f, 0.3f, 0.35f), 0.3f, one, 0.0f, alpha, target, Sphere, own},
        {cloud(1.2f), 10, rgb(0.3f, 0.3f, 0.35f), 0.5f, one, 0.0f, alpha, target, Sphere, own}
    }},
    {A::TreacherousBlow, still, 0.2f, 1.0f, {
        {sweep(0.95f), 7, rgb(0.9f, 0.08f, 0.1f), 0.05f, v(1.0f, 1.0f, 8.0f), 0.0f, add, target, Cube, own},
        {sparks(0.9f, 2.15f), 6, rgb(0.9f, 0.08f, 0.1f), 0.12f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Harassment, still, 0.2f, 1.0f, {
        {carousel(0.75f, 11.2f), 5, rgb(0.7f, 0.78f, 0.9f), 0.05f, v(1.0f, 1.0f, 6.0f), 0.0f, add, target, Cube, own},
        {bounce(0.6f, 0.8f), 4, rgb(0.7f, 0.78f, 0.9f), 0.12f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::ZoneTrap, travel(12), 0.2f, 1.2f, {
        {projectile(1.5f), 2, rgb(0.75f, 0.45f, 0.2f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {geyser(0.9f, 1.0f), 10, rgb(0.75f, 0.45f, 0.2f), 0.08f, one, 0.0f, add, target, Cone, own},
        {shockwave(3.85f), 2, rgb(0.75f, 0.45f, 0.2f), 0.2f, one, 0.0f, add, target, Torus, own}
    }},
    {A::SurgicalTrap, travel(20), 0.2f, 1.1f, {
        {projectile(0.0f), 3, rgb(0.7f, 0.78f, 0.9f), 0.06f, v(1.0f, 1.0f, 5.0f), 0.0f, add, target, Cube, own},
        {pillar(2.15f), 1, rgb(0.7f, 0.78f, 0.9f), 0.3f, one, 0.0f, add, target, Cylinder, whole},
        {shockwave(2.5f), 2, rgb(0.7f, 0.78f, 0.9f), 0.2f, one, 0.0f, add, target, Torus, own}
    }},
    {A::Double, still, 0.3f, 1.2f, {
        {shockwave(4.2f), 2, rgb(0.5f, 0.9f, 0.95f), 0.2f, one, 0.0f, add, target, Torus, own},
        {burst(1.95f, 0.85f), 8, rgb(0.5f, 0.9f, 0.95f), 0.1f, one, 0.0f, add, caster, Sphere, own},
        {flash(), 1, rgb(0.75f, 1.0f, 1.0f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::OrbitalAttack, still, 0.3f, 1.2f, {
        {pillar(2.1f), 1, rgb(1.0f, 0.95f, 0.35f), 0.3f, one, 0.0f, add, target, Cylinder, whole},
        {drop(2.15f), 5, rgb(1.0f, 0.95f, 0.35f), 0.15f, v(0.5f, 3.0f, 0.5f), 0.0f, add, target, Cube, own},
        {shockwave(4.5f), 3, rgb(1.0f, 0.95f, 0.35f), 0.2f, one, 0.0f, add, target, Torus, own},
        {burst(2.25f, 1.05f), 10, rgb(1.0f, 0.95f, 0.35f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Lift, still, 0.3f, 1.1f, {
        {pillar(2.7f), 1, rgb(0.6f, 1.0f, 0.8f), 0.3f, one, 0.0f, add, target, Cylinder, whole},
        {spiral(0.9f, 1.75f), 5, rgb(0.6f, 1.0f, 0.8f), 0.09f, one, 0.0f, add, target, Sphere, own},
        {shockwave(3.1f), 2, rgb(0.6f, 1.0f, 0.8f), 0.2f, one, 0.0f, add, target, Torus, own}
    }},
    {A::Throw, travel(9), 0.2f, 1.0f, {
        {projectile(1.6f), 6, rgb(0.75f, 0.45f, 0.2f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {shockwave(4.45f), 1, rgb(0.9f, 0.65f, 0.35f), 0.2f, one, 0.0f, add, target, Torus, own},
        {burst(2.25f, 1.05f), 8, rgb(0.75f, 0.45f, 0.2f), 0.1f, one, 0.0f, add, target, Cube, own}
    }},
    {A::BadThrow, travel(8), 0.2f, 1.1f, {
        {projectile(1.35f), 6, rgb(0.75f, 0.45f, 0.2f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {burst(1.6f, 0.65f), 12, rgb(0.75f, 0.45f, 0.2f), 0.1f, one, 0.0f, add, target, Cube, own},
        {flash(), 1, rgb(0.9f, 0.65f, 0.35f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Stabilization, still, 0.3f, 1.1f, {
        {orbit(1.05f, 0.95f, -0.7f), 3, rgb(0.3f, 0.35f, 1.0f), 0.1f, one, 0.0f, add, caster, Sphere, own},
        {pulse(1.8f), 1, rgb(0.55f, 0.6f, 1.0f), 0.2f, one, 0.0f, alpha, target, Sphere, own}
    }},
    {A::Headbutt, still, 0.2f, 0.9f, {
        {flash(), 1, rgb(0.85f, 0.9f, 1.0f), 0.25f, one, 0.0f, add, target, Sphere, own},
        {shockwave(3.05f), 2, rgb(0.85f, 0.9f, 1.0f), 0.2f, one, 0.0f, add, target, Torus, own},
        {burst(1.4f, 1.2f), 8, rgb(0.7f, 0.78f, 0.9f), 0.1f, one, 0.0f, add, target, Cube, own}
    }},
    {A::CatchUp, still, 0.2f, 1.0f, {
        {beam(), 2, rgb(0.6f, 1.0f, 0.8f), 0.08f, one, 0.0f, add, target, Cube, own},
        {vortex(1.4f), 6, rgb(0.6f, 1.0f, 0.8f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {flash(), 1, rgb(0.85f, 1.0f, 0.95f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Fragility, travel(14), 0.15f, 1.1f, {
        {projectile(0.3f), 3, rgb(0.45f, 0.75f, 1.0f), 0.35f, one, 0.0f, add, target, Cone, own},
        {geyser(0.65f, 1.15f), 6, rgb(0.45f, 0.75f, 1.0f), 0.08f, one, 0.0f, add, target, Cone, own},
        {sparks(1.0f, 2.3f), 8, rgb(0.45f, 0.75f, 1.0f), 0.3f, one, 0.0f, add, target, Cone, own}
    }},
    {A::Laser, still, 0.3f, 0.9f, {
        {beam(), 3, rgb(0.15f, 0.95f, 0.8f), 0.08f, one, 0.0f, add, target, Cube, own},
        {flash(), 1, rgb(0.5f, 1.0f, 0.95f), 0.25f, one, 0.0f, add, target, Sphere, own},
        {burst(1.7f, 0.7f), 6, rgb(0.15f, 0.95f, 0.8f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Energizer, still, 0.4f, 1.0f, {
        {carousel(0.65f, 13.8f), 5, rgb(1.0f, 0.95f, 0.35f), 0.05f, v(1.0f, 1.0f, 6.0f), 0.0f, add, caster, Cube, own},
        {vortex(1.55f), 8, rgb(1.0f, 0.95f, 0.35f), 0.1f, one, 0.0f, add, caster, Sphere, own},
        {flash(), 1, rgb(1.0f, 1.0f, 0.7f), 0.25f, one, 0.0f, add, caster, Sphere, own}
    }},
    {A::Protocannon, travel(24), 0.35f, 1.1f, {
        {vortex(1.25f), 6, rgb(0.15f, 0.95f, 0.8f), 0.1f, one, 0.0f, add, caster, Sphere, before},
        {projectile(0.35f), 8, rgb(0.15f, 0.95f, 0.8f), 0.06f, v(1.0f, 1.0f, 5.0f), 0.0f, add, target, Cube, own},
        {flash(), 1, rgb(0.5f, 1.0f, 0.95f), 0.25f, one, 0.0f, add, target, Sphere, own},
        {shockwave(2.95f), 2, rgb(0.5f, 1.0f, 0.95f), 0.2f, one, 0.0f, add, target, Torus, own}
    }},
    {A::Thermoblast, travel(14), 0.25f, 1.2f, {
        {projectile(0.55f), 6, rgb(1.0f, 0.25f, 0.02f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {cloud(1.7f), 5, rgb(0.6f, 0.1f, 0.02f), 0.5f, one, 0.0f, alpha, target, Sphere, own},
        {spiral(1.1f, 1.95f), 8, rgb(1.0f, 0.25f, 0.02f), 0.09f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Ahead, still, 0.2f, 1.0f, {
        {sweep(0.8f), 6, rgb(0.6f, 1.0f, 0.8f), 0.05f, v(1.0f, 1.0f, 8.0f), 0.0f, add, caster, Cube, own},
        {shockwave(3.25f), 2, rgb(0.85f, 1.0f, 0.95f), 0.2f, one, 0.0f, add, target, Torus, own},
        {burst(1.5f, 1.25f), 6, rgb(0.6f, 1.0f, 0.8f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::ChemicalAttack, travel(11), 0.2f, 1.1f, {
        {projectile(0.55f), 5, rgb(0.35f, 0.85f, 0.1f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {burst(2.15f, 1.0f), 12, rgb(0.35f, 0.85f, 0.1f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {cloud(1.45f), 4, rgb(0.2f, 0.45f, 0.05f), 0.5f, one, 0.0f, alpha, target, Sphere, own}
    }},
    {A::ViciousHit, still, 0.2f, 0.9f, {
        {sweep(0.8f), 8, rgb(0.9f, 0.08f, 0.1f), 0.05f, v(1.0f, 1.0f, 8.0f), 0.0f, add, target, Cube, own},
        {burst(1.5f, 1.25f), 6, rgb(0.9f, 0.08f, 0.1f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::HellDamage, still, 0.3f, 1.2f, {
        {geyser(0.9f, 1.0f), 8, rgb(1.0f, 0.25f, 0.02f), 0.08f, one, 0.0f, add, target, Cone, own},
        {shockwave(3.9f), 2, rgb(1.0f, 0.5f, 0.1f), 0.2f, one, 0.0f, add, target, Torus, own},
        {spiral(0.9f, 1.75f), 10, rgb(1.0f, 0.25f, 0.02f), 0.09f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Morbidity, still, 0.3f, 1.3f, {
        {cloud(1.05f), 8, rgb(0.2f, 0.45f, 0.05f), 0.5f, one, 0.0f, alpha, target, Sphere, own},
        {sparks(0.6f, 2.4f), 8, rgb(0.35f, 0.85f, 0.1f), 0.12f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::PoisonousWish, travel(10), 0.2f, 1.2f, {
        {projectile(0.45f), 6, rgb(0.35f, 0.85f, 0.1f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {cloud(1.3f), 6, rgb(0.2f, 0.45f, 0.05f), 0.5f, one, 0.0f, alpha, target, Sphere, own},
        {spiral(0.9f, 1.75f), 8, rgb(0.35f, 0.85f, 0.1f), 0.09f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::HeartShare, still, 0.3f, 1.2f, {
        {orbit(0.7f, 1.0f, 0.85f), 6, rgb(0.9f, 0.08f, 0.1f), 0.1f, one, 0.0f, add, caster, Sphere, own},
        {vortex(0.9f), 8, rgb(0.9f, 0.08f, 0.1f), 0.1f, one, 0.0f, add, caster, Sphere, own},
        {shockwave(4.5f), 2, rgb(0.9f, 0.08f, 0.1f), 0.2f, one, 0.0f, add, caster, Torus, own}
    }},
    {A::Punishing, still, 0.25f, 1.0f, {
        {drop(2.95f), 4, rgb(1.0f, 0.7f, 0.15f), 0.15f, v(0.5f, 3.0f, 0.5f), 0.0f, add, target, Cube, own},
        {flash(), 1, rgb(1.0f, 0.8f, 0.35f), 0.25f, one, 0.0f, add, target, Sphere, own},
        {burst(1.6f, 0.65f), 8, rgb(1.0f, 0.7f, 0.15f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::StealHealth, still, 0.2f, 1.1f, {
        {beam(), 2, rgb(0.9f, 0.08f, 0.1f), 0.08f, one, 0.0f, add, target, Cube, own},
        {projectile(0.55f), 5, rgb(0.9f, 0.08f, 0.1f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {burst(2.05f, 0.95f), 5, rgb(0.9f, 0.08f, 0.1f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::UnhealthyInversion, still, 0.3f, 1.2f, {
        {orbit(0.85f, 0.8f, 4.5f), 2, rgb(1.0f, 0.25f, 0.8f), 0.1f, one, 0.0f, add, caster, Sphere, own},
        {orbit(0.8f, 0.75f, 3.15f), 2, rgb(1.0f, 0.25f, 0.8f), 0.1f, one, 0.0f, add, caster, Sphere, own},
        {shockwave(2.75f), 2, rgb(1.0f, 0.25f, 0.8f), 0.2f, one, 0.0f, add, caster, Torus, own}
    }},
    {A::VorpalSpikes, travel(16), 0.2f, 1.1f, {
        {projectile(0.25f), 5, rgb(0.7f, 0.78f, 0.9f), 0.06f, v(1.0f, 1.0f, 5.0f), 0.0f, add, target, Cube, own},
        {geyser(0.9f, 1.0f), 7, rgb(0.7f, 0.78f, 0.9f), 0.08f, one, 0.0f, add, target, Cone, own},
        {burst(1.9f, 0.85f), 6, rgb(0.7f, 0.78f, 0.9f), 0.1f, one, 0.0f, add, target, Cube, own}
    }},
    {A::Hysteria, still, 0.2f, 1.0f, {
        {beam(), 4, rgb(1.0f, 0.25f, 0.8f), 0.08f, one, 0.0f, add, target, Cube, own},
        {carousel(0.65f, 13.9f), 4, rgb(1.0f, 0.25f, 0.8f), 0.05f, v(1.0f, 1.0f, 6.0f), 0.0f, add, target, Cube, own},
        {flash(), 1, rgb(1.0f, 0.5f, 0.95f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Teleport, still, 0.4f, 1.1f, {
        {pillar(2.85f), 1, rgb(0.3f, 0.35f, 1.0f), 0.3f, one, 0.0f, add, caster, Cylinder, whole},
        {vortex(1.25f), 8, rgb(0.3f, 0.35f, 1.0f), 0.1f, one, 0.0f, add, caster, Sphere, own},
        {pillar(2.65f), 1, rgb(0.3f, 0.35f, 1.0f), 0.3f, one, 0.0f, add, target, Cylinder, whole},
        {burst(1.7f, 0.75f), 8, rgb(0.3f, 0.35f, 1.0f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Calamity, still, 0.3f, 1.2f, {
        {drop(2.35f), 5, rgb(1.0f, 0.25f, 0.02f), 0.15f, v(0.5f, 3.0f, 0.5f), 0.0f, add, target, Cube, own},
        {shockwave(4.7f), 3, rgb(1.0f, 0.5f, 0.1f), 0.2f, one, 0.0f, add, target, Torus, own},
        {burst(2.35f, 1.1f), 12, rgb(1.0f, 0.25f, 0.02f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Sacrifice, still, 0.4f, 1.4f, {
        {pillar(2.6f), 1, rgb(0.9f, 0.08f, 0.1f), 0.3f, one, 0.0f, add, target, Cylinder, whole},
        {geyser(0.85f, 0.9f), 6, rgb(0.9f, 0.08f, 0.1f), 0.08f, one, 0.0f, add, target, Cone, own},
        {spiral(0.85f, 1.75f), 6, rgb(0.9f, 0.08f, 0.1f), 0.09f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::SuddenTiredness, travel(12), 0.15f, 1.2f, {
        {projectile(0.55f), 3, rgb(0.3f, 0.3f, 0.35f), 0.3f, one, 0.0f, alpha, target, Sphere, own},
        {cloud(1.7f), 5, rgb(0.3f, 0.3f, 0.35f), 0.5f, one, 0.0f, alpha, target, Sphere, own},
        {drop(3.65f), 3, rgb(0.6f, 0.6f, 0.65f), 0.15f, v(0.5f, 3.0f, 0.5f), 0.0f, add, target, Cube, own}
    }},
    {A::ManaAbuse, still, 0.2f, 1.0f, {
        {beam(), 2, rgb(0.15f, 0.6f, 1.0f), 0.08f, one, 0.0f, add, target, Cube, own},
        {vortex(1.15f), 8, rgb(0.15f, 0.6f, 1.0f), 0.1f, one, 0.0f, add, caster, Sphere, own},
        {burst(1.5f, 1.25f), 6, rgb(0.15f, 0.6f, 1.0f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::ManaSource, still, 0.3f, 1.3f, {
        {pillar(3.2f), 1, rgb(0.15f, 0.6f, 1.0f), 0.3f, one, 0.0f, add, target, Cylinder, whole},
        {spiral(1.1f, 1.95f), 10, rgb(0.15f, 0.6f, 1.0f), 0.09f, one, 0.0f, add, target, Sphere, own},
        {shockwave(3.95f), 2, rgb(0.15f, 0.6f, 1.0f), 0.2f, one, 0.0f, add, target, Torus, own}
    }},
    {A::ImmunityShield, still, 0.3f, 1.2f, {
        {pulse(1.5f), 1, rgb(1.0f, 0.8f, 0.35f), 0.2f, one, 0.0f, alpha, target, Sphere, own},
        {orbit(0.8f, 1.05f, 2.45f), 6, rgb(1.0f, 0.7f, 0.15f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::ManaLeak, travel(12), 0.15f, 1.1f, {
        {projectile(0.5f), 3, rgb(0.15f, 0.6f, 1.0f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {shockwave(3.9f), 2, rgb(0.45f, 0.85f, 1.0f), 0.2f, one, 0.0f, add, target, Torus, own},
        {sparks(0.85f, 2.0f), 10, rgb(0.15f, 0.6f, 1.0f), 0.12f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::ManaTransfert, still, 0.3f, 1.2f, {
        {vortex(1.0f), 10, rgb(0.15f, 0.6f, 1.0f), 0.1f, one, 0.0f, add, caster, Sphere, own},
        {shockwave(2.55f), 2, rgb(0.45f, 0.85f, 1.0f), 0.2f, one, 0.0f, add, target, Torus, own}
    }},
    {A::ViciousShield, still, 0.3f, 1.2f, {
        {geyser(0.85f, 0.95f), 8, rgb(0.55f, 0.15f, 0.85f), 0.08f, one, 0.0f, add, target, Cone, own},
        {pulse(1.65f), 1, rgb(0.7f, 0.35f, 1.0f), 0.2f, one, 0.0f, alpha, target, Sphere, own}
    }},
    {A::SincereCall, still, 0.3f, 1.2f, {
        {shockwave(2.55f), 3, rgb(1.0f, 0.7f, 0.15f), 0.2f, one, 0.0f, add, target, Torus, own},
        {spiral(0.7f, 2.05f), 6, rgb(1.0f, 0.7f, 0.15f), 0.09f, one, 0.0f, add, target, Sphere, own},
        {flash(), 1, rgb(1.0f, 0.8f, 0.35f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::GeneralSlowdown, still, 0.3f, 1.3f, {
        {shockwave(3.85f), 3, rgb(0.45f, 0.75f, 1.0f), 0.2f, one, 0.0f, add, caster, Torus, after},
        {cloud(1.3f), 8, rgb(0.2f, 0.45f, 0.9f), 0.5f, one, 0.0f, alpha, target, Sphere, own}
    }},
    {A::GenerousSpades, travel(12), 0.2f, 1.0f, {
        {projectile(1.2f), 2, rgb(1.0f, 0.7f, 0.05f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {drop(3.8f), 3, rgb(1.0f, 0.7f, 0.05f), 0.45f, one, 0.0f, add, target, Cone, own},
        {burst(2.1f, 0.95f), 10, rgb(1.0f, 0.7f, 0.05f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Tree, still, 0.3f, 1.2f, {
        {pillar(2.5f), 1, rgb(0.3f, 0.95f, 0.35f), 0.3f, one, 0.0f, add, target, Cylinder, whole},
        {geyser(0.75f, 0.85f), 6, rgb(0.3f, 0.95f, 0.35f), 0.08f, one, 0.0f, add, target, Cone, own},
        {sparks(0.65f, 2.45f), 10, rgb(0.3f, 0.95f, 0.35f), 0.12f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::ManaGift, travel(14), 0.2f, 1.0f, {
        {projectile(0.55f), 6, rgb(0.15f, 0.6f, 1.0f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {flash(), 1, rgb(0.45f, 0.85f, 1.0f), 0.25f, one, 0.0f, add, target, Sphere, own},
        {spiral(1.05f, 1.9f), 6, rgb(0.15f, 0.6f, 1.0f), 0.09f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::PowerfulBlow, still, 0.3f, 1.0f, {
        {drop(2.65f), 3, rgb(0.75f, 0.45f, 0.2f), 0.15f, v(0.5f, 3.0f, 0.5f), 0.0f, add, target, Cube, own},
        {shockwave(2.75f), 2, rgb(0.9f, 0.65f, 0.35f), 0.2f, one, 0.0f, add, target, Torus, own},
        {burst(1.4f, 1.2f), 10, rgb(0.75f, 0.45f, 0.2f), 0.1f, one, 0.0f, add, target, Cube, own}
    }},
    {A::AbominableCry, still, 0.3f, 1.2f, {
        {shockwave(4.1f), 4, rgb(1.0f, 0.2f, 0.05f), 0.2f, one, 0.0f, add, caster, Torus, own},
        {burst(2.05f, 0.95f), 8, rgb(1.0f, 0.2f, 0.05f), 0.1f, one, 0.0f, add, caster, Sphere, own}
    }},
    {A::CircularBlow, still, 0.2f, 1.0f, {
        {carousel(0.65f, 13.9f), 4, rgb(0.7f, 0.78f, 0.9f), 0.05f, v(1.0f, 1.0f, 6.0f), 0.0f, add, caster, Cube, own},
        {shockwave(2.7f), 2, rgb(0.85f, 0.9f, 1.0f), 0.2f, one, 0.0f, add, caster, Torus, own}
    }},
    {A::StrangeHit, still, 0.2f, 1.0f, {
        {sweep(0.9f), 7, rgb(1.0f, 0.25f, 0.8f), 0.05f, v(1.0f, 1.0f, 8.0f), 0.0f, add, target, Cube, own},
        {bounce(0.65f, 0.65f), 5, rgb(1.0f, 0.25f, 0.8f), 0.12f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::BellyBlow, still, 0.25f, 1.0f, {
        {flash(), 1, rgb(0.9f, 0.65f, 0.35f), 0.25f, one, 0.0f, add, target, Sphere, own},
        {shockwave(4.7f), 2, rgb(0.9f, 0.65f, 0.35f), 0.2f, one, 0.0f, add, target, Torus, own},
        {burst(2.2f, 1.0f), 8, rgb(0.75f, 0.45f, 0.2f), 0.1f, one, 0.0f, add, target, Cube, own}
    }},
    {A::DigATunnel, still, 0.4f, 1.2f, {
        {burst(1.85f, 0.8f), 10, rgb(0.75f, 0.45f, 0.2f), 0.1f, one, 0.0f, add, caster, Cube, own},
        {geyser(0.75f, 0.85f), 6, rgb(0.75f, 0.45f, 0.2f), 0.08f, one, 0.0f, add, caster, Cone, own},
        {burst(1.5f, 0.65f), 12, rgb(0.75f, 0.45f, 0.2f), 0.1f, one, 0.0f, add, target, Cube, own},
        {shockwave(2.95f), 2, rgb(0.9f, 0.65f, 0.35f), 0.2f, one, 0.0f, add, target, Torus, own}
    }},
    {A::Intimidation, still, 0.25f, 1.1f, {
        {vortex(1.6f), 6, rgb(1.0f, 0.2f, 0.05f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {flash(), 1, rgb(1.0f, 0.5f, 0.15f), 0.25f, one, 0.0f, add, target, Sphere, own},
        {pulse(1.75f), 1, rgb(1.0f, 0.5f, 0.15f), 0.2f, one, 0.0f, alpha, target, Sphere, own}
    }},
    {A::Reinforcement, still, 0.3f, 1.2f, {
        {geyser(0.75f, 0.85f), 6, rgb(0.7f, 0.78f, 0.9f), 0.08f, one, 0.0f, add, target, Cone, own},
        {orbit(0.8f, 1.05f, 2.55f), 5, rgb(0.7f, 0.78f, 0.9f), 0.1f, one, 0.0f, add, caster, Cube, own},
        {shockwave(2.95f), 2, rgb(0.7f, 0.78f, 0.9f), 0.2f, one, 0.0f, add, caster, Torus, after}
    }},
    {A::ITake, still, 0.2f, 1.2f, {
        {beam(), 2, rgb(1.0f, 0.7f, 0.05f), 0.08f, one, 0.0f, add, target, Cube, own},
        {pulse(1.75f), 1, rgb(1.0f, 0.85f, 0.3f), 0.2f, one, 0.0f, alpha, caster, Sphere, own},
        {orbit(0.95f, 0.85f, -2.7f), 4, rgb(1.0f, 0.7f, 0.05f), 0.1f, one, 0.0f, add, target, Cube, own}
    }},
    {A::Slap, still, 0.2f, 0.9f, {
        {sweep(0.75f), 5, rgb(0.7f, 0.78f, 0.9f), 0.05f, v(1.0f, 1.0f, 8.0f), 0.0f, add, target, Cube, own},
        {flash(), 1, rgb(0.85f, 0.9f, 1.0f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Smelling, travel(10), 0.25f, 1.2f, {
        {projectile(1.5f), 4, rgb(0.32f, 0.33f, 0.08f), 0.3f, one, 0.0f, alpha, target, Sphere, own},
        {shockwave(3.9f), 3, rgb(0.75f, 0.8f, 0.3f), 0.2f, one, 0.0f, add, target, Torus, own},
        {spiral(0.95f, 1.75f), 8, rgb(0.55f, 0.6f, 0.12f), 0.09f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Fart, still, 0.3f, 1.4f, {
        {cloud(1.1f), 10, rgb(0.32f, 0.33f, 0.08f), 0.5f, one, 0.0f, alpha, caster, Sphere, own},
        {spiral(0.7f, 2.05f), 8, rgb(0.55f, 0.6f, 0.12f), 0.09f, one, 0.0f, add, caster, Sphere, own}
    }},
    {A::AbjectBurp, travel(12), 0.25f, 1.0f, {
        {projectile(1.45f), 6, rgb(0.32f, 0.33f, 0.08f), 0.3f, one, 0.0f, alpha, target, Sphere, own},
        {shockwave(3.55f), 2, rgb(0.75f, 0.8f, 0.3f), 0.2f, one, 0.0f, add, target, Torus, own},
        {burst(1.6f, 0.7f), 8, rgb(0.55f, 0.6f, 0.12f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::SeaShield, still, 0.3f, 1.2f, {
        {pulse(1.3f), 1, rgb(0.35f, 0.7f, 1.0f), 0.2f, one, 0.0f, alpha, target, Sphere, own},
        {bounce(0.7f, 0.75f), 6, rgb(0.1f, 0.45f, 1.0f), 0.12f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Provocation, still, 0.2f, 1.1f, {
        {spiral(0.9f, 1.75f), 6, rgb(1.0f, 0.2f, 0.05f), 0.09f, one, 0.0f, add, target, Sphere, own},
        {shockwave(3.15f), 3, rgb(1.0f, 0.5f, 0.15f), 0.2f, one, 0.0f, add, caster, Torus, after},
        {flash(), 1, rgb(1.0f, 0.5f, 0.15f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::NauticalCharm, still, 0.3f, 1.3f, {
        {shockwave(4.5f), 3, rgb(0.1f, 0.45f, 1.0f), 0.2f, one, 0.0f, add, caster, Torus, own},
        {spiral(1.15f, 1.95f), 12, rgb(0.1f, 0.45f, 1.0f), 0.09f, one, 0.0f, add, caster, Sphere, own},
        {cross(1.2f), 2, rgb(0.1f, 0.45f, 1.0f), 0.12f, one, 0.0f, add, caster, Cube, own}
    }},
    {A::Comfort, still, 0.3f, 1.2f, {
        {sparks(0.7f, 1.7f), 12, rgb(0.3f, 0.95f, 0.35f), 0.12f, one, 0.0f, add, target, Sphere, own},
        {shockwave(3.1f), 2, rgb(0.55f, 1.0f, 0.45f), 0.2f, one, 0.0f, add, target, Torus, own},
        {pulse(1.35f), 1, rgb(0.55f, 1.0f, 0.45f), 0.2f, one, 0.0f, alpha, target, Sphere, own}
    }},
    {A::MarineAnger, still, 0.15f, 1.0f, {
        {beam(), 3, rgb(0.1f, 0.45f, 1.0f), 0.08f, one, 0.0f, add, target, Cube, own},
        {sweep(0.9f), 8, rgb(0.1f, 0.45f, 1.0f), 0.05f, v(1.0f, 1.0f, 8.0f), 0.0f, add, caster, Cube, own},
        {burst(1.9f, 0.85f), 10, rgb(0.1f, 0.45f, 1.0f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Bubble, travel(9), 0.2f, 1.1f, {
        {projectile(1.3f), 2, rgb(0.1f, 0.45f, 1.0f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {flash(), 1, rgb(0.35f, 0.7f, 1.0f), 0.25f, one, 0.0f, add, target, Sphere, own},
        {burst(2.4f, 1.1f), 12, rgb(0.1f, 0.45f, 1.0f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::MassiveAttack, still, 0.3f, 1.2f, {
        {shockwave(4.1f), 3, rgb(0.1f, 0.45f, 1.0f), 0.2f, one, 0.0f, add, caster, Torus, own},
        {burst(1.9f, 0.85f), 10, rgb(0.1f, 0.45f, 1.0f), 0.1f, one, 0.0f, add, caster, Sphere, own}
    }},
    {A::BlindAttack, still, 0.3f, 1.2f, {
        {carousel(0.65f, 13.9f), 6, rgb(0.6f, 0.6f, 0.65f), 0.05f, v(1.0f, 1.0f, 6.0f), 0.0f, add, caster, Cube, own},
        {shockwave(4.7f), 2, rgb(0.8f, 0.8f, 0.85f), 0.2f, one, 0.0f, add, caster, Torus, own}
    }},
    {A::Tsunami, travel(11), 0.3f, 1.2f, {
        {projectile(1.4f), 6, rgb(0.1f, 0.45f, 1.0f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {burst(1.7f, 0.75f), 14, rgb(0.1f, 0.45f, 1.0f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {shockwave(3.35f), 2, rgb(0.1f, 0.45f, 1.0f), 0.2f, one, 0.0f, add, target, Torus, own}
    }},
    {A::Gift, travel(13), 0.2f, 1.0f, {
        {projectile(0.6f), 5, rgb(1.0f, 0.7f, 0.15f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {spiral(1.1f, 1.95f), 8, rgb(1.0f, 0.7f, 0.15f), 0.09f, one, 0.0f, add, target, Sphere, own},
        {cross(1.25f), 2, rgb(1.0f, 0.7f, 0.15f), 0.12f, one, 0.0f, add, target, Cube, own}
    }},
    {A::StopAll, still, 0.3f, 1.3f, {
        {pulse(1.5f), 1, rgb(0.7f, 0.9f, 1.0f), 0.2f, one, 0.0f, alpha, caster, Sphere, own},
        {shockwave(3.3f), 3, rgb(0.7f, 0.9f, 1.0f), 0.2f, one, 0.0f, add, caster, Torus, own},
        {orbit(0.8f, 0.75f, 2.6f), 2, rgb(0.45f, 0.75f, 1.0f), 0.1f, one, 0.0f, add, caster, Sphere, own}
    }},
    {A::Nervousness, travel(14), 0.2f, 1.1f, {
        {projectile(0.5f), 4, rgb(1.0f, 0.95f, 0.35f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {bounce(0.7f, 0.7f), 6, rgb(1.0f, 0.95f, 0.35f), 0.12f, one, 0.0f, add, target, Sphere, own},
        {carousel(0.85f, 12.2f), 3, rgb(1.0f, 0.95f, 0.35f), 0.05f, v(1.0f, 1.0f, 6.0f), 0.0f, add, target, Cube, own}
    }},
    {A::Diciple, still, 0.3f, 1.2f, {
        {shockwave(3.3f), 3, rgb(0.3f, 0.35f, 1.0f), 0.2f, one, 0.0f, add, target, Torus, own},
        {spiral(0.8f, 2.15f), 5, rgb(0.3f, 0.35f, 1.0f), 0.09f, one, 0.0f, add, target, Sphere, own},
        {flash(), 1, rgb(0.55f, 0.6f, 1.0f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::DragonRobot, still, 0.4f, 1.3f, {
        {vortex(1.45f), 8, rgb(0.15f, 0.95f, 0.8f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {pillar(2.75f), 1, rgb(0.15f, 0.95f, 0.8f), 0.3f, one, 0.0f, add, target, Cylinder, whole},
        {flash(), 1, rgb(0.5f, 1.0f, 0.95f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Unsummon, still, 0.2f, 1.0f, {
        {burst(1.5f, 1.25f), 10, rgb(0.3f, 0.35f, 1.0f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {flash(), 1, rgb(0.55f, 0.6f, 1.0f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Mutation1, travel(12), 0.2f, 1.2f, {
        {projectile(0.45f), 4, rgb(0.35f, 0.85f, 0.1f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {shockwave(3.55f), 3, rgb(0.6f, 1.0f, 0.2f), 0.2f, one, 0.0f, add, target, Torus, own},
        {bounce(0.65f, 0.65f), 5, rgb(0.35f, 0.85f, 0.1f), 0.12f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Mutation2, travel(12), 0.2f, 1.2f, {
        {projectile(0.2f), 4, rgb(0.35f, 0.85f, 0.1f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {geyser(0.95f, 1.05f), 7, rgb(0.35f, 0.85f, 0.1f), 0.08f, one, 0.0f, add, target, Cone, own},
        {cloud(1.65f), 4, rgb(0.2f, 0.45f, 0.05f), 0.5f, one, 0.0f, alpha, target, Sphere, own}
    }},
    {A::FastWalk, still, 0.3f, 0.9f, {
        {carousel(0.8f, 11.6f), 5, rgb(0.6f, 1.0f, 0.8f), 0.05f, v(1.0f, 1.0f, 6.0f), 0.0f, add, caster, Cube, own},
        {burst(1.8f, 0.8f), 6, rgb(0.6f, 1.0f, 0.8f), 0.1f, one, 0.0f, add, caster, Sphere, own}
    }},
    {A::Knowledge, still, 0.3f, 1.2f, {
        {orbit(1.05f, 0.95f, -0.4f), 5, rgb(0.3f, 0.35f, 1.0f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {spiral(1.15f, 2.0f), 4, rgb(0.3f, 0.35f, 1.0f), 0.09f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::EtherVial, travel(11), 0.15f, 1.1f, {
        {projectile(0.4f), 3, rgb(0.5f, 0.9f, 0.95f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {burst(1.6f, 0.7f), 10, rgb(0.5f, 0.9f, 0.95f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {cloud(1.05f), 5, rgb(0.25f, 0.45f, 0.65f), 0.5f, one, 0.0f, alpha, target, Sphere, own}
    }},
    {A::Workbench, still, 0.3f, 1.2f, {
        {shockwave(4.5f), 2, rgb(0.15f, 0.95f, 0.8f), 0.2f, one, 0.0f, add, target, Torus, own},
        {drop(3.5f), 2, rgb(0.15f, 0.95f, 0.8f), 0.15f, v(0.5f, 3.0f, 0.5f), 0.0f, add, target, Cube, own},
        {burst(1.9f, 0.85f), 8, rgb(0.15f, 0.95f, 0.8f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::ChainReaction, still, 0.3f, 1.1f, {
        {beam(), 4, rgb(1.0f, 0.95f, 0.35f), 0.08f, one, 0.0f, add, target, Cube, own},
        {orbit(0.75f, 1.05f, 1.9f), 4, rgb(1.0f, 0.95f, 0.35f), 0.1f, one, 0.0f, add, caster, Sphere, own},
        {burst(2.4f, 1.1f), 8, rgb(1.0f, 0.95f, 0.35f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::ProgressShot, travel(20), 0.2f, 1.0f, {
        {projectile(0.5f), 7, rgb(0.15f, 0.95f, 0.8f), 0.06f, v(1.0f, 1.0f, 5.0f), 0.0f, add, target, Cube, own},
        {shockwave(3.75f), 3, rgb(0.5f, 1.0f, 0.95f), 0.2f, one, 0.0f, add, target, Torus, own},
        {burst(1.9f, 0.85f), 8, rgb(0.15f, 0.95f, 0.8f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::AcidBaseReaction, travel(11), 0.2f, 1.4f, {
        {projectile(0.25f), 4, rgb(0.3f, 0.8f, 0.05f), 0.4f, one, 0.0f, alpha, target, Sphere, own},
        {projectile(0.6f), 4, rgb(0.6f, 1.0f, 0.2f), 0.22f, one, 0.0f, add, target, Sphere, own},
        {flash(), 1, rgb(0.6f, 1.0f, 0.2f), 0.25f, one, 0.0f, add, target, Sphere, own},
        {bounce(0.7f, 0.7f), 8, rgb(0.35f, 0.85f, 0.1f), 0.12f, one, 0.0f, add, target, Sphere, own},
        {cloud(1.5f), 5, rgb(0.2f, 0.45f, 0.05f), 0.5f, one, 0.0f, alpha, target, Sphere, own}
    }},
    {A::Healing, still, 0.25f, 1.0f, {
        {cross(1.15f), 2, rgb(0.3f, 0.95f, 0.35f), 0.12f, one, 0.0f, add, target, Cube, own},
        {spiral(0.95f, 1.8f), 8, rgb(0.3f, 0.95f, 0.35f), 0.09f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::CareTechnique, travel(16), 0.15f, 0.8f, {
        {projectile(0.6f), 1, rgb(0.3f, 0.95f, 0.35f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {projectile(0.6f), 4, rgb(0.55f, 1.0f, 0.45f), 0.18f, one, 0.0f, add, target, Sphere, own},
        {burst(2.2f, 1.0f), 8, rgb(0.3f, 0.95f, 0.35f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Endurance, still, 0.3f, 1.1f, {
        {pulse(1.6f), 1, rgb(1.0f, 0.8f, 0.35f), 0.2f, one, 0.0f, alpha, target, Sphere, own},
        {orbit(0.85f, 0.8f, 4.1f), 4, rgb(1.0f, 0.7f, 0.15f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Improve, still, 0.3f, 1.0f, {
        {spiral(1.2f, 2.0f), 6, rgb(0.3f, 0.95f, 0.35f), 0.09f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::StopTheCarnage, still, 0.3f, 1.0f, {
        {shockwave(3.35f), 3, rgb(1.0f, 0.7f, 0.15f), 0.2f, one, 0.0f, add, target, Torus, own},
        {burst(1.5f, 0.65f), 10, rgb(1.0f, 0.7f, 0.15f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Emphetamine, still, 0.3f, 1.0f, {
        {bounce(0.7f, 0.7f), 6, rgb(1.0f, 0.95f, 0.35f), 0.12f, one, 0.0f, add, target, Sphere, own},
        {flash(), 1, rgb(1.0f, 1.0f, 0.7f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::FirstAid, still, 0.3f, 1.2f, {
        {pillar(2.2f), 1, rgb(0.3f, 0.95f, 0.35f), 0.3f, one, 0.0f, add, target, Cylinder, whole},
        {shockwave(2.6f), 2, rgb(0.55f, 1.0f, 0.45f), 0.2f, one, 0.0f, add, target, Torus, own},
        {cross(1.0f), 2, rgb(0.3f, 0.95f, 0.35f), 0.12f, one, 0.0f, add, target, Cube, own}
    }},
    {A::MedicalProgress, still, 0.3f, 1.0f, {
        {vortex(1.35f), 10, rgb(0.3f, 0.95f, 0.35f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {flash(), 1, rgb(0.55f, 1.0f, 0.45f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Mute, still, 0.2f, 1.0f, {
        {pulse(1.35f), 1, rgb(0.8f, 0.8f, 0.85f), 0.2f, one, 0.0f, alpha, target, Sphere, own},
        {carousel(0.6f, 13.65f), 4, rgb(0.6f, 0.6f, 0.65f), 0.05f, v(1.0f, 1.0f, 6.0f), 0.0f, add, target, Cube, own}
    }},
    {A::MassHealing, still, 0.3f, 1.2f, {
        {shockwave(3.9f), 4, rgb(0.3f, 0.95f, 0.35f), 0.2f, one, 0.0f, add, caster, Torus, own},
        {spiral(0.95f, 1.8f), 12, rgb(0.3f, 0.95f, 0.35f), 0.09f, one, 0.0f, add, caster, Sphere, own},
        {cross(1.1f), 2, rgb(0.3f, 0.95f, 0.35f), 0.12f, one, 0.0f, add, caster, Cube, own}
    }},
    {A::MysticalCare, still, 0.3f, 1.2f, {
        {pulse(1.3f), 1, rgb(0.55f, 0.6f, 1.0f), 0.2f, one, 0.0f, alpha, target, Sphere, own},
        {orbit(1.05f, 0.95f, -0.35f), 5, rgb(0.3f, 0.35f, 1.0f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::SmallStrike, still, 0.15f, 0.7f, {
        {sweep(0.85f), 6, rgb(0.7f, 0.78f, 0.9f), 0.05f, v(1.0f, 1.0f, 8.0f), 0.0f, add, target, Cube, own},
        {burst(1.6f, 0.7f), 5, rgb(0.7f, 0.78f, 0.9f), 0.1f, one, 0.0f, add, target, Cube, own}
    }},
    {A::Transposition, still, 0.3f, 1.1f, {
        {shockwave(4.5f), 3, rgb(0.3f, 0.35f, 1.0f), 0.2f, one, 0.0f, add, caster, Torus, after},
        {shockwave(4.15f), 3, rgb(0.55f, 0.6f, 1.0f), 0.2f, one, 0.0f, add, target, Torus, own},
        {vortex(1.4f), 6, rgb(0.3f, 0.35f, 1.0f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Deception, travel(14), 0.15f, 1.0f, {
        {projectile(0.3f), 3, rgb(0.55f, 0.15f, 0.85f), 0.3f, one, 0.0f, alpha, target, Sphere, own},
        {cloud(1.05f), 5, rgb(0.22f, 0.05f, 0.32f), 0.5f, one, 0.0f, alpha, target, Sphere, own},
        {burst(1.45f, 1.25f), 5, rgb(0.55f, 0.15f, 0.85f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Poison, travel(11), 0.2f, 1.1f, {
        {projectile(0.5f), 4, rgb(0.35f, 0.85f, 0.1f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {sparks(0.9f, 2.1f), 8, rgb(0.35f, 0.85f, 0.1f), 0.12f, one, 0.0f, add, target, Sphere, own},
        {cloud(1.4f), 3, rgb(0.2f, 0.45f, 0.05f), 0.5f, one, 0.0f, alpha, target, Sphere, own}
    }},
    {A::Finishing, still, 0.2f, 0.9f, {
        {sweep(0.75f), 8, rgb(0.9f, 0.08f, 0.1f), 0.05f, v(1.0f, 1.0f, 8.0f), 0.0f, add, target, Cube, own},
        {flash(), 1, rgb(1.0f, 0.3f, 0.25f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::DivineJudgment, still, 0.3f, 1.1f, {
        {pillar(2.65f), 1, rgb(1.0f, 0.7f, 0.15f), 0.3f, one, 0.0f, add, target, Cylinder, whole},
        {shockwave(3.75f), 2, rgb(1.0f, 0.8f, 0.35f), 0.2f, one, 0.0f, add, target, Torus, own},
        {sparks(0.75f, 1.8f), 8, rgb(1.0f, 0.7f, 0.15f), 0.12f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::PsychicDisorder, still, 0.2f, 1.1f, {
        {orbit(0.75f, 1.0f, 1.8f), 3, rgb(1.0f, 0.25f, 0.8f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {burst(2.4f, 1.1f), 10, rgb(1.0f, 0.25f, 0.8f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Prediction, still, 0.4f, 1.2f, {
        {pulse(1.0f), 1, rgb(0.6f, 0.5f, 1.0f), 0.2f, one, 0.4f, alpha, caster, Sphere, own},
        {orbit(0.5f, 1.0f, 4.0f), 5, rgb(0.9f, 0.8f, 1.0f), 0.07f, one, 0.0f, add, caster, Sphere, own},
        {shockwave(2.5f), 2, rgb(0.7f, 0.6f, 1.0f), 0.2f, one, 0.0f, add, caster, Torus, after}
    }},
    {A::PsychicalIllness, still, 0.25f, 1.1f, {
        {beam(), 2, rgb(1.0f, 0.25f, 0.8f), 0.08f, one, 0.0f, add, target, Cube, own},
        {cloud(1.6f), 6, rgb(0.5f, 0.1f, 0.45f), 0.5f, one, 0.0f, alpha, target, Sphere, own},
        {orbit(1.0f, 0.95f, -1.05f), 4, rgb(1.0f, 0.25f, 0.8f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Attraction, still, 0.2f, 1.0f, {
        {beam(), 3, rgb(0.3f, 0.35f, 1.0f), 0.08f, one, 0.0f, add, target, Cube, own},
        {vortex(1.05f), 8, rgb(0.3f, 0.35f, 1.0f), 0.1f, one, 0.0f, add, caster, Sphere, own},
        {flash(), 1, rgb(0.55f, 0.6f, 1.0f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::AncestralCall, still, 0.4f, 1.3f, {
        {orbit(1.0f, 0.95f, -1.1f), 6, rgb(0.5f, 0.9f, 0.95f), 0.1f, one, 0.0f, add, caster, Sphere, own},
        {spiral(1.05f, 1.85f), 8, rgb(0.5f, 0.9f, 0.95f), 0.09f, one, 0.0f, add, caster, Sphere, own},
        {shockwave(4.0f), 3, rgb(0.5f, 0.9f, 0.95f), 0.2f, one, 0.0f, add, caster, Torus, own}
    }},
    {A::SpiritualRecord, still, 0.3f, 1.0f, {
        {pillar(2.2f), 1, rgb(0.5f, 0.9f, 0.95f), 0.3f, one, 0.0f, add, caster, Cylinder, whole},
        {shockwave(2.95f), 2, rgb(0.75f, 1.0f, 1.0f), 0.2f, one, 0.0f, add, caster, Torus, own}
    }},
    {A::SpiritualMove, still, 0.4f, 1.1f, {
        {vortex(1.35f), 10, rgb(0.5f, 0.9f, 0.95f), 0.1f, one, 0.0f, add, caster, Sphere, own},
        {burst(2.0f, 0.9f), 10, rgb(0.5f, 0.9f, 0.95f), 0.1f, one, 0.0f, add, caster, Sphere, own},
        {flash(), 1, rgb(0.75f, 1.0f, 1.0f), 0.25f, one, 0.0f, add, caster, Sphere, own}
    }},
    {A::Greed, still, 0.3f, 1.2f, {
        {shockwave(2.95f), 2, rgb(1.0f, 0.7f, 0.05f), 0.2f, one, 0.0f, add, target, Torus, own},
        {sparks(0.6f, 2.4f), 10, rgb(1.0f, 0.7f, 0.05f), 0.15f, one, 0.0f, add, target, Disc, own},
        {flash(), 1, rgb(1.0f, 0.85f, 0.3f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::SpeedFailure, travel(12), 0.15f, 1.1f, {
        {projectile(0.45f), 3, rgb(0.3f, 0.3f, 0.35f), 0.3f, one, 0.0f, alpha, target, Sphere, own},
        {cloud(1.35f), 5, rgb(0.3f, 0.3f, 0.35f), 0.5f, one, 0.0f, alpha, target, Sphere, own},
        {burst(1.65f, 0.7f), 8, rgb(0.6f, 0.6f, 0.65f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::Corruption, travel(11), 0.2f, 1.2f, {
        {projectile(0.2f), 3, rgb(0.55f, 0.15f, 0.85f), 0.3f, one, 0.0f, alpha, target, Sphere, own},
        {vortex(1.55f), 8, rgb(0.55f, 0.15f, 0.85f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {pulse(1.75f), 1, rgb(0.7f, 0.35f, 1.0f), 0.2f, one, 0.0f, alpha, target, Sphere, own}
    }},
    {A::HammerTime, still, 0.3f, 1.0f, {
        {drop(3.05f), 2, rgb(0.7f, 0.78f, 0.9f), 0.45f, one, 0.0f, add, target, Cone, own},
        {shockwave(3.2f), 2, rgb(0.85f, 0.9f, 1.0f), 0.2f, one, 0.0f, add, target, Torus, own},
        {burst(1.65f, 0.7f), 10, rgb(0.7f, 0.78f, 0.9f), 0.1f, one, 0.0f, add, target, Cube, own}
    }},
    {A::RollingShovel, travel(14), 0.15f, 0.9f, {
        {projectile(1.55f), 2, rgb(0.75f, 0.45f, 0.2f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {burst(2.1f, 0.95f), 8, rgb(0.75f, 0.45f, 0.2f), 0.1f, one, 0.0f, add, target, Cube, own}
    }},
    {A::SpeedUp, still, 0.15f, 1.0f, {
        {carousel(0.7f, 11.1f), 6, rgb(0.6f, 1.0f, 0.8f), 0.05f, v(1.0f, 1.0f, 6.0f), 0.0f, add, target, Cube, own},
        {spiral(0.85f, 1.7f), 4, rgb(0.6f, 1.0f, 0.8f), 0.09f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::MetalSpirit, still, 0.3f, 1.2f, {
        {shockwave(4.2f), 3, rgb(0.7f, 0.78f, 0.9f), 0.2f, one, 0.0f, add, target, Torus, own},
        {orbit(1.0f, 0.9f, -1.8f), 5, rgb(0.7f, 0.78f, 0.9f), 0.1f, one, 0.0f, add, caster, Cube, own}
    }},
    {A::OneMore, still, 0.3f, 1.0f, {
        {spiral(0.85f, 1.7f), 6, rgb(1.0f, 0.7f, 0.05f), 0.09f, one, 0.0f, add, target, Sphere, own},
        {flash(), 1, rgb(1.0f, 0.85f, 0.3f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::RealBullet, travel(30), 0.2f, 0.9f, {
        {projectile(0.2f), 4, rgb(0.7f, 0.78f, 0.9f), 0.06f, v(1.0f, 1.0f, 5.0f), 0.0f, add, target, Cube, own},
        {flash(), 1, rgb(0.85f, 0.9f, 1.0f), 0.25f, one, 0.0f, add, target, Sphere, own},
        {burst(1.75f, 0.75f), 8, rgb(0.7f, 0.78f, 0.9f), 0.1f, one, 0.0f, add, target, Cube, own}
    }},
    {A::PickPocket, still, 0.2f, 1.0f, {
        {projectile(0.25f), 5, rgb(1.0f, 0.7f, 0.05f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {burst(2.4f, 1.1f), 5, rgb(1.0f, 0.7f, 0.05f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::WarChest, still, 0.3f, 1.3f, {
        {pillar(2.65f), 1, rgb(1.0f, 0.7f, 0.05f), 0.3f, one, 0.0f, add, target, Cylinder, whole},
        {burst(1.75f, 0.75f), 12, rgb(1.0f, 0.7f, 0.05f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {flash(), 1, rgb(1.0f, 0.85f, 0.3f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::MytrilArmor, still, 0.3f, 1.3f, {
        {pulse(1.9f), 1, rgb(0.85f, 0.9f, 1.0f), 0.2f, one, 0.0f, alpha, target, Sphere, own},
        {orbit(1.05f, 0.95f, -0.9f), 6, rgb(0.7f, 0.78f, 0.9f), 0.1f, one, 0.0f, add, target, Cube, own},
        {shockwave(4.4f), 2, rgb(0.7f, 0.78f, 0.9f), 0.2f, one, 0.0f, add, caster, Torus, after}
    }},
    {A::EtherealMovement, still, 0.4f, 1.0f, {
        {cloud(1.25f), 6, rgb(0.25f, 0.45f, 0.65f), 0.5f, one, 0.0f, alpha, caster, Sphere, own},
        {spiral(0.9f, 1.75f), 6, rgb(0.5f, 0.9f, 0.95f), 0.09f, one, 0.0f, add, caster, Sphere, own}
    }},
    {A::GiveEther, travel(9), 0.2f, 1.0f, {
        {projectile(0.5f), 7, rgb(0.5f, 0.9f, 0.95f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {cloud(1.6f), 4, rgb(0.25f, 0.45f, 0.65f), 0.5f, one, 0.0f, alpha, target, Sphere, own}
    }},
    {A::PhaseOut, still, 0.4f, 1.1f, {
        {pillar(2.45f), 1, rgb(0.5f, 0.9f, 0.95f), 0.3f, one, 0.0f, add, caster, Cylinder, whole},
        {vortex(1.05f), 8, rgb(0.5f, 0.9f, 0.95f), 0.1f, one, 0.0f, add, caster, Sphere, own}
    }},
    {A::Possession, travel(13), 0.2f, 1.1f, {
        {projectile(0.5f), 8, rgb(0.55f, 0.15f, 0.85f), 0.3f, one, 0.0f, alpha, target, Sphere, own},
        {vortex(1.35f), 8, rgb(0.55f, 0.15f, 0.85f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {flash(), 1, rgb(0.7f, 0.35f, 1.0f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::DeathBreath, travel(10), 0.2f, 1.1f, {
        {projectile(0.3f), 8, rgb(0.55f, 0.15f, 0.85f), 0.3f, one, 0.0f, alpha, target, Sphere, own},
        {cloud(1.0f), 6, rgb(0.22f, 0.05f, 0.32f), 0.5f, one, 0.0f, alpha, target, Sphere, own},
        {burst(2.3f, 1.1f), 5, rgb(0.55f, 0.15f, 0.85f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::ThroughBody, still, 0.3f, 1.2f, {
        {pulse(1.7f), 1, rgb(0.75f, 1.0f, 1.0f), 0.2f, one, 0.0f, alpha, target, Sphere, own},
        {orbit(0.9f, 0.85f, -3.9f), 3, rgb(0.5f, 0.9f, 0.95f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::NoEffect, still, 0.3f, 1.0f, {
        {shockwave(2.6f), 4, rgb(0.6f, 0.6f, 0.65f), 0.2f, one, 0.0f, add, caster, Torus, after},
        {pulse(1.85f), 1, rgb(0.8f, 0.8f, 0.85f), 0.2f, one, 0.0f, alpha, target, Sphere, own}
    }},
    {A::ColdBreath, travel(14), 0.2f, 1.0f, {
        {projectile(0.4f), 8, rgb(0.45f, 0.75f, 1.0f), 0.35f, one, 0.0f, add, target, Cone, own},
        {geyser(0.8f, 0.9f), 6, rgb(0.45f, 0.75f, 1.0f), 0.08f, one, 0.0f, add, target, Cone, own},
        {burst(1.65f, 0.7f), 6, rgb(0.45f, 0.75f, 1.0f), 0.2f, one, 0.0f, add, target, Cone, own}
    }},
    {A::Hypnosis, still, 0.3f, 1.3f, {
        {vortex(1.55f), 10, rgb(1.0f, 0.25f, 0.8f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {orbit(1.05f, 0.95f, -0.25f), 3, rgb(1.0f, 0.25f, 0.8f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::SolidBody, travel(14), 0.25f, 1.1f, {
        {projectile(1.35f), 3, rgb(0.75f, 0.45f, 0.2f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {orbit(0.8f, 0.8f, 3.55f), 5, rgb(0.75f, 0.45f, 0.2f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {pulse(1.4f), 1, rgb(0.9f, 0.65f, 0.35f), 0.2f, one, 0.0f, alpha, target, Sphere, own}
    }},
    {A::DarkFear, still, 0.3f, 1.2f, {
        {sparks(0.95f, 2.25f), 5, rgb(0.55f, 0.15f, 0.85f), 0.12f, one, 0.0f, add, target, Sphere, own},
        {cloud(1.55f), 5, rgb(0.22f, 0.05f, 0.32f), 0.5f, one, 0.0f, alpha, target, Sphere, own},
        {flash(), 1, rgb(0.7f, 0.35f, 1.0f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::WordFromBeyound, still, 0.3f, 1.2f, {
        {shockwave(3.2f), 4, rgb(0.5f, 0.9f, 0.95f), 0.2f, one, 0.0f, add, target, Torus, own},
        {spiral(0.75f, 2.1f), 8, rgb(0.5f, 0.9f, 0.95f), 0.09f, one, 0.0f, add, caster, Sphere, own}
    }},
    {A::ApprenticeBlast, travel(14), 0.2f, 0.6f, {
        {vortex(1.4f), 5, rgb(0.3f, 0.35f, 1.0f), 0.1f, one, 0.0f, add, caster, Sphere, before},
        {projectile(0.45f), 4, rgb(0.3f, 0.35f, 1.0f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {projectile(0.45f), 2, rgb(0.55f, 0.6f, 1.0f), 0.18f, one, 0.0f, add, target, Sphere, own},
        {flash(), 1, rgb(0.55f, 0.6f, 1.0f), 0.25f, one, 0.0f, add, target, Sphere, own},
        {burst(1.55f, 0.65f), 6, rgb(0.3f, 0.35f, 1.0f), 0.1f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::DialPowerUp, still, 0.2f, 0.9f, {
        {spiral(0.75f, 2.1f), 8, rgb(1.0f, 0.7f, 0.05f), 0.09f, one, 0.0f, add, target, Sphere, own},
        {shockwave(4.8f), 2, rgb(1.0f, 0.85f, 0.3f), 0.2f, one, 0.0f, add, target, Torus, own},
        {flash(), 1, rgb(1.0f, 0.85f, 0.3f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::DialPowerDown, still, 0.2f, 0.9f, {
        {vortex(1.3f), 8, rgb(0.3f, 0.35f, 1.0f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {shockwave(3.45f), 2, rgb(0.55f, 0.6f, 1.0f), 0.2f, one, 0.0f, add, target, Torus, own},
        {flash(), 1, rgb(0.55f, 0.6f, 1.0f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::DicipleTransform, still, 0.3f, 1.0f, {
        {shockwave(4.8f), 3, rgb(0.3f, 0.35f, 1.0f), 0.2f, one, 0.0f, add, target, Torus, own},
        {geyser(1.0f, 1.1f), 6, rgb(0.3f, 0.35f, 1.0f), 0.08f, one, 0.0f, add, target, Cone, own},
        {flash(), 1, rgb(0.55f, 0.6f, 1.0f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::DragonRobotBite, still, 0.3f, 0.7f, {
        {sweep(0.85f), 2, rgb(0.15f, 0.95f, 0.8f), 0.05f, v(1.0f, 1.0f, 8.0f), 0.0f, add, target, Cube, own},
        {burst(1.75f, 0.75f), 8, rgb(0.15f, 0.95f, 0.8f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {flash(), 1, rgb(0.5f, 1.0f, 0.95f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::WorkbenchAttraction, still, 0.3f, 0.9f, {
        {beam(), 2, rgb(0.15f, 0.95f, 0.8f), 0.08f, one, 0.0f, add, target, Cube, own},
        {vortex(1.5f), 8, rgb(0.15f, 0.95f, 0.8f), 0.1f, one, 0.0f, add, target, Sphere, own},
        {flash(), 1, rgb(0.5f, 1.0f, 0.95f), 0.25f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::SincereGift, travel(10), 0.25f, 1.1f, {
        {projectile(0.35f), 4, rgb(1.0f, 0.7f, 0.15f), 0.3f, one, 0.0f, add, target, Sphere, own},
        {cross(1.05f), 3, rgb(1.0f, 0.7f, 0.15f), 0.12f, one, 0.0f, add, target, Cube, own},
        {spiral(0.7f, 2.1f), 6, rgb(1.0f, 0.7f, 0.15f), 0.09f, one, 0.0f, add, target, Sphere, own}
    }},
    {A::GreedGold, still, 0.2f, 1.2f, {
        {sparks(0.9f, 2.2f), 12, rgb(1.0f, 0.7f, 0.05f), 0.15f, one, 0.0f, add, caster, Disc, own},
        {spiral(1.05f, 1.85f), 5, rgb(1.0f, 0.7f, 0.05f), 0.09f, one, 0.0f, add, caster, Sphere, own},
        {flash(), 1, rgb(1.0f, 0.85f, 0.3f), 0.25f, one, 0.0f, add, caster, Sphere, own}
    }}
};

// Gives a table from ability id to row, so a lookup costs one array access instead of a walk over
// all the rows. The first call reads the key of each row and keeps the result for good, so that
// call must not happen before the recipe table has been built, for example from the initialiser of
// a global object in another source file. An index built too early would never be corrected later.
const std::array<const RecipeRow*, model::ability_id_count>& rows_by_ability() {
    // Initialised by a lambda that runs once, on the first call; the language guarantees that
    // threads arriving at the same time wait for it to finish. As a const local static it is never
    // written again after that, so later readers need no lock.
    static const std::array<const RecipeRow*, model::ability_id_count> rows = [] {
        // The empty braces set every entry to null, and the lookup relies on this to recognise an
        // ability without a row. Without them the entries that no row fills would hold
        // indeterminate pointers and the null test would mean nothing.
        std::array<const RecipeRow*, model::ability_id_count> by{};
        // Loops by reference because the address of the table row itself is stored; a loop over
        // copies would store the address of a temporary that is gone after each turn. Indexing
        // isn't bounds-checked, so a row's ability must be below the id count. For a repeated
        // ability the later row overwrites the earlier pointer without any message.
        for (const RecipeRow& row : recipe_rows) by[static_cast<std::size_t>(row.ability)] = &row;
        // Entries that no row has claimed are still null here, which is a normal result and not an
        // error. The array holds pointers only, so returning it by value leaves the rows where
        // they are.
        return by;
    }();
    // The reference stays valid until the program ends its statics, as the array has static
    // storage. Callers shouldn't assume an entry is filled and have to check it for null before
    // reading a row.
    return rows;
}

}  // namespace

// Turns an id into a recipe in three steps: range check, index lookup, then filling the public
// structure from the row. An empty result covers two cases that the caller can't tell apart, an id
// outside the known range and a valid id that has no row in the table. The function changes
// nothing, so asking again for the same ability gives the same answer.
std::optional<AbilitySpellRecipe> ability_spell_recipe(model::AbilityId ability) {
    // Converted once to an unsigned index, which lets a single comparison cover both ends of the
    // range: a negative value, if the enumeration could hold one, would turn into a very large
    // number and fail the check below.
    const auto id = static_cast<std::size_t>(ability);
    // Must come before the index is read, since operator[] on std::array doesn't check its
    // argument. The comparison includes equality because the last valid position is the count
    // minus one. An id cast from an outside number therefore ends here with an empty result.
    if (id >= model::ability_id_count) return std::nullopt;
    // The first lookup in the program also pays for building the index; after that this is a plain
    // array read. The pointer refers to a row in the static table, so there is nothing to release.
    const RecipeRow* row = rows_by_ability()[id];
    // Null means that the id is valid but the table has no row for it. Leaving an ability out of
    // the table is allowed, so this returns an empty optional and doesn't assert or report
    // anything.
    if (!row) return std::nullopt;
    // Named fields are used because the row and the recipe are laid out differently: the row nests
    // its clock, while the recipe has the flag and the speed side by side. C++ requires these
    // names to follow the order in which the recipe declares its members. For Fireball the result
    // has six stages, travels true, speed 14, delay 0.25 and linger 0.8; for Rage it has three
    // stages, travels false and speed 0.
    return AbilitySpellRecipe{.stages = row->stages,
                            .travels = row->clock.travels,
                            .speed = row->clock.speed,
                            .delay = row->delay,
                            .linger = row->linger};
}

}  // namespace velmorin::game_state::playing::three_d
