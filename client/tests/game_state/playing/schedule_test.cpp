// The battle's frame as the game schedules it, read from the real schedule: which
// systems run on entering the match and in every frame, in which set, under which
// condition, after and before what, and in what order where nothing orders them.
#include "engine/app/app.hpp"
#include "engine/time/time.hpp"
#include "game_state/game_state.hpp"
#include "game_state/playing/plugin.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace velmorin::game_state {
namespace {

// "velmorin::game_state::playing::three_d::(anonymous namespace)::f" reads "three_d::f": where a
// system is declared is the feature's business, not the schedule's.
std::string short_name(std::string name) {
    for (std::string_view prefix : {"velmorin::game_state::playing::", "velmorin::game_state::", "velmorin::"}) {
        for (std::size_t at; (at = name.find(prefix)) != std::string::npos;) name.erase(at, prefix.size());
    }
    for (std::string_view hidden : {"(anonymous namespace)::", "{anonymous}::"}) {
        for (std::size_t at; (at = name.find(hidden)) != std::string::npos;) name.erase(at, hidden.size());
    }
    return name;
}

// The battle's two sets by their parts' names.
std::string readable(std::string name) {
    for (std::string_view set : {"Playing3dSet::", "PlayingUiSet::"}) {
        for (auto [value, part] : {std::pair{"0", "First"}, std::pair{"1", "Last"}}) {
            const std::string from = std::string(set) + value;
            for (std::size_t at; (at = name.find(from)) != std::string::npos;)
                name.replace(at, from.size(), std::string(set) + part);
        }
    }
    return name;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + readable(short_name(name));
    return out;
}

bool is_battle_system(const std::string& name) { return name.find("velmorin::game_state::") != std::string::npos; }

// When the battle's systems may run: the world's in the match and on the game-over screens
// that follow it, the interface's in the match only, the set-ups whenever they are entered.
enum class Runs { World, Interface, Always };

struct Row {
    std::string_view system;
    std::string_view set;
    Runs runs;
    std::string_view after = {};
    std::string_view before = {};
};

// A system, its set, its condition and its own edges, as one line of text.
std::string line_of(std::string_view system, std::string_view set, Runs runs, std::string_view after,
                    std::string_view before) {
    static constexpr std::string_view runs_text[] = {"world", "interface", "always"};
    std::string line = std::string(system) + " | " + std::string(set) + " | " + std::string(runs_text[int(runs)]);
    if (!after.empty()) line += " | after " + std::string(after);
    if (!before.empty()) line += " | before " + std::string(before);
    return line;
}

std::vector<GameState> all_states() {
    std::vector<GameState> states;
    for (std::size_t value = 0; value < game_state_count; ++value) states.push_back(GameState(value));
    return states;
}

bool holds(Runs runs, GameState state) {
    switch (runs) {
    case Runs::World:
        return state == GameState::Playing || state == GameState::GameOverVictory ||
               state == GameState::GameOverDefeat || state == GameState::GameOverAborted;
    case Runs::Interface:
        return state == GameState::Playing;
    case Runs::Always:
        return true;
    }
    return false;
}

struct BattleSchedule {
    engine::App app;
    BattleSchedule() {
        app.add_plugin(engine::MinimalPlugins{});
        app.init_state(GameState::Home);
        app.add_plugin(playing::PlayingPlugin{});
    }
    engine::Schedule& schedule(const auto& label) { return app.schedules().get_or_create(label); }
};

// The battle's systems of a schedule, in run order, as lines; the condition read in every state.
std::vector<std::string> lines_of(BattleSchedule& battle, engine::Schedule& schedule) {
    const std::vector<engine::ScheduledSystem> systems = schedule.scheduled_systems();
    const std::vector<GameState> states = all_states();
    std::vector<std::vector<bool>> hold_by_state;
    for (GameState state : states) {
        battle.app.world().resource_mut<engine::State<GameState>>()->current = state;
        hold_by_state.push_back(schedule.conditions_hold(battle.app.world()));
    }
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < systems.size(); ++k) {
        if (!is_battle_system(systems[k].name)) continue;
        std::vector<Runs> fitting;
        for (Runs runs : {Runs::World, Runs::Interface, Runs::Always}) {
            bool fits = true;
            for (std::size_t s = 0; s < states.size(); ++s)
                fits = fits && hold_by_state[s][k] == holds(runs, states[s]);
            if (fits) fitting.push_back(runs);
        }
        const std::string set = systems[k].sets.empty() ? "-" : joined(systems[k].sets);
        lines.push_back(fitting.size() == 1
                            ? line_of(short_name(systems[k].name), set, fitting[0], joined(systems[k].after),
                                      joined(systems[k].before))
                            : short_name(systems[k].name) + " | " + set + " | a condition of its own");
    }
    return lines;
}

std::vector<std::string> lines_of(const std::vector<Row>& rows) {
    std::vector<std::string> lines;
    for (const Row& row : rows) lines.push_back(line_of(row.system, row.set, row.runs, row.after, row.before));
    return lines;
}

// Line by line, so that a moved system shows where it went; the whole schedule on failure.
void expect_lines(const std::vector<std::string>& actual, const std::vector<std::string>& pinned) {
    bool same = actual.size() == pinned.size();
    for (std::size_t k = 0; k < std::max(actual.size(), pinned.size()); ++k) {
        const std::string got = k < actual.size() ? actual[k] : "(nothing)";
        const std::string want = k < pinned.size() ? pinned[k] : "(nothing)";
        EXPECT_EQ(got, want) << "at " << k;
        same = same && got == want;
    }
    if (same) return;
    std::string all;
    for (const std::string& line : actual) all += "  " + line + "\n";
    ADD_FAILURE() << "the schedule reads:\n" << all;
}

constexpr std::string_view none = "-";
constexpr std::string_view world = "Playing3dSet::First";
constexpr std::string_view removals = "Playing3dSet::Last";
constexpr std::string_view ui_first = "PlayingUiSet::First";

// The interface's frame, the board's request and the scenery, then the cameras.
const std::vector<Row> on_entering_playing{
    {"ui::setup_ui", none, Runs::Always},
    {"three_d::ask_setup_board", none, Runs::Always},
    {"three_d::setup_light", none, Runs::Always},
    {"three_d::setup_skybox", none, Runs::Always},
    {"three_d::setup_background_fog", none, Runs::Always},
    {"three_d::setup_brazier", none, Runs::Always},
    {"setup_cameras", none, Runs::Always},
};

const std::vector<Row> every_frame{
    // Outside any set, so nothing holds it back: first of all.
    {"ui::character_effects_tooltip::handle_character_effects_tooltip", none, Runs::Interface},
    // The world, in its first part. First of all, what earlier answers still carry lands before the
    // frame's message is applied: before every system that lands a part of it, and before the frame's
    // own answers become actions.
    {"three_d::land_overtaken_ability_actions", world, Runs::World, {},
     "three_d::handle_cell_become_forbidden, three_d::handle_cell_become_empty, "
     "three_d::change_character_state_with_ability_effect, three_d::move_character_by_ability, "
     "three_d::handle_generic_ability_actions"},
    // The board and its cells.
    {"three_d::setup_board", world, Runs::World},
    {"three_d::color_cell", world, Runs::World},
    {"three_d::manage_cell_state", world, Runs::World},
    {"three_d::handle_cell_become_forbidden", world, Runs::World},
    {"three_d::handle_cell_become_empty", world, Runs::World},
    // Characters: their states, and their clips between the spawns and the selection's state change.
    {"three_d::spawn_character", world, Runs::World},
    {"three_d::change_character_state_reacting_to_server", world, Runs::World},
    {"three_d::change_character_state_reacting_to_ui", world, Runs::World},
    {"three_d::change_character_state_with_ability_effect", world, Runs::World},
    {"three_d::link_animations", world, Runs::World},
    {"three_d::play_character_animation", world, Runs::World,
     "three_d::spawn_character",
     "three_d::change_character_state_when_character_change"},
    {"three_d::despawn_character", world, Runs::World, "three_d::play_character_animation"},
    {"three_d::change_character_state_when_finish_attack", world, Runs::World, "three_d::play_character_animation"},
    {"three_d::handle_character_animation", world, Runs::World,
     "three_d::spawn_character",
     "three_d::change_character_state_when_character_change"},
    {"three_d::change_character_state_when_character_change", world, Runs::World},
    // Keys, paths and moves; a move's end changes the state in the same frame.
    {"three_d::handle_keyboard_interactions", world, Runs::World},
    {"three_d::show_movement_path", world, Runs::World},
    {"three_d::clear_movement_path", world, Runs::World},
    {"three_d::clear_movement_path_on_current_character_changed", world, Runs::World},
    {"three_d::ask_move_character", world, Runs::World},
    // A displacement lands before a walk the server answered after it.
    {"three_d::move_character_by_ability", world, Runs::World},
    {"three_d::move_character", world, Runs::World, "three_d::move_character_by_ability"},
    {"three_d::change_character_state_when_finish_move", world, Runs::World, "three_d::move_character"},
    {"three_d::move_character_y", world, Runs::World, "three_d::move_character_by_ability"},
    {"three_d::handle_movement", world, Runs::World},
    {"three_d::handle_movement_y", world, Runs::World},
    // Selection and its markers, placement, invisibility, reach.
    {"three_d::change_current_character", world, Runs::World},
    {"three_d::change_current_character_by_click", world, Runs::World},
    {"three_d::show_current_character_marker", world, Runs::World,
     "three_d::change_current_character, three_d::spawn_character, three_d::change_current_character_by_click"},
    {"three_d::show_hovered_character_marker", world, Runs::World},
    {"three_d::animate_hovered_character_marker", world, Runs::World},
    {"three_d::show_character_placement", world, Runs::World},
    {"three_d::hide_invisible_enemy_characters", world, Runs::World, "three_d::play_character_animation"},
    {"three_d::update_character_invisibility", world, Runs::World},
    {"three_d::show_ability_reach", world, Runs::World, "three_d::change_character_state_reacting_to_ui"},
    // Bars, side markers, gold, placements, the end of the match, turns, actions done, facing.
    {"three_d::spawn_character_health_bar", world, Runs::World},
    {"three_d::despawn_character_health_bar", world, Runs::World},
    {"three_d::change_character_health_bar", world, Runs::World},
    {"three_d::position_character_health_bar", world, Runs::World, "three_d::move_character"},
    {"three_d::spawn_character_side_marker", world, Runs::World},
    {"three_d::change_character_side_marker", world, Runs::World},
    {"three_d::set_player_gold", world, Runs::World},
    {"three_d::handle_character_placement", world, Runs::World},
    {"three_d::handle_character_placement_action", world, Runs::World},
    {"three_d::handle_end_condition", world, Runs::World},
    {"three_d::change_player_turn", world, Runs::World},
    // The turn an `EndTurn` starts is taken in that frame, at the message's place.
    {"three_d::handle_character_action", world, Runs::World, "three_d::change_player_turn"},
    {"three_d::change_character_orientation", world, Runs::World},
    {"three_d::face_enemy_ability_target", world, Runs::World},
    // An ability: its request and actions, the spell, then every effect of its impact.
    {"three_d::ask_ability_action", world, Runs::World,
     "three_d::show_ability_reach, three_d::ask_move_character, three_d::change_current_character_by_click"},
    {"three_d::handle_generic_ability_actions", world, Runs::World},
    {"three_d::spawn_ability_spell", world, Runs::World, "three_d::handle_generic_ability_actions"},
    {"three_d::update_ability_spell", world, Runs::World, "three_d::spawn_ability_spell"},
    {"three_d::render_ability_spell_particles", world, Runs::World, "three_d::update_ability_spell"},
    {"three_d::handle_ability_effect", world, Runs::World, "three_d::update_ability_spell"},
    // A later message's changes meet the lists as the earlier answers left them.
    {"three_d::handle_blocking", world, Runs::World, "three_d::handle_ability_effect, three_d::update_ability_spell"},
    {"three_d::handle_ability_constraint", world, Runs::World, "three_d::update_ability_spell"},
    {"three_d::remove_ability_constraint", world, Runs::World, "three_d::update_ability_spell"},
    {"three_d::handle_ability_effect_trap", world, Runs::World, "three_d::update_ability_spell"},
    // A trap laid by an earlier answer is there for the move that springs it.
    {"three_d::remove_triggered_trap", world, Runs::World,
     "three_d::handle_ability_effect_trap, three_d::update_ability_spell"},
    {"three_d::handle_ability_effect_glyph", world, Runs::World, "three_d::update_ability_spell"},
    {"three_d::manage_glyph_display", world, Runs::World, "three_d::update_ability_spell"},
    {"three_d::handle_ability_effect_fog", world, Runs::World, "three_d::update_ability_spell"},
    // The turn start counts what the answers before its `EndTurn` brought, glyphs and fog too.
    {"three_d::manage_ability_effect_duration", world, Runs::World,
     "three_d::change_player_turn, three_d::handle_ability_effect, three_d::handle_ability_effect_glyph, "
     "three_d::handle_ability_effect_fog, three_d::update_ability_spell"},
    {"three_d::handle_ability_effect_triggered_on_changing_turn", world, Runs::World,
     "three_d::manage_ability_effect_duration, three_d::handle_ability_effect, three_d::update_ability_spell"},
    {"three_d::manage_fog_display", world, Runs::World, "three_d::update_ability_spell"},
    {"three_d::manage_possession", world, Runs::World,
     "three_d::hide_invisible_enemy_characters, three_d::update_ability_spell"},
    {"three_d::manage_recorded_position_marker", world, Runs::World, "three_d::update_ability_spell"},
    // Scenery; the braziers burn outside the set.
    {"three_d::move_skybox", world, Runs::World},
    {"three_d::setup_board_terrain", world, Runs::World},
    {"three_d::setup_board_grid", world, Runs::World},
    {"three_d::handle_closing_border", world, Runs::World},
    {"three_d::animate_border_fx", world, Runs::World},
    {"three_d::update_placement_fire", world, Runs::World, "three_d::color_cell"},
    {"three_d::animate_brazier", none, Runs::World},
    // Floating effect texts.
    {"three_d::spawn_character_ability_effect_info", world, Runs::World,
     "three_d::move_character_by_ability, three_d::update_ability_spell"},
    {"three_d::handle_character_characteristic_change_info_display", world, Runs::World,
     "three_d::update_ability_spell"},
    {"three_d::center_character_characteristic_change_info_display", world, Runs::World,
     "three_d::update_ability_spell"},
    {"three_d::scale_character_characteristic_change_info_with_distance", world, Runs::World,
     "three_d::update_ability_spell"},
    {"three_d::update_character_characteristic_change_info_outline", world, Runs::World,
     "three_d::center_character_characteristic_change_info_display, "
     "three_d::scale_character_characteristic_change_info_with_distance, three_d::update_ability_spell"},
    // The interface, between the world's two parts.
    {"ui::player_indicator::build_ui_player_indicator", ui_first, Runs::Interface},
    {"ui::player_indicator::set_ui_current_player_indicator", ui_first, Runs::Interface},
    {"ui::player_indicator::handle_ui_player_action", ui_first, Runs::Interface},
    {"ui::player_indicator::set_ui_add_hero_visibility", ui_first, Runs::Interface},
    {"ui::player_indicator::pulse_ui_add_hero_button", ui_first, Runs::Interface},
    {"ui::player_indicator::set_ui_player_gold", ui_first, Runs::Interface},
    {"ui::end_turn::set_end_turn_visibility", ui_first, Runs::Interface},
    {"ui::gold_forecast::update_gold_forecast", ui_first, Runs::Interface},
    {"ui::gold_forecast::handle_gold_forecast_button", ui_first, Runs::Interface},
    {"ui::gold_forecast::handle_gold_forecast_close", ui_first, Runs::Interface},
    {"ui::end_turn::build_ui_end_turn", ui_first, Runs::Interface},
    {"ui::end_turn::handle_ui_end_turn_action", ui_first, Runs::Interface},
    {"ui::parameters::build_ui_parameters", ui_first, Runs::Interface, "ui::end_turn::build_ui_end_turn"},
    {"ui::parameters::handle_ui_parameter_action", ui_first, Runs::Interface},
    {"ui::ignore_picking_on_layout_nodes", ui_first, Runs::Interface},
    {"ui::turn_counter::build_ui_turn_counter", ui_first, Runs::Interface},
    {"ui::turn_counter::update_ui_turn_counter", ui_first, Runs::Interface},
    {"ui::timer::update_ui_timer", ui_first, Runs::Interface},
    {"ui::timer::jiggle_timer", ui_first, Runs::Interface},
    {"ui::your_turn::spawn_your_turn_banner", ui_first, Runs::Interface},
    {"ui::your_turn::animate_your_turn_banner", ui_first, Runs::Interface},
    // The hero panels.
    {"ui::character_list::build_ui_character_list_container<ui::HeaderLeft, ui::HeaderRight>", ui_first, Runs::Interface,
     "ui::player_indicator::build_ui_player_indicator"},
    {"ui::character_list::build_ui_character_list", ui_first, Runs::Interface},
    {"ui::character_list::handle_ui_character_list_action", ui_first, Runs::Interface},
    {"ui::character_list::set_current_ui_character_list", ui_first, Runs::Interface,
     "ui::character_list::build_ui_character_list, ui::character_list::handle_ui_character_list_action"},
    {"ui::character_hover_info::highlight_hovered_character_card", ui_first, Runs::Interface,
     "ui::character_list::set_current_ui_character_list"},
    {"ui::character_hover_info::handle_ui_character_hover_info", ui_first, Runs::Interface, "Playing3dSet::First"},
    {"ui::character_current_info::build_ui_character_current_info", ui_first, Runs::Interface},
    {"ui::character_ability::setup_ui_character_ability<ui::FooterLeft>", ui_first, Runs::Interface,
     "ui::character_current_info::build_ui_character_current_info"},
    {"ui::character_ability::build_ui_character_ability", ui_first, Runs::Interface},
    {"ui::character_ability::handle_ui_character_ability_action", ui_first, Runs::Interface},
    {"ui::character_ability_tooltip::handle_ui_ability_tooltip", ui_first, Runs::Interface},
    {"ui::character_pa::handle_ui_character_pa", ui_first, Runs::Interface},
    {"ui::character_pm::handle_ui_character_pm", ui_first, Runs::Interface},
    {"ui::character_stats::handle_ui_character_stats", ui_first, Runs::Interface},
    {"ui::ui_component::character_health_bar::change_ui_health_bar", ui_first, Runs::Interface},
    {"ui::add_hero::show_ui_add_hero_panel", ui_first, Runs::Interface},
    {"ui::add_hero::build_ui_add_hero_list", ui_first, Runs::Interface},
    {"ui::add_hero::handle_ui_add_hero_action", ui_first, Runs::Interface},
    {"ui::add_hero::handle_ui_add_hero_scroll", ui_first, Runs::Interface},
    // The deferred removals, last of the world.
    {"common::remove_entity_system", removals, Runs::World},
    {"common::remove_component_system<three_d::CurrentCharacter>", removals, Runs::World},
    {"common::remove_component_system<three_d::CurrentPlayingPlayer>", removals, Runs::World},
    {"common::remove_component_system<three_d::CharacterMove>", removals, Runs::World},
    {"common::remove_component_system<three_d::CharacterAnimation>", removals, Runs::World},
    {"common::remove_component_system<three_d::CharacterLifted>", removals, Runs::World},
    // The walk sound, in every state.
    {"play_walk_sound", none, Runs::Always},
};

TEST(BattleSchedule, OnEnteringTheMatch) {
    BattleSchedule battle;
    expect_lines(lines_of(battle, battle.schedule(engine::OnEnter{GameState::Playing})), lines_of(on_entering_playing));
}

TEST(BattleSchedule, EveryFrame) {
    BattleSchedule battle;
    expect_lines(lines_of(battle, battle.schedule(engine::Update)), lines_of(every_frame));
}

TEST(BattleSchedule, SetsInTheirOrder) {
    BattleSchedule battle;
    std::vector<std::string> sets;
    for (const engine::ScheduledSet& set : battle.schedule(engine::Update).scheduled_sets())
        sets.push_back(readable(set.name) + " | after " + joined(set.after) + " | before " + joined(set.before));
    // The interface runs between the world's two parts: the hero list, the current hero's card and the
    // ability bar follow the marks of what the world has just taken away (a deselection, a hero leaving),
    // which live from its First part to its Last.
    expect_lines(sets, {
                           "PlayingUiSet::First | after Playing3dSet::First | before PlayingUiSet::Last, Playing3dSet::Last",
                           "PlayingUiSet::Last | after  | before ",
                           "Playing3dSet::First | after  | before Playing3dSet::Last",
                           "Playing3dSet::Last | after  | before ",
                       });
}

}  // namespace
}  // namespace velmorin::game_state
