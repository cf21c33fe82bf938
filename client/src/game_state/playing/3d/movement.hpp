#pragma once
// Glides over the board: from one cell to another, or up and down to a height.
// The component goes when the entity arrives; that is the end-of-move signal.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/scene/transform.hpp"
#include "engine/time/time.hpp"
#include "model/board_position.hpp"

#include <cstdint>

namespace velmorin::game_state::playing::three_d {

enum class MovementMode : std::uint32_t {
    ConstantSpeed = 0,  // value: cells per second
    Instant = 1,        // value unused
    Timed = 2,          // value: seconds left
};

struct BoardMovement {
    model::BoardPosition from;  // the cell it left; a slide goes from where the entity is drawn
    model::BoardPosition to;
    MovementMode mode = MovementMode::ConstantSpeed;
    float value = 0.0f;  // at rest until a speed is given
};

struct MovementY {
    MovementMode mode = MovementMode::Timed;
    float value = 0.0f;  // seconds left
    float from = 0.0f;
    float to = 0.0f;
};

// One frame of a move; true once the entity stands on the destination.
bool advance_board_movement(glm::vec3& translation, BoardMovement& movement, float dt);
bool advance_movement_y(glm::vec3& translation, MovementY& movement, float dt);

// Glides between cells and to a height.
void register_movement(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
