/*
 * Moves entities over the board and up or down, one step per frame, and removes the movement
 * component on arrival. Two plain functions compute the step from the elapsed time and report
 * whether the target is reached; the systems apply them to each entity's transform. Board moves
 * touch only x and z and height moves only y, so an entity can carry both at once.
 */
#include "game_state/playing/3d/movement.hpp"

#include "game_state/playing/3d/world_schedule.hpp"

#include <algorithm>
#include <cmath>

namespace velmorin::game_state::playing::three_d {

namespace {

// A timed glide ends by adding the remaining difference to the position, which can miss the target
// by a rounding error, so arrival is tested with a tolerance rather than for equality.
constexpr float arrival = 0.0001f;

}  // namespace

bool advance_board_movement(glm::vec3& translation, BoardMovement& movement, float dt) {
    const float to_x = static_cast<float>(movement.to.i);
    const float to_z = static_cast<float>(movement.to.j);
    switch (movement.mode) {
    case MovementMode::ConstantSpeed: {
        // Straight from where the entity is drawn, whatever its start: a walker displaced between
        // two cells slides to the target and stops on it, on both axes.
        const float dx = to_x - translation.x;
        const float dz = to_z - translation.z;
        const float remaining = std::sqrt(dx * dx + dz * dz);
        // At 3 cells per second and a dt of 0.1 the step is 0.3: a move from 0 to 1 passes 0.3,
        // 0.6 and 0.9, then snaps to 1 because only 0.1 remains. Snapping prevents overshoot and
        // keeps a zero distance out of the division below. A speed of 0 gives no step, so the
        // entity waits.
        const float step = dt * movement.value;
        // From a cell to itself has no direction: it arrives at once.
        if (movement.from == movement.to || !(remaining > step)) {
            translation.x = to_x;
            translation.z = to_z;
        } else if (step > 0.0f) {
            translation.x += dx / remaining * step;
            translation.z += dz / remaining * step;
        }
        break;
    }
    case MovementMode::Instant:
        translation.x = to_x;
        translation.z = to_z;
        break;
    default: {
        // Taking dt over the time left as a share of the distance left gives an even speed. From 0
        // to 4 with 1 second left and a dt of 0.25, the shares are 1/4, 1/3, 1/2 and 1, and the
        // positions 1, 2, 3 and 4.
        float f = dt / movement.value;
        // Written as a negation so that 0/0, which is NaN, also becomes 1; with no time left the
        // entity lands at once.
        if (!(f < 1.0f)) f = 1.0f;
        translation.x += (to_x - translation.x) * f;
        translation.z += (to_z - translation.z) * f;
        movement.value = std::max(movement.value - dt, 0.0f);
        movement.mode = MovementMode::Timed;
        break;
    }
    }
    return std::abs(translation.x - to_x) < arrival && std::abs(translation.z - to_z) < arrival;
}

// Only Timed changes the height. In the other modes this merely tells whether the entity is
// already there, and the from field plays no part.
bool advance_movement_y(glm::vec3& translation, MovementY& movement, float dt) {
    if (movement.mode == MovementMode::Timed) {
        float f = dt / movement.value;
        if (!(f < 1.0f)) f = 1.0f;  // NaN too
        translation.y += (movement.to - translation.y) * f;
        movement.value = std::max(movement.value - dt, 0.0f);
    }
    return std::abs(translation.y - movement.to) < arrival;
}

namespace {

void handle_movement(engine::Commands commands, engine::Res<engine::Time> time,
                     engine::Query<engine::Entity, engine::Mut<engine::Transform>, engine::Mut<BoardMovement>> moving) {
    const float dt = time->delta_secs();
    for (auto [entity, transform, movement] : moving) {
        // The removal goes through commands, so the component is not taken away while the query is
        // still walking over it.
        if (advance_board_movement(transform->translation, *movement, dt)) commands.entity(entity).remove<BoardMovement>();
    }
}

void handle_movement_y(engine::Commands commands, engine::Res<engine::Time> time,
                       engine::Query<engine::Entity, engine::Mut<engine::Transform>, engine::Mut<MovementY>> moving) {
    const float dt = time->delta_secs();
    for (auto [entity, transform, movement] : moving) {
        bool arrived = false;
        if (movement.read().mode == MovementMode::Timed) {
            arrived = advance_movement_y(transform->translation, *movement, dt);
        } else {
            // Nothing moves in the other modes, so the test runs on copies; going through the
            // mutable access would mark the transform and the movement as changed every frame.
            MovementY copy = movement.read();
            glm::vec3 at = transform.read().translation;
            arrived = advance_movement_y(at, copy, dt);
        }
        if (arrived) commands.entity(entity).remove<MovementY>();
    }
}

}  // namespace

void register_movement(engine::App& app) {
    using engine::system;
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Moves, system<handle_movement>(), system<handle_movement_y>()));
}

}  // namespace velmorin::game_state::playing::three_d
