// Pipelines built after a mark are counted and named: what a warm-up missed.
#include "render_fixture.hpp"
#include "test_shaders.hpp"

using namespace engine;
using namespace render_test;

namespace {

TEST(PipelineCount, NamesThePipelinesBuiltAfterTheMark) {
    Renderer& r = renderer();
    MaterialTypeDesc desc;
    desc.name = "LateGlow";
    desc.blend = MaterialBlend::Add;
    desc.has_uniform = true;
    const std::uint32_t type = r.register_material_type(desc);
    ASSERT_TRUE(r.set_material_shader(type, test_shader("color")));
    r.prepare_custom_material(type, PrimitiveTopology::TriangleList, 1);

    r.mark_pipelines();
    EXPECT_TRUE(r.pipelines_since_mark().empty());
    // Made before the mark: nothing new.
    r.prepare_custom_material(type, PrimitiveTopology::TriangleList, 1);
    EXPECT_TRUE(r.pipelines_since_mark().empty());

    r.prepare_custom_material(type, PrimitiveTopology::LineList, 4);
    r.prepare_custom_material(type, PrimitiveTopology::LineList, 4);
    const std::vector<std::string> late = r.pipelines_since_mark();
    ASSERT_EQ(late.size(), 1u);
    EXPECT_NE(late[0].find("custom LateGlow lines"), std::string::npos) << late[0];
    EXPECT_NE(late[0].find(" add-alpha "), std::string::npos) << late[0];
    EXPECT_NE(late[0].find("4x"), std::string::npos) << late[0];

    // A new mark counts from zero again.
    r.mark_pipelines();
    EXPECT_TRUE(r.pipelines_since_mark().empty());
}

}  // namespace
