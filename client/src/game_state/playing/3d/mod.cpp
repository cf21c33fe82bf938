#include "game_state/playing/3d/mod.hpp"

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
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/board_event.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_animation.hpp"
#include "game_state/playing/3d/character_orientation.hpp"
#include "game_state/playing/3d/character_state.hpp"
#include "game_state/playing/3d/light.hpp"
#include "game_state/playing/3d/player_turn.hpp"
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
                    engine::systems(system<ask_setup_board>(),  // board
                                    system<setup_light>()       // light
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
                    engine::systems(system<ask_ability_action>(),                    // ability_action
                                    system<handle_generic_ability_actions>()         // ability_action
                                    )
                        .in_set(Playing3dSet::First)
                        .run_if(run_if_condition));
    // An impact, generic or spell, is seen in the frame it happens.
    app.add_systems(engine::Update,
                    engine::systems(system<handle_ability_effect>(),                 // ability_effect
                                    system<handle_blocking>(),                       // ability_effect
                                    system<handle_ability_effect_triggered_on_changing_turn>(),  // ability_effect
                                    system<manage_ability_effect_duration>(),        // ability_effect_duration
                                    system<handle_ability_constraint>(),             // ability_constraint
                                    system<remove_ability_constraint>(),             // ability_constraint
                                    system<handle_ability_effect_trap>(),            // ability_effect_trap
                                    system<remove_triggered_trap>(),                 // ability_effect_trap
                                    system<handle_ability_effect_glyph>(),           // ability_effect_glyph
                                    system<manage_glyph_display>(),                  // ability_effect_glyph
                                    system<handle_ability_effect_fog>(),             // ability_effect_fog
                                    system<manage_fog_display>(),                    // ability_effect_fog
                                    system<manage_possession>(),                     // ability_effect_possession
                                    system<manage_recorded_position_marker>()        // ability_effect_record
                                    )
                        .after<update_ability_spell>()
                        .in_set(Playing3dSet::First)
                        .run_if(run_if_condition));

    // Group H: floating effect texts.
    app.add_systems(engine::Update,
                    engine::systems(system<spawn_character_ability_effect_info>(),                   // ability_effect_info
                                    system<handle_character_characteristic_change_info_display>(),  // ability_effect_info
                                    system<rise_character_characteristic_change_info>(),            // ability_effect_info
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
    app.add_message<BoardEvent>();
    app.init_resource<AbilityTargets>();
    if (!app.is_plugin_added<engine::Text3dPlugin>()) app.add_plugin(engine::Text3dPlugin{});
    register_fog_material(app);
    if (!app.is_plugin_added<engine::PickingPlugin>()) app.add_plugin(engine::PickingPlugin{});
    app.init_resource<engine::MeshPickingSettings>();
    app.init_resource<BoardRandomResource>();
    app.init_resource<BoardCalendarResource>();
    app.init_resource<SpellMeshesResource>();
    app.add_message<UiCharacterAbilityEvent>();
    app.add_message<UiPlayerEvent>();
    app.configure_sets(engine::Update, engine::chain(Playing3dSet::First, Playing3dSet::Last));
    register_world_systems(app);
}

}  // namespace velmorin::game_state::playing::three_d
