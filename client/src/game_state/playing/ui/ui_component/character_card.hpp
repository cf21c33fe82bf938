#pragma once
// One character shown as a card: health bar, portrait, PA and PM badges and,
// when detailed, six characteristic chips. The builder fills in only what
// never changes; the live values are written by the systems that own the
// markers, which find the parts by the character id each marker carries.
#include "engine/ecs/ecs.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/playing/3d/character.hpp"

namespace velmorin::game_state::playing::ui::ui_component::character_card {

struct CharacterCardStyle {
    float font_size = 12.0f;
    bool detailed = false;
};

struct UiCharacterCardContainer {};
struct UiCharacterCardImage {};

// A summon's own skin when the loaded summons hold one, else its class's.
engine::Handle<engine::Image> portrait_image(const common::AssetsResource& assets, const model::Hero& hero);

void spawn_ui_character_card(engine::ChildSpawner& parent, const common::AssetsResource& assets,
                             const three_d::CharacterComponent& character, CharacterCardStyle style);

}  // namespace velmorin::game_state::playing::ui::ui_component::character_card
