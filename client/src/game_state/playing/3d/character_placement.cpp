/*
 * Carries a picked hero from the card to the server's request. The first system turns each pick
 * into an entity holding the hero's id, and the second decides in each run whether that entity is
 * cancelled, used or left waiting. A placement ends by being tagged RemovedEntity, which also
 * hides it from the query here, so one pick sends at most one request. No character is created
 * here: the request only asks the server for it.
 */
#include "game_state/playing/3d/character_placement.hpp"

#include "game_state/playing/3d/world_schedule.hpp"

#include <optional>

namespace velmorin::game_state::playing::three_d {

namespace {

void handle_character_placement(engine::Commands commands, engine::MessageReader<AddHeroEvent> picked) {
    for (const AddHeroEvent& event : picked.read()) commands.spawn(CharacterPlacement{event.hero_id});
}

void handle_character_placement_action(
    engine::Commands commands, engine::MessageReader<BoardEvent> events,
    engine::MessageReader<network::NetworkServerResponseEvent> responses,
    engine::MessageReader<UiPlayerEvent> add_hero,
    engine::Query<engine::Entity, const CharacterPlacement&, engine::Without<common::RemovedEntity>> placements,
    engine::Query<engine::Entity, engine::Added<CurrentCharacter>> selected,
    engine::Query<const BoardPositionComponent&, engine::With<CellComponent>, engine::With<engine::Pickable>,
                  engine::Without<CharacterComponent>>
        tiles,
    engine::Res<network::Network> network) {
    // All three readers are emptied before the check for a pending placement. Otherwise a press or
    // a turn end from before the pick could still be unread and act on the new placement.
    bool turn_ended = false;
    for (const network::NetworkServerResponseEvent& event : responses.read())
        turn_ended = turn_ended || event.response.is<model::NetworkServerResponse::EndTurn>();
    bool add_hero_pressed = false;
    for (const UiPlayerEvent& event : add_hero.read()) {
        (void)event;
        add_hero_pressed = true;
    }
    std::optional<engine::Entity> pressed;
    for (const BoardEvent& event : events.read()) {
        if (event.kind == BoardEventKind::Pressed) pressed = event.tile;
    }

    std::optional<std::pair<engine::Entity, std::uint64_t>> pending;
    for (auto [entity, placement] : placements) pending.emplace(entity, placement.hero_id);
    if (!pending) return;

    // Cancelling is tested before the press, so when a turn end and a press arrive in the same
    // frame no request goes out.
    if (turn_ended || !selected.is_empty() || add_hero_pressed) {
        commands.entity(pending->first).insert(common::RemovedEntity{});
        return;
    }
    // Without a press the placement stays and waits for a later frame.
    if (!pressed) return;
    // Any tile goes: the server decides where a hero may appear.
    if (const BoardPositionComponent* cell = tiles.get(*pressed)) {
        network->send_request(model::NetworkClientRequest{
            model::NetworkClientRequest::SpawnCharacter{pending->second, model::BoardPosition{cell->i, cell->j}}});
    }
    // The placement also ends when the press hit something that isn't a free-standing tile, so a
    // missed press means picking the card again.
    commands.entity(pending->first).insert(common::RemovedEntity{});
}

}  // namespace

void register_character_placement(engine::App& app) {
    using engine::system;
    app.add_message<AddHeroEvent>();
    app.add_systems(engine::Update,
                    world_systems(Playing3dPhase::Turn, system<handle_character_placement>(), system<handle_character_placement_action>()));
}

}  // namespace velmorin::game_state::playing::three_d
