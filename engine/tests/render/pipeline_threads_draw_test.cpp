// Pipelines made by the renderer's worker threads, queued just before the frames that draw them, draw what
// pipelines made one after the other draw.
#include "render_fixture.hpp"
#include "test_shaders.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <map>
#include <vector>

using namespace engine;
using namespace render_test;

namespace {

// Boxes in a row in every kind of standard material and two custom ones, lit, fogged, in both sample counts.
struct MaterialRow {
    // The frame and the asset stores that the box, line and material handles index. draw_row hands
    // both to the renderer, so a handle from one row means nothing in another.
    Scene scene;
    Handle<Mesh> box;
    Handle<Mesh> line;
    std::vector<StandardMaterial> materials;
    float x = -3.2f;

    // Fills the frame the same way every time, so each renderer in the test gets an equal scene.
    // The loops give 3 x 2 x 2 = 12 boxes, centred from x = -3.2 to 2.85 in steps of 0.55.
    MaterialRow() {
        box = scene.meshes.add(cuboid_mesh(0.3f, 0.3f, 0.3f));
        line = scene.meshes.add(line_list_mesh({{{-3.5f, -1.0f, 0.0f}, {3.5f, -1.0f, 0.0f}}}));
        CameraItem& camera = scene.camera_at({0, 2.0f, 6});
        camera.msaa_samples = 4;
        DistanceFog fog;
        fog.color = Color::srgb(0.2f, 0.3f, 0.5f);
        // The box centres lie about 6.2 to 7.0 from the camera at (0, 2, 6), between these two
        // distances.
        fog.start = 4.0f;
        fog.end = 12.0f;
        camera.fog = fog;
        scene.frame.ambient = AmbientLight{Color::white(), 80.0f};
        scene.frame.directional_lights.push_back(
            {DirectionalLight{Color::white(), 4000.0f}, glm::normalize(glm::vec3(0.4f, -1.0f, -0.3f))});
        const Color colours[] = {Color::srgb(0.9f, 0.2f, 0.2f), Color::srgb(0.2f, 0.9f, 0.3f, 0.6f),
                                 Color::srgb(0.3f, 0.4f, 1.0f, 0.8f)};
        int n = 0;
        for (AlphaMode alpha : {AlphaMode::Opaque, AlphaMode::Blend, AlphaMode::Add})
            for (bool unlit : {false, true})
                for (bool double_sided : {false, true}) {
                    StandardMaterial material;
                    // n moves on here, so the translation below sees the next value: the first box
                    // takes colour 0 at y = 0.3, the second colour 1 at y = 0, the fourth colour 0
                    // again at y = 0.
                    material.base_color = colours[n++ % 3];
                    material.alpha_mode = alpha;
                    material.unlit = unlit;
                    material.double_sided = double_sided;
                    materials.push_back(material);
                    scene.draw(box, scene.materials.add(material),
                               glm::rotate(glm::translate(glm::mat4(1.0f), {x, 0.3f * (n % 2), 0}), 0.7f, glm::vec3(0, 1, 0)));
                    x += 0.55f;
                }
    }
    // The type must come from register_material_type of the renderer that draws this row. The
    // item's last initialiser stays empty, as custom_type and custom_uniform say how it looks.
    void add_custom(std::uint32_t type, glm::vec4 colour, Handle<Mesh> mesh, glm::mat4 world) {
        DrawItem item{world, mesh, {}};
        item.custom_type = std::int32_t(type);
        item.custom_uniform = colour;
        scene.frame.draws.push_back(item);
    }
};

RgbaImage draw_row(Renderer& r, MaterialRow& row, std::uint8_t samples) {
    // Replaces the count set by the constructor and stays in the row until the next call.
    row.scene.frame.cameras[0].msaa_samples = samples;
    EXPECT_EQ(r.render(row.scene.frame, row.scene.assets()), FrameStatus::Drawn);
    EXPECT_EQ(r.render(row.scene.frame, row.scene.assets()), FrameStatus::Drawn);
    auto image = r.read_back();
    // ASSERT macros return without a value and cannot stand in a function with a result, so a
    // failed read is reported here and an empty image goes back.
    EXPECT_TRUE(image) << (image ? "" : image.error());
    EXPECT_EQ(r.validation_messages(), 0u);
    return image ? std::move(*image) : RgbaImage{};
}

TEST(PipelineThreads, PipelinesMadeOnWorkersDrawWhatOnesMadeOneAfterTheOtherDraw) {
    std::map<int, std::vector<RgbaImage>> pictures;  // by worker threads: 0 (each made when asked) and 4
    for (int threads : {0, 4}) {
        RendererSettings settings = test_renderer_settings();
        settings.width = 128;
        settings.pipeline_threads = threads;
        auto made = Renderer::create(settings);
        ASSERT_TRUE(made) << made.error();
        // made owns the renderer, which goes at the end of each pass; only the pictures, already
        // read back, outlive it.
        Renderer& r = **made;
        MaterialTypeDesc glow;
        glow.name = "Glow";
        glow.blend = MaterialBlend::Add;
        glow.has_uniform = true;
        MaterialTypeDesc lines;
        lines.name = "Lines";
        lines.has_uniform = true;
        const std::uint32_t glow_type = r.register_material_type(glow);
        const std::uint32_t line_type = r.register_material_type(lines);
        ASSERT_TRUE(r.set_material_shader(glow_type, test_shader("color")));
        ASSERT_TRUE(r.set_material_shader(line_type, test_shader("color")));
        MaterialRow row;
        row.add_custom(glow_type, {1.0f, 0.6f, 0.2f, 0.7f}, row.box, glm::translate(glm::mat4(1.0f), {0.0f, 1.0f, 0.5f}));
        row.add_custom(line_type, {0.9f, 0.9f, 0.9f, 1.0f}, row.line, glm::mat4(1.0f));
        // Queued just before the first frame: it takes those not started and waits for the others.
        for (const StandardMaterial& material : row.materials)
            for (std::uint8_t samples : {std::uint8_t(1), std::uint8_t(4)})
                r.prepare_material(material, PrimitiveTopology::TriangleList, samples, PipelineBuild::InBackground);
        // Both types are queued with both topologies at 4 samples, though the row draws glow on
        // triangles and lines on a line list only. With the 24 standard requests above that makes
        // 28.
        for (std::uint32_t type : {glow_type, line_type})
            for (PrimitiveTopology topology : {PrimitiveTopology::TriangleList, PrimitiveTopology::LineList})
                r.prepare_custom_material(type, topology, 4, PipelineBuild::InBackground);
        // Without workers a background request is finished before it returns. With four, the
        // number left here depends on timing, so it is not checked.
        if (threads == 0) {
            EXPECT_EQ(r.pipelines_unfinished(), 0u);
        }
        // The 4x picture comes first, so index 0 is 4x and index 1 is 1x in the comparison below.
        for (std::uint8_t samples : {std::uint8_t(4), std::uint8_t(1)}) pictures[threads].push_back(draw_row(r, row, samples));
        // The frames need not have used everything queued, so some may still be in the making when
        // the last picture is read.
        r.wait_for_pipelines();
        EXPECT_EQ(r.pipelines_unfinished(), 0u);
    }
    ASSERT_EQ(pictures[0].size(), 2u);
    ASSERT_EQ(pictures[4].size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(differing_pixels(pictures[0][i], pictures[4][i]), 0u) << (i == 0 ? "4x" : "1x");
        // Something of every box was drawn: the picture is not the clear colour.
        std::size_t lit = 0;
        for (std::uint32_t y = 0; y < pictures[0][i].height; ++y)
            for (std::uint32_t x = 0; x < pictures[0][i].width; ++x) lit += luminance(pixel(pictures[0][i], x, y)) > 20 ? 1 : 0;
        // Two blank pictures would also be equal. Checking the one made without workers is enough,
        // since the other must match it.
        EXPECT_GT(lit, 300u);
    }
}

}  // namespace
