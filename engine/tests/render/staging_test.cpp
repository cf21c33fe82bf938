// The renderer with every upload forced through staging copies (lavapipe's
// memory is mappable, so this path is otherwise never taken here).
#include "render_fixture.hpp"

using namespace engine;
using namespace render_test;

namespace {

TEST(RenderStaging, MeshesAndTexturesArriveThroughStagingCopies) {
    Renderer& r = renderer(/*force_staging=*/true);
    ASSERT_TRUE(r.uploads_go_through_staging());
    Scene scene;
    StandardMaterial textured;
    textured.unlit = true;
    textured.base_color_texture = scene.images.add(solid_image(4, 4, ImageFormat::Rgba8Srgb, 0, 0, 255, 255));
    scene.draw(scene.meshes.add(cuboid_mesh(1, 1, 1)), scene.materials.add(textured));
    scene.camera_at({0, 0, 5});
    const RgbaImage image = draw(scene);
    EXPECT_GE(r.stats().uploads, 2u);
    EXPECT_TRUE(near(pixel(image, 32, 32), {0, 0, 255, 255})) << pixel(image, 32, 32);
    EXPECT_TRUE(near(pixel(image, 1, 1), {0, 0, 0, 255}));
    // Later frames upload nothing.
    draw(scene);
    EXPECT_EQ(r.stats().uploads, 0u);
}

}  // namespace
