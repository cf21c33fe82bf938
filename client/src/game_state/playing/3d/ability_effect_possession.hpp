#pragma once
// Possession: while a character carries `PossessedBy`, the possessor is hidden
// with its health bar, and the possessed character wears a small glowing sphere above its head.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/scene/visibility.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_health_bar.hpp"
#include "game_state/playing/3d/components.hpp"

#include <string>
#include <utility>
#include <vector>

namespace velmorin::game_state::playing::three_d {

struct HiddenByPossession {};

struct PossessionIndicator {
    std::string id;  // the possessed character's
};

struct PossessionPair {
    std::string host;
    std::string possessor;
    bool operator==(const PossessionPair&) const = default;
};

// One pair per `PossessedBy` entry of the list.
void collect_possession_pairs(const std::string& host, const AbilityEffectReceived& effects,
                              std::vector<PossessionPair>& out);

// Possession, after invisibility has hidden whom it hides.
void register_ability_effect_possession(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
