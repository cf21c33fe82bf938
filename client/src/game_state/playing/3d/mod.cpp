/*
 * Assembles the 3D battle: the plugin registers materials, messages and resources, then hands its
 * systems to the app with their order and run condition. Setup runs once on each entry into
 * Playing, while the per-frame systems also run in the game-over states. Each frame goes through
 * two sets: First does the work on the board, characters, turns and scenery, and Last carries out
 * the deferred removals. Systems in First see the components due for removal until that set is
 * finished.
 */
#include "game_state/playing/3d/mod.hpp"

#include "engine/picking/picking.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/3d/background_fog.hpp"
#include "game_state/playing/3d/background_skybox.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/brazier.hpp"
#include "game_state/playing/3d/board_event.hpp"
#include "game_state/playing/3d/board_grid.hpp"
#include "game_state/playing/3d/border_glyph.hpp"
#include "game_state/playing/3d/board_terrain.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_animation.hpp"
#include "game_state/playing/3d/character_orientation.hpp"
#include "game_state/playing/3d/character_state.hpp"
#include "game_state/playing/3d/light.hpp"
#include "game_state/playing/3d/placement_fire.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "game_state/playing/3d/scenery_materials.hpp"

namespace velmorin::game_state::playing::three_d {

// Anything other than First reads as "Last", so a further set added to the enum would need its own
// case here.
std::string_view to_string(Playing3dSet set) { return set == Playing3dSet::First ? "First" : "Last"; }

// The three game-over states count as battle, so the world keeps animating and removing entities
// behind the result. When a win moves the state from Playing to GameOverVictory, this stays true
// and the frame systems go on without a gap. A new state in which the battle should stay alive has
// to be added here, since every per-frame group below depends on this answer.
bool is_battle_state(GameState state) {
    return state == GameState::Playing || state == GameState::GameOverVictory ||
           state == GameState::GameOverDefeat || state == GameState::GameOverAborted;
}

// The run condition shared by all the Update groups below. It looks at the current state only, so
// a change that is still queued in NextState does not start or stop the groups until it has been
// applied.
bool run_if_condition(engine::Res<engine::State<GameState>> state) { return is_battle_state(state->current); }

namespace {

using common::remove_component_system;
using engine::system;

// Every system of the world, in one place. Each group shares the set and the
// run condition; the edges are the only order inside `First`.
void register_world_systems(engine::App& app) {
    // On entering the battle.
    app.add_systems(engine::OnEnter{GameState::Playing},
                    engine::systems(system<ask_setup_board>(),      // board
                                    system<setup_light>(),          // light
                                    system<setup_skybox>(),         // background_skybox
                                    system<setup_background_fog>(), // background_fog
                                    system<setup_brazier>()         // brazier
                                    ));

    // Group A: the board and its cells.
    app.add_systems(engine::Update,
                    engine::systems(system<setup_board>(),                   // board
                                    system<color_cell>(),                    // board
                                    system<manage_cell_state>(),             // board
                                    system<handle_cell_become_forbidden>(),  // board
                                    system<handle_cell_become_empty>()       // board
                                    )
                        .in_set(Playing3dSet::First)
                        .run_if(run_if_condition));

    // Group B: characters.
    app.add_systems(engine::Update,
                    engine::systems(system<spawn_character>(),                               // character
                                    system<despawn_character>().after<play_character_animation>(),  // character
                                    system<change_character_state_reacting_to_server>(),     // character_state
                                    system<change_character_state_reacting_to_ui>(),         // character_state
                                    system<change_character_state_when_character_change>(),  // character_state
                                    system<change_character_state_with_ability_effect>(),    // character_state
                                    system<change_character_state_when_finish_move>(),       // character_state
                                    system<change_character_state_when_finish_attack>()      // character_state
                                        .after<play_character_animation>(),
                                    system<link_animations>()  // character_animation
                                    )
                        .in_set(Playing3dSet::First)
                        .run_if(run_if_condition));

    // Group C: clips, between the spawns and the selection's state change.
    app.add_systems(engine::Update,
                    engine::systems(system<play_character_animation>(),   // character_animation
                                    system<handle_character_animation>()  // character_animation
                                    )
                        .after<spawn_character>()
                        .before<change_character_state_when_character_change>()
                        .in_set(Playing3dSet::First)
                        .run_if(run_if_condition));

    // Group E: turns.
    app.add_systems(engine::Update,
                    engine::systems(system<change_player_turn>()  // player_turn
                                    )
                        .in_set(Playing3dSet::First)
                        .run_if(run_if_condition));

    // Group F: facing.
    app.add_systems(engine::Update,
                    engine::systems(system<change_character_orientation>(),  // character_orientation
                                    system<face_enemy_ability_target>()      // character_orientation
                                    )
                        .in_set(Playing3dSet::First)
                        .run_if(run_if_condition));

    // Group S: scenery.
    app.add_systems(engine::Update,
                    engine::systems(system<move_skybox>(),          // background_skybox
                                    system<setup_board_terrain>(),  // board_terrain
                                    system<setup_board_grid>(),     // board_grid
                                    system<animate_brazier>(),      // brazier
                                    system<handle_closing_border>(),  // border_glyph
                                    system<animate_border_fx>(),      // border_glyph
                                    system<update_placement_fire>().after<color_cell>()  // placement_fire
                                    )
                        .in_set(Playing3dSet::First)
                        .run_if(run_if_condition));

    // The deferred removals, last in the frame's world.
    app.add_systems(engine::Update,
                    engine::systems(system<common::remove_entity_system>(),
                                    system<remove_component_system<CurrentCharacter>>(),
                                    system<remove_component_system<CurrentPlayingPlayer>>(),
                                    system<remove_component_system<CharacterMove>>(),
                                    system<remove_component_system<CharacterAnimation>>(),
                                    system<remove_component_system<CharacterLifted>>())
                        .in_set(Playing3dSet::Last)
                        .run_if(run_if_condition));
}

}  // namespace

// Everything the battle's systems share is registered before the systems themselves. This runs
// once when the app is built, not once per match, so anything that must start afresh for a new
// match belongs in a system run on entering Playing.
void Playing3dPlugin::build(engine::App& app) const {
    // At build time, so the loading screen's warm-up draws every battle material.
    app.add_plugin(SceneryMaterialsPlugin{});
    // Messages carry events between systems that do not call each other: the board's here, and the
    // interface's ability and player events further down.
    app.add_message<BoardEvent>();
    app.init_resource<AbilityTargets>();
    // Another part of the app may have added picking already, so the plugin goes in only when it
    // is absent. The mesh picking settings are initialised in either case, outside the condition.
    if (!app.is_plugin_added<engine::PickingPlugin>()) app.add_plugin(engine::PickingPlugin{});
    app.init_resource<engine::MeshPickingSettings>();
    // The board's random and calendar resources exist from build time, before any match is
    // entered, so a system that takes them does not depend on an earlier one having created them.
    app.init_resource<BoardRandomResource>();
    app.init_resource<BoardCalendarResource>();
    app.add_message<UiCharacterAbilityEvent>();
    app.add_message<UiPlayerEvent>();
    // The chain makes all of First finish before Last begins. Without it a removal could run
    // between two systems of First, and one would still see, say, CharacterMove on an entity while
    // the next would not.
    app.configure_sets(engine::Update, engine::chain(Playing3dSet::First, Playing3dSet::Last));
    // Position in a group's list gives no order, so a system that relies on another's result in
    // the same frame needs an explicit edge. The existing ones form a path: spawn_character, then
    // the two clip systems, then change_character_state_when_character_change. Despawning and the
    // end-of-attack change wait for play_character_animation, so they act on clips already
    // advanced this frame. The placement fire likewise follows color_cell, whose colour states it
    // reads. An edge added against this path would close a cycle.
    register_world_systems(app);
}

}  // namespace velmorin::game_state::playing::three_d
