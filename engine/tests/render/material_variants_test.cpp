// Opaque standard materials drawn by pipelines made for their switches give the pixels of the general one.
#include "render_fixture.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <string>

using namespace engine;
using namespace render_test;

namespace {

std::unique_ptr<Renderer> own_renderer(bool specialise) {
    RendererSettings settings = test_renderer_settings();
    settings.width = 96;
    settings.specialise_materials = specialise;
    auto made = Renderer::create(settings);
    if (!made) ADD_FAILURE() << made.error();
    return made ? std::move(*made) : nullptr;
}

RgbaImage draw_on(Renderer& r, const Scene& scene) {
    EXPECT_EQ(r.render(scene.frame, scene.assets()), FrameStatus::Drawn);
    auto image = r.read_back();
    EXPECT_TRUE(image) << (image ? "" : image.error());
    EXPECT_EQ(r.validation_messages(), 0u);
    return image ? std::move(*image) : RgbaImage{};
}

// Boxes in a row, one per material, lit by the sun and a lamp, in fog.
struct SwitchScene {
    Scene scene;
    Handle<Mesh> box;
    float x = -3.0f;

    SwitchScene() {
        box = scene.meshes.add(cuboid_mesh(0.4f, 0.4f, 0.4f));
        CameraItem& camera = scene.camera_at({0, 2.5f, 6});
        DistanceFog fog;
        fog.color = Color::srgb(0.2f, 0.3f, 0.5f);
        fog.start = 4.0f;
        fog.end = 12.0f;
        camera.fog = fog;
        scene.frame.ambient = AmbientLight{Color::white(), 80.0f};
        scene.frame.directional_lights.push_back({DirectionalLight{Color::white(), 4000.0f},
                                                  glm::normalize(glm::vec3(0.4f, -1.0f, -0.3f))});
        PointLight lamp;
        lamp.intensity = 200000.0f;
        lamp.range = 20.0f;
        scene.frame.point_lights.push_back({lamp, glm::vec3(0, 2, 1)});
    }
    void add(StandardMaterial material) {
        scene.draw(box, scene.materials.add(std::move(material)),
                   glm::rotate(glm::translate(glm::mat4(1.0f), {x, 0, x * 0.5f}), 0.6f, glm::vec3(0, 1, 0)));
        x += 1.2f;
    }
};

// Two frames, the first for the uploads (the normal map counts once its image is there). A frame that makes a
// specialised pipeline also queues its general form for the workers, which may finish it at any time after:
// waiting for them keeps it out of what is counted or made after the mark.
RgbaImage draw_twice(Renderer& r, const Scene& scene) {
    draw_on(r, scene);
    r.wait_for_pipelines();
    RgbaImage image = draw_on(r, scene);
    r.wait_for_pipelines();
    return image;
}

StandardMaterial coloured(Color color) {
    StandardMaterial m;
    m.base_color = color;
    m.perceptual_roughness = 0.6f;
    return m;
}

TEST(SpecialisedMaterials, DrawTheGeneralPipelinesPixelsAndAfterTheMarkAMissedOneBuildsNothing) {
    auto specialised = own_renderer(true);
    auto general = own_renderer(false);
    ASSERT_TRUE(specialised && general);

    SwitchScene s;
    s.add(coloured(Color::srgb(0.8f, 0.3f, 0.2f)));  // lit, fogged
    StandardMaterial glow = coloured(Color::srgb(0.2f, 0.9f, 0.4f));
    glow.unlit = true;
    glow.emissive = glm::vec4(0.5f, 0.2f, 0.0f, 1.0f);
    s.add(glow);
    StandardMaterial clear_air = coloured(Color::srgb(0.3f, 0.4f, 0.9f));
    clear_air.fog_enabled = false;
    clear_air.metallic = 0.7f;
    s.add(clear_air);
    StandardMaterial two_sided = coloured(Color::srgb(0.9f, 0.9f, 0.2f));
    two_sided.double_sided = true;
    s.add(two_sided);
    StandardMaterial bumped = coloured(Color::srgb(0.7f, 0.7f, 0.7f));
    bumped.normal_map_texture = s.scene.images.add(solid_image(2, 2, ImageFormat::Rgba8Unorm, 170, 120, 230, 255));
    s.add(bumped);

    const std::size_t general_before = general->stats().pipelines;
    const RgbaImage expected = draw_twice(*general, s.scene);
    const std::size_t general_made = general->stats().pipelines - general_before;
    const std::size_t specialised_before = specialised->stats().pipelines;
    const RgbaImage got = draw_twice(*specialised, s.scene);
    // A pipeline for each material's switches, on top of the general ones.
    EXPECT_EQ(specialised->stats().pipelines - specialised_before, general_made + 5u);
    EXPECT_EQ(differing_pixels(expected, got), 0u);
    RgbaImage background = expected;
    for (std::size_t i = 0; i < background.pixels.size(); ++i) background.pixels[i] = expected.pixels[i % 4];
    EXPECT_GT(differing_pixels(expected, background), 600u) << "the boxes must show";

    // Switches no pipeline was made for before the mark: the general one draws them, nothing is built.
    specialised->mark_pipelines();
    StandardMaterial unlit_two_sided = glow;
    unlit_two_sided.double_sided = true;
    s.add(unlit_two_sided);
    const RgbaImage late = draw_on(*specialised, s.scene);
    EXPECT_TRUE(specialised->pipelines_since_mark().empty())
        << specialised->pipelines_since_mark().size() << ": " << specialised->pipelines_since_mark()[0];
    EXPECT_EQ(differing_pixels(draw_on(*general, s.scene), late), 0u);
}

}  // namespace
