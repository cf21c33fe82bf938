#pragma once
// One ability effect as tooltip lines, in English under a key the
// localisation keeps translated; gold gains show the coin instead of words.
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/image.hpp"
#include "engine/text/font_source.hpp"
#include "game_state/common/localization/localization.hpp"
#include "model/ability_effect.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace velmorin::game_state::playing::ui::ui_component::effect_lines {

inline constexpr float effect_line_size = 12.0f;

// The text shown at once (prefix then English text) and its effect-text localisation.
std::pair<std::string, common::LocalizedText> localized_text_with_prefix(std::string text, std::string_view prefix);

void spawn_effect_lines(engine::ChildSpawner& parent, const model::AbilityEffect& effect,
                        const engine::Handle<engine::FontSource>& font, const engine::Handle<engine::Image>& coin,
                        std::string_view prefix);

}  // namespace velmorin::game_state::playing::ui::ui_component::effect_lines
