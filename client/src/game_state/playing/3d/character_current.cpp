/*
 * Keeps track of which character is selected and draws the discs that show selection and hover.
 * The selection is the `CurrentCharacter` component, moved by board presses, list cards, turn
 * changes and the add-hero button. The character keys only write the event a card would write, so
 * keys and cards share the rules in `change_current_character`. Most deselections also leave a
 * `RemoveComponent<CurrentCharacter>` marker, which lets the selection disc follow. A hero noted
 * at the end of a local turn is selected again when that side's turn comes back.
 */
#include "game_state/playing/3d/character_current.hpp"

#include "engine/render/components.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

#include <cmath>
#include <vector>

namespace velmorin::game_state::playing::three_d {

namespace {

using common::RemoveComponent;

// A dying character is gone for the player: its clip is all that is left of it.
bool selectable(const CharacterState& state) { return !state.is(CharacterStateKind::Dying); }

// A query for added components cannot notice one that is gone, so the marker is added to make the
// deselection visible to other systems.
void deselect(engine::Commands& commands, engine::Entity entity) {
    commands.entity(entity).remove<CurrentCharacter>().insert(RemoveComponent<CurrentCharacter>{});
}

// A flat disc lying on the ground under its character.
void spawn_disc(engine::Commands& commands, engine::Entity character, float radius, engine::Color color,
                engine::Assets<engine::Mesh>& meshes, engine::Assets<engine::StandardMaterial>& materials,
                auto marker) {
    // Raised a little above the ground so that the two surfaces do not fight for the same depth.
    engine::Transform transform = engine::Transform::from_xyz(0.0f, 0.001f, 0.0f);
    // A turn of -90 degrees about x, written as w, x, y, z: what faced +z now faces up.
    transform.rotation = glm::quat(0.70710677f, -0.70710677f, 0.0f, 0.0f);
    const engine::Entity disc =
        commands
            .spawn(engine::Mesh3d{meshes.add(engine::disc_mesh(radius, 32))},
                   engine::MeshMaterial3d<engine::StandardMaterial>{materials.add(engine::material_from_color(color))},
                   transform, marker)
            .id();
    // As a child, the disc follows the character and takes on its scale: with the 1.4 given at
    // spawn, a radius of 0.25 covers 0.35 on the board.
    commands.entity(character).add_child(disc);
}

}  // namespace

// Gives an index into `own`, not a side number. With numbers 0, 1 and 2, Next from 2 looks for 3,
// finds none and wraps to 0, and Previous from 0 wraps to 2. Without a current character, Next
// begins at the lowest number and Previous at the highest.
std::optional<std::size_t> cycle_character(std::span<const CycleEntry> own, std::optional<std::uint32_t> current,
                                           CycleDirection direction) {
    if (own.empty()) return std::nullopt;
    std::optional<std::uint32_t> target;
    if (current) {
        if (direction == CycleDirection::Next) target = *current + 1;
        else if (*current > 0) target = *current - 1;
    }
    if (target) {
        for (std::size_t k = 0; k < own.size(); ++k)
            if (own[k].side_number == *target) return k;
    }
    // Wrap around: the first met of the lowest (next) or highest (previous) number.
    std::size_t chosen = 0;
    for (std::size_t k = 1; k < own.size(); ++k) {
        const bool better = direction == CycleDirection::Next ? own[k].side_number < own[chosen].side_number
                                                              : own[k].side_number > own[chosen].side_number;
        if (better) chosen = k;
    }
    return chosen;
}

// `no_ability` is a stop in the ring between the last ability and the first. With two abilities,
// Next goes from Ready to the first, then the second, then `no_ability`; Previous takes the same
// ring backwards. An empty result is different: the key then does nothing.
std::optional<std::uint8_t> cycle_ability(std::span<const model::AbilityId> abilities, std::uint8_t state,
                                          CycleDirection direction) {
    const std::size_t k = abilities.size();
    auto id = [&](std::size_t index) { return static_cast<std::uint8_t>(abilities[index]); };
    const CharacterState current{state};
    if (current.is(CharacterStateKind::Ready)) {
        // Also keeps `k - 1` from being used on an empty list.
        if (k == 0) return no_ability;
        return direction == CycleDirection::Next ? id(0) : id(k - 1);
    }
    const std::optional<model::AbilityId> armed = current.armed_ability();
    // A state that is neither Ready nor aiming an ability, such as Moving, leaves the key without
    // effect.
    if (!armed) return std::nullopt;
    for (std::size_t i = 0; i < k; ++i) {
        if (abilities[i] != *armed) continue;
        if (direction == CycleDirection::Next) return i + 1 == k ? no_ability : id(i + 1);
        return i == 0 ? no_ability : id(i - 1);
    }
    return std::nullopt;  // the armed ability is not the hero's
}

// An enemy that carries this effect may be selected like one's own character; see
// `selection_candidate`.
bool has_control_target(const AbilityEffectReceived& received) {
    for (const model::AbilityEffect& effect : received.effects)
        if (effect.is<model::AbilityEffect::ControlTarget>()) return true;
    return false;
}

// The search goes on past a dying character or an uncontrolled enemy, so another character on the
// same cell can still be found. The first match wins.
std::optional<engine::Entity> selection_candidate(SelectionCandidates& candidates, const BoardPositionComponent& cell) {
    for (auto [entity, position, enemy, received, state] : candidates) {
        if (position != cell || !selectable(state)) continue;
        if (enemy && !has_control_target(received)) continue;
        return entity;
    }
    return std::nullopt;
}

// Presses on the ground and presses on a figure both arrive here as a tile, so one lookup by cell
// serves both.
void change_current_character_by_click(
    engine::Commands commands, engine::MessageReader<BoardEvent> events,
    engine::Query<const BoardPositionComponent&, engine::With<CellComponent>> tiles,
    engine::Query<engine::Entity, const CharacterState&, engine::With<CurrentCharacter>> current,
    SelectionCandidates candidates) {
    for (const BoardEvent& event : events.read()) {
        if (event.kind != BoardEventKind::Pressed) continue;
        const BoardPositionComponent* cell = tiles.get(event.tile);
        if (!cell) continue;

        const std::optional<engine::Entity> candidate = selection_candidate(candidates, *cell);

        // Two facts are needed: whether anyone is current, and whether that one may be left. A
        // current hero that is neither Ready nor Moving sets only the first, and the press then
        // changes nothing.
        std::optional<engine::Entity> free_to_leave;
        bool any_current = false;
        for (auto [entity, state] : current) {
            any_current = true;
            if (state.is_any_of({CharacterStateKind::Ready, CharacterStateKind::Moving})) free_to_leave = entity;
        }
        if (free_to_leave) {
            // A press on a cell with no one to select keeps the present selection.
            if (!candidate) continue;
            deselect(commands, *free_to_leave);
            commands.entity(*candidate).insert(CurrentCharacter{});
        } else if (!any_current && candidate) {
            commands.entity(*candidate).insert(CurrentCharacter{});
        }
        // Otherwise the current hero is busy (an armed ability aims at this press).
    }
}

namespace {

void change_current_character(
    engine::Commands commands, engine::MessageReader<UiCharacterListEvent> list,
    engine::MessageReader<network::NetworkServerResponseEvent> responses,
    engine::MessageReader<UiPlayerEvent> add_hero,
    engine::Query<engine::Entity, const CharacterComponent&, const common::Enemy*, engine::With<CurrentCharacter>>
        current,
    engine::Query<engine::Entity, const CharacterComponent&, const common::Enemy*, const CharacterState&,
                  engine::Without<common::RemovedEntity>>
        characters,
    engine::Query<const common::PlayerComponent&, engine::Without<common::Enemy>> local,
    engine::Local<RememberedCharacterResource> remembered) {
    // When several cards are chosen in one batch, only the last one counts.
    const UiCharacterListEvent* chosen = nullptr;
    for (const UiCharacterListEvent& event : list.read()) chosen = &event;
    if (chosen) {
        std::optional<engine::Entity> named;
        bool named_enemy = false;
        bool named_dying = false;
        for (auto [entity, character, enemy, state] : characters) {
            if (character.id != chosen->character_id) continue;
            named = entity;
            named_enemy = enemy != nullptr;
            named_dying = !selectable(state);
        }
        // The card of a hero in its death clip does nothing: the selection stays as it is.
        if (!named || !named_dying) {
            for (auto [entity, character, enemy] : current) commands.entity(entity).remove<CurrentCharacter>();
        }
        if (named && !named_enemy && !named_dying) {
            // Noted here as well as at the end of a turn, so a hero picked from the list can be
            // given back later.
            remembered->character_id = chosen->character_id;
            commands.entity(*named).insert(CurrentCharacter{});
        }
    }

    // For every `EndTurn` the order is: note the local hero, deselect everyone, then give the
    // noted hero back if the named player is local. Noting comes first because the deselection
    // ends the selection it reads.
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        const auto* end_turn = event.response.get_if<model::NetworkServerResponse::EndTurn>();
        if (!end_turn) continue;
        for (auto [entity, character, enemy] : current) {
            // A controlled enemy is not noted, so the last hero of one's own stays remembered.
            if (!enemy) remembered->character_id = character.id;
        }
        for (auto [entity, character, enemy] : current) deselect(commands, entity);

        bool local_turn = false;
        for (auto [player] : local) local_turn = local_turn || player.player.id == end_turn->player_id;
        if (!local_turn || !remembered->character_id) continue;
        // Taken back even while dying: it then leaves the board with the marker, which empties the panels.
        for (auto [entity, character, enemy, state] : characters) {
            if (character.id != *remembered->character_id) continue;
            // This may be the hero deselected just above, so its removal marker is taken off again
            // before it becomes current.
            if (!enemy) commands.entity(entity).remove<RemoveComponent<CurrentCharacter>>().insert(CurrentCharacter{});
            break;
        }
    }

    // Reads all the presses, but any number of them in one batch deselects just once.
    bool add_hero_pressed = false;
    for (const UiPlayerEvent& event : add_hero.read()) {
        (void)event;
        add_hero_pressed = true;
    }
    if (add_hero_pressed) {
        for (auto [entity, character, enemy] : current) deselect(commands, entity);
    }
}

// Changes no selection or ability itself: it only writes the events that ask for it.
void handle_keyboard_interactions(
    engine::MessageReader<engine::KeyboardInput> keys,
    std::optional<engine::Res<common::KeyboardBindingsResource>> bindings,
    engine::Query<const CharacterComponent&, const CharacterState&, engine::Without<common::Enemy>> own,
    engine::Query<const CharacterComponent&, const CharacterState&, engine::With<CurrentCharacter>,
                  engine::Without<common::Enemy>>
        current,
    engine::MessageWriter<UiCharacterListEvent> select, engine::MessageWriter<UiCharacterAbilityEvent> arm) {
    // Stands in when no bindings resource exists, so the keys work without one.
    const common::KeyboardBindingsResource defaults;
    const common::KeyboardBindingsResource& keys_bound = bindings ? **bindings : defaults;
    for (const engine::KeyboardInput& input : keys.read()) {
        // Acting on the release makes a held key count as one step.
        if (input.state != engine::ButtonState::Released) continue;
        const engine::KeyCode key = input.key_code;
        std::optional<CycleDirection> characters_way;
        std::optional<CycleDirection> abilities_way;
        // The first match wins, so a key bound to both a character step and an ability step moves
        // between characters.
        if (key == keys_bound.next_character) characters_way = CycleDirection::Next;
        else if (key == keys_bound.previous_character) characters_way = CycleDirection::Previous;
        else if (key == keys_bound.next_ability) abilities_way = CycleDirection::Next;
        else if (key == keys_bound.previous_ability) abilities_way = CycleDirection::Previous;
        else continue;

        if (characters_way) {
            std::vector<CycleEntry> entries;
            // Dying characters are left out, so their numbers are passed over and cycling cannot
            // land on them.
            for (auto [character, state] : own)
                if (selectable(state)) entries.push_back({character.side_number, &character.id});
            // Two current heroes (a key and a press in one frame): the last one met counts.
            std::optional<std::uint32_t> number;
            for (auto [character, state] : current) number = character.side_number;
            if (auto chosen = cycle_character(entries, number, *characters_way))
                select.write(UiCharacterListEvent{*entries[*chosen].id});
            continue;
        }
        // Arming needs exactly one current hero of one's own. A selected enemy is filtered out by
        // the query, so the ability keys do nothing for it.
        if (current.count() != 1) continue;
        auto [character, state] = *current.single();
        if (auto ability = cycle_ability(character.hero.abilities, state.value, *abilities_way))
            arm.write(UiCharacterAbilityEvent{*ability});
    }
}

// Redraws the disc from scratch, but only when a selection was added, a deselection marked or a
// character marked as removed.
void show_current_character_marker(
    engine::Commands commands,
    engine::Query<engine::Entity,
                  engine::Or<engine::Added<CurrentCharacter>, engine::Added<common::RemovedEntity>,
                             engine::Added<common::RemoveComponent<CurrentCharacter>>>,
                  engine::With<CharacterComponent>>
        triggers,
    engine::Query<engine::Entity, engine::With<CurrentCharacter>> current,
    engine::Query<engine::Entity, engine::With<CurrentCharacterMarker>> markers,
    engine::Query<engine::Entity, engine::With<CurrentPlayingPlayer>> playing,
    engine::ResMut<engine::Assets<engine::Mesh>> meshes,
    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials) {
    if (triggers.is_empty()) return;
    // The old disc goes before any of the early returns below, so a deselection leaves none
    // behind.
    for (auto [marker] : markers) commands.entity(marker).despawn();
    if (playing.is_empty()) return;
    std::optional<engine::Entity> selected;
    // If two characters are current at once, only the last one met gets the disc.
    for (auto [entity] : current) selected = entity;
    if (!selected) return;
    spawn_disc(commands, *selected, 0.25f, engine::Color::srgb(0.25f, 0.85f, 0.25f, 0.7f), *meshes, *materials,
               CurrentCharacterMarker{});
}

// Works from the card under the pointer, not from the board, and keeps the last hovered id so that
// the disc is rebuilt only when that id changes.
void show_hovered_character_marker(
    engine::Commands commands, engine::Query<const UiCharacterListEvent&, const engine::Interaction&> cards,
    engine::Query<engine::Entity, const CharacterComponent&, engine::Without<HiddenByInvisibility>,
                  engine::Without<common::RemovedEntity>>
        characters,
    engine::Query<engine::Entity, engine::With<HoveredCharacterMarker>> markers,
    engine::ResMut<engine::Assets<engine::Mesh>> meshes,
    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials, engine::Local<HoveredCardResource> hovered) {
    std::optional<std::string> now;
    for (auto [card, interaction] : cards) {
        if (interaction != engine::Interaction::Hovered) continue;
        now = card.character_id;
        break;
    }
    // Also covers no card before and none now, as two empty values are equal.
    if (now == hovered->character_id) return;
    for (auto [marker] : markers) commands.entity(marker).despawn();
    if (now) {
        // Characters with `HiddenByInvisibility` are not in this query, so hovering their card
        // does not give away where they stand.
        for (auto [entity, character] : characters) {
            if (character.id != *now) continue;
            spawn_disc(commands, entity, 0.42f, engine::Color::srgb(1.0f, 0.72f, 0.2f, 0.65f), *meshes, *materials,
                       HoveredCharacterMarker{});
            break;
        }
    }
    // Kept even when no character matched; the search runs again only once the hovered id changes.
    hovered->character_id = std::move(now);
}

void animate_hovered_character_marker(engine::Res<engine::Time> time,
                                      engine::Query<engine::Mut<engine::Transform>, engine::With<HoveredCharacterMarker>> markers) {
    // Swings between 0.92 and 1.08 about every 1.57 seconds (2 pi / 4). The scale is set outright
    // each frame and not multiplied, so no error builds up.
    const float scale = 1.0f + 0.08f * std::sin(4.0f * time->elapsed_secs());
    for (auto [transform] : markers) transform->scale = glm::vec3(scale);
}

}  // namespace

// Registered apart from the selection because the keys run in the Moves phase, while the system
// that acts on their character events runs in Selection.
void register_character_keys(engine::App& app) {
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Moves, engine::system<handle_keyboard_interactions>()));
}

void register_current_character(engine::App& app) {
    using engine::system;
    app.add_message<UiCharacterListEvent>();
    // The selection disc comes after both systems that can change the selection, so it is drawn
    // from their result. The hover disc depends on neither and has no such order.
    app.add_systems(engine::Update,
                    world_systems(Playing3dPhase::Selection, system<change_current_character>(),
                                  system<change_current_character_by_click>(),
                                  system<show_current_character_marker>()
                                      .after<change_current_character>()
                                      .after<change_current_character_by_click>(),
                                  system<show_hovered_character_marker>(), system<animate_hovered_character_marker>()));
}

}  // namespace velmorin::game_state::playing::three_d
