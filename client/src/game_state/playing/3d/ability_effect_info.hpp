#pragma once
// Damage, heals and characteristic changes rising over the characters as short
// extruded 3D texts, outlined in dark copies that face the camera.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/color.hpp"
#include "engine/render/components.hpp"
#include "engine/render/material.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "engine/text3d/text3d.hpp"
#include "engine/time/time.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/localization/language.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_invisibility.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/movement.hpp"
#include "model/ability_effect.hpp"
#include "network/network.hpp"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmorin::game_state::playing::three_d {

struct CharacteristicChangeText {
    std::string text;
    engine::Entity character = engine::Entity::placeholder();
    engine::Color color;
};

struct AbilityEffectCharacteristicChange {
    float elapsed = 0.0f;
};
struct AbilityEffectTextScale {
    float base_scale = 0.6f;
};
struct AbilityEffectTextInfo {};
struct AbilityEffectTextLayer {
    std::uint32_t kind = 0;  // 0 the text, 1 an outline copy
    float angle = 0.0f;      // where an outline copy leans, around the text
    glm::vec2 center{0.0f};  // of the layer's mesh, once built
};

inline constexpr float text_start_height = 1.4f;
inline constexpr float text_base_scale = 0.6f;
inline constexpr std::uint32_t text_outline_copies = 12;

struct EffectText {
    std::string text;
    engine::Color color;
};
// What an effect shows over its character, in the player's language; most effects show nothing.
std::optional<EffectText> effect_text(const model::AbilityEffect& effect, common::Language language);
engine::Color characteristic_text_color(model::CharacteristicKind kind);

// The height of the n-th text (from 0) one run gives a character.
float text_stack_height(std::uint32_t n);
// Faces a text from the board's centre towards a point above the camera.
glm::quat text_rotation(glm::vec3 camera);
// The scale node's scale with the camera at distance d.
float text_distance_scale(float distance, float base_scale);
// Where a layer sits against its text, for a camera at `camera` and the text's scale node at `parent`.
glm::vec3 text_layer_offset(const AbilityEffectTextLayer& layer, glm::quat parent_rotation, glm::vec3 parent,
                            glm::vec3 camera);

// An invisible enemy gives its position away by no text.
using TextCharacters = engine::Query<engine::Entity, const BoardPositionComponent&, const CharacterComponent&,
                                    engine::Without<HiddenByInvisibility>>;

// The texts of a change list, in order, for the characters that can be seen.
void collect_characteristic_change_texts(const std::vector<model::CharacterChange>& changes,
                                         TextCharacters& characters, common::Language language,
                                         std::vector<CharacteristicChangeText>& out);

// Floating effect texts, after the impact and the displacements it brings.
void register_ability_effect_info(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
