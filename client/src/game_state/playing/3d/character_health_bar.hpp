#pragma once
// A bar above each character: a dark background with an orange-red fill as
// long as the health left. A root entity of its own, matched by character id.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/components.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"

#include <optional>
#include <span>
#include <string>

namespace velmorin::game_state::playing::three_d {

struct CharacterHealthBar {
    std::string character_id;
};

// Current over maximum health; an empty bar when the maximum is 0 or the
// health is gone.
float health_ratio(const model::Hero& hero, std::span<const model::AbilityEffect> effects);

// The bar's root above a character standing at `at`, facing the camera at `camera`.
engine::Transform health_bar_transform(glm::vec3 at, bool lifted, glm::vec3 camera);

// The fill's scale and offset along x for a ratio.
void set_health_fill(engine::Transform& fill, float ratio);

using BattleCameras = engine::Query<const engine::Transform&, engine::With<engine::Camera3d>,
                                    engine::Without<CharacterHealthBar>>;

// The bars over the characters, placed after the frame's moves.
void register_character_health_bar(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
