#pragma once
// The close-up of a match ended by a death: the battle's end leaves it for the
// game-over screen, which plays it and waits for its end.
#include <glm/vec3.hpp>

#include <string>

namespace velmorin::game_state::common {

// Present from the end of a match that ended with a death until the cinematic ends.
struct FinalDeathCinematic {
    std::string final_hero_id;
    bool started = false;
    float zoom_elapsed = 0.0f;  // real seconds since the start
    glm::vec3 camera_start_translation{0.0f};
    float camera_start_scale = 1.0f;
    float saved_speed = 1.0f;
    float wait_elapsed = 0.0f;  // real seconds spent waiting for the death clip
};

}  // namespace velmorin::game_state::common
