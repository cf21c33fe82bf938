/*
 * Wires the battle interface into the app: it fixes the order of the interface's system sets
 * within Update, then lets the features add their own systems. Order comes from two sources, the
 * set edges configured first and, where no edge applies, the sequence of the register calls. The
 * plugin struct holds no data, so all that is set up here lives in the app. Moving a register call
 * can therefore change what runs first in a frame, even though the calls look independent.
 */
#include "game_state/playing/ui/plugin.hpp"

#include "engine/render/custom_material.hpp"
#include "game_state/game_state.hpp"
#include "game_state/playing/3d/world_schedule.hpp"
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
#include "game_state/playing/ui/end_turn.hpp"
#include "game_state/playing/ui/frame.hpp"
#include "game_state/playing/ui/gold_forecast.hpp"
#include "game_state/playing/ui/interface_schedule.hpp"
#include "game_state/playing/ui/parameters.hpp"
#include "game_state/playing/ui/player_indicator.hpp"
#include "game_state/playing/ui/timer.hpp"
#include "game_state/playing/ui/turn_counter.hpp"
#include "game_state/playing/ui/ui_component/character_health_bar.hpp"
#include "game_state/playing/ui/your_turn.hpp"
#include "game_state/playing/ui/your_turn_banner.hpp"

namespace velmorin::game_state::playing::ui {

void PlayingUiPlugin::build(engine::App& app) const {
    app.add_plugin(engine::MaterialPlugin<your_turn::YourTurnMaterial>{});
    // These two chains are edges, so they hold whatever the sequence of the register calls below.
    app.configure_sets(engine::Update, engine::chain(PlayingUiSet::First, PlayingUiSet::Last));
    // The timer and the turn counter put their systems in Turn, the health bars put theirs in
    // Heroes, so in a frame the bars are written after both.
    app.configure_sets(engine::Update, engine::chain(PlayingUiPhase::Turn, PlayingUiPhase::Heroes));
    // The world marks what it has just taken away (a deselection, a removal) for the span from its
    // First part to its Last: the panels that follow those marks run in between.
    app.configure_sets(engine::Update, engine::SetConfigs(PlayingUiSet::First)
                                           .after(three_d::Playing3dSet::First)
                                           .before(three_d::Playing3dSet::Last));

    // The features in the frame's order: systems that no edge orders run in the order of these calls.
    player_indicator::register_player_indicator(app);
    // A separate call from register_end_turn, with the gold forecast registered between the two.
    // Joining them would change the run order of systems that have no edge between them.
    end_turn::register_end_turn_visibility(app);
    gold_forecast::register_gold_forecast(app);
    end_turn::register_end_turn(app);
    parameters::register_parameters(app);
    register_frame(app);
    turn_counter::register_turn_counter(app);
    timer::register_timer(app);
    your_turn::register_your_turn_banner(app);
    character_list::register_character_list(app);
    character_hover_info::register_character_hover_info(app);
    character_current_info::register_character_current_info(app);
    character_ability::register_character_ability(app);
    character_ability_tooltip::register_character_ability_tooltip(app);
    character_effects_tooltip::register_character_effects_tooltip(app);
    character_pa::register_character_pa(app);
    character_pm::register_character_pm(app);
    character_stats::register_character_stats(app);
    ui_component::character_health_bar::register_character_health_bar(app);
    add_hero::register_add_hero(app);
}

}  // namespace velmorin::game_state::playing::ui
