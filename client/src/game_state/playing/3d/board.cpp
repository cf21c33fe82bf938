/*
 * Builds the match's board from the server's reply and keeps its tiles up to date. Entering the
 * match requests a board; the first acceptable one becomes blocks, each with side faces and a flat
 * tile, plus an obstacle where the cell is forbidden. Pointer observers on the tiles write
 * `BoardEvent` messages, from which the hover state is set, while a change of a tile's colour
 * state is copied to its material. Landed ability actions later turn cells forbidden or empty by
 * adding or removing obstacles and the `ForbiddenCell` mark.
 */
#include "game_state/playing/3d/board.hpp"

#include "engine/gltf/scene_asset.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/visibility.hpp"
#include "game_state/playing/3d/value_noise.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <numbers>

namespace velmorin::game_state::playing::three_d {

namespace log = engine::log;

namespace {

using model::NetworkServerResponse;

constexpr float half_pi = std::numbers::pi_v<float> / 2.0f;

// A side of a block in the block's own frame: the centre of the face, and the turn about y that
// points the rectangle's front, +z, outward.
struct SideFace {
    glm::vec3 translation;
    float turn;
};
// Just outside the block's half width, so a face never fights the block's own side.
constexpr float side_offset = 0.505f;
// Each turn must agree with its translation: +90 degrees takes +z to +x, so it belongs to the face
// at positive x. The height of 0.5 is the middle of a block whose top is at 1.
constexpr std::array<SideFace, 4> side_faces{{
    {{0.0f, 0.5f, side_offset}, 0.0f},
    {{0.0f, 0.5f, -side_offset}, std::numbers::pi_v<float>},
    {{side_offset, 0.5f, 0.0f}, half_pi},
    {{-side_offset, 0.5f, 0.0f}, -half_pi},
}};

glm::quat about_y(float radians) { return glm::angleAxis(radians, glm::vec3(0.0f, 1.0f, 0.0f)); }

// Takes signed indices so that a neighbour at -1 can be asked for. The row is checked before its
// length is read, and each row is measured on its own, so rows may differ in length.
bool has_cell(const NetworkServerResponse::Board& board, std::int64_t i, std::int64_t j) {
    if (i < 0 || j < 0 || static_cast<std::size_t>(j) >= board.rows.size()) return false;
    return static_cast<std::size_t>(i) < board.rows[static_cast<std::size_t>(j)].size();
}

// A face between two cells stands under the neighbours' tops, where no view of the board reaches: it is kept,
// as every block has four, but not drawn (most of the board's faces, and a share of a battle frame on a
// software device).
engine::Visibility side_face_visibility(const NetworkServerResponse::Board& board, std::size_t i, std::size_t j,
                                        const glm::quat& block_rotation, const SideFace& face) {
    // The block's random turn decides which neighbour a face looks at. With a quarter turn about
    // y, the face at z 0.505 moves to x 0.505, giving di 1 and dj 0: the neighbour is cell i + 1.
    // Rounding removes the small error left by the rotation.
    const glm::vec3 outward = block_rotation * face.translation;
    const std::int64_t di = std::lround(outward.x / side_offset);
    const std::int64_t dj = std::lround(outward.z / side_offset);
    const bool between_cells = has_cell(board, static_cast<std::int64_t>(i) + di, static_cast<std::int64_t>(j) + dj);
    return between_cells ? engine::Visibility::Hidden : engine::Visibility::Inherited;
}

// The index must be 0 to 7, as it is not checked here. `build_board` draws 0 to 6 for ordinary
// cells and keeps 7 for forbidden ones.
const engine::Handle<engine::Scene>& block_scene(const common::AssetsResource& assets, std::size_t index) {
    const std::array<const engine::Handle<engine::Scene>*, 8> blocks{
        &assets.block_1_scene, &assets.block_2_scene, &assets.block_3_scene, &assets.block_4_scene,
        &assets.block_5_scene, &assets.block_6_scene, &assets.block_7_scene, &assets.block_8_scene};
    return *blocks[index];
}

// In the block's frame: y 1 is the block's top, and the model is shown at half size.
engine::Transform obstacle_transform() {
    engine::Transform transform = engine::Transform::from_xyz(0.0f, 1.0f, 0.0f);
    transform.scale = glm::vec3(0.5f);
    return transform;
}

// A month set in the resource wins over the clock.
unsigned month_of(const BoardCalendarResource& calendar) { return calendar.month.value_or(current_utc_month()); }

// The obstacle is a child of the block, not of the tile, and carries its own copy of the position
// so that it can be found again when the cell empties. It has no `CellColorState`, which is what
// tells it from the tile.
void spawn_obstacle(engine::ChildSpawner& block, const engine::Handle<engine::Scene>& scene,
                    const BoardPositionComponent& position) {
    block.spawn(engine::SceneRoot{scene}, obstacle_transform(), engine::Visibility::Inherited, position,
                CellComponent{}, OccultingCell{});
}

struct SideParts {
    engine::Handle<engine::Mesh> mesh;
    engine::Handle<engine::StandardMaterial> material;
};

// One mesh and one material serve all side faces of a board, since nothing recolours them
// individually. Half sizes of 0.49 make a face 0.98 wide, slightly narrower than the one-unit
// block.
SideParts make_side_parts(engine::Assets<engine::Mesh>& meshes, engine::Assets<engine::StandardMaterial>& materials,
                          engine::Assets<engine::Image>& images) {
    auto [colour, normal] = value_noise_texture(images);
    engine::StandardMaterial material;
    material.base_color = engine::Color::linear(1.0f, 1.0f, 1.0f, 1.0f);
    material.base_color_texture = colour;
    material.normal_map_texture = normal;
    material.perceptual_roughness = 0.95f;
    engine::Mesh mesh = engine::rectangle_mesh(0.49f, 0.49f);
    // A normal map needs tangents.
    engine::generate_tangents(mesh);
    return {meshes.add(std::move(mesh)), materials.add(std::move(material))};
}

// The observers only pass the tile on as a message; `manage_cell_state` turns entering and leaving
// into hover state.
void handle_pointer_over(engine::Trigger<engine::PointerOver> over, engine::MessageWriter<BoardEvent> events) {
    events.write(BoardEvent{BoardEventKind::PointerEntered, over.target()});
}

void handle_pointer_out(engine::Trigger<engine::PointerOut> out, engine::MessageWriter<BoardEvent> events) {
    events.write(BoardEvent{BoardEventKind::PointerLeft, out.target()});
}

void handle_pointer_down(engine::Trigger<engine::PointerPress> press, engine::MessageWriter<BoardEvent> events,
                         engine::Query<engine::Entity, engine::With<AddHeroContainer>> add_hero) {
    // A click that closes or uses the add-hero panel is not meant for the board.
    if (!add_hero.is_empty()) return;
    events.write(BoardEvent{BoardEventKind::Pressed, press.target()});
}

// Expects a board that `board_fault` has accepted. Rows run along z and cells along x, so the cell
// at (i, j) is `rows[j][i]`. Everything is spawned through commands, so the new tiles are not in
// queries until those are applied.
void build_board(engine::Commands& commands, const NetworkServerResponse::Board& board,
                 const common::AssetsResource& assets, engine::Assets<engine::Mesh>& meshes,
                 engine::Assets<engine::StandardMaterial>& materials, engine::Assets<engine::Image>& images,
                 std::mt19937_64& generator, unsigned month) {
    log::info(log_target, "Building new board...");
    const SideParts side = make_side_parts(meshes, materials, images);
    // Both bounds are inclusive: seven ordinary blocks and four quarter turns.
    std::uniform_int_distribution<int> block_draw(0, 6);
    std::uniform_int_distribution<int> turn_draw(0, 3);
    for (std::size_t j = 0; j < board.rows.size(); ++j) {
        const std::vector<model::CellState>& row = board.rows[j];
        for (std::size_t i = 0; i < row.size(); ++i) {
            const bool forbidden = row[i].is<model::CellState::Forbidden>();
            // A forbidden cell draws no block but still draws a turn, so the layout of forbidden
            // cells affects which numbers the later cells receive.
            const std::size_t block = forbidden ? 7 : static_cast<std::size_t>(block_draw(generator));
            const int turn = turn_draw(generator);
            const BoardPositionComponent position{i, j};

            const engine::Transform block_place = block_transform(i, j, turn);
            engine::EntityCommands block_entity = commands.spawn(engine::SceneRoot{block_scene(assets, block)},
                                                                 block_place, engine::Visibility::Inherited);
            block_entity.with_children([&](engine::ChildSpawner& children) {
                for (const SideFace& face : side_faces) {
                    engine::Transform transform = engine::Transform::from_translation(face.translation);
                    transform.rotation = about_y(face.turn);
                    children.spawn(engine::Mesh3d{side.mesh}, engine::MeshMaterial3d{side.material}, transform,
                                   side_face_visibility(board, i, j, block_place.rotation, face),
                                   engine::NotShadowCaster{}, engine::Pickable::ignore());
                }
                // A rectangle stands upright, so -90 degrees about x lays it with its front up,
                // `tile_height` above the block's top to stay clear of it.
                engine::Transform tile = engine::Transform::from_xyz(0.0f, 1.0f + tile_height, 0.0f);
                tile.rotation = glm::angleAxis(-half_pi, glm::vec3(1.0f, 0.0f, 0.0f));
                // Each tile needs a material of its own: `color_cell` recolours through the tile's
                // handle, and a shared material would change every tile at once.
                engine::EntityCommands tile_entity = children.spawn(
                    engine::Mesh3d{meshes.add(engine::rectangle_mesh(0.5f, 0.5f))},
                    engine::MeshMaterial3d{materials.add(engine::material_from_color(cell_color(no_color)))}, tile,
                    engine::Visibility::Inherited, engine::NotShadowCaster{}, CellColorState{}, CellEventState{},
                    position, CellComponent{}, AbilityEffectReceived{}, engine::Pickable{});
                tile_entity.observe(handle_pointer_down).observe(handle_pointer_over).observe(handle_pointer_out);
                // A tile forbidden from the start gets the same mark and obstacle as one that
                // becomes forbidden later, so `handle_cell_become_empty` can clear either.
                if (forbidden) {
                    tile_entity.insert(ForbiddenCell{});
                    spawn_obstacle(children, obstacle_scene(assets, month), position);
                }
            });
        }
    }
    log::debug(log_target, "Building new board done !");
}

// Returns the reason for refusing a board, or nothing when it is acceptable. Cells are counted
// rather than rows, so three empty rows still mean no cell. Rows of unequal length pass, as long
// as none exceeds the limit.
std::optional<std::string> board_fault(const NetworkServerResponse::Board& board) {
    std::size_t cells = 0;
    for (const std::vector<model::CellState>& row : board.rows) cells += row.size();
    if (cells == 0) return "it has no cell";
    if (board.rows.size() > max_board_side)
        return std::to_string(board.rows.size()) + " rows, more than " + std::to_string(max_board_side);
    for (std::size_t j = 0; j < board.rows.size(); ++j) {
        if (board.rows[j].size() > max_board_side)
            return "row " + std::to_string(j) + " holds " + std::to_string(board.rows[j].size()) +
                   " cells, more than " + std::to_string(max_board_side);
    }
    return std::nullopt;
}

// Calls `apply` for each modified cell, in the order of the landed actions and of the changes
// inside each; other kinds of change are skipped.
template <class F>
void for_each_landed_modify(LandedAbilityActions& landed, F&& apply) {
    for (auto [action] : landed) {
        for (const model::CellChange& change : action.cell_changes) {
            if (const auto* modify = change.get_if<model::CellChange::Modify>()) apply(*modify);
        }
    }
}

}  // namespace

// The bounds check must come first, because the index goes straight into the array. A placeholder
// entity stands for a cell on the board that has no tile, and the caller gets the same empty
// answer for both cases.
std::optional<engine::Entity> TilesByCell::at(const model::BoardPosition& cell) const {
    if (!on_board(cell)) return std::nullopt;
    const engine::Entity tile = tiles_[index(cell.i, cell.j)];
    if (tile.is_placeholder()) return std::nullopt;
    return tile;
}

// True once per cell, then false for repeats; asking also marks the cell, so a second query is not
// a harmless read. Cells off the board are false from the start and leave nothing marked.
bool CellsSeen::first_time(const model::BoardPosition& cell) {
    if (!TilesByCell::on_board(cell)) return false;
    bool& seen = seen_[TilesByCell::index(cell.i, cell.j)];
    if (seen) return false;
    seen = true;
    return true;
}

// Flooring to whole days gives a calendar date, and the system clock counts in UTC, so the local
// time zone has no effect. The result is 1 to 12.
unsigned current_utc_month() {
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return static_cast<unsigned>(std::chrono::year_month_day{today}.month());
}

const engine::Handle<engine::Scene>& obstacle_scene(const common::AssetsResource& assets, unsigned month) {
    return month == 2 ? assets.christmas_tree_scene : assets.cactus_scene;
}

// An unlisted state falls to fully transparent black, so a tile without a colour stays in the
// scene but shows nothing.
engine::Color cell_color(std::uint8_t state) {
    switch (state) {
        case path_color: return engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.3f);
        case reach_color: return engine::Color::srgb(0.25f, 0.25f, 0.6f, 0.5f);
        case aimed_color: return engine::Color::srgb(0.6f, 0.6f, 0.8f, 0.5f);
        case placement_color: return engine::Color::srgb(0.4f, 0.1f, 0.1f, 0.8f);
        case hovered_placement_color: return engine::Color::srgb(0.5f, 0.2f, 0.2f, 0.8f);
        case area_color: return engine::Color::srgb(0.2f, 0.7f, 0.9f, 0.5f);
        default: return engine::Color::linear(0.0f, 0.0f, 0.0f, 0.0f);  // no colour
    }
}

// Turns 0 to 3 become 90, 180, 270 and 360 degrees, so all four orientations occur. At y -1 a
// one-unit block has its top at world height 0.
engine::Transform block_transform(std::uint64_t i, std::uint64_t j, int quarter_turn) {
    engine::Transform transform =
        engine::Transform::from_xyz(static_cast<float>(i), -1.0f, static_cast<float>(j));
    transform.rotation = about_y(half_pi * static_cast<float>(quarter_turn + 1));
    return transform;
}

// Runs only over tiles whose colour state changed, so writing that state is enough to recolour a
// tile. A handle without a loaded material is passed over.
void color_cell(engine::Query<const CellColorState&, const engine::MeshMaterial3d<engine::StandardMaterial>&,
                              engine::Changed<CellColorState>>
                    tiles,
                engine::ResMut<engine::Assets<engine::StandardMaterial>> materials) {
    for (auto [state, material] : tiles) {
        engine::StandardMaterial* found = materials->get_mut(material.handle);
        if (!found) continue;
        found->base_color = cell_color(state.value);
    }
}

namespace {

// Only sends the request; `setup_board` picks the answer out of the server's messages whenever it
// arrives.
void ask_setup_board(engine::Res<network::Network> network) {
    network->send_request(model::NetworkClientRequest::NewBoard{});
}

// The match's one board: the first `Board` the client accepts; later ones are ignored.
void setup_board(engine::Commands commands, engine::MessageReader<network::NetworkServerResponseEvent> responses,
                 engine::MessageWriter<BoardBuiltEvent> built,
                 engine::Query<engine::Entity, engine::With<CellColorState>> existing_tiles,
                 engine::Res<common::AssetsResource> assets, engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                 engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                 engine::ResMut<engine::Assets<engine::Image>> images,
                 engine::ResMut<engine::MeshPickingSettings> picking, engine::ResMut<BoardRandomResource> random,
                 engine::Res<BoardCalendarResource> calendar) {
    picking->require_markers = true;
    // The tiles of a board built in this run are still commands.
    bool has_board = !existing_tiles.is_empty();
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        const auto* board = event.response.get_if<NetworkServerResponse::Board>();
        if (!board) continue;
        if (has_board) {
            log::warn(log_target, "Ignoring the server's board: the match has its board");
            continue;
        }
        // A refused board leaves `has_board` false, so a later valid one can still be built, even
        // within the same batch of messages.
        if (std::optional<std::string> fault = board_fault(*board)) {
            log::warn(log_target, "Refusing the server's board: {}", *fault);
            continue;
        }
        build_board(commands, *board, *assets, *meshes, *materials, *images, random->generator, month_of(*calendar));
        built.write(BoardBuiltEvent{});
        has_board = true;
    }
}

// Messages are applied in order, so when a tile is entered and left within one run, the last one
// decides. Presses carry no hover information, and a tile that no longer exists is skipped.
void manage_cell_state(engine::MessageReader<BoardEvent> events,
                       engine::Query<engine::Entity, engine::Mut<CellEventState>> tiles) {
    for (const BoardEvent& event : events.read()) {
        if (event.kind == BoardEventKind::Pressed) continue;
        auto tile = tiles.get(event.tile);
        if (!tile) continue;
        auto& [entity, state] = *tile;
        // Written only on a real change: readers react to the hover changing.
        const std::uint8_t hovered =
            event.kind == BoardEventKind::PointerEntered ? CellEventState::Over : CellEventState::Outside;
        if (state.read().value != hovered) state->value = hovered;
    }
}

}  // namespace

// Tiles already marked forbidden are filtered out, so once the mark is applied, a repeated change
// adds no second obstacle. The block's own model stays as it was drawn.
void handle_cell_become_forbidden(
    engine::Commands commands, LandedAbilityActions landed,
    engine::Query<engine::Entity, const BoardPositionComponent&, const engine::Parent&, engine::With<CellColorState>,
                  engine::Without<ForbiddenCell>>
        tiles,
    engine::Res<common::AssetsResource> assets, engine::Res<BoardCalendarResource> calendar) {
    for_each_landed_modify(landed, [&](const model::CellChange::Modify& modify) {
        if (!modify.state.is<model::CellState::Forbidden>()) return;
        for (auto [tile, position, parent] : tiles) {
            if (!position.is(modify.position)) continue;
            commands.entity(tile).insert(ForbiddenCell{});
            // The obstacle's transform is written for the block's frame, so it is spawned under
            // the tile's parent; under the tile it would be tipped by the tile's rotation.
            engine::ChildSpawner block(commands, parent.get());
            spawn_obstacle(block, obstacle_scene(*assets, month_of(*calendar)), position);
        }
    });
}

// Undoes both halves of a forbidden cell: the obstacle is despawned and the tile loses its mark.
// Removing the mark also brings the tile back into the query of `handle_cell_become_forbidden`, so
// the cell can be blocked again.
void handle_cell_become_empty(
    engine::Commands commands, LandedAbilityActions landed,
    engine::Query<engine::Entity, const BoardPositionComponent&, engine::With<OccultingCell>,
                  engine::Without<CellColorState>>
        obstacles,
    engine::Query<engine::Entity, const BoardPositionComponent&, engine::With<ForbiddenCell>> tiles) {
    for_each_landed_modify(landed, [&](const model::CellChange::Modify& modify) {
        if (!modify.state.is<model::CellState::Empty>()) return;
        for (auto [obstacle, position] : obstacles) {
            if (position.is(modify.position)) commands.entity(obstacle).despawn();
        }
        for (auto [tile, position] : tiles) {
            if (position.is(modify.position)) commands.entity(tile).remove<ForbiddenCell>();
        }
    });
}

// The messages and resources are registered along with the systems that take them as parameters.
// The request goes out once on entering the match, while the rest runs every update in the Board
// phase.
void register_board(engine::App& app) {
    using engine::system;
    app.add_message<BoardEvent>();
    app.add_message<BoardBuiltEvent>();
    app.init_resource<BoardRandomResource>();
    app.init_resource<BoardCalendarResource>();
    app.add_systems(engine::OnEnter{GameState::Playing}, system<ask_setup_board>());
    app.add_systems(engine::Update,
                    world_systems(Playing3dPhase::Board, system<setup_board>(), system<color_cell>(), system<manage_cell_state>(),
                                  system<handle_cell_become_forbidden>(), system<handle_cell_become_empty>()));
}

}  // namespace velmorin::game_state::playing::three_d
