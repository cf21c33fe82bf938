/*
 * Wires the battle's hero interface into the app: three message types first, then the per-frame
 * systems that build the panels, react to input and refresh the shown values. Nothing is built
 * here directly; the systems run in Update while the game state is Playing. Where one system needs
 * another's result, the order is spelled out with after(), and pairs without such an edge have no
 * order set here.
 */
#include "game_state/playing/ui/hero_panels.hpp"

#include "game_state/playing/ui/plugin.hpp"
#include "game_state/playing/ui/player_indicator.hpp"

#include "game_state/game_state.hpp"
#include "game_state/playing/3d/plugin.hpp"
#include "game_state/playing/ui/add_hero.hpp"
#include "game_state/playing/ui/character_ability.hpp"
#include "game_state/playing/ui/character_ability_tooltip.hpp"
#include "game_state/playing/ui/character_current_info.hpp"
#include "game_state/playing/ui/character_effects_tooltip.hpp"
#include "game_state/playing/ui/character_hover_info.hpp"
#include "game_state/playing/ui/character_list.hpp"
#include "game_state/playing/ui/character_pa.hpp"
#include "game_state/playing/ui/character_pm.hpp"
#include "game_state/playing/ui/character_stats.hpp"
#include "game_state/playing/ui/ui_component/character_health_bar.hpp"

namespace velmorin::game_state::playing::ui {

void HeroPanelsPlugin::build(engine::App& app) const {
    using engine::system;
    // The message types are registered ahead of the list, ability and add-hero systems that are
    // added below.
    app.add_message<character_list::UiCharacterListEvent>();
    app.add_message<character_ability::UiCharacterAbilityEvent>();
    app.add_message<add_hero::AddHeroEvent>();

    // The list containers wait for the player indicators because both work on the HeaderLeft and
    // HeaderRight columns, and the player's card has to come first there. Marking the current
    // entry waits for both the list build and the click handling, and the hover highlight waits
    // for that marking, so it works on the frame's settled choice. The footer's ability area
    // likewise waits for the current hero's card.
    app.add_systems(
        engine::Update,
        engine::systems(
            system<character_list::build_ui_character_list_container<HeaderLeft, HeaderRight>>()
                .after<build_ui_player_indicator>(),
            system<character_list::build_ui_character_list>(),
            system<character_list::handle_ui_character_list_action>(),
            system<character_list::set_current_ui_character_list>()
                .after<character_list::build_ui_character_list>()
                .after<character_list::handle_ui_character_list_action>(),
            system<character_hover_info::highlight_hovered_character_card>()
                .after<character_list::set_current_ui_character_list>(),
            // After the battle hides concealed characters' bars, so that its
            // own hiding of the hovered one's is the last word in a frame.
            system<character_hover_info::handle_ui_character_hover_info>().after(three_d::Playing3dSet::First),
            system<character_current_info::build_ui_character_current_info>(),
            system<character_ability::setup_ui_character_ability<FooterLeft>>()
                .after<character_current_info::build_ui_character_current_info>(),
            system<character_ability::build_ui_character_ability>(),
            system<character_ability::handle_ui_character_ability_action>(),
            system<character_ability_tooltip::handle_ui_ability_tooltip>(),
            system<character_pa::handle_ui_character_pa>(), system<character_pm::handle_ui_character_pm>(),
            system<character_stats::handle_ui_character_stats>(),
            system<ui_component::character_health_bar::change_ui_health_bar>(),
            system<add_hero::show_ui_add_hero_panel>(), system<add_hero::build_ui_add_hero_list>(),
            system<add_hero::handle_ui_add_hero_action>(), system<add_hero::handle_ui_add_hero_scroll>())
            .in_set(PlayingUiSet::First)
            .run_if(engine::in_state(GameState::Playing)));
    // Registered on its own because it stays outside PlayingUiSet::First: anything ordered against
    // that set does not order this tooltip. It therefore needs its own Playing condition.
    app.add_systems(engine::Update, system<character_effects_tooltip::handle_character_effects_tooltip>().run_if(
                                        engine::in_state(GameState::Playing)));
}

}  // namespace velmorin::game_state::playing::ui
