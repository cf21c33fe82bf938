#pragma once
// What several battle systems share about characters and ability actions.
#include "engine/ecs/ecs.hpp"
#include "model/ability_effect.hpp"
#include "model/board_position.hpp"
#include "model/changes.hpp"
#include "model/identifiers.hpp"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace velmorin::game_state::playing::three_d {

// What a character does when it aims no ability: the byte values after the ability ids.
enum class CharacterStateKind : std::uint8_t {
    Ready = 179,     // idle; may be moved
    Moving = 180,    // following the server's path
    Reserved = 181,  // set by nothing: animated as Ready, turned like an aiming character
    Attacking = 182,
    Hit = 183,
    Dying = 184,  // removed when its death clip ends
    Spawning = 185,
};

// One byte per character: the id of the ability it aims (0..178), or one of the kinds above.
struct CharacterState {
    std::uint8_t value = 0;

    // The kinds as the byte holds them.
    static constexpr std::uint8_t Ready = std::uint8_t(CharacterStateKind::Ready);
    static constexpr std::uint8_t Moving = std::uint8_t(CharacterStateKind::Moving);
    static constexpr std::uint8_t Reserved = std::uint8_t(CharacterStateKind::Reserved);
    static constexpr std::uint8_t Attacking = std::uint8_t(CharacterStateKind::Attacking);
    static constexpr std::uint8_t Hit = std::uint8_t(CharacterStateKind::Hit);
    static constexpr std::uint8_t Dying = std::uint8_t(CharacterStateKind::Dying);
    static constexpr std::uint8_t Spawning = std::uint8_t(CharacterStateKind::Spawning);

    static constexpr CharacterState of(CharacterStateKind kind) { return {std::uint8_t(kind)}; }
    bool is(CharacterStateKind kind) const { return value == std::uint8_t(kind); }
    bool is_any_of(std::initializer_list<CharacterStateKind> kinds) const {
        for (CharacterStateKind kind : kinds)
            if (is(kind)) return true;
        return false;
    }
    // The ability it aims, if it aims one.
    std::optional<model::AbilityId> armed_ability() const { return model::from_index<model::AbilityId>(value); }
    void set(CharacterStateKind kind) { value = std::uint8_t(kind); }
    void arm(model::AbilityId ability) { value = std::uint8_t(ability); }
    bool operator==(const CharacterState&) const = default;
};

struct CurrentCharacter {};

struct CharacterActionDone {
    std::vector<model::Characteristic> spent;
    std::map<std::uint8_t, std::uint64_t> cooldowns;  // ability -> turns left, never 0
};

struct AbilityConstraintReceived {
    std::vector<std::pair<std::uint8_t, engine::Entity>> constraints;  // ability, caster
};

// The effects an entity carries, in arrival order; equal entries may repeat.
struct AbilityEffectReceived {
    std::vector<model::AbilityEffect> effects;
};

// A glyph lying on a cell: those abilities leave, and the closing border's.
struct GlyphComponent {};

// Appends a copy; always a change.
void add_effect(engine::Mut<AbilityEffectReceived>& received, const model::AbilityEffect& effect);
// Takes out the first equal entry; a change only when one was found.
bool remove_effect(engine::Mut<AbilityEffectReceived>& received, const model::AbilityEffect& effect);

struct CharacterMove {
    std::vector<model::BoardPosition> path;  // the next step is the last element
};
struct DeathAfterMove {};
struct HitAfterMove {};
struct CharacterLifted {};

struct CharacterAnimation {
    float end_time = 0.0f;
    bool repeat = false;
    bool short_clip = false;
    bool death = false;
};

struct AbilityActionComponent {
    std::vector<model::CharacterChange> character_changes;
    std::vector<model::CellChange> cell_changes;
    // The placeholder when the server named a caster the client does not know.
    engine::Entity caster = engine::Entity::placeholder();
    model::BoardPosition caster_position;
    model::BoardPosition target_position;
    std::uint32_t timer_ms = 0;
    std::uint8_t ability = 0;

    bool caster_known() const { return !caster.is_placeholder(); }
};

enum class AbilityActionState : std::uint8_t { Pending = 0, Applied = 1 };

// An answer's state has landed: what it changes (effect lists, cells, positions, deaths,
// traps, glyphs, fog) is in the world. It lands at the impact, or before it when a later
// battle message is read first; the looks (spell, clips, texts) keep the impact's time.
struct AbilityActionLanded {};

// The actions whose state lands now, each seen once by every system that lands a part of it. At
// most one a frame: the server's messages come one a frame and each lands every earlier answer.
using LandedAbilityActions = engine::Query<const AbilityActionComponent&, engine::Added<AbilityActionLanded>>;

struct FogComponent {};

}  // namespace velmorin::game_state::playing::three_d
