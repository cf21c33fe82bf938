#pragma once
// What several battle systems share about characters and ability actions.
#include "engine/ecs/ecs.hpp"
#include "model/ability_effect.hpp"
#include "model/board_position.hpp"
#include "model/changes.hpp"
#include "model/identifiers.hpp"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace velmorin::game_state::playing::three_d {

// An armed ability is its id (0..178); the named states follow.
struct CharacterState {
    std::uint8_t value = 0;

    static constexpr std::uint8_t Ready = 179;
    static constexpr std::uint8_t Moving = 180;
    static constexpr std::uint8_t Reserved = 181;
    static constexpr std::uint8_t Attacking = 182;
    static constexpr std::uint8_t Hit = 183;
    static constexpr std::uint8_t Dying = 184;
    static constexpr std::uint8_t Spawning = 185;

    bool is_armed_ability() const { return value < Ready; }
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

struct FogComponent {};

}  // namespace velmorin::game_state::playing::three_d
