/*
 * Turns characters about the vertical axis so that they look where they act. One system runs over
 * each character's state: a moving one faces the cell its current movement leads to, and an aiming
 * one faces the cell the pointer last entered. The other reads the server's ability answers and
 * turns the opposing caster toward the target. Both leave the angle itself to face_toward, and
 * both skip a character already on the cell in question.
 */
#include "game_state/playing/3d/character_orientation.hpp"

#include "game_state/playing/3d/world_schedule.hpp"

#include <cmath>
#include <optional>

namespace velmorin::game_state::playing::three_d {

void face_toward(engine::Mut<engine::Transform>& transform, std::uint64_t i, std::uint64_t j) {
    const float dx = static_cast<float>(i) - transform.read().translation.x;
    const float dz = static_cast<float>(j) - transform.read().translation.z;
    // From (2, 2) toward cell (3, 2), dx is 1 and dz is 0, so the angle is -90 degrees, which
    // carries -Z onto +X. With both differences zero atan2 gives a half turn here, not the present
    // facing, so callers must rule that case out first.
    transform->rotation = glm::angleAxis(std::atan2(-dx, -dz), glm::vec3(0.0f, 1.0f, 0.0f));
}

namespace {

void change_character_orientation(
    engine::MessageReader<BoardEvent> events,
    engine::Query<const CharacterState&, engine::Mut<engine::Transform>, const BoardPositionComponent&,
                  const BoardMovement*>
        characters,
    engine::Query<const BoardPositionComponent&> cells) {
    for (auto [state, transform, position, movement] : characters) {
        if (state.is(CharacterStateKind::Moving)) {
            if (!movement) continue;
            const glm::vec3 at = transform.read().translation;
            // Already on the step's cell: no direction to face.
            if (std::abs(at.x - static_cast<float>(movement->to.i)) < 0.0001f &&
                std::abs(at.z - static_cast<float>(movement->to.j)) < 0.0001f)
                continue;
            face_toward(transform, movement->to.i, movement->to.j);
        } else if (state.armed_ability() || state.is(CharacterStateKind::Reserved)) {
            // The first aiming character takes the frame's pointer events.
            std::optional<engine::Entity> entered;
            for (const BoardEvent& event : events.read()) {
                if (event.kind == BoardEventKind::PointerEntered) entered = event.tile;
            }
            // The last cell entered this frame wins; without a new one the character keeps its
            // facing.
            if (!entered) continue;
            const BoardPositionComponent* cell = cells.get(*entered);
            if (!cell || *cell == position) continue;
            face_toward(transform, cell->i, cell->j);
        }
    }
    // Uses up the events that no aiming character read, so a character that starts aiming later
    // doesn't turn toward an old pointer position.
    events.read();
}

void face_enemy_ability_target(
    engine::MessageReader<network::NetworkServerResponseEvent> responses,
    engine::Query<const CharacterComponent&, const BoardPositionComponent&, engine::Mut<engine::Transform>,
                  engine::With<common::Enemy>>
        enemies) {
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        const auto* ability = event.response.get_if<model::NetworkServerResponse::Ability>();
        if (!ability) continue;
        for (auto [character, position, transform] : enemies) {
            if (character.id != ability->caster_id || position.is(ability->target)) continue;
            face_toward(transform, ability->target.i, ability->target.j);
        }
    }
}

}  // namespace

void register_character_orientation(engine::App& app) {
    using engine::system;
    app.add_systems(engine::Update,
                    world_systems(Playing3dPhase::Turn, system<change_character_orientation>(), system<face_enemy_ability_target>()));
}

}  // namespace velmorin::game_state::playing::three_d
