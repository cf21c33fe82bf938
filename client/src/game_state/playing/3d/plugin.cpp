#include "game_state/playing/3d/plugin.hpp"

#include "engine/picking/picking.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/common/players.hpp"
#include "engine/text3d/text3d.hpp"
#include "game_state/playing/3d/ability_action.hpp"
#include "game_state/playing/3d/ability_constraint.hpp"
#include "game_state/playing/3d/ability_effect.hpp"
#include "game_state/playing/3d/ability_effect_duration.hpp"
#include "game_state/playing/3d/ability_effect_fog.hpp"
#include "game_state/playing/3d/ability_effect_glyph.hpp"
#include "game_state/playing/3d/ability_effect_info.hpp"
#include "game_state/playing/3d/ability_effect_possession.hpp"
#include "game_state/playing/3d/ability_effect_record.hpp"
#include "game_state/playing/3d/ability_effect_trap.hpp"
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
// Selection, moves, reach, placement, turns and markers.
#include "game_state/playing/3d/board_ability_reach.hpp"
#include "game_state/playing/3d/board_character_placement.hpp"
#include "game_state/playing/3d/board_movement_path.hpp"
#include "game_state/playing/3d/character_action_done.hpp"
#include "game_state/playing/3d/character_current.hpp"
#include "game_state/playing/3d/character_health_bar.hpp"
#include "game_state/playing/3d/character_invisibility.hpp"
#include "game_state/playing/3d/character_move.hpp"
#include "game_state/playing/3d/character_placement.hpp"
#include "game_state/playing/3d/character_side_marker.hpp"
#include "game_state/playing/3d/end_condition.hpp"
#include "game_state/playing/3d/movement.hpp"
#include "game_state/playing/3d/player_gold.hpp"
#include "game_state/playing/3d/scenery_materials.hpp"
#include "game_state/playing/3d/spell_fx/spawn.hpp"

namespace velmorin::game_state::playing::three_d {

std::string_view to_string(Playing3dSet set) { return set == Playing3dSet::First ? "First" : "Last"; }

bool is_battle_state(GameState state) {
    return state == GameState::Playing || state == GameState::GameOverVictory ||
           state == GameState::GameOverDefeat || state == GameState::GameOverAborted;
}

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
                                    system<change_character_state_when_finish_move>()        // character_state
                                        .after<move_character>(),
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

    // Group A: paths, moves and board movement.
    app.add_systems(engine::Update,
                    engine::systems(system<handle_keyboard_interactions>(),                        // character_current
                                    system<show_movement_path>(),                                  // board_movement_path
                                    system<clear_movement_path>(),                                 // board_movement_path
                                    system<clear_movement_path_on_current_character_changed>(),    // board_movement_path
                                    system<ask_move_character>(),                                  // character_move
                                    system<move_character>(),                                      // character_move
                                    system<move_character_by_ability>(),                           // character_move
                                    system<move_character_y>().after<move_character_by_ability>(), // character_move
                                    system<handle_movement>(),                                     // movement
                                    system<handle_movement_y>()                                    // movement
                                    )
                        .in_set(Playing3dSet::First)
                        .run_if(run_if_condition));

    // Group B: selection, its markers, placement, actions done and invisibility.
    app.add_systems(engine::Update,
                    engine::systems(system<change_current_character>(),           // character_current
                                    system<change_current_character_by_click>(),  // character_current
                                    system<show_current_character_marker>()       // character_current
                                        .after<change_current_character>()
                                        .after<spawn_character>()
                                        .after<change_current_character_by_click>(),
                                    system<show_hovered_character_marker>(),     // character_current
                                    system<animate_hovered_character_marker>(),  // character_current
                                    system<show_character_placement>(),          // board_character_placement
                                    system<handle_character_action>(),           // character_action_done
                                    system<hide_invisible_enemy_characters>()    // character_invisibility
                                        .after<play_character_animation>(),
                                    system<update_character_invisibility>()  // character_invisibility
                                    )
                        .in_set(Playing3dSet::First)
                        .run_if(run_if_condition));

    // Group E: ability reach.
    app.add_systems(engine::Update,
                    engine::systems(system<show_ability_reach>()  // board_ability_reach
                                        .after<change_character_state_reacting_to_ui>())
                        .in_set(Playing3dSet::First)
                        .run_if(run_if_condition));

    // Group F: health bars, side markers, gold and placements.
    app.add_systems(engine::Update,
                    engine::systems(system<spawn_character_health_bar>(),                               // character_health_bar
                                    system<despawn_character_health_bar>(),                             // character_health_bar
                                    system<change_character_health_bar>(),                              // character_health_bar
                                    system<position_character_health_bar>().after<move_character>(),    // character_health_bar
                                    system<spawn_character_side_marker>(),                              // character_side_marker
                                    system<change_character_side_marker>(),                             // character_side_marker
                                    system<set_player_gold>(),                                          // player_gold
                                    system<handle_character_placement>()                                // character_placement
                                    )
                        .in_set(Playing3dSet::First)
                        .run_if(run_if_condition));

    // Group G: placement requests and the end of the match.
    app.add_systems(engine::Update,
                    engine::systems(system<handle_character_placement_action>(),  // character_placement
                                    system<handle_end_condition>()                // end_condition
                                    )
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

    // Group S: spells; the particles are posed in the frame their clock moved.
    app.add_systems(engine::Update,
                    engine::systems(system<spawn_ability_spell>()  // spell_fx/spawn
                                        .after<handle_generic_ability_actions>(),
                                    system<update_ability_spell>()  // spell_fx/runtime
                                        .after<spawn_ability_spell>(),
                                    system<render_ability_spell_particles>()  // spell_fx/runtime
                                        .after<update_ability_spell>())
                        .in_set(Playing3dSet::First)
                        .run_if(run_if_condition));

    // Group G: abilities, their actions and the effects they leave.
    app.add_systems(engine::Update,
                    engine::systems(system<ask_ability_action>()                     // ability_action
                                        .after<show_ability_reach>()
                                        .after<ask_move_character>()
                                        .after<change_current_character_by_click>(),
                                    system<handle_generic_ability_actions>()         // ability_action
                                    )
                        .in_set(Playing3dSet::First)
                        .run_if(run_if_condition));
    // An impact, generic or spell, is seen in the frame it happens.
    app.add_systems(engine::Update,
                    engine::systems(system<handle_ability_effect>(),                 // ability_effect
                                    system<handle_blocking>(),                       // ability_effect
                                    // What a turn's answer brings arrives fresh, after the countdown of the turn start.
                                    system<handle_ability_effect_triggered_on_changing_turn>()  // ability_effect
                                        .after<manage_ability_effect_duration>(),
                                    system<manage_ability_effect_duration>(),        // ability_effect_duration
                                    system<handle_ability_constraint>(),             // ability_constraint
                                    system<remove_ability_constraint>(),             // ability_constraint
                                    system<handle_ability_effect_trap>(),            // ability_effect_trap
                                    system<remove_triggered_trap>(),                 // ability_effect_trap
                                    system<handle_ability_effect_glyph>(),           // ability_effect_glyph
                                    system<manage_glyph_display>(),                  // ability_effect_glyph
                                    system<handle_ability_effect_fog>(),             // ability_effect_fog
                                    system<manage_fog_display>(),                    // ability_effect_fog
                                    system<manage_possession>()                      // ability_effect_possession
                                        .after<hide_invisible_enemy_characters>(),
                                    system<manage_recorded_position_marker>()        // ability_effect_record
                                    )
                        .after<update_ability_spell>()
                        .in_set(Playing3dSet::First)
                        .run_if(run_if_condition));

    // Group S: scenery.
    app.add_systems(engine::Update,
                    engine::systems(system<move_skybox>(),          // background_skybox
                                    system<setup_board_terrain>(),  // board_terrain
                                    system<setup_board_grid>(),     // board_grid
                                    system<handle_closing_border>(),  // border_glyph
                                    system<animate_border_fx>(),      // border_glyph
                                    system<update_placement_fire>().after<color_cell>()  // placement_fire
                                    )
                        .in_set(Playing3dSet::First)
                        .run_if(run_if_condition));
    // The braziers burn under the same condition, unordered against the deferred removals.
    app.add_systems(engine::Update, system<animate_brazier>().run_if(run_if_condition));

    // Group H: floating effect texts.
    app.add_systems(engine::Update,
                    engine::systems(system<spawn_character_ability_effect_info>()                    // ability_effect_info
                                        .after<move_character_by_ability>(),
                                    system<handle_character_characteristic_change_info_display>(),  // ability_effect_info
                                    system<center_character_characteristic_change_info_display>(),  // ability_effect_info
                                    system<scale_character_characteristic_change_info_with_distance>(),  // ability_effect_info
                                    system<update_character_characteristic_change_info_outline>()   // ability_effect_info
                                        .after<center_character_characteristic_change_info_display>()
                                        .after<scale_character_characteristic_change_info_with_distance>())
                        .after<update_ability_spell>()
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

void Playing3dPlugin::build(engine::App& app) const {
    // At build time, so the loading screen's warm-up draws every battle material.
    app.add_plugin(SceneryMaterialsPlugin{});
    app.add_message<BoardEvent>();
    app.add_message<BoardBuiltEvent>();
    app.init_resource<AbilityTargets>();
    if (!app.is_plugin_added<engine::Text3dPlugin>()) app.add_plugin(engine::Text3dPlugin{});
    register_fog_material(app);
    if (!app.is_plugin_added<engine::PickingPlugin>()) app.add_plugin(engine::PickingPlugin{});
    app.init_resource<engine::MeshPickingSettings>();
    app.init_resource<BoardRandomResource>();
    app.init_resource<BoardCalendarResource>();
    app.init_resource<SpellMeshesResource>();
    app.init_resource<BorderFxAssetsResource>();
    app.init_resource<GlyphAssetsResource>();
    app.init_resource<FogAssetsResource>();
    app.add_message<UiCharacterAbilityEvent>();
    app.add_message<UiPlayerEvent>();
    app.add_message<UiCharacterListEvent>();
    app.add_message<AddHeroEvent>();
    app.configure_sets(engine::Update, engine::chain(Playing3dSet::First, Playing3dSet::Last));
    register_world_systems(app);
}

}  // namespace velmorin::game_state::playing::three_d
