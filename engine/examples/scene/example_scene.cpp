/*
 * Fills a world with a fixed showcase: a checkered ground, a handful of procedural shapes, lights
 * and one camera, plus an optional field of small cubes. The two custom materials are registered
 * first, because their asset stores are used further down when the grid and the ripple are
 * spawned. Meshes, materials and images go into the world's asset stores, and the entities hold
 * handles to them. The stores for meshes, standard materials, images and shaders must already
 * exist, so the render plugin is added before this code runs.
 */
#include "example_scene.hpp"

#include "example_shaders_embedded.hpp"
#include "engine/render/custom_material.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"

#include <cmath>
#include <cstring>

namespace example {

using namespace engine;

namespace {

// Rings of light spreading over a quad: additive with premultiplied alpha, no depth writes.
struct RippleMaterial {
    // The defaults are what the scene uses: the ripple below is spawned from a default-constructed
    // material.
    glm::vec4 params{1.0f, 0.5f, 0.2f, 1.0f};  // rgb colour, a intensity
    static MaterialTypeDesc descriptor() {
        return {.name = "RippleMaterial", .blend = MaterialBlend::Premultiplied, .depth_write = false, .double_sided = true};
    }
    static constexpr const char* fragment_shader = "shaders/ripple.spv";
};

// The ground's grid: line-list meshes in one linear colour.
struct GridLineMaterial {
    glm::vec4 color{1.0f};
    static MaterialTypeDesc descriptor() { return {.name = "GridLineMaterial", .line_polygon_mode = true}; }
    static constexpr const char* fragment_shader = "shaders/grid_line.spv";
};

// Adds the plugin for `M`, then hands it the shader named by `M::fragment_shader`. `M` has to
// provide that path, and the path must match an entry of the embedded table.
template <class M>
void register_material(App& app) {
    app.add_plugin(MaterialPlugin<M>{});
    // No asset server here: the shader comes straight from the example's own table.
    const auto bytes = find_embedded(example_shaders_embedded_table(), M::fragment_shader);
    ShaderSource shader;
    if (bytes) {
        // SPIR-V is a stream of 32-bit words, so 1000 bytes become 250 words. Copying with memcpy
        // avoids reading the byte table through a pointer that may not be aligned for words.
        shader.words.resize(bytes->size() / 4);
        std::memcpy(shader.words.data(), bytes->data(), shader.words.size() * 4);
    }
    set_material_shader<M>(app.world(), app.world().resource<Assets<ShaderSource>>().add(std::move(shader)));
}

}  // namespace

void spawn_example_scene(App& app, const ExampleScene& options) {
    register_material<RippleMaterial>(app);
    register_material<GridLineMaterial>(app);
    World& world = app.world();
    auto& meshes = world.resource<Assets<Mesh>>();
    auto& materials = world.resource<Assets<StandardMaterial>>();
    auto& images = world.resource<Assets<Image>>();
    world.insert_resource(ClearColor{Color::srgb(0.05f, 0.06f, 0.09f)});
    world.insert_resource(AmbientLight{Color::srgb(0.75f, 0.82f, 1.0f), 120.0f});

    // Each call adds a new material to the store, even for equal values, so sharing one means
    // keeping its handle, as the cubes below do.
    auto material = [&](Color color, float roughness, float metallic) {
        StandardMaterial m;
        m.base_color = color;
        m.perceptual_roughness = roughness;
        m.metallic = metallic;
        return materials.add(m);
    };
    auto spawn = [&](Mesh mesh, Handle<StandardMaterial> mat, Transform transform) {
        return world.spawn(Mesh3d{meshes.add(std::move(mesh))}, MeshMaterial3d{mat}, transform, Visibility::Inherited);
    };

    // A checkered ground, from an image made at run time.
    Image checker = solid_image(8, 8, ImageFormat::Rgba8Srgb, 0, 0, 0, 255);
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) {
            // Squares alternate with the parity of x + y. Texel (3, 2) has an odd sum and gets 200
            // at byte offset (2 * 8 + 3) * 4 = 76; the loop writes three channels and leaves alpha
            // at 255.
            const std::uint8_t v = (x + y) % 2 ? 200 : 120;
            for (int c = 0; c < 3; ++c) checker.data[(y * 8 + x) * 4 + c] = std::byte(v);
        }
    // Needed because the plane's texture coordinates are scaled by four below; with clamping, the
    // part past 1 would smear the edge texels.
    checker.sampler.address_u = checker.sampler.address_v = AddressMode::Repeat;
    // Keeps the borders of the squares sharp when the tiny 8 x 8 image is magnified.
    checker.sampler.mag_filter = FilterMode::Nearest;
    StandardMaterial ground;
    ground.base_color_texture = images.add(checker);
    ground.perceptual_roughness = 0.9f;
    Mesh plane = plane_mesh(8, 8);
    for (auto& uv : plane.uvs) uv *= 4.0f;
    spawn(std::move(plane), materials.add(ground), Transform{});

    spawn(cuboid_mesh(0.5f, 0.5f, 0.5f), material(Color::srgb(0.8f, 0.2f, 0.15f), 0.6f, 0.0f), Transform::from_xyz(-2.2f, 0.5f, 0));
    // The sphere rests on the ground at y = 0 because its height equals its radius, 0.6. When
    // resizing a shape, change its y along with it.
    spawn(icosphere_mesh(0.6f, 5), material(Color::srgb(0.95f, 0.8f, 0.3f), 0.25f, 1.0f), Transform::from_xyz(-0.7f, 0.6f, 0.4f));
    Transform torus = Transform::from_xyz(0.9f, 0.7f, 0);
    torus.rotation = glm::angleAxis(1.1f, glm::vec3(1, 0, 0));
    spawn(torus_mesh(0.15f, 0.5f, 24, 32), material(Color::srgb(0.2f, 0.5f, 0.9f), 0.4f, 0.0f), torus);
    spawn(cylinder_mesh(0.35f, 1.0f, 32, 1), material(Color::srgb(0.3f, 0.8f, 0.35f), 0.5f, 0.0f), Transform::from_xyz(2.3f, 0.5f, 0.3f));
    spawn(cone_mesh(0.4f, 0.9f, 32), material(Color::srgb(0.7f, 0.4f, 0.9f), 0.5f, 0.0f), Transform::from_xyz(0.2f, 0.45f, 1.7f));
    spawn(conical_frustum_mesh(0.45f, 0.2f, 0.5f, 32), material(Color::srgb(0.9f, 0.6f, 0.4f), 0.7f, 0.0f),
          Transform::from_xyz(-1.6f, 0.25f, 1.6f));

    // A glowing unlit marker and a see-through pane.
    StandardMaterial glow;
    // With a black base colour the look comes from `emissive` alone, whose red and green exceed 1.
    glow.base_color = Color::black();
    glow.unlit = true;
    glow.emissive = {6.0f, 2.7f, 0.6f, 1.0f};  // bright enough to bloom
    // Same position as the point light at the end of this function; move both together, and the
    // ripple's x and z with them.
    const Entity marker = spawn(icosphere_mesh(0.12f, 3), materials.add(glow), Transform::from_xyz(1.4f, 1.6f, 1.2f));
    world.insert(marker, NotShadowCaster{});  // it stands for the lamp inside it
    StandardMaterial glass = material_from_color(Color::srgb(0.4f, 0.9f, 1.0f, 0.35f));
    glass.double_sided = true;
    spawn(rectangle_mesh(0.6f, 0.5f), materials.add(glass), Transform::from_xyz(0.0f, 0.5f, -1.2f));

    // The custom materials: a grid of lines on the ground, ripples of light around the glowing marker.
    std::vector<std::pair<glm::vec3, glm::vec3>> lines;
    // Gives 17 lines in each direction, 34 in all, one unit apart from -8 to 8. They lie 0.002
    // above the ground so that they do not fight with it for the same depth.
    for (int i = -8; i <= 8; ++i) {
        lines.push_back({glm::vec3(float(i), 0.002f, -8.0f), glm::vec3(float(i), 0.002f, 8.0f)});
        lines.push_back({glm::vec3(-8.0f, 0.002f, float(i)), glm::vec3(8.0f, 0.002f, float(i))});
    }
    world.spawn(Mesh3d{meshes.add(line_list_mesh(lines))},
                MeshMaterial3d{world.resource<Assets<GridLineMaterial>>().add({{0.9f, 0.7f, 0.25f, 1.0f}})},
                Transform{}, Visibility::Inherited, NotShadowCaster{});
    // Directly below the marker, and at 0.01 higher than the grid lines at 0.002, so neither
    // ground nor grid covers it.
    Transform ripple = Transform::from_xyz(1.4f, 0.01f, 1.2f);
    // A quarter turn about x takes +z to +y, which lays the upright rectangle flat, facing up.
    ripple.rotation = glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0));
    world.spawn(Mesh3d{meshes.add(rectangle_mesh(1.2f, 1.2f))},
                MeshMaterial3d{world.resource<Assets<RippleMaterial>>().add(RippleMaterial{})}, ripple,
                Visibility::Inherited, NotShadowCaster{});

    // Many small cubes sharing one mesh and two materials: instanced.
    if (options.extra_meshes > 0) {
        // One mesh handle and two material handles serve all cubes; adding a mesh inside the loop
        // would defeat the instancing.
        const auto cube = meshes.add(cuboid_mesh(0.1f, 0.1f, 0.1f));
        const auto a = material(Color::srgb(0.6f, 0.6f, 0.65f), 0.8f, 0.0f);
        const auto b = material(Color::srgb(0.35f, 0.3f, 0.3f), 0.8f, 0.0f);
        // The smallest square that holds all cubes: 10 cubes give side 4, filling rows of 4, 4 and
        // 2.
        const int side = int(std::ceil(std::sqrt(double(options.extra_meshes))));
        for (int i = 0; i < options.extra_meshes; ++i) {
            const int x = i % side, z = i / side;
            // Spreads the grid over 14 units whatever the count. With side 4 the step is 3.5, and
            // the half-step offset puts the columns at -5.25, -1.75, 1.75 and 5.25, centred on the
            // origin.
            const float step = 14.0f / float(side);
            world.spawn(Mesh3d{cube}, MeshMaterial3d{(x + z) % 2 ? a : b},
                        Transform::from_xyz(-7.0f + step * (float(x) + 0.5f), 0.1f, -7.0f + step * (float(z) + 0.5f)));
        }
    }

    Transform sun;
    // The right-hand factor applies first: a turn of -0.6 rad about y, then a tilt of -1.0 rad
    // about x. Swapping them gives another direction.
    sun.rotation = glm::angleAxis(-1.0f, glm::vec3(1, 0, 0)) * glm::angleAxis(-0.6f, glm::vec3(0, 1, 0));
    DirectionalLight sun_light{Color::srgb(1.0f, 0.95f, 0.85f), 1500.0f};
    sun_light.shadows_enabled = true;
    world.spawn(sun_light, build_cascade_config(4, 0.1f, 40.0f, 4.0f, 0.2f), sun);
    PointLight lamp;
    lamp.color = Color::srgb(1.0f, 0.5f, 0.2f);
    lamp.intensity = 60000.0f;
    lamp.range = 6.0f;
    world.spawn(lamp, Transform::from_xyz(1.4f, 1.6f, 1.2f));

    Camera camera;
    // The field of view is in radians; 0.6981317 is 40 degrees.
    camera.projection = PerspectiveProjection{0.6981317f, 0.1f, 1000.0f};
    DistanceFog fog;
    // The same colour as `ClearColor` above, so that distant surfaces fade into the background.
    // The camera stands about 7.3 units from the origin, so with a start of 6 the fog already
    // touches the middle of the scene slightly.
    fog.color = Color::srgb(0.05f, 0.06f, 0.09f);
    fog.start = 6.0f;
    fog.end = 16.0f;
    world.spawn(camera, Camera3d{}, fog, Msaa{4}, Bloom{}, Tonemapping::Filmic,
                Transform::from_xyz(0.5f, 3.2f, 6.5f).looking_at({0, 0.4f, 0}));
}

}  // namespace example
