/*
 * Loads glTF models from memory and checks the result, the error text given for bad input, and the
 * work spent on the way. The main input is one small model, built as JSON text or as a binary
 * file; a test replaces a piece of its text to get one variant or one fault. Other inputs are
 * fixture files read from a directory. Loading gives either a model or an error, and can fill a
 * stats record whose counts are then held against the limits. Errors are also logged, so tests of
 * bad input capture the log before they load.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/gltf/gltf.hpp"
#include "engine/log/log.hpp"
#include "test_model.hpp"

using namespace engine::gltf;
using ::testing::HasSubstr;

namespace {

// For input that ought to load. An error is recorded as a test failure without ending the test,
// since the fatal macros cannot be used in a function that returns a value. The caller then goes
// on with an empty model, in which any index is out of range.
GltfModel load_ok(const std::vector<std::uint8_t>& bytes) {
    auto model = load_gltf(bytes, "test model");
    if (!model) ADD_FAILURE() << model.error();
    return model ? std::move(*model) : GltfModel{};
}

// The parameter is true for the binary form and false for the text form. One test body serves
// both, so the two have to give the same model.
class GltfFormats : public ::testing::TestWithParam<bool> {};

TEST_P(GltfFormats, LoadsHierarchyMeshSkinMaterialAndClips) {
    const bool binary = GetParam();
    const GltfModel m = load_ok(binary ? test_model::glb() : test_model::bytes_of(test_model::gltf_text()));

    // The sizes are checked with ASSERT throughout, because the lines after them index into the
    // vectors and must not run on a shorter one.
    ASSERT_EQ(m.nodes.size(), 4u);
    EXPECT_EQ(m.nodes[0].name, "Armature");
    EXPECT_FALSE(m.nodes[0].parent);
    EXPECT_EQ(m.nodes[0].children, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(m.nodes[2].parent, 1u);
    EXPECT_EQ(m.nodes[1].translation, glm::vec3(0, 1, 0));
    EXPECT_EQ(m.nodes[3].mesh, 0u);
    EXPECT_EQ(m.nodes[3].skin, 0u);
    ASSERT_EQ(m.scenes.size(), 1u);
    EXPECT_EQ(m.scenes[0].roots, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(m.default_scene, 0u);

    ASSERT_EQ(m.meshes.size(), 1u);
    ASSERT_EQ(m.meshes[0].primitives.size(), 1u);
    const GltfPrimitive& p = m.meshes[0].primitives[0];
    EXPECT_EQ(p.positions.size(), 4u);
    EXPECT_EQ(p.positions[2], glm::vec3(1, 1, 0));
    EXPECT_EQ(p.normals.size(), 4u);
    EXPECT_EQ(p.uvs[0], glm::vec2(0, 1));
    // Tangents stay empty here although the material has a normal map, so code using a primitive
    // cannot count on one per vertex.
    EXPECT_TRUE(p.tangents.empty());
    EXPECT_EQ(p.joints[2], glm::u16vec4(1, 0, 0, 0));
    EXPECT_EQ(p.weights[3], glm::vec4(1, 0, 0, 0));
    // The square's two triangles share the corners 0 and 2. The file stores these indices in 16
    // bits, and they come out as 32-bit values.
    EXPECT_EQ(p.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(p.material, 0u);

    ASSERT_EQ(m.skins.size(), 1u);
    EXPECT_EQ(m.skins[0].joints, (std::vector<std::uint32_t>{1, 2}));
    ASSERT_EQ(m.skins[0].inverse_bind_matrices.size(), 2u);
    // Joint 2 sits 0.5 above joint 1, which is at y = 1. Its inverse bind matrix therefore moves
    // by -1.5, back to the origin.
    EXPECT_EQ(m.skins[0].inverse_bind_matrices[1], glm::translate(glm::mat4(1.0f), glm::vec3(0, -1.5f, 0)));

    ASSERT_EQ(m.materials.size(), 1u);
    const GltfMaterial& mat = m.materials[0];
    EXPECT_EQ(mat.base_color_factor, glm::vec4(1, 0.5f, 0.25f, 1));
    EXPECT_FLOAT_EQ(mat.metallic_factor, 0.25f);
    EXPECT_FLOAT_EQ(mat.roughness_factor, 0.75f);
    EXPECT_EQ(mat.emissive_factor, glm::vec3(1, 1, 0));
    EXPECT_EQ(mat.alpha_mode, GltfAlphaMode::Mask);
    EXPECT_FLOAT_EQ(mat.alpha_cutoff, 0.3f);
    EXPECT_TRUE(mat.double_sided);
    EXPECT_FLOAT_EQ(mat.normal_scale, 0.5f);
    EXPECT_FALSE(mat.metallic_roughness_texture);

    // One file texture used as colour, emission and normal map: the two colour
    // uses share an sRGB texture, the normal map gets a linear one.
    ASSERT_TRUE(mat.base_color_texture && mat.emissive_texture && mat.normal_texture);
    EXPECT_EQ(mat.base_color_texture->texture, mat.emissive_texture->texture);
    // The colour space belongs to the texture and not to the image: two entries here, while the
    // pixels exist once, as image 0.
    ASSERT_EQ(m.textures.size(), 2u);
    EXPECT_TRUE(m.textures[mat.base_color_texture->texture].srgb);
    const GltfTexture& normal = m.textures[mat.normal_texture->texture];
    EXPECT_FALSE(normal.srgb);
    EXPECT_EQ(normal.image, 0u);
    EXPECT_EQ(normal.sampler.mag_filter, GltfFilter::Nearest);
    EXPECT_EQ(normal.sampler.wrap_s, GltfWrap::ClampToEdge);
    EXPECT_EQ(normal.sampler.wrap_t, GltfWrap::Repeat);

    ASSERT_EQ(m.images.size(), 1u);
    const GltfImage& image = m.images[0];
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 2u);
    // Four bytes per pixel, row by row: red and green, then blue and a white pixel with alpha 128.
    // An alpha below 255 has to come through unchanged.
    EXPECT_EQ(image.rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128}));

    ASSERT_EQ(m.animations.size(), 2u);
    EXPECT_EQ(m.animations[0].name, "walk");
    ASSERT_EQ(m.animations[0].channels.size(), 3u);
    EXPECT_EQ(m.animations[0].channels[1].path, GltfChannelPath::Rotation);
    // A rotation is kept as x, y, z, w with w last. This one is a quarter turn about +Y, as both
    // the sine and the cosine of 45 degrees are 0.7071.
    EXPECT_EQ(m.animations[0].channels[1].values[1], glm::vec4(0, 0.70710677f, 0, 0.70710677f));
    EXPECT_EQ(m.animations[0].channels[2].interpolation, GltfInterpolation::Step);
    // The walk's key times are 0, 1 and 2, and the duration is the last of them.
    EXPECT_FLOAT_EQ(m.animations[0].duration, 2.0f);
    EXPECT_EQ(m.animations[1].channels[0].interpolation, GltfInterpolation::CubicSpline);
    // A cubic spline stores an in-tangent, a value and an out-tangent for each key, so 6 values
    // belong to 2 keys. Code that takes one value per key would read the wrong ones.
    EXPECT_EQ(m.animations[1].channels[0].values.size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(TextAndBinary, GltfFormats, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Glb" : "Gltf"; });

TEST(Gltf, MatrixNodesBecomeTranslationRotationScale) {
    // Head given as a matrix: 90 degrees about +Y, scale 2, then moved to (1, 2, 3).
    const std::string text = test_model::replaced(test_model::gltf_text(), R"("name":"Head","translation":[0,0.5,0])",
                                                  R"("name":"Head","matrix":[0,0,-2,0, 0,2,0,0, 2,0,0,0, 1,2,3,1])");
    const GltfModel m = load_ok(test_model::bytes_of(text));
    const GltfNode& head = m.nodes[2];
    EXPECT_EQ(head.translation, glm::vec3(1, 2, 3));
    EXPECT_NEAR(head.scale.x, 2.0f, 1e-6f);
    EXPECT_NEAR(head.scale.y, 2.0f, 1e-6f);
    EXPECT_NEAR(head.scale.z, 2.0f, 1e-6f);
    // The matrix is written column by column. Its first column, (0, 0, -2), is where X goes, and
    // the length 2 is the scale. With that divided out, the rotation alone takes X to (0, 0, -1).
    const glm::vec3 x = head.rotation * glm::vec3(1, 0, 0);
    EXPECT_NEAR(x.z, -1.0f, 1e-6f);
}

TEST(Gltf, NodeNamesAndPaths) {
    GltfModel m = load_ok(test_model::bytes_of(test_model::gltf_text()));
    // Without a name of its own a node is called "Node" and its index, here "Node3", so it can
    // still be addressed.
    m.nodes[3].name.clear();
    EXPECT_EQ(node_name(m, 2), "Head");
    EXPECT_EQ(node_name(m, 3), "Node3");
    EXPECT_EQ(root_of(m, 2), 0u);
    // The path leaves out the node it starts from and includes the one it ends at. From a node to
    // itself it is therefore empty, which is not the same as no path: node 3 is no ancestor of
    // node 2, and that gives nullopt.
    EXPECT_EQ(node_path(m, 0, 2), (std::vector<std::string>{"Hip", "Head"}));
    EXPECT_EQ(node_path(m, 2, 2), std::vector<std::string>{});
    EXPECT_EQ(node_path(m, 3, 2), std::nullopt);
}

struct BrokenCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
    // must not occur twice.
    const char* name;
    std::vector<std::uint8_t> bytes;
    // A part of the message that has to appear, not the whole of it.
    const char* error;
};

// Gives the good model's text with one piece exchanged, so that a case differs from loadable input
// by a single edit. The piece must match the JSON to the letter, spaces and key order included.
std::vector<std::uint8_t> text_with(const std::string& from, const std::string& to) {
    return test_model::bytes_of(test_model::replaced(test_model::gltf_text(), from, to));
}

// Called while the parameterized tests are registered, before a test body runs. The cases own
// their bytes, so nothing here has to outlive the call.
std::vector<BrokenCase> broken_cases() {
    std::vector<std::uint8_t> truncated = test_model::glb();
    // Half the file keeps the header at the front, which still announces the full length.
    truncated.resize(truncated.size() / 2);
    // Supplies the JSON that comes before the buffers, so the case can name an outside file of the
    // correct size. What remains to complain about is the file being external.
    test_model::Parts external = test_model::parts();
    return {
        {"Empty", {}, "empty file"},
        {"NotGltf", test_model::bytes_of("hello, I am no model"), "test model:"},
        {"TruncatedGlb", truncated, "test model:"},
        {"ExternalBuffer",
         test_model::bytes_of(external.json_head + R"("buffers":[{"byteLength":)" + std::to_string(external.bin.size()) +
                              R"(,"uri":"model.bin"}]})"),
         "external file 'model.bin'"},
        {"ExternalImage", text_with(std::string("data:image/png;base64,") + test_model::png_2x2, "skin.png"),
         "external file 'skin.png'"},
        {"UndecodableImage", text_with(test_model::png_2x2, "AAAAAAAA"), "image 0 is not a PNG image"},
        // A header claiming 12000 x 12000 pixels: refused before anything is allocated.
        {"HugeImage",
         text_with(test_model::png_2x2,
                   "iVBORw0KGgoAAAANSUhEUgAALuAAAC7gCAYAAABRRYzxAAAADElEQVR4nGNgoAwAAABAAAG3NHzvAAAAAElFTkSuQmCC"),
         "12000 x 12000 pixels, more than the 4096 x 4096"},
        // The six 16-bit indices read as three 32-bit ones: 65536 and beyond.
        {"IndexPastVertices", text_with(R"("componentType":5123,"count":6)", R"("componentType":5125,"count":3)"),
         "past the 4 vertices"},
        {"IndicesNotUnsigned", text_with(R"("componentType":5123,"count":6)", R"("componentType":5122,"count":6)"),
         "must hold unsigned integers"},
        {"AccessorPastView", text_with(R"("count":4,"type":"VEC3")", R"("count":40,"type":"VEC3")"), "reads past the end"},
        {"HugeAccessorWithoutData", text_with(R"({"bufferView":1,"componentType":5126,"count":4,"type":"VEC3"})",
                                              R"({"componentType":5126,"count":4000000000,"type":"VEC3"})"),
         "without a buffer view"},
        {"MissingAccessor", text_with(R"("NORMAL":1)", R"("NORMAL":99)"), "accessor 99 does not exist"},
        {"WrongElementType", text_with(R"("TEXCOORD_0":2)", R"("TEXCOORD_0":1)"), "3 components per element, 2 expected"},
        {"NodeLoop", test_model::bytes_of(R"({"asset":{"version":"2.0"},"nodes":[{"children":[1]},{"children":[2]},{"children":[1]}]})"),
         "two parents"},
        {"NodeCycleWithoutRoot", test_model::bytes_of(R"({"asset":{"version":"2.0"},"nodes":[{},{"children":[2]},{"children":[1]}]})"),
         "is part of a cycle"},
        {"NodeCycle", text_with(R"({"name":"Head","translation":[0,0.5,0]})", R"({"name":"Head","children":[1]})"),
         "two parents"},
        {"MissingChild", text_with(R"("children":[2])", R"("children":[7])"), "child 7 does not exist"},
        {"JointPastSkin", text_with(R"("joints":[1,2])", R"("joints":[1])"), "past the 1 joints of skin 0"},
        {"OutputCountMismatch", text_with(R"("input":13,"output":14)", R"("input":7,"output":14)"), "6 output values for 3 keys"},
        {"TargetNodeMissing", text_with(R"("target":{"node":2,"path":"scale"})", R"("target":{"node":9,"path":"scale"})"),
         "target node 9"},
        {"UnknownInterpolation", text_with(R"("interpolation":"STEP")", R"("interpolation":"SMOOTH")"),
         "unknown interpolation 'SMOOTH'"},
    };
}

class GltfBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(GltfBroken, FailsWithAClearError) {
    engine::log::CaptureLogs logs;
    auto model = load_gltf(GetParam().bytes, "test model");
    // Has to stop the test, as there is no error to read when a model was returned.
    ASSERT_FALSE(model);
    EXPECT_THAT(model.error(), HasSubstr(GetParam().error));
    // The failure is logged exactly once, under the name passed to the loader, besides being
    // returned.
    EXPECT_EQ(logs.count(engine::log::Level::Error, "Cannot load test model"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, GltfBroken, ::testing::ValuesIn(broken_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Gltf, KeyTimesMustNotGoBackwards) {
    // Swapping the walk times' values in the buffer itself: [0, 2, 1].
    test_model::Parts p = test_model::parts();
    // Accessor 7 holds {0, 1, 2}; find its bytes by value.
    const float expected[3] = {0, 1, 2};
    const float swapped[3] = {0, 2, 1};
    bool done = false;
    // Floats lie at multiples of 4 bytes, so the search moves in steps of 4. The bound keeps all
    // 12 compared bytes inside the buffer, and the search ends at the first match.
    for (std::size_t at = 0; at + sizeof(expected) <= p.bin.size() && !done; at += 4)
        if (std::memcmp(p.bin.data() + at, expected, sizeof(expected)) == 0) {
            std::memcpy(p.bin.data() + at, swapped, sizeof(swapped));
            done = true;
        }
    // Without a match the model would be unaltered, and the check below would say nothing about
    // key times.
    ASSERT_TRUE(done);
    engine::log::CaptureLogs logs;
    auto model = load_gltf(test_model::bytes_of(test_model::gltf_text(p)), "test model");
    ASSERT_FALSE(model);
    EXPECT_THAT(model.error(), HasSubstr("key times go backwards"));
}

TEST(GltfLabel, ParsesKindAndIndex) {
    struct Case {
        const char* text;
        std::optional<GltfLabel> label;
    };
    // A label is a kind in its exact spelling followed by a decimal index that runs to the end of
    // the text, with an optional # in front. A missing index, a leading zero, a sign, a trailing
    // letter or a number too large gives no label, and so does a kind that is not known, such as
    // Camera.
    const Case cases[] = {
        {"Scene0", GltfLabel{GltfLabelKind::Scene, 0}},
        {"#Animation5", GltfLabel{GltfLabelKind::Animation, 5}},
        {"Mesh12", GltfLabel{GltfLabelKind::Mesh, 12}},
        {"Texture1", GltfLabel{GltfLabelKind::Texture, 1}},
        {"Scene", std::nullopt},
        {"Scene01", std::nullopt},
        {"Scene-1", std::nullopt},
        {"Animation1x", std::nullopt},
        {"animation1", std::nullopt},
        {"Camera0", std::nullopt},
        {"Scene99999999999", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_label(c.text), c.label) << c.text;

    // The # separates the two parts and belongs to neither. A path without one has an empty label.
    const AssetPathParts parts = split_asset_path("3d_model/warrior/warrior.glb#Animation4");
    EXPECT_EQ(parts.path, "3d_model/warrior/warrior.glb");
    EXPECT_EQ(parts.label, "Animation4");
    EXPECT_EQ(split_asset_path("cogwheel.png").label, "");
}

TEST(GltfLabel, ResolvesAgainstTheModel) {
    const GltfModel m = load_ok(test_model::bytes_of(test_model::gltf_text()));
    EXPECT_EQ(resolve_label(m, "#Scene0").value(), (GltfLabel{GltfLabelKind::Scene, 0}));
    EXPECT_EQ(resolve_label(m, "Animation1").value(), (GltfLabel{GltfLabelKind::Animation, 1}));
    // The model has animations 0 and 1, so 2 is the first index out of range. The message names
    // both the index asked for and the count.
    const auto missing = resolve_label(m, "Animation2");
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.error(), HasSubstr("Animation 2, but the model has 2"));
    // Scene1 is well formed but there is only one scene, while Bone0 fails earlier because its
    // kind is unknown. Both come back as errors.
    EXPECT_FALSE(resolve_label(m, "Scene1"));
    EXPECT_FALSE(resolve_label(m, "Bone0"));
}

}  // namespace

// ---- Files made to hurt the decoder: each is refused or handled, with the
// work it causes bounded by the limits.

namespace broken_files {

// Reads a fixture as raw bytes, in binary mode so that line ends stay as they are. If the file is
// missing, the failure is recorded and the unopened stream gives an empty vector.
std::vector<std::uint8_t> read(const std::string& name) {
    std::ifstream in(std::string(VELMORIN_BROKEN_DIR) + "/" + name, std::ios::binary);
    if (!in) ADD_FAILURE() << "missing fixture " << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 1048576 bytes. The shift is done in size_t, so that products such as 64 * MiB have that type as
// well.
constexpr std::size_t MiB = std::size_t(1) << 20;

struct Refused {
    const char* file;
    const char* error;
    std::size_t max_decoded;  // bytes the refusal may have cost beyond reading the JSON
};

class GltfBrokenFile : public ::testing::TestWithParam<Refused> {};

TEST_P(GltfBrokenFile, IsRefusedWithinItsBudget) {
    engine::log::CaptureLogs logs;
    GltfLoadStats stats;
    // The file name also serves as the model's name in messages. The empty braces stand for the
    // default limits.
    auto model = load_gltf(read(GetParam().file), GetParam().file, {}, &stats);
    ASSERT_FALSE(model);
    EXPECT_THAT(model.error(), HasSubstr(GetParam().error));
    // The JSON's own bytes are part of decoded_bytes and are taken off here. A budget of 0 thus
    // means that the file was refused before an accessor or an image was charged.
    EXPECT_LE(stats.decoded_bytes - stats.json_bytes, GetParam().max_decoded);
    EXPECT_LE(stats.decoded_bytes, GltfLimits{}.max_decoded_bytes);
}

// The two accessor files differ eightfold in how often they use the same data, yet have the same
// budget: the cost must follow the limit and not the number of uses.
INSTANTIATE_TEST_SUITE_P(
    Files, GltfBrokenFile,
    ::testing::Values(
        // The image's buffer view is 65536 bytes long in a 44-byte buffer.
        Refused{"01-gltf-image-view-past-buffer.glb", "image 0 lies outside its buffer", 0},
        // Refused by the scan, before the parser sees a bracket.
        Refused{"04-gltf-deep-extras-20000.gltf", "nests deeper than 64 levels", 0},
        // One 12 MiB accessor without data, used by 100 and 800 attributes.
        Refused{"05-gltf-unbacked-accessors-x50.gltf", "pass the model's limit of 64 MiB", 64 * MiB},
        Refused{"05-gltf-unbacked-accessors-x400.gltf", "pass the model's limit of 64 MiB", 64 * MiB},
        // Four 8192 x 8192 images: refused from the header, no pixel made.
        Refused{"08-gltf-png-8192-x4.glb", "8192 x 8192 pixels, more than the 4096 x 4096", 0}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so the ending is cut off and
        // dashes are replaced: "01-gltf-image-view-past-buffer.glb" becomes
        // "F01_gltf_image_view_past_buffer".
        std::string name = info.param.file;
        name = name.substr(0, name.find('.'));
        for (char& c : name)
            if (c == '-') c = '_';
        return "F" + name;
    });

TEST(GltfBrokenFile, BrokenEmbeddedImagesAreRefusedWithAReason) {
    struct Case {
        const char* file;
        const char* error;
    };
    const Case cases[] = {
        {"02-png-null-failure-reason.png", "image 0 cannot be decoded: the decoder gives no reason"},
        {"03-png-empty-idat-memcpy-null.png", "image 0 cannot be decoded: the PNG file is cut short"},
    };
    for (const Case& c : cases) {
        engine::log::CaptureLogs logs;
        GltfLoadStats stats;
        // The fixtures are bare PNG files, so each is encoded as base64 and takes the place of the
        // good model's image.
        auto model = load_gltf(text_with(test_model::png_2x2, test_model::base64(read(c.file))), c.file, {}, &stats);
        ASSERT_FALSE(model) << c.file;
        EXPECT_THAT(model.error(), HasSubstr(c.error));
        EXPECT_EQ(stats.decoded_bytes, stats.json_bytes) << "no pixel charged";
    }
}

TEST(GltfBrokenFile, DeepJsonStopsTheScanJustPastTheCap) {
    engine::log::CaptureLogs logs;
    GltfLoadStats stats;
    EXPECT_FALSE(load_gltf(read("04-gltf-deep-extras-20000.gltf"), "deep", {}, &stats));
    // One level past the cap is the first depth to be refused. With a cap of 64 the count ends at
    // 65, however much deeper the file goes.
    EXPECT_EQ(stats.json_depth, GltfLimits{}.max_json_depth + 1);
    EXPECT_EQ(stats.accessor_reads, 0u);

    // Brackets inside strings are text, not nesting.
    const std::string text = R"({"asset":{"version":"2.0","extras":{"note":"[[[[{{{{\"[[["}}})";
    GltfLimits tight;
    // The outer object, asset and extras make exactly three levels, so even one bracket counted
    // from inside the string would be refused. The escaped quote must not end the string either,
    // or the brackets after it would count.
    tight.max_json_depth = 3;
    EXPECT_TRUE(load_gltf(test_model::bytes_of(text), "strings", tight, &stats));
    EXPECT_EQ(stats.json_depth, 3u);
}

TEST(GltfBrokenFile, SharedInverseBindAccessorIsReadOnceForTheJointsUsed) {
    // 200 skins of one joint share an accessor of a million matrices.
    GltfLoadStats stats;
    auto model = load_gltf(read("06-gltf-unbacked-inverse-bind-x200.gltf"), "binds", {}, &stats);
    ASSERT_TRUE(model) << model.error();
    ASSERT_EQ(model->skins.size(), 200u);
    // An accessor without data reads as zeros, so the matrix is all zero and not the identity.
    EXPECT_EQ(model->skins[199].inverse_bind_matrices, std::vector<glm::mat4>{glm::mat4(0.0f)});
    EXPECT_EQ(stats.accessor_reads, 1u);
    // Just one matrix of 64 bytes is charged: the read covers the one joint in use, and the 200
    // skins share its result.
    EXPECT_EQ(stats.decoded_bytes - stats.json_bytes, sizeof(glm::mat4));
}

TEST(GltfBrokenFile, LongNodeChainIsCheckedInLinearSteps) {
    GltfLoadStats stats;
    auto model = load_gltf(read("07-gltf-node-chain-10000.gltf"), "chain", {}, &stats);
    ASSERT_TRUE(model) << model.error();
    ASSERT_EQ(model->nodes.size(), 10000u);
    EXPECT_EQ(root_of(*model, 9999), 0u);
    // Two visits for each node make 20000 at most. Climbing to the root from every node of such a
    // chain would take about 50 million.
    EXPECT_LE(stats.nodes_visited, 2 * model->nodes.size());
}

TEST(GltfBrokenFile, StripsAndFansWithoutATriangleAreDropped) {
    engine::log::CaptureLogs logs;
    auto model = load_gltf(read("09-gltf-strip-two-vertices.glb"), "strip");
    ASSERT_TRUE(model) << model.error();
    ASSERT_EQ(model->meshes.size(), 1u);
    // The mesh stays in the list without primitives, so indices that refer to meshes keep their
    // meaning. The dropped primitive leaves a warning and the load succeeds.
    EXPECT_TRUE(model->meshes[0].primitives.empty());
    EXPECT_THAT(model->warnings, ::testing::Contains(HasSubstr("a strip or fan of 2 vertices makes no triangle")));

    // The same with an index list: two indices, and a fan of none.
    for (const char* mode : {R"("indices":5,"material":0,"mode":5)", R"("indices":5,"material":0,"mode":6)"}) {
        // Mode 5 is a triangle strip and mode 6 a triangle fan. The second replacement cuts the
        // index list to two entries.
        std::string text = test_model::replaced(test_model::gltf_text(), R"("indices":5,"material":0)", mode);
        text = test_model::replaced(text, R"("componentType":5123,"count":6)", R"("componentType":5123,"count":2)");
        auto indexed = load_gltf(test_model::bytes_of(text), "indexed strip");
        ASSERT_TRUE(indexed) << indexed.error();
        EXPECT_TRUE(indexed->meshes[0].primitives.empty()) << mode;
    }
    // Three indices are one triangle.
    std::string text = test_model::replaced(test_model::gltf_text(), R"("indices":5,"material":0)", R"("indices":5,"material":0,"mode":5)");
    text = test_model::replaced(text, R"("componentType":5123,"count":6)", R"("componentType":5123,"count":3)");
    auto one = load_gltf(test_model::bytes_of(text), "one triangle");
    ASSERT_TRUE(one) << one.error();
    // A strip of n indices makes n - 2 triangles, so three is the smallest count that is kept. If
    // the primitive had been dropped, at would throw and not read past the end.
    EXPECT_EQ(one->meshes[0].primitives.at(0).indices, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(GltfLimitsTest, BudgetCoversBackedAccessorsAndImages) {
    engine::log::CaptureLogs logs;
    GltfLoadStats stats;
    // The first load runs under the default limits to measure what the model costs; the loads
    // after it set their limits from that figure.
    auto full = load_gltf(test_model::glb(), "model", {}, &stats);
    ASSERT_TRUE(full) << full.error();
    // Copied now, because the next load writes to the same stats.
    const std::size_t needed = stats.decoded_bytes;
    EXPECT_GE(needed, 16u + 4 * 3 * 4);  // at least the 2 x 2 image and the positions

    GltfLimits limits;
    // One byte short is enough for a refusal. The check comes before the charge, so the bytes
    // counted in the refused load stay below what the full model needs.
    limits.max_decoded_bytes = needed - 1;
    auto refused = load_gltf(test_model::glb(), "model", limits, &stats);
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error(), HasSubstr("would pass the model's limit"));
    EXPECT_LT(stats.decoded_bytes, needed);

    // The limit itself may be reached: a model that needs exactly this much still loads.
    limits.max_decoded_bytes = needed;
    EXPECT_TRUE(load_gltf(test_model::glb(), "model", limits));
    // The byte budget is still large enough, so the refusal that follows can only come from the
    // image's side of 2 pixels.
    limits.max_image_side = 1;
    auto small = load_gltf(test_model::glb(), "model", limits);
    ASSERT_FALSE(small);
    EXPECT_THAT(small.error(), HasSubstr("2 x 2 pixels, more than the 1 x 1"));
}

}  // namespace broken_files
