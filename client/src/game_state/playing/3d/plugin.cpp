/*
 * Assembles the battle's 3D world: it adds the plugins and resources the features rely on, fixes
 * the order of sets and phases, then lets each feature register its own systems. The order is
 * decided at two levels, first by the phase a system belongs to and then, inside a phase, by the
 * sequence of the registration calls. Moving a call can therefore change what a system sees in a
 * frame even though nothing fails to build. Components marked for removal are dealt with by a
 * separate group in the last set.
 */
#include "game_state/playing/3d/plugin.hpp"

#include "engine/picking/picking.hpp"
#include "engine/text3d/text3d.hpp"
#include "game_state/common/players.hpp"
#include "game_state/common/remove_entity.hpp"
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
#include "game_state/playing/3d/board_ability_reach.hpp"
#include "game_state/playing/3d/board_character_placement.hpp"
#include "game_state/playing/3d/board_event.hpp"
#include "game_state/playing/3d/board_grid.hpp"
#include "game_state/playing/3d/board_movement_path.hpp"
#include "game_state/playing/3d/board_terrain.hpp"
#include "game_state/playing/3d/border_glyph.hpp"
#include "game_state/playing/3d/brazier.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_action_done.hpp"
#include "game_state/playing/3d/character_animation.hpp"
#include "game_state/playing/3d/character_current.hpp"
#include "game_state/playing/3d/character_health_bar.hpp"
#include "game_state/playing/3d/character_invisibility.hpp"
#include "game_state/playing/3d/character_move.hpp"
#include "game_state/playing/3d/character_orientation.hpp"
#include "game_state/playing/3d/character_placement.hpp"
#include "game_state/playing/3d/character_side_marker.hpp"
#include "game_state/playing/3d/character_state.hpp"
#include "game_state/playing/3d/end_condition.hpp"
#include "game_state/playing/3d/light.hpp"
#include "game_state/playing/3d/movement.hpp"
#include "game_state/playing/3d/placement_fire.hpp"
#include "game_state/playing/3d/player_gold.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "game_state/playing/3d/scenery_materials.hpp"
#include "game_state/playing/3d/spell_fx/runtime.hpp"
#include "game_state/playing/3d/spell_fx/spawn.hpp"

namespace velmorin::game_state::playing::three_d {

namespace {

// The deferred removals, last in the frame's world.
void register_deferred_removals(engine::App& app) {
    using common::remove_component_system;
    using engine::system;
    // `remove_component_system` is a template with one instance per component type, so a type that
    // is to be taken off through `common::RemoveComponent` needs its own entry here. The whole
    // group sits in the last set and runs only while `in_battle_state` holds.
    app.add_systems(engine::Update, engine::systems(system<common::remove_entity_system>(),
                                                    system<remove_component_system<CurrentCharacter>>(),
                                                    system<remove_component_system<CurrentPlayingPlayer>>(),
                                                    system<remove_component_system<CharacterMove>>(),
                                                    system<remove_component_system<CharacterAnimation>>(),
                                                    system<remove_component_system<CharacterLifted>>())
                                        .in_set(Playing3dSet::Last)
                                        .run_if(in_battle_state));
}

}  // namespace

// Plugins, resources and ordering are set up first, and the features are registered after them.
void Playing3dPlugin::build(engine::App& app) const {
    // At build time, so the loading screen's warm-up draws every battle material.
    app.add_plugin(SceneryMaterialsPlugin{});
    app.init_resource<AbilityTargets>();
    // The app may already hold this plugin from elsewhere, so it is added only when missing;
    // picking below gets the same check.
    if (!app.is_plugin_added<engine::Text3dPlugin>()) app.add_plugin(engine::Text3dPlugin{});
    register_fog_material(app);
    if (!app.is_plugin_added<engine::PickingPlugin>()) app.add_plugin(engine::PickingPlugin{});
    app.init_resource<engine::MeshPickingSettings>();
    // This chain orders only the two outer sets against each other; the phases get a chain of
    // their own in the next call.
    app.configure_sets(engine::Update, engine::chain(Playing3dSet::First, Playing3dSet::Last));
    // The phases run in the order listed. A new phase has to be placed in this chain, or nothing
    // here orders it against the others. For example, `Turn` comes before `Abilities`, so the gold
    // and turn systems have run before the systems of the ability phase.
    app.configure_sets(engine::Update,
                       engine::chain(Playing3dPhase::Land, Playing3dPhase::Board, Playing3dPhase::Characters,
                                     Playing3dPhase::Moves, Playing3dPhase::Selection, Playing3dPhase::Bars,
                                     Playing3dPhase::Turn, Playing3dPhase::Abilities, Playing3dPhase::Scenery,
                                     Playing3dPhase::Texts));

    // The features in the frame's order: within a phase, systems that no edge orders run in the order of
    // these calls.
    register_ability_landing(app);
    register_board(app);
    register_light(app);
    register_character(app);
    register_character_state(app);
    register_character_animation(app);
    register_character_keys(app);
    register_board_movement_path(app);
    register_character_move(app);
    register_movement(app);
    register_current_character(app);
    register_board_character_placement(app);
    register_character_action_done(app);
    register_character_invisibility(app);
    register_board_ability_reach(app);
    register_character_health_bar(app);
    register_character_side_marker(app);
    // Gold and turn systems share the `Turn` phase, and this call comes before
    // `register_player_turn`. A summon's gold therefore goes to the player who held the marker
    // before the same frame's `EndTurn` moves it; swapping the two calls would change who is
    // credited.
    register_player_gold(app);
    register_character_placement(app);
    register_end_condition(app);
    register_player_turn(app);
    register_character_orientation(app);
    register_ability_action(app);
    register_spell_spawn(app);
    register_spell_runtime(app);
    register_ability_effect(app);
    register_ability_effect_duration(app);
    register_ability_constraint(app);
    register_ability_effect_trap(app);
    register_ability_effect_glyph(app);
    register_ability_effect_fog(app);
    register_ability_effect_possession(app);
    register_ability_effect_record(app);
    register_background_skybox(app);
    register_background_fog(app);
    register_board_terrain(app);
    register_board_grid(app);
    register_border_glyph(app);
    register_placement_fire(app);
    register_brazier(app);
    register_ability_effect_info(app);
    // The removal group is tied to the last set by `in_set`, not by the place of this call;
    // keeping it at the end matches the order in which it runs.
    register_deferred_removals(app);
}

}  // namespace velmorin::game_state::playing::three_d
