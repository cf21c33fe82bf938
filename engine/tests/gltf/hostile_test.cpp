// Files made to cost more than they are charged. Each is refused, or read
// within its charge, and the charge is held against every byte this program
// allocates while it loads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "engine/gltf/gltf.hpp"
#include "engine/log/log.hpp"
#include "made_png.hpp"
#include "test_model.hpp"

// Every allocation of the program through operator new, counted.
namespace heap {
std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};
constexpr std::size_t header = 16;  // the block's size, in as many bytes as malloc aligns to

void* allocate(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + header));
    if (block == nullptr) throw std::bad_alloc();
    std::memcpy(block, &size, sizeof size);
    const std::size_t now = live.fetch_add(size) + size;
    std::size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return block + header;
}

void release(void* pointer) noexcept {
    if (pointer == nullptr) return;
    auto* block = static_cast<unsigned char*>(pointer) - header;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    live.fetch_sub(size);
    std::free(block);
}

// The most held at once while `work` runs, above what was held before.
std::size_t peak_during(const std::function<void()>& work) {
    const std::size_t before = live.load();
    peak.store(before);
    work();
    return peak.load() - before;
}
}  // namespace heap

void* operator new(std::size_t size) { return heap::allocate(size); }
void* operator new[](std::size_t size) { return heap::allocate(size); }
void operator delete(void* pointer) noexcept { heap::release(pointer); }
void operator delete[](void* pointer) noexcept { heap::release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { heap::release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { heap::release(pointer); }

using namespace engine::gltf;
using ::testing::HasSubstr;

namespace hostile {

constexpr std::size_t MiB = std::size_t(1) << 20;

std::vector<std::uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::string(VELMORIN_BROKEN_DIR) + "/" + name, std::ios::binary);
    if (!in) ADD_FAILURE() << "missing fixture " << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string repeated(const std::string& element, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += (i ? "," : "") + element;
    return out;
}

std::vector<std::uint8_t> model(const std::string& members) {
    return test_model::bytes_of(R"({"asset":{"version":"2.0"},)" + members + "}");
}

// The model's one image replaced by `image`.
std::vector<std::uint8_t> with_image(const std::vector<std::uint8_t>& image, const char* mime) {
    std::string text = test_model::replaced(test_model::gltf_text(), test_model::png_2x2, test_model::base64(image));
    return test_model::bytes_of(test_model::replaced(text, "data:image/png", std::string("data:") + mime));
}

// A grey 16 x 16 progressive JPEG of `scans` scans, sound in every byte: the DC
// scan, then refinement scans that each cover the whole image (one end-of-bands run).
std::vector<std::uint8_t> progressive_jpeg(std::size_t scans) {
    std::vector<std::uint8_t> out{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    out.insert(out.end(), 64, 1);                                                          // quantisation table
    out.insert(out.end(), {0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x00, 0x10, 0x00, 0x10, 0x01, 0x01, 0x11, 0x00});  // frame
    for (std::uint8_t table : {0x00, 0x10}) {  // Huffman: one code of one bit, for 0 (DC) or a run of bands (AC)
        out.insert(out.end(), {0xFF, 0xC4, 0x00, 0x14, table, 0x01});
        out.insert(out.end(), 15, 0);
        out.push_back(table == 0 ? 0x00 : 0xE0);
    }
    out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x0F});  // DC: four blocks of 0
    for (std::size_t i = 1; i < scans; ++i)
        out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3F, 0x10, 0x00, 0x01});
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// What reading a JSON costs is charged before tinygltf sees it, and covers what
// tinygltf and the conversion really hold, for every kind of element.
TEST(GltfHostileFile, TheJsonIsChargedAtLeastWhatReadingItHolds) {
    constexpr std::size_t n = 4000;
    const std::string accessor = R"({"componentType":5126,"count":3,"type":"VEC3"})";  // one triangle of zeros
    std::string members;  // each one a parameter of tinygltf's material
    for (std::size_t i = 0; i < n; ++i) members += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":[1,2]";
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> shapes = {
        {"materials", model(R"("materials":[)" + repeated("{}", n) + "]")},
        {"material members", model(R"("materials":[{)" + members + "}]")},
        {"nodes", model(R"("nodes":[)" + repeated(R"({"name":"node","translation":[1,2,3]})", n) + "]")},
        {"node children", model(R"("nodes":[{"children":[)" + repeated("1", n) + R"(]},{}])")},
        {"meshes", model(R"("accessors":[)" + accessor + R"(],"meshes":[)" +
                         repeated(R"({"primitives":[{"attributes":{"POSITION":0}}]})", n) + "]")},
        {"primitives", model(R"("accessors":[)" + accessor + R"(],"meshes":[{"primitives":[)" +
                             repeated(R"({"attributes":{"POSITION":0},"targets":[{}]})", n) + "]}]")},
        {"accessors", model(R"("accessors":[)" + repeated(accessor, n) + "]")},
        {"textures", model(R"("textures":[)" + repeated("{}", n) + R"(],"samplers":[)" + repeated("{}", n) + "]")},
        {"scenes and skins", model(R"("scenes":[)" + repeated("{}", n) + R"(],"skins":[)" + repeated(R"({"joints":[]})", n) + "]")},
        {"cameras", model(R"("cameras":[)" + repeated(R"({"type":"perspective","perspective":{"yfov":1,"znear":1}})", n) + "]")},
        {"channels", model(R"("nodes":[{}],"accessors":[)" + accessor + R"(],"animations":[{"samplers":[)" +
                           repeated(R"({"input":0,"output":0})", n) + R"(],"channels":[)" +
                           repeated(R"({"sampler":0,"target":{"node":0,"path":"scale"}})", n) + "]}]")},
        {"lights", model(R"("extensions":{"KHR_lights_punctual":{"lights":[)" + repeated(R"({"type":"point"})", n) + "]}}")},
        {"extras", model(R"("extras":[)" + repeated(R"({"a":[0,[],"x"]})", n) + "]")},
        {"extensions", model(R"("extensionsUsed":[)" + repeated(R"("X")", n) + R"(],"nodes":[)" +
                             repeated(R"({"extensions":{"A":{}},"extras":{}})", n) + "]")},
        {"long texts", model(R"("nodes":[{"name":")" + std::string(200000, 'n') + R"("}],"extras":{")" +
                             std::string(200000, 'k') + R"(":")" + std::string(200000, 'v') + "\"}")},
    };
    for (const auto& [name, bytes] : shapes) {
        SCOPED_TRACE(name);
        engine::log::CaptureLogs logs;
        GltfLoadStats stats;
        const std::size_t held = heap::peak_during([&] { (void)load_gltf(bytes, name, {}, &stats); });
        EXPECT_LE(held, stats.decoded_bytes + 64 * 1024) << "charged " << stats.decoded_bytes;
    }
}

// 87,381 empty materials in 256 KiB would cost tinygltf 284 MB: refused from
// their count, before the parser builds anything.
TEST(GltfHostileFile, ManySmallElementsAreRefusedBeforeTheyAreBuilt) {
    engine::log::CaptureLogs logs;
    GltfLoadStats stats;
    const std::vector<std::uint8_t> bytes = fixture("23-gltf-empty-materials-256KiB.gltf");
    std::string error;
    const std::size_t held = heap::peak_during([&] {
        auto loaded = load_gltf(bytes, "materials", {}, &stats);
        if (!loaded) error = loaded.error();
    });
    EXPECT_THAT(error, HasSubstr("reading its JSON"));
    EXPECT_THAT(error, HasSubstr("would pass the model's limit of 64 MiB"));
    EXPECT_EQ(stats.decoded_bytes, 0u);
    // the count stops once the limit is passed: one material in eight
    EXPECT_LT(stats.json_values, 87381u / 8);
    EXPECT_LE(held, 20 * MiB);
}

// 1,000 nodes name one skinned mesh of a million vertices: its joints are read once, not once a node.
TEST(GltfHostileFile, ManyNodesOfOneSkinnedMeshReadItsJointsOnce) {
    GltfLoadStats stats;
    auto loaded = load_gltf(fixture("21-gltf-skinned-mesh-joint-check-x1000.gltf"), "skins", {}, &stats);
    ASSERT_TRUE(loaded) << loaded.error();
    ASSERT_EQ(loaded->nodes.size(), 1000u);
    const std::size_t vertices = loaded->meshes.at(0).primitives.at(0).joints.size();
    EXPECT_EQ(vertices, 1048575u);
    EXPECT_LE(stats.joint_indices_checked, 4 * vertices + loaded->nodes.size());
}

// An image is charged what its decoding holds at its peak: what its header
// shows is refused at once, and what it hides (data that inflates far past
// its image) is stopped by the count of stb's own allocations.
TEST(GltfHostileFile, ImagesAreChargedWhatTheirDecodingHolds) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t limit;
        const char* error;  // empty: loads
    };
    const made_png::Header one_pixel{.width = 1, .height = 1};
    const Case cases[] = {
        {"16 bits, interlaced, 4096 x 4096", fixture("22-gltf-rgba16-adam7-4096-image.glb"), 64 * MiB,
         "image 0: decoding it would pass the model's limit of 64 MiB"},
        {"one pixel that inflates to 4 MiB", with_image(made_png::file(one_pixel, made_png::zeros(4 * MiB)), "image/png"),
         MiB, "image 0: decoding it would pass the model's limit of 1 MiB"},
        {"16 bits, interlaced, 64 x 64",
         with_image(made_png::image({.width = 64, .height = 64, .bit_depth = 16, .color_type = 6, .interlaced = true}),
                    "image/png"),
         64 * MiB, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::log::CaptureLogs logs;
        GltfLoadStats stats;
        GltfLimits limits;
        limits.max_decoded_bytes = c.limit;
        auto loaded = load_gltf(c.bytes, c.name, limits, &stats);
        if (*c.error != '\0') {
            ASSERT_FALSE(loaded);
            EXPECT_THAT(loaded.error(), HasSubstr(c.error));
            EXPECT_LE(stats.decoded_bytes, c.limit);
            continue;
        }
        ASSERT_TRUE(loaded) << loaded.error();
        // stb's pixels and the model's copy of them at least, beside the accessors
        EXPECT_GE(stats.decoded_bytes - stats.json_bytes, 2 * loaded->images.at(0).rgba.size());
    }
}

// The game's models embed PNG images only. Any other kind, told from its
// bytes whatever the model's mimeType says, is refused before a decoder sees
// it: these JPEG files cost 9-25 s, or made the decoder write past its tables.
TEST(GltfHostileFile, ImagesOtherThanPngAreRefusedBeforeAnyDecoderRuns) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"1,001 progressive scans", fixture("24-gltf-jpeg-progressive-1000-scans.glb"), "is a JPEG image"},
        {"scans behind fill bytes", fixture("26-gltf-jpeg-scans-behind-fill-bytes-x17.glb"), "is a JPEG image"},
        {"2,902 scans behind fill bytes", fixture("26-gltf-jpeg-scans-behind-fill-bytes-2800-x2900.glb"),
         "is a JPEG image"},
        {"a Huffman table of 272 codes", fixture("27-gltf-jpeg-dht-272-codes.glb"), "is a JPEG image"},
        {"a Huffman table of 2,040 codes", fixture("27-gltf-jpeg-dht-2040-codes-accepted.glb"), "is a JPEG image"},
        {"a sound JPEG named a PNG", with_image(progressive_jpeg(16), "image/png"), "is a JPEG image"},
        {"a GIF named a PNG", with_image({'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, "image/png"),
         "is a GIF image"},
        {"bytes of no kind", with_image({1, 2, 3, 4, 5, 6, 7, 8, 9}, "image/png"), "is not a PNG image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::log::CaptureLogs logs;
        GltfLoadStats stats;
        auto loaded = load_gltf(c.bytes, c.name, {}, &stats);
        ASSERT_FALSE(loaded);
        EXPECT_THAT(loaded.error(), HasSubstr(std::string("image 0 ") + c.reason));
        EXPECT_THAT(loaded.error(), HasSubstr("; models take PNG images only"));
        EXPECT_EQ(stats.image_decoder_runs, 0u);
    }
    // and a PNG is read as one whatever it is named
    GltfLoadStats stats;
    auto png = load_gltf(test_model::bytes_of(test_model::replaced(test_model::gltf_text(), "data:image/png",
                                                                   "data:image/jpeg")),
                         "named a JPEG", {}, &stats);
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(png->images.at(0).width, 2u);
    EXPECT_EQ(stats.image_decoder_runs, 1u);
}

}  // namespace hostile
