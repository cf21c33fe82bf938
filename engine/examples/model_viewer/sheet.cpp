/*
 * Renders a table of character models in one offscreen frame, one row per model and one column per
 * clip and moment, then writes it as a labelled PNG with a text file beside it. The models are
 * loaded and sorted first, and that order fixes the row index shared by the names, labels and
 * descriptions. Each cell gets its own spawned copy, posed by seeking a paused player, while
 * meshes, materials and the animation graph are shared along the row. After a few frames the image
 * is read back, and compose() adds the margins, lines and text.
 */
#include "sheet.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <vector>

#include "engine/gltf/animation_import.hpp"
#include "engine/animation/player.hpp"
#include "engine/app/app.hpp"
#include "bounds.hpp"
#include "font.hpp"
#include "engine/gltf/spawn.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "engine/time/time.hpp"

using namespace engine;

namespace viewer {

namespace {

using L = SheetLayout;

struct CharacterModel {
    std::string name;  // file stem
    std::string path;  // in the table
    // Kept loaded for the whole run: clips, bounds, render assets and every spawned copy in the
    // row are made from it.
    gltf::GltfModel model;
};

// The game's clips are read by position; these are the positions the game cuts
// short: it shows only their first half second and then holds that pose.
constexpr std::uint32_t death_clip = 2, spawn_clip = 4;
constexpr float short_clip_end = 0.5f;

// Picks the three times at which a clip is shown. A cut clip of 1.2 s gives 0.25, 0.5 and 1.2; one
// of only 0.4 s gives 0.2, 0.4 and 0.4, as the cut cannot pass the end. Another clip of 1.2 s
// gives 0.3, 0.6 and 0.9.
std::array<float, L::moments> clip_moments(std::uint32_t clip, float duration) {
    if (clip == death_clip || clip == spawn_clip) {
        const float cut = std::min(short_clip_end, duration);
        return {cut * 0.5f, cut, duration};
    }
    return {duration * 0.25f, duration * 0.5f, duration * 0.75f};
}

// "a/b/hero.glb" becomes "hero". Without a dot find_last_of returns npos, and substr then keeps
// the whole name.
std::string stem_of(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return std::string(name.substr(0, name.find_last_of('.')));
}

// Skinned, animated glTF models of the table: heroes first, summons after,
// each group by name.
std::optional<std::vector<CharacterModel>> character_models(const EmbeddedTable& table) {
    std::vector<CharacterModel> found;
    for (const EmbeddedFile& file : table.files) {
        const std::string_view path = file.path;
        if (!(path.ends_with(".glb") || path.ends_with(".gltf"))) continue;
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size());
        auto model = gltf::load_gltf(bytes, path);
        if (!model) {
            std::fprintf(stderr, "%s\n", model.error().c_str());
            // One model that fails to load abandons the whole sheet, unlike a file of the wrong
            // kind, which is passed over.
            return std::nullopt;
        }
        // Unskinned or unanimated models are not characters here. A scene is required too, because
        // scene 0 is the fallback when spawning.
        if (model->skins.empty() || model->animations.empty() || model->scenes.empty()) continue;
        found.push_back({stem_of(path), std::string(path), std::move(*model)});
    }
    std::stable_sort(found.begin(), found.end(), [](const CharacterModel& a, const CharacterModel& b) {
        const bool sa = a.path.find("invocation/") != std::string::npos, sb = b.path.find("invocation/") != std::string::npos;
        // When the groups differ, a comes first exactly if b is the summon; within a group the
        // name decides. Equal names keep their table order, as the sort is stable.
        return sa != sb ? sb : a.name < b.name;
    });
    return found;
}

// Clips of a model, in file order, in one shared graph; a clip that does not
// convert keeps its column empty.
struct ModelClips {
    Handle<AnimationGraph> graph;
    // Indexed by clip number together with durations, so both must grow in step, failed clips
    // included.
    std::vector<std::optional<AnimationNodeIndex>> nodes;
    std::vector<float> durations;
};

// Converts at most L::clips clips of one model and gathers them in a graph that all its cells
// share. Anything unusual is appended to problems, which ends up in the text file and does not
// stop the sheet.
ModelClips add_clips(World& world, const CharacterModel& character, std::vector<std::string>& problems) {
    ModelClips out;
    AnimationGraph graph;
    for (std::uint32_t a = 0; a < character.model.animations.size() && a < L::clips; ++a) {
        auto clip = clip_from_gltf(character.model, a);
        if (!clip) {
            problems.push_back(character.name + ": clip " + std::to_string(a) + ": " + clip.error());
            out.nodes.push_back(std::nullopt);
            // The zero only holds the place; the empty node beside it makes the cell loop skip
            // this clip before reading a duration.
            out.durations.push_back(0.0f);
            continue;
        }
        // Read before the next statement moves the clip into the asset store.
        out.durations.push_back(clip->duration);
        out.nodes.push_back(graph.add_clip(world.resource<Assets<AnimationClip>>().add(std::move(*clip))));
    }
    if (character.model.animations.size() != L::clips)
        problems.push_back(character.name + ": " + std::to_string(character.model.animations.size()) + " clips instead of " +
                           std::to_string(L::clips));
    out.graph = world.resource<Assets<AnimationGraph>>().add(std::move(graph));
    return out;
}

// A flat disc under the feet and a notch on its front (-Z, where the game
// expects the model to look), at the model's ground level.
void spawn_ground(World& world, Entity root, float radius, Handle<Mesh> disc, Handle<Mesh> notch,
                  Handle<StandardMaterial> ground, Handle<StandardMaterial> front) {
    // A quarter turn about X that takes +Z to +Y, so the disc's +Z side faces up.
    const glm::quat flat = glm::angleAxis(-std::numbers::pi_v<float> / 2.0f, glm::vec3(1, 0, 0));
    // Slightly below zero, so the disc does not share a plane with model surfaces lying exactly at
    // ground level.
    Transform t = Transform::from_xyz(0, -0.002f, 0);
    t.rotation = flat;
    t.scale = glm::vec3(radius);
    // As a child of the root it takes on the model's scale and position, which is why the radius
    // is given in model units.
    world.spawn(Mesh3d{disc}, MeshMaterial3d{ground}, t, Visibility::Inherited, Parent{root});
    Transform n = Transform::from_xyz(0, 0.0f, -radius);
    n.scale = glm::vec3(radius);
    world.spawn(Mesh3d{notch}, MeshMaterial3d{front}, n, Visibility::Inherited, Parent{root});
}

// Fills a grey, opaque rectangle. Whatever lies past the right or bottom edge is dropped, so
// callers may draw lines at the very border.
void draw_rect(RgbaImage& image, std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h, std::uint8_t v) {
    for (std::uint32_t y = y0; y < y0 + h && y < image.height; ++y)
        for (std::uint32_t x = x0; x < x0 + w && x < image.width; ++x) {
            std::uint8_t* p = &image.pixels[(std::size_t(y) * image.width + x) * 4];
            p[0] = p[1] = p[2] = v, p[3] = 255;
        }
}

// The drawn cells with names on the left, clip names and moments on top and a
// line between clips and between models.
RgbaImage compose(const RgbaImage& cells, const std::vector<CharacterModel>& characters,
                  const std::vector<std::vector<std::string>>& clip_names,
                  const std::vector<std::array<std::string, L::columns>>& moment_labels) {
    RgbaImage out;
    out.width = L::width();
    out.height = L::height(std::uint32_t(characters.size()));
    out.pixels.assign(std::size_t(out.width) * out.height * 4, 0);
    draw_rect(out, 0, 0, out.width, out.height, 24);
    // Copies row by row because the two images differ in width. Both limits cut off cells that
    // would not fit behind the margins.
    for (std::uint32_t y = 0; y < cells.height && y + L::header_height < out.height; ++y)
        std::copy_n(cells.at(0, y), std::size_t(std::min(cells.width, out.width - L::label_width)) * 4,
                    &out.pixels[(std::size_t(y + L::header_height) * out.width + L::label_width) * 4]);
    // The inclusive bound adds the line that closes the last clip; the row lines below work the
    // same way.
    for (std::uint32_t c = 0; c <= L::clips; ++c) draw_rect(out, L::label_width + c * L::moments * L::cell, 0, 2, out.height, 90);
    for (std::uint32_t r = 0; r <= characters.size(); ++r) draw_rect(out, 0, L::header_height + r * L::cell, out.width, 1, 70);
    // The header takes its names from the first model only; every row's own names go into the text
    // file.
    const std::vector<std::string>& names = clip_names.empty() ? std::vector<std::string>{} : clip_names.front();
    for (std::uint32_t c = 0; c < L::clips; ++c) {
        const std::string label = std::to_string(c) + " " + (c < names.size() ? names[c] : std::string("?"));
        draw_text(out, L::label_width + c * L::moments * L::cell + 8, 4, label, {2, 240, 220, 140});
    }
    for (std::uint32_t r = 0; r < characters.size(); ++r) {
        // A label at the default scale 2 is 5 x 2 = 10 px tall, so moving up by 5 centres it in
        // the row.
        draw_text(out, 6, L::header_height + r * L::cell + L::cell / 2 - 5, characters[r].name);
        for (std::uint32_t k = 0; k < L::columns; ++k)
            draw_text(out, L::label_width + k * L::cell + 4, L::header_height + r * L::cell + 4, moment_labels[r][k],
                      {2, 150, 150, 160});
    }
    return out;
}

}  // namespace

// Returns 0 on success and 1 on failure. Problems with single clips do not count as failure; the
// PNG is written before the text file, so it can exist even when 1 is returned.
int render_sheet(const EmbeddedTable& table, const std::string& png_path) {
    // Said before the seconds of drawing; the write itself is still checked.
    if (const auto folder = std::filesystem::path(png_path).parent_path(); !folder.empty() && !std::filesystem::is_directory(folder)) {
        std::fprintf(stderr, "cannot write %s: %s is not a folder\n", png_path.c_str(), folder.c_str());
        return 1;
    }
    auto characters = character_models(table);
    if (!characters) return 1;
    if (characters->empty()) {
        std::fprintf(stderr, "no character model in the embedded assets\n");
        return 1;
    }
    const std::uint32_t rows = std::uint32_t(characters->size());

    App app;
    app.add_plugin(MinimalPlugins{});
    RenderPlugin render;
    render.headless = true;
    // Only the cells are rendered, at their final pixel size; the name column and header are added
    // afterwards.
    render.width = L::columns * L::cell;
    render.height = rows * L::cell;
    app.add_plugin(render);
    if (!app.is_plugin_added<TransformPlugin>()) app.add_plugin(TransformPlugin{});
    if (!app.is_plugin_added<VisibilityPlugin>()) app.add_plugin(VisibilityPlugin{});
    app.add_plugin(AnimationPlugin{});

    World& world = app.world();
    world.insert_resource(ClearColor{Color::srgb(0.08f, 0.09f, 0.12f)});
    world.insert_resource(AmbientLight{Color::srgb(0.8f, 0.85f, 1.0f), 300.0f});
    world.spawn(DirectionalLight{Color::white(), 8000.0f},
                Transform::from_xyz(0, 0, 0).looking_to(glm::vec3(0.4f, -1.0f, 0.6f), {0, 1, 0}));

    // One orthographic view for all cells: the models stand side by side across
    // the view plane, each seen from its front, a little to its right and above.
    const glm::vec3 to_eye = glm::normalize(glm::vec3(0.8f, 0.6f, -2.4f));
    // With an orthographic view the distance of 100 does not change the size of anything; it only
    // places the eye well in front of the models.
    const Transform eye = Transform::from_translation(to_eye * 100.0f).looking_at(glm::vec3(0.0f), {0, 1, 0});
    OrthographicProjection ortho;
    // Makes L::cell pixels equal one world unit, so each cell is a 1 x 1 square and the placement
    // below can count in whole cells.
    ortho.scaling_mode = ScalingMode::window_size(float(L::cell));
    world.spawn(Camera{.projection = ortho}, Camera3d{}, eye);
    // Cells are laid out along the camera's own axes rather than the world's, because the tilted
    // view would otherwise skew the grid.
    const glm::vec3 right = eye.right(), up = eye.up();

    auto& meshes = world.resource<Assets<Mesh>>();
    auto& materials = world.resource<Assets<StandardMaterial>>();
    const Handle<Mesh> disc = meshes.add(disc_mesh(1.0f, 32));
    const Handle<Mesh> notch = meshes.add(cuboid_mesh(0.12f, 0.01f, 0.12f));
    const Handle<StandardMaterial> ground = materials.add(material_from_color(Color::srgb(0.28f, 0.3f, 0.34f)));
    const Handle<StandardMaterial> front = materials.add(material_from_color(Color::srgb(0.85f, 0.2f, 0.2f)));

    std::vector<std::string> problems;
    std::vector<std::vector<std::string>> clip_names;
    std::vector<std::array<std::string, L::columns>> moment_labels;
    std::vector<std::string> rows_text;
    for (std::uint32_t r = 0; r < rows; ++r) {
        const CharacterModel& character = (*characters)[r];
        const gltf::GltfModel& model = character.model;
        // Uploaded once per model; all the copies in the row draw from these handles.
        const GltfRenderAssets shared = add_gltf_render_assets(model, meshes, materials, world.resource<Assets<Image>>());
        const ModelClips clips = add_clips(world, character, problems);
        glm::vec3 lo, hi;
        model_bounds(model, lo, hi);
        const glm::vec3 centre = (lo + hi) * 0.5f;
        // Fitted to its cell with room for reaching arms and falling bodies.
        const glm::vec3 size = hi - lo;
        // The longest side fills 0.68 of the cell: a model 1.7 units tall gets scale 0.4. The
        // floor of 0.05 avoids dividing by zero for an empty box.
        const float scale = 0.68f / std::max(std::max(size.x, size.y), std::max(size.z, 0.05f));
        // Half the wider horizontal side plus 15 percent: a model 0.8 wide gets 0.4 x 1.15 = 0.46.
        // It is unscaled because the root's scale applies to it later.
        const float ground_radius = std::max(std::max(hi.x - lo.x, hi.z - lo.z) * 0.5f, 0.1f) * 1.15f;
        std::vector<std::string> names;
        for (const gltf::GltfAnimation& a : model.animations) names.push_back(a.name);
        clip_names.push_back(names);
        rows_text.push_back(character.name + "  (" + character.path + ", rest height " + std::to_string(hi.y - lo.y) +
                            " model units, lowest point at y = " + std::to_string(lo.y) + ")");
        // All labels start empty, so a cell without a clip shows no time.
        moment_labels.push_back({});

        for (std::uint32_t k = 0; k < L::columns; ++k) {
            // Columns run through the moments of one clip before the next: with three moments, k =
            // 7 is clip 2, moment 1.
            const std::uint32_t clip = k / L::moments;
            // Centres the grid on the view's middle, with row 0 on top: for three rows the heights
            // are 1, 0 and -1.
            const glm::vec3 cell_centre = right * (float(k) + 0.5f - float(L::columns) * 0.5f) +
                                          up * (float(rows) * 0.5f - float(r) - 0.5f);
            // The scale acts before the translation, so the model's centre has to be scaled as
            // well for it to land on the cell's centre.
            Transform place = Transform::from_translation(cell_centre - centre * scale);
            place.scale = glm::vec3(scale);
            const Entity root = world.spawn(place, Visibility::Inherited);
            if (auto spawned = spawn_gltf_scene(world, root, model, shared, model.default_scene.value_or(0)); !spawned) {
                std::fprintf(stderr, "%s: %s\n", character.name.c_str(), spawned.error().c_str());
                return 1;
            }
            spawn_ground(world, root, ground_radius, disc, notch, ground, front);
            // The model and its ground are already spawned, so a missing or failed clip leaves the
            // rest pose in the cell.
            if (clip >= clips.nodes.size() || !clips.nodes[clip]) continue;
            const float t = clip_moments(clip, clips.durations[clip])[k % L::moments];
            char moment[16];
            std::snprintf(moment, sizeof moment, "%.2fs", double(t));
            moment_labels.back()[k] = moment;
            const GltfSceneInstance& instance = *world.get<GltfSceneInstance>(root);
            // Looked up for each clip, since clips of one file need not share the same root node.
            const auto player_node = gltf_animation_root(model, clip);
            if (!player_node || *player_node >= instance.nodes.size()) continue;
            const Entity player = instance.nodes[*player_node];
            if (player == Entity::placeholder() || !world.has<AnimationPlayer>(player)) continue;
            // The graph is shared, but each copy has its own player, so each can stand at a
            // different time.
            world.insert(player, AnimationGraphHandle{clips.graph});
            // Pausing after the seek holds the pose at t while the frames below are run.
            world.get_mut<AnimationPlayer>(player)->play(*clips.nodes[clip]).seek_to(t).pause();
        }
    }

    // The poses are frozen: a few frames settle uploads and the frames in flight.
    for (int i = 0; i < 4 && !app.should_exit(); ++i) app.update();
    auto& context = app.world().resource<RenderContext>();
    // Tested before the read-back, which needs a renderer and at least one drawn frame.
    if (!context.renderer || context.frames_drawn == 0) {
        std::fprintf(stderr, "nothing was drawn\n");
        return 1;
    }
    auto cells = context.renderer->read_back();
    if (!cells) {
        std::fprintf(stderr, "%s\n", cells.error().c_str());
        return 1;
    }
    // Any validation message fails the run before the PNG is written.
    if (const std::uint32_t messages = context.renderer->validation_messages(); messages > 0) {
        std::fprintf(stderr, "%u validation messages while drawing the sheet\n", messages);
        return 1;
    }
    if (auto written = write_png(png_path, compose(*cells, *characters, clip_names, moment_labels)); !written) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
        return 1;
    }

    const std::string text_path = sheet_text_path(png_path);
    std::ofstream text(text_path);
    text << "Contact sheet " << png_path << ": " << L::width() << " x " << L::height(rows) << " px, cells of " << L::cell
         << " px after a " << L::label_width << " px name column and a " << L::header_height << " px header.\n"
         << "Columns: the six clips in file order (0 attack, 1 walk, 2 death, 3 hit taken, 4 spawn, 5 idle), "
         << L::moments << " moments each:\n"
         << "  death and spawn at 0.25 s, 0.5 s (the game stops them there and holds the pose) and the clip's end;\n"
         << "  the others at a quarter, half and three quarters of their length.\n"
         << "Each model is fitted to its cell, seen from its front (-Z), a little right and above; the grey disc is\n"
         << "its ground (y = 0), the red notch on it marks the front the game turns toward the target.\n"
         << "Rows, top to bottom:\n";
    // Row numbers and order match the image, as both follow the sorted characters.
    for (std::uint32_t r = 0; r < rows; ++r) {
        text << "  " << r << " " << rows_text[r] << "\n     clips:";
        for (const std::string& n : clip_names[r]) text << " " << n;
        text << "\n";
    }
    for (const std::string& p : problems) text << "Problem: " << p << "\n";
    // Stream errors persist, so this one test also covers a file that could not be opened.
    if (!text) {
        std::fprintf(stderr, "cannot write %s\n", text_path.c_str());
        return 1;
    }
    return 0;
}

}  // namespace viewer
