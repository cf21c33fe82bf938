/*
 * Fills the container with a detailed card when a character becomes current and empties it when
 * that mark goes. The system reacts to components added since its last run, so the card stays as
 * it is while the selection does not change. When a selection and a deselection arrive in the same
 * run, the selection wins and the card is replaced rather than cleared.
 */
#include "game_state/playing/ui/character_current_info.hpp"

#include "game_state/playing/ui/interface_schedule.hpp"
#include "game_state/playing/ui/ui_component/character_card.hpp"
#include "game_state/playing/ui/ui_component/panel_style.hpp"

#include <optional>

namespace velmorin::game_state::playing::ui::character_current_info {

using namespace ui_component::panel_style;
using namespace ui_component::text;

void build_ui_character_current_info(
    engine::Commands commands, engine::Res<common::AssetsResource> assets,
    engine::Query<engine::Entity, engine::With<UiCharacterCurrentInfoContainer>> containers,
    engine::Query<const three_d::CharacterComponent&, engine::Added<three_d::CurrentCharacter>> selected,
    engine::Query<engine::Entity, engine::With<three_d::CharacterComponent>,
                  engine::Added<common::RemoveComponent<three_d::CurrentCharacter>>>
        deselected,
    engine::Query<engine::Entity, engine::With<three_d::CurrentPlayingPlayer>> playing) {
    std::optional<engine::Entity> container;
    // Only the first container is used; the optional stays empty when there is none, and both
    // branches below check it.
    for (auto [entity] : containers) {
        container = entity;
        break;
    }
    const three_d::CharacterComponent* shown = nullptr;
    // If several characters were selected since the last run, the last one visited is shown. The
    // pointer refers to component storage, so it must not be kept past this run.
    for (auto [character] : selected) shown = &character;
    // Without a current playing player a new selection draws no card and falls through to the
    // deselection check below.
    if (shown && !playing.is_empty()) {
        if (!container) return;
        // The old card goes first, because the new one is added under the same container and would
        // otherwise sit beside it.
        commands.entity(*container).despawn_descendants();
        engine::Node frame = sized_node(engine::px(136.0f), engine::px(190.0f));
        frame.flex_direction = engine::FlexDirection::Column;
        frame.padding = engine::UiRect::all(engine::px(4.0f));
        frame.border = engine::UiRect::all(engine::px(2.0f));
        engine::ChildSpawner panel(commands, *container);
        panel
            .spawn(frame, engine::BorderColor::all(gold_border_color), engine::BorderRadius::all(engine::px(10.0f)),
                   engine::BackgroundColor{idle_color},
                   engine::BoxShadow{{engine::ShadowStyle{.x_offset = engine::px(0.0f), .y_offset = engine::px(3.0f),
                                                          .spread_radius = engine::px(0.0f), .blur_radius = engine::px(6.0f),
                                                          .color = engine::Color::srgb(0.0f, 0.0f, 0.0f, 0.55f)}}},
                   pass_through())
            .with_children([&](engine::ChildSpawner& card) {
                ui_component::character_card::spawn_ui_character_card(card, *assets, *shown,
                                                                       {.font_size = 14.0f, .detailed = true});
            });
        return;
    }
    // A current hero that dies is deselected too, in the batch that removes it.
    if (!deselected.is_empty() && container) commands.entity(*container).despawn_descendants();
}

void register_character_current_info(engine::App& app) {
    app.add_systems(engine::Update, interface_systems(PlayingUiPhase::Heroes, engine::system<build_ui_character_current_info>()));
}

}  // namespace velmorin::game_state::playing::ui::character_current_info
