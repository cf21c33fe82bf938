// The battle's frame as the game schedules it, read from the real schedule: what runs on entering the
// match; that every frame's system joins one phase of its wing under the wing's condition; that two
// systems of one phase where one writes what the other reads are ordered, but for the pairs listed
// here with their reason; and that the orders the battle relies on hold.
#include "3d/battle_moves_testing.hpp"

#include "engine/app/app.hpp"
#include "engine/time/time.hpp"
#include "game_state/common/ability_icons.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "game_state/game_state.hpp"
#include "game_state/playing/3d/world_schedule.hpp"
#include "game_state/playing/plugin.hpp"
#include "game_state/playing/ui/interface_schedule.hpp"
#include "game_state/playing/ui/plugin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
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

// The set's name as the schedule gives it ("Playing3dPhase::3") and as the battle names its part
// ("Playing3dPhase::Moves").
template <class E>
void name_parts(std::map<std::string, std::string>& names, E last) {
    for (std::size_t value = 0; value <= std::size_t(last); ++value) {
        const std::string numbered = engine::set_id(E(value)).name;
        names[numbered] = numbered.substr(0, numbered.rfind("::") + 2) + std::string(to_string(E(value)));
    }
}

// The battle's sets and phases by their parts' names.
std::string readable(std::string name) {
    static const std::map<std::string, std::string> names = [] {
        std::map<std::string, std::string> out;
        name_parts(out, playing::three_d::Playing3dSet::Last);
        name_parts(out, playing::three_d::Playing3dPhase::Texts);
        name_parts(out, playing::ui::PlayingUiSet::Last);
        name_parts(out, playing::ui::PlayingUiPhase::Heroes);
        return out;
    }();
    const auto part = names.find(name);
    return part == names.end() ? name : part->second;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + readable(short_name(name));
    return out;
}

bool is_battle_system(const std::string& name) { return name.find("velmorin::game_state::") != std::string::npos; }

// When the battle's systems may run: the world's in the match and on the game-over screens that
// follow it, the interface's in the match only, the set-ups whenever they are entered.
enum class Runs { World, Interface, Always };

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

// The conditions of a schedule's systems, in run order, read in every state.
std::vector<std::vector<bool>> conditions_by_state(engine::App& app, engine::Schedule& schedule) {
    std::vector<std::vector<bool>> out;
    for (GameState state : all_states()) {
        app.world().resource_mut<engine::State<GameState>>()->current = state;
        out.push_back(schedule.conditions_hold(app.world()));
    }
    return out;
}

bool runs_as(const std::vector<std::vector<bool>>& by_state, std::size_t k, Runs runs) {
    const std::vector<GameState> states = all_states();
    for (std::size_t s = 0; s < states.size(); ++s)
        if (by_state[s][k] != holds(runs, states[s])) return false;
    return true;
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

TEST(BattleSchedule, OnEnteringTheMatch) {
    // The interface's frame, the board's request and the scenery, then the cameras: no set, no edge, no
    // condition; in the order they are added.
    BattleSchedule battle;
    engine::Schedule& schedule = battle.schedule(engine::OnEnter{GameState::Playing});
    const std::vector<engine::ScheduledSystem> systems = schedule.scheduled_systems();
    const std::vector<std::vector<bool>> by_state = conditions_by_state(battle.app, schedule);
    std::vector<std::string> names;
    for (std::size_t k = 0; k < systems.size(); ++k) {
        if (!is_battle_system(systems[k].name)) continue;
        names.push_back(short_name(systems[k].name));
        EXPECT_TRUE(systems[k].sets.empty() && systems[k].after.empty() && systems[k].before.empty()) << names.back();
        EXPECT_TRUE(runs_as(by_state, k, Runs::Always)) << names.back();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ui::setup_ui", "three_d::ask_setup_board", "three_d::setup_light",
                                               "three_d::setup_skybox", "three_d::setup_background_fog",
                                               "three_d::setup_brazier", "setup_cameras"}));
}

// Where each frame's system belongs: the world's in `Playing3dSet::First` and one of its phases, the
// interface's in `PlayingUiSet::First` and one of its, the deferred removals in `Playing3dSet::Last`.
struct Wing {
    std::string_view prefix;  // of the system's short name
    std::string_view set;
    std::string_view phase;   // the phases' label, or empty where the set has none
    Runs runs;
};
constexpr Wing wings[] = {
    {"three_d::", "Playing3dSet::First", "Playing3dPhase::", Runs::World},
    {"ui::", "PlayingUiSet::First", "PlayingUiPhase::", Runs::Interface},
    {"common::remove_", "Playing3dSet::Last", "", Runs::World},
};

// Outside every set, each with why.
const std::map<std::string, Runs> outside_the_sets = {
    // Hovers over the ability bar the interface has built; nothing in the frame depends on it.
    {"ui::character_effects_tooltip::handle_character_effects_tooltip", Runs::Interface},
    // The braziers' flames only follow the clock.
    {"three_d::animate_brazier", Runs::World},
    // The walk sound follows the walks in every state, to stop when the battle is left.
    {"play_walk_sound", Runs::Always},
};

TEST(BattleSchedule, EveryFramesSystemIsInOnePhaseOfItsWing) {
    BattleSchedule battle;
    engine::Schedule& schedule = battle.schedule(engine::Update);
    const std::vector<engine::ScheduledSystem> systems = schedule.scheduled_systems();
    const std::vector<std::vector<bool>> by_state = conditions_by_state(battle.app, schedule);
    std::size_t seen = 0;
    for (std::size_t k = 0; k < systems.size(); ++k) {
        if (!is_battle_system(systems[k].name)) continue;
        ++seen;
        const std::string name = short_name(systems[k].name);
        std::vector<std::string> sets;
        for (const std::string& set : systems[k].sets) sets.push_back(readable(short_name(set)));
        if (auto outside = outside_the_sets.find(name); outside != outside_the_sets.end()) {
            EXPECT_TRUE(sets.empty()) << name;
            EXPECT_TRUE(runs_as(by_state, k, outside->second)) << name;
            continue;
        }
        const Wing* wing = nullptr;
        for (const Wing& candidate : wings)
            if (name.starts_with(candidate.prefix)) wing = &candidate;
        ASSERT_NE(wing, nullptr) << name << " belongs to no wing";
        EXPECT_TRUE(runs_as(by_state, k, wing->runs)) << name << " runs under another condition";
        const auto in_set = std::count(sets.begin(), sets.end(), std::string(wing->set));
        const auto phases = std::count_if(sets.begin(), sets.end(), [&](const std::string& set) {
            return !wing->phase.empty() && set.starts_with(wing->phase);
        });
        EXPECT_EQ(in_set, 1) << name << " in " << joined(systems[k].sets);
        EXPECT_EQ(phases, wing->phase.empty() ? 0 : 1) << name << " in " << joined(systems[k].sets);
        EXPECT_EQ(sets.size(), std::size_t(in_set + phases)) << name << " in " << joined(systems[k].sets);
    }
    EXPECT_GT(seen, 100u) << "the battle's systems are found";
}

TEST(BattleSchedule, SetsAndPhasesInTheirOrder) {
    BattleSchedule battle;
    std::vector<std::string> sets;
    for (const engine::ScheduledSet& set : battle.schedule(engine::Update).scheduled_sets()) {
        const std::string name = readable(set.name);
        if (name.find("Playing") == std::string::npos) continue;
        sets.push_back(name + " | after " + joined(set.after) + " | before " + joined(set.before));
    }
    // The interface runs between the world's two parts: the hero list, the current hero's card and the
    // ability bar follow the marks of what the world has just taken away (a deselection, a hero leaving),
    // which live from its First part to its Last.
    EXPECT_EQ(sets, (std::vector<std::string>{
                        "PlayingUiSet::First | after Playing3dSet::First | before PlayingUiSet::Last, Playing3dSet::Last",
                        "PlayingUiSet::Last | after  | before ",
                        "PlayingUiPhase::Turn | after  | before PlayingUiPhase::Heroes",
                        "PlayingUiPhase::Heroes | after  | before ",
                        "Playing3dSet::First | after  | before Playing3dSet::Last",
                        "Playing3dSet::Last | after  | before ",
                        "Playing3dPhase::Land | after  | before Playing3dPhase::Board",
                        "Playing3dPhase::Board | after  | before Playing3dPhase::Characters",
                        "Playing3dPhase::Characters | after  | before Playing3dPhase::Moves",
                        "Playing3dPhase::Moves | after  | before Playing3dPhase::Selection",
                        "Playing3dPhase::Selection | after  | before Playing3dPhase::Bars",
                        "Playing3dPhase::Bars | after  | before Playing3dPhase::Turn",
                        "Playing3dPhase::Turn | after  | before Playing3dPhase::Abilities",
                        "Playing3dPhase::Abilities | after  | before Playing3dPhase::Scenery",
                        "Playing3dPhase::Scenery | after  | before Playing3dPhase::Texts",
                        "Playing3dPhase::Texts | after  | before ",
                    }));
}

// The frame's systems with what orders them: `earlier[i][j]` when an edge, its own, a set's or a phase's,
// puts system j before system i, directly or through others.
struct Frame {
    std::vector<engine::ScheduledSystem> systems;
    std::vector<std::string> names;
    std::vector<std::vector<bool>> earlier;

    explicit Frame(engine::Schedule& schedule) : systems(schedule.scheduled_systems()) {
        const std::size_t n = systems.size();
        for (const engine::ScheduledSystem& system : systems) names.push_back(short_name(system.name));
        earlier.assign(n, std::vector<bool>(n, false));
        // In run order every edge points backwards, so one pass closes them.
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j : systems[i].runs_after) {
                earlier[i][j] = true;
                for (std::size_t k = 0; k < n; ++k)
                    if (earlier[j][k]) earlier[i][k] = true;
            }
        }
    }
    std::size_t at(std::string_view name) const {
        for (std::size_t k = 0; k < names.size(); ++k)
            if (names[k] == name) return k;
        ADD_FAILURE() << "no system " << name;
        return 0;
    }
    bool ordered(std::size_t a, std::size_t b) const { return earlier[a][b] || earlier[b][a]; }
    std::string phase(std::size_t k) const {
        for (const std::string& set : systems[k].sets) {
            const std::string name = readable(short_name(set));
            if (name.find("Phase::") != std::string::npos || name == "Playing3dSet::Last") return name;
        }
        return {};
    }
};

// The orders the battle relies on: a later system that reads in the same frame what an earlier one did.
const std::vector<std::pair<std::string_view, std::string_view>> orders_relied_on = {
    // Clips and states: a clip starts on the frame its hero appears and ends before the state it hands over.
    {"three_d::spawn_character", "three_d::play_character_animation"},
    {"three_d::spawn_character", "three_d::handle_character_animation"},
    {"three_d::play_character_animation", "three_d::change_character_state_when_character_change"},
    {"three_d::handle_character_animation", "three_d::change_character_state_when_character_change"},
    {"three_d::play_character_animation", "three_d::change_character_state_when_finish_attack"},
    {"three_d::play_character_animation", "three_d::despawn_character"},
    {"three_d::play_character_animation", "three_d::hide_invisible_enemy_characters"},
    {"three_d::move_character", "three_d::change_character_state_when_finish_move"},
    {"three_d::move_character", "three_d::position_character_health_bar"},
    // A displacement lands before a walk the server answered after it, and lifts before the height follows.
    {"three_d::move_character_by_ability", "three_d::move_character"},
    {"three_d::move_character_by_ability", "three_d::move_character_y"},
    {"three_d::move_character_by_ability", "three_d::spawn_character_ability_effect_info"},
    // The marker follows the selection and the spawns of the frame.
    {"three_d::change_current_character", "three_d::show_current_character_marker"},
    {"three_d::change_current_character_by_click", "three_d::show_current_character_marker"},
    {"three_d::spawn_character", "three_d::show_current_character_marker"},
    // A click is a move or a selection before it is an ability, aimed at the reach shown this frame.
    {"three_d::change_character_state_reacting_to_ui", "three_d::show_ability_reach"},
    {"three_d::show_ability_reach", "three_d::ask_ability_action"},
    {"three_d::ask_move_character", "three_d::ask_ability_action"},
    {"three_d::change_current_character_by_click", "three_d::ask_ability_action"},
    // The spell's pipeline, then every state its impact lands.
    {"three_d::handle_generic_ability_actions", "three_d::spawn_ability_spell"},
    {"three_d::spawn_ability_spell", "three_d::update_ability_spell"},
    {"three_d::update_ability_spell", "three_d::render_ability_spell_particles"},
    {"three_d::update_ability_spell", "three_d::handle_ability_effect"},
    {"three_d::handle_ability_effect", "three_d::handle_blocking"},
    {"three_d::update_ability_spell", "three_d::handle_ability_constraint"},
    {"three_d::update_ability_spell", "three_d::handle_ability_effect_trap"},
    {"three_d::handle_ability_effect_trap", "three_d::remove_triggered_trap"},
    {"three_d::update_ability_spell", "three_d::handle_ability_effect_glyph"},
    {"three_d::update_ability_spell", "three_d::handle_ability_effect_fog"},
    {"three_d::hide_invisible_enemy_characters", "three_d::manage_possession"},
    {"three_d::update_ability_spell", "three_d::manage_possession"},
    {"three_d::update_ability_spell", "three_d::manage_recorded_position_marker"},
    {"three_d::update_ability_spell", "three_d::spawn_character_ability_effect_info"},
    // What earlier answers still carry lands before this frame's message is applied.
    {"three_d::land_overtaken_ability_actions", "three_d::handle_cell_become_forbidden"},
    {"three_d::land_overtaken_ability_actions", "three_d::handle_cell_become_empty"},
    {"three_d::land_overtaken_ability_actions", "three_d::change_character_state_with_ability_effect"},
    {"three_d::land_overtaken_ability_actions", "three_d::move_character_by_ability"},
    {"three_d::land_overtaken_ability_actions", "three_d::handle_generic_ability_actions"},
    // The turn an `EndTurn` starts is taken at the message's place, and counts what came before it.
    {"three_d::change_player_turn", "three_d::handle_character_action"},
    {"three_d::change_player_turn", "three_d::manage_ability_effect_duration"},
    {"three_d::handle_ability_effect", "three_d::manage_ability_effect_duration"},
    {"three_d::handle_ability_effect_glyph", "three_d::manage_ability_effect_duration"},
    {"three_d::handle_ability_effect_fog", "three_d::manage_ability_effect_duration"},
    {"three_d::manage_ability_effect_duration", "three_d::handle_ability_effect_triggered_on_changing_turn"},
    // The scenery and the texts.
    {"three_d::color_cell", "three_d::update_placement_fire"},
    {"three_d::center_character_characteristic_change_info_display",
     "three_d::update_character_characteristic_change_info_outline"},
    {"three_d::scale_character_characteristic_change_info_with_distance",
     "three_d::update_character_characteristic_change_info_outline"},
    // The interface: its pieces in the frame they are built, after the world's frame.
    {"ui::end_turn::build_ui_end_turn", "ui::parameters::build_ui_parameters"},
    {"ui::player_indicator::build_ui_player_indicator",
     "ui::character_list::build_ui_character_list_container<ui::HeaderLeft, ui::HeaderRight>"},
    {"ui::character_list::build_ui_character_list", "ui::character_list::set_current_ui_character_list"},
    {"ui::character_list::handle_ui_character_list_action", "ui::character_list::set_current_ui_character_list"},
    {"ui::character_list::set_current_ui_character_list", "ui::character_hover_info::highlight_hovered_character_card"},
    {"ui::character_current_info::build_ui_character_current_info",
     "ui::character_ability::setup_ui_character_ability<ui::FooterLeft>"},
    {"three_d::handle_character_action", "ui::character_hover_info::handle_ui_character_hover_info"},
    {"three_d::spawn_character_ability_effect_info", "ui::character_list::build_ui_character_list"},
    {"ui::character_ability::build_ui_character_ability", "common::remove_entity_system"},
};

TEST(BattleSchedule, TheOrdersTheBattleReliesOnHold) {
    BattleSchedule battle;
    const Frame frame(battle.schedule(engine::Update));
    for (auto [first, then] : orders_relied_on)
        EXPECT_TRUE(frame.earlier[frame.at(then)][frame.at(first)]) << first << " before " << then;
}

// A short match through the world and the interface, so that what each system inserts and removes
// through its commands is recorded beside what its parameters read and write: two heroes appear, walk,
// one casts on the other, the turn passes, one dies.
struct PlayedMatch : battle_testing::MovesBattle {
    PlayedMatch()
        : MovesBattle(battle_testing::Pointer::None, [](engine::App& app) {
              common::init_ability_icons(app.world());
              app.world().init_resource<common::SettingsResource>();
              app.add_plugin(playing::ui::PlayingUiPlugin{});
          }) {}
    void TestBody() override {}

    void play() {
        using model::CharacterChange;
        using model::NetworkServerResponse;
        SetUp();
        battle_testing::load_warrior_clips(w());
        w().spawn(engine::Camera3d{}, engine::Transform::from_xyz(7.5f, 12.0f, 20.0f), engine::GlobalTransform{});
        end_turn("me");
        const model::Hero hero = battle_testing::hero_with({model::AbilityId::LongShot, model::AbilityId::Fireball});
        send(NetworkServerResponse{NetworkServerResponse::SpawnCharacter{hero, "h1", {2, 2}, 0, 0, {}}});
        frame(3);
        send(NetworkServerResponse{NetworkServerResponse::SpawnCharacter{hero, "h2", {5, 5}, 1, 0, {}}});
        frame(3);
        select(named("h1"));
        hover(3, 2);
        frame();
        press(3, 2);
        frame();
        send(NetworkServerResponse{NetworkServerResponse::MoveCharacter{"h1", {{3, 2}}, 0, {}, false}});
        frame(40);
        send(NetworkServerResponse{NetworkServerResponse::Ability{
            "h1", model::AbilityId::Fireball, {5, 5},
            {CharacterChange{CharacterChange::Position{"h2", {5, 4}}}}, {}}});
        frame(60);
        end_turn("them");
        frame(3);
        send(NetworkServerResponse{NetworkServerResponse::EndTurn{"me", 0, {CharacterChange{CharacterChange::Death{"h2"}}}}});
        frame(80);
    }
};

bool writes(const engine::ScheduledSystem& system, const std::string& type) {
    return system.exclusive || std::any_of(system.accesses.begin(), system.accesses.end(), [&](const engine::Access& a) {
               return a.type == type && a.mode == engine::AccessMode::Write;
           });
}

// The types one system writes and the other reads or writes.
std::vector<std::string> shared_data(const engine::ScheduledSystem& a, const engine::ScheduledSystem& b) {
    std::set<std::string> types;
    for (const engine::Access& access : a.accesses)
        if (writes(a, access.type) || writes(b, access.type)) types.insert(access.type);
    std::vector<std::string> out;
    for (const engine::Access& access : b.accesses)
        if (types.contains(access.type)) out.push_back(short_name(access.type));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Systems of one phase that share data in either order, with why that is safe: every two of `systems`
// (any two of the phase where it is empty) may touch `types` unordered. The reader hands out one server
// message a frame, and a system's commands apply as it ends, so what one system makes another sees in
// this frame or the next.
struct Unordered {
    std::string_view phase;  // "" for every phase
    std::vector<std::string_view> types;
    std::vector<std::string_view> systems;
    std::string_view why;
};
const std::vector<Unordered> unordered_on_purpose = {
    {"",
     {"engine::Assets<engine::Mesh>", "engine::Assets<engine::StandardMaterial>", "engine::Assets<ui::your_turn::YourTurnMaterial>"},
     {},
     "an asset store only gains entries in a frame: each system makes or changes its own meshes and materials, by "
     "the handles it keeps"},
    // The world.
    {"Playing3dPhase::Characters",
     {"three_d::CharacterState"},
     {"three_d::change_character_state_reacting_to_server", "three_d::change_character_state_reacting_to_ui",
      "three_d::change_character_state_when_character_change", "three_d::change_character_state_when_finish_attack",
      "three_d::change_character_state_with_ability_effect", "three_d::despawn_character",
      "three_d::handle_character_animation"},
     "each changes a hero's state on a cause of its own (a server message, a press, a change of hero, a clip's "
     "end, an answer's effect, a death); those that hand a state on are ordered by their clips"},
    {"Playing3dPhase::Characters",
     {"three_d::CurrentCharacter"},
     {"three_d::change_character_state_reacting_to_ui", "three_d::spawn_character"},
     "a hero that appears may become the current one; a press acts on the current hero of before"},
    {"Playing3dPhase::Characters",
     {"three_d::CharacterAnimationDescriptor", "three_d::CharacterNextAnimationDescriptor", "engine::AnimationPlayer"},
     {"three_d::handle_character_animation", "three_d::play_character_animation", "three_d::link_animations"},
     "one chooses the next clip, one plays the current, one links a new model's player: a change plays from the "
     "next frame"},
    {"Playing3dPhase::Moves",
     {"three_d::CharacterState", "three_d::CellColorState", "three_d::BoardPositionComponent"},
     {"three_d::ask_move_character", "three_d::change_character_state_when_finish_move", "three_d::clear_movement_path",
      "three_d::clear_movement_path_on_current_character_changed", "three_d::handle_keyboard_interactions",
      "three_d::show_movement_path", "three_d::move_character", "three_d::move_character_by_ability"},
     "a request, a path shown or cleared, a key and a walk's end each act on their own cause; the board's "
     "positions are written only by the server's walks and displacements, in their order"},
    {"Playing3dPhase::Moves",
     {"engine::Transform", "three_d::BoardMovement"},
     {"three_d::handle_movement", "three_d::handle_movement_y", "three_d::move_character_y", "three_d::move_character",
      "three_d::move_character_by_ability"},
     "a step is made by the walk or the displacement and stepped from the next frame; the ground plane and the "
     "height are moved apart"},
    {"Playing3dPhase::Selection",
     {"three_d::CurrentCharacter", "three_d::CellColorState", "engine::Children"},
     {"three_d::change_current_character", "three_d::change_current_character_by_click", "three_d::show_ability_reach",
      "three_d::show_character_placement", "three_d::show_current_character_marker",
      "three_d::update_character_invisibility"},
     "a selection from the list or by a click, one a frame; the reach and the placement cells are shown at "
     "different times of the match; the marker and the invisibility's look hang under their own heroes"},
    {"Playing3dPhase::Bars",
     {"engine::Transform", "engine::Children"},
     {"three_d::change_character_health_bar", "three_d::position_character_health_bar",
      "three_d::spawn_character_health_bar", "three_d::spawn_character_side_marker"},
     "each its own part: the bar's fill, the bar's place, a new bar, a new marker"},
    {"Playing3dPhase::Turn",
     {"engine::Transform"},
     {"three_d::change_character_orientation", "three_d::face_enemy_ability_target"},
     "a hero faces its walk or its ability's target, never both in a frame"},
    {"Playing3dPhase::Turn",
     {"three_d::CurrentPlayingPlayer", "network::Network"},
     {"three_d::change_player_turn", "three_d::set_player_gold", "three_d::handle_character_placement_action",
      "three_d::handle_end_condition"},
     "each acts on a server message of its own kind; the end of the match is the last message"},
    {"Playing3dPhase::Abilities",
     {"three_d::AbilityConstraintReceived", "three_d::AbilityEffectReceived", "engine::Visibility"},
     {"three_d::handle_ability_constraint", "three_d::remove_ability_constraint", "three_d::handle_ability_effect",
      "three_d::handle_ability_effect_triggered_on_changing_turn", "three_d::handle_blocking",
      "three_d::manage_ability_effect_duration", "three_d::manage_fog_display", "three_d::manage_glyph_display",
      "three_d::manage_possession", "three_d::manage_recorded_position_marker",
      "three_d::render_ability_spell_particles"},
     "the lists' writers that count on each other are ordered; the displays and possession follow the lists as "
     "they are, a frame later at worst; the particles and the possessed hero are their own entities"},
    {"Playing3dPhase::Scenery",
     {"engine::Transform", "three_d::BorderFxAssetsResource"},
     {"three_d::animate_border_fx", "three_d::handle_closing_border", "three_d::move_skybox"},
     "the border's look is made once and animated from then on; the sky moves its own dome"},
    {"Playing3dPhase::Texts",
     {"three_d::AbilityEffectCharacteristicChange", "engine::Transform"},
     {"three_d::center_character_characteristic_change_info_display",
      "three_d::handle_character_characteristic_change_info_display",
      "three_d::scale_character_characteristic_change_info_with_distance",
      "three_d::spawn_character_ability_effect_info", "three_d::update_character_characteristic_change_info_outline"},
     "each its own part of a text, its words, place, scale or outline; a new text is placed from the next frame"},
    // The interface: each piece writes the looks of its own marked nodes, and a node made in a frame is pressed,
    // filled or shown from the next.
    {"PlayingUiPhase::Turn",
     {"engine::Node", "engine::Text", "engine::BackgroundColor", "engine::BorderColor", "engine::Outline",
      "engine::NodeVisibility", "engine::Parent", "engine::Children", "three_d::UiPlayerEvent", "ui::gold_forecast::GoldForecast",
      "ui::timer::TurnTimer", "ui::your_turn::YourTurnBanner"},
     {},
     "each piece of the turn's frame (the players' cards, gold, End turn, the menu, the counter, the timer, the "
     "banner) writes its own nodes under its own area; a press is read by each for its own part"},
    {"PlayingUiPhase::Heroes",
     {"engine::Node", "engine::Text", "engine::BackgroundColor", "engine::NodeVisibility", "engine::Interaction",
      "engine::Parent", "engine::Children", "button_style::StyledButton", "three_d::AddHeroEvent",
      "three_d::UiCharacterAbilityEvent"},
     {},
     "each hero panel (the lists, the hover card, the current hero, the ability bar and its tooltip, PA, PM, "
     "the stats, the health bar, the add-hero panel) builds under its own container and writes its own nodes"},
};

// Whether an entry lets `a` and `b` of `phase` share `type` unordered.
const Unordered* explaining(const std::string& phase, const std::string& type, const std::string& a,
                            const std::string& b) {
    for (const Unordered& entry : unordered_on_purpose) {
        if (!entry.phase.empty() && entry.phase != phase) continue;
        if (std::find(entry.types.begin(), entry.types.end(), type) == entry.types.end()) continue;
        auto member = [&](const std::string& name) {
            return entry.systems.empty() ||
                   std::find(entry.systems.begin(), entry.systems.end(), name) != entry.systems.end();
        };
        if (member(a) && member(b)) return &entry;
    }
    return nullptr;
}

TEST(BattleSchedule, SystemsOfAPhaseThatShareDataAreOrdered) {
    PlayedMatch match;
    match.play();
    const Frame frame(match.battle.app.schedules().get_or_create(engine::Update));
    std::set<const Unordered*> used;
    std::string unexplained;
    const std::size_t n = frame.systems.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string phase = frame.phase(i);
        if (!is_battle_system(frame.systems[i].name) || phase.empty()) continue;
        for (std::size_t j = i + 1; j < n; ++j) {
            if (frame.phase(j) != phase || frame.ordered(i, j)) continue;
            std::string types;
            for (const std::string& type : shared_data(frame.systems[i], frame.systems[j])) {
                if (const Unordered* entry = explaining(phase, type, frame.names[i], frame.names[j]))
                    used.insert(entry);
                else
                    types += (types.empty() ? "" : ", ") + type;
            }
            if (!types.empty())
                unexplained += "  " + phase + ": " + frame.names[i] + " and " + frame.names[j] + " share " + types + "\n";
        }
    }
    EXPECT_TRUE(unexplained.empty()) << "unordered in one phase, sharing data, with no reason given:\n" << unexplained;
    for (const Unordered& entry : unordered_on_purpose)
        EXPECT_TRUE(used.contains(&entry)) << "no longer needed: " << entry.why;
}

}  // namespace
}  // namespace velmorin::game_state
