// Checks the generated asset files the way the client will use them: the embedded path list, glTF
// models as the loader and the animation player see them, images, the icon, sounds and fonts.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <tiny_gltf.h>

#include "engine/audio/audio.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <span>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Paths and test names are built from these strings, so a spelling here must match the asset
// folder and file exactly. A new class adds three expected paths: its .glb, .png and .toml.
const std::vector<std::string> kClasses = {"warrior", "bowman", "wizard", "thief", "robot", "necromancer", "druid",
                                           "troll", "mermaid", "scientist", "doctor", "medium", "dwarf", "ghost"};
// Membership in this list is what sends a name to the invocation folder in model_path. Summons add
// a .glb and a .png to the expected table, but no .toml.
const std::vector<std::string> kSummons = {"apprentice", "magic_dial", "sincere", "tree",
                                           "diciple", "dragon_robot", "workbench", "greed"};
// These summons spell their clip names with a capital first letter.
const std::set<std::string> kCapitalClipNames = {"greed", "magic_dial", "sincere", "tree", "workbench"};
// The order matters as much as the names: tests index both this list and a model's animations by
// number, with 1 for walk, 2 for death, 4 for spawn and 5 for waiting.
const std::vector<std::string> kClipNames = {"hit", "walk", "death", "hitted", "spawn", "waiting"};

// Builds the map from embedded path to file on disk, one "key=value" entry per line. Blank lines
// are skipped, and a manifest that can't be opened gives an empty map.
std::map<std::string, std::string> read_manifest() {
    std::map<std::string, std::string> entries;
    std::ifstream in(VELMORIN_ASSET_MANIFEST);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // Splits at the first equals sign, so "a=b=c" becomes key "a" and value "b=c". A line
        // without one records a failure and is passed over, so that substr never sees npos.
        auto eq = line.find('=');
        EXPECT_NE(eq, std::string::npos) << line;
        if (eq == std::string::npos) continue;
        // A repeated key fails the check but doesn't stop the reading; emplace keeps the first
        // entry.
        EXPECT_TRUE(entries.emplace(line.substr(0, eq), line.substr(eq + 1)).second) << "duplicate " << line;
    }
    return entries;
}

// The local static is filled on the first call and shared by the later ones, so a badly formed
// line is reported in whichever test asks first.
const std::map<std::string, std::string>& manifest() {
    static const auto entries = read_manifest();
    return entries;
}

// A file that can't be opened yields an empty vector instead of an error. The existence test
// relies on this to catch missing and empty files with one check.
Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Looks the embedded path up in the manifest and reads the file behind it. An unknown path records
// a failure and returns no bytes, so callers that index the result assert its size first.
Bytes asset(const std::string& embedded) {
    auto it = manifest().find(embedded);
    if (it == manifest().end()) {
        ADD_FAILURE() << embedded << " is not in the manifest";
        return {};
    }
    return read_file(it->second);
}

// Gives the path without its extension, which the caller appends: "warrior" becomes
// "3d_model/warrior/warrior" and "tree" becomes "3d_model/invocation/tree/tree".
std::string model_path(const std::string& name) {
    bool summon = std::find(kSummons.begin(), kSummons.end(), name) != kSummons.end();
    return (summon ? "3d_model/invocation/" : "3d_model/") + name + "/" + name;
}

// Parses the bytes in memory, choosing the binary or the text parser by extension. A warning fails
// the test but still returns the model; a parse error returns nullopt, which callers must assert
// on before dereferencing.
std::optional<tinygltf::Model> load_model(const std::string& embedded) {
    Bytes bytes = asset(embedded);
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string err, warn;
    bool binary = embedded.ends_with(".glb");
    bool ok = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), unsigned(bytes.size()))
                     : loader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                                  unsigned(bytes.size()), "");
    EXPECT_TRUE(ok) << embedded << ": " << err;
    EXPECT_TRUE(warn.empty()) << embedded << ": " << warn;
    if (!ok) return std::nullopt;
    return model;
}

// Unpacks an accessor into a flat array, so element i starts at i * n; key times, key values,
// positions and normals are all read through it.
std::vector<float> floats(const tinygltf::Model& m, int accessor_index) {
    const auto& acc = m.accessors.at(accessor_index);
    const auto& view = m.bufferViews.at(acc.bufferView);
    const auto& buf = m.buffers.at(view.buffer);
    int n = tinygltf::GetNumComponentsInType(acc.type);
    EXPECT_EQ(acc.componentType, TINYGLTF_COMPONENT_TYPE_FLOAT);
    std::vector<float> out(acc.count * n);
    // A byteStride of zero means tightly packed in glTF, so the step is the element's own size: 12
    // bytes for a three-float vector. Interleaved data carries a larger stride and must use it.
    size_t stride = view.byteStride ? view.byteStride : n * sizeof(float);
    for (size_t i = 0; i < acc.count; ++i)
        std::memcpy(&out[i * n], buf.data.data() + view.byteOffset + acc.byteOffset + i * stride, n * sizeof(float));
    return out;
}

// The extremes start inverted so that the first vertex replaces both. A model without vertices
// keeps min above max.
struct Bounds {
    float min[3] = {1e9f, 1e9f, 1e9f};
    float max[3] = {-1e9f, -1e9f, -1e9f};
};

// Merges the positions of all primitives as stored, without applying node transforms, so the
// limits in the tests are in mesh units.
Bounds mesh_bounds(const tinygltf::Model& m) {
    Bounds b;
    for (const auto& mesh : m.meshes)
        for (const auto& prim : mesh.primitives) {
            auto pos = floats(m, prim.attributes.at("POSITION"));
            for (size_t i = 0; i < pos.size(); ++i) {
                // Positions are flat x, y, z triples, so i % 3 is the axis: pos[7] is the y of the
                // third vertex.
                b.min[i % 3] = std::min(b.min[i % 3], pos[i]);
                b.max[i % 3] = std::max(b.max[i % 3], pos[i]);
            }
        }
    return b;
}

// Collects the nodes below the given one, not the node itself. A child is walked just when its
// insertion is new, so a node reached twice doesn't repeat the walk or recurse for ever.
std::set<int> descendants(const tinygltf::Model& m, int node) {
    std::set<int> out;
    std::function<void(int)> walk = [&](int n) {
        for (int c : m.nodes.at(n).children)
            if (out.insert(c).second) walk(c);
    };
    walk(node);
    return out;
}

// Every buffer and image must travel inside the file: the asset table holds nothing beside it.
void expect_self_contained(const tinygltf::Model& m, const std::string& name) {
    // An empty uri means the data came from the file's own binary chunk or a buffer view; a data:
    // uri carries it inline. Anything else would point to a neighbouring file.
    for (const auto& b : m.buffers) EXPECT_TRUE(b.uri.empty() || b.uri.starts_with("data:")) << name << " " << b.uri;
    for (const auto& i : m.images) EXPECT_TRUE(i.uri.empty() || i.uri.starts_with("data:")) << name << " " << i.uri;
    // Fatal because the next line indexes scenes[0]. ASSERT macros return without a value, which
    // is why this helper is void.
    ASSERT_FALSE(m.scenes.empty()) << name;
    EXPECT_FALSE(m.scenes[0].nodes.empty()) << name;
}

// Builds the table from the name lists: 14 classes by 3 files, 8 summons by 2, 8 blocks by 2 and
// 25 single files, or 42 + 16 + 16 + 25 = 99.
std::vector<std::string> expected_paths() {
    std::vector<std::string> paths;
    for (const auto& c : kClasses)
        for (const char* ext : {".glb", ".png", ".toml"}) paths.push_back("3d_model/" + c + "/" + c + ext);
    for (const auto& s : kSummons)
        for (const char* ext : {".glb", ".png"}) paths.push_back("3d_model/invocation/" + s + "/" + s + ext);
    for (int n = 1; n <= 8; ++n)
        for (const char* ext : {".glb", ".toml"}) paths.push_back("3d_model/board/block_" + std::to_string(n) + ext);
    for (const char* p : {"3d_model/cactus.glb", "3d_model/christmas_tree.gltf", "3d_model/death_trap.gltf",
                          "3d_model/surgical_trap.gltf", "3d_model/zone_trap.gltf", "fonts/FiraCode-Medium.ttf",
                          "fonts/Lato-Bold.ttf", "fonts/Lato-Light.ttf", "fonts/Lato-Medium.ttf", "fonts/Lato-Thin.ttf",
                          "sound/battle_sound.mp3", "sound/click.mp3", "sound/walk.mp3", "sound/welcome_sound.mp3",
                          "add_hero.png", "back.png", "cogwheel.png", "cogwheel.svg", "coins.png", "forbidden.png",
                          "hourglass_ko.png", "hourglass_ok.png", "move.png", "timer.png",
                          "velmorin.ico"})
        paths.push_back(p);
    // The manifest is a std::map and iterates in sorted order, so this list must be sorted the
    // same way for the direct vector comparison.
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(AssetManifest, HoldsExactlyTheTableWithoutShaders) {
    // The compiled fragment shaders come from their own build; each must be one of the materials' eight.
    const std::set<std::string> shaders{"shaders/background_fog.spv", "shaders/board_terrain.spv",
                                        "shaders/fog_material.spv",   "shaders/game_over.spv",
                                        "shaders/line_material.spv",  "shaders/placement_fire.spv",
                                        "shaders/stars.spv",          "shaders/your_turn.spv"};
    std::vector<std::string> actual;
    for (const auto& [path, file] : manifest()) {
        if (path.starts_with("shaders/")) {
            EXPECT_TRUE(shaders.contains(path)) << path;
        } else {
            actual.push_back(path);
        }
    }
    // Comparing whole vectors catches missing and surplus files alike. The count below is written
    // out by hand, so a change to the lists must also be made there.
    EXPECT_EQ(actual, expected_paths());
    EXPECT_EQ(actual.size(), 99u);
}

TEST(AssetManifest, EveryFileExistsAndIsNotEmpty) {
    for (const auto& [path, file] : manifest()) {
        EXPECT_FALSE(read_file(file).empty()) << path << " -> " << file;
        // Embedded paths are lookup keys, so they must keep one form: forward slashes and no
        // leading slash.
        EXPECT_EQ(path.find('\\'), std::string::npos) << path;
        EXPECT_NE(path.front(), '/') << path;
    }
}

struct Character {
    std::string name;
    bool capital;
};

// Joins classes and summons into one list, so that the character tests apply the same rules to
// both. Classes are always given lower-case clip names.
std::vector<Character> characters() {
    std::vector<Character> out;
    for (const auto& c : kClasses) out.push_back({c, false});
    for (const auto& s : kSummons) out.push_back({s, kCapitalClipNames.count(s) > 0});
    return out;
}

TEST(AssetCharacterModels, HaveTheSixClipsInOrderWithDurations) {
    for (const auto& ch : characters()) {
        SCOPED_TRACE(ch.name);
        auto m = load_model(model_path(ch.name) + ".glb");
        ASSERT_TRUE(m);
        // Fatal, since the loop below indexes six animations. The order is checked too, by
        // comparing names position by position.
        ASSERT_EQ(m->animations.size(), 6u);
        for (size_t i = 0; i < 6; ++i) {
            std::string expected = kClipNames[i];
            if (ch.capital) expected[0] = char(std::toupper(expected[0]));
            EXPECT_EQ(m->animations[i].name, expected);
            float duration = 0;
            // A clip lasts as long as its longest sampler. With key times in ascending order, the
            // last one is the sampler's end.
            for (const auto& s : m->animations[i].samplers) {
                auto t = floats(*m, s.input);
                ASSERT_FALSE(t.empty());
                EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
                duration = std::max(duration, t.back());
            }
            EXPECT_GT(duration, 0.1f) << expected;
        }
        // Spawn and death count as done after half a second: their motion must fit in it.
        for (int clip : {2, 4}) {
            float end = 0;
            for (const auto& s : m->animations[clip].samplers) end = std::max(end, floats(*m, s.input).back());
            EXPECT_LE(end, 0.61f) << kClipNames[clip];
        }
    }
}

// The player sits on the scene's single root; every channel must drive a node below it, and each
// clip must drive every joint so that switching clips never leaves a bone in the previous pose.
TEST(AssetCharacterModels, ClipsDriveEveryJointBelowOneSceneRoot) {
    for (const auto& ch : characters()) {
        SCOPED_TRACE(ch.name);
        auto m = load_model(model_path(ch.name) + ".glb");
        ASSERT_TRUE(m);
        expect_self_contained(*m, ch.name);
        // Exactly one root is required because the next line takes it as the start for the
        // descendants.
        ASSERT_EQ(m->scenes[0].nodes.size(), 1u);
        int root = m->scenes[0].nodes[0];
        auto below = descendants(*m, root);
        ASSERT_EQ(m->skins.size(), 1u);
        const auto& skin = m->skins[0];
        ASSERT_GE(skin.joints.size(), 2u);
        std::set<std::string> names;
        for (int j : skin.joints) {
            // Joint names are checked for uniqueness as well, since two bones with one name
            // couldn't be told apart by name.
            EXPECT_TRUE(below.count(j)) << "joint " << j;
            EXPECT_TRUE(names.insert(m->nodes[j].name).second) << "joint names must be unique: " << m->nodes[j].name;
        }
        // Skinning pairs matrices with joints by index, so the counts must agree.
        EXPECT_EQ(m->accessors.at(skin.inverseBindMatrices).count, skin.joints.size());
        for (const auto& anim : m->animations) {
            // Holds node and property pairs. A joint with translation and rotation channels but no
            // scale channel is reported once for each clip that lacks it.
            std::set<std::pair<int, std::string>> driven;
            for (const auto& c : anim.channels) {
                EXPECT_TRUE(below.count(c.target_node)) << anim.name;
                driven.insert({c.target_node, c.target_path});
            }
            for (int j : skin.joints)
                for (const char* path : {"translation", "rotation", "scale"})
                    EXPECT_TRUE(driven.count({j, path})) << anim.name << " leaves joint " << j << " " << path;
        }
        // A skin does nothing unless a node uses it, so at least one node under the root must
        // carry a mesh bound to skin 0.
        bool skinned_mesh = false;
        for (int n : below)
            if (m->nodes[n].mesh >= 0 && m->nodes[n].skin == 0) skinned_mesh = true;
        EXPECT_TRUE(skinned_mesh);
    }
}

TEST(AssetCharacterModels, LoopingClipsEndWhereTheyStart) {
    for (const auto& ch : characters()) {
        SCOPED_TRACE(ch.name);
        auto m = load_model(model_path(ch.name) + ".glb");
        ASSERT_TRUE(m);
        for (int clip : {1, 5}) {  // walk, waiting
            for (const auto& ch_ : m->animations[clip].channels) {
                auto v = floats(*m, m->animations[clip].samplers[ch_.sampler].output);
                size_t n = ch_.target_path == "rotation" ? 4 : 3;
                // Requires two keys, so that the first and last values compared below are separate
                // ones.
                ASSERT_GE(v.size(), 2 * n);
                float same = 0, flipped = 0;  // q and -q are the same rotation
                for (size_t k = 0; k < n; ++k) {
                    // Compares the first n floats with the last n. For a rotation with three keys,
                    // v holds 12 floats and k = 0 compares v[0] with v[8].
                    same = std::max(same, std::fabs(v[k] - v[v.size() - n + k]));
                    flipped = std::max(flipped, std::fabs(v[k] + v[v.size() - n + k]));
                }
                // The sign-flipped distance counts for rotations alone: (0,0,0,1) and (0,0,0,-1)
                // give same = 2 but flipped = 0 and pass. A translation that changes sign is a
                // real jump.
                EXPECT_LT(ch_.target_path == "rotation" ? std::min(same, flipped) : same, 1e-4f)
                    << kClipNames[clip] << " node " << ch_.target_node << " " << ch_.target_path;
            }
        }
    }
}

// Characters stand on the board's top (height 0) around their cell's centre and are about a
// cell tall once the board's 1.4 scale is applied.
TEST(AssetCharacterModels, StandOnTheGroundAtAReadableSize) {
    for (const auto& ch : characters()) {
        SCOPED_TRACE(ch.name);
        auto m = load_model(model_path(ch.name) + ".glb");
        ASSERT_TRUE(m);
        Bounds b = mesh_bounds(*m);
        EXPECT_NEAR(b.min[1], 0.0f, 0.16f);
        EXPECT_GT(b.max[1] - b.min[1], 0.45f);
        EXPECT_LT(b.max[1], 1.6f);
        for (int axis : {0, 2}) {
            // Half the sum of the extremes is the centre: a model from -0.2 to 0.6 is centred at
            // 0.2 and passes, with a width of 0.8.
            EXPECT_LT(std::fabs(b.max[axis] + b.min[axis]) / 2, 0.3f) << "off centre on axis " << axis;
            EXPECT_LT(b.max[axis] - b.min[axis], 1.4f) << "too wide on axis " << axis;
        }
    }
}

// The skin image shown on the interface cards is the texture the model wears.
TEST(AssetCharacterModels, SkinImageIsTheEmbeddedTexture) {
    for (const auto& ch : characters()) {
        SCOPED_TRACE(ch.name);
        auto m = load_model(model_path(ch.name) + ".glb");
        ASSERT_TRUE(m);
        ASSERT_FALSE(m->images.empty());
        const auto& embedded = m->images[0];
        Bytes png = asset(model_path(ch.name) + ".png");
        int w = 0, h = 0, c = 0;
        // Asking for 4 channels expands the pixels to RGBA whatever the file holds; c still
        // receives the file's own channel count. Both sides can then be compared byte for byte.
        unsigned char* pixels = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &c, 4);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(w, embedded.width);
        EXPECT_EQ(h, embedded.height);
        EXPECT_EQ(embedded.component, 4);
        // The size checks above aren't fatal, so this guard keeps memcmp from running past the
        // shorter buffer when the two images differ in size.
        if (w == embedded.width && h == embedded.height && embedded.component == 4) {
            EXPECT_EQ(0, std::memcmp(pixels, embedded.image.data(), size_t(w) * h * 4));
        }
        stbi_image_free(pixels);
    }
}

// The neighbours' tops and the faces dressing the board's outline hide every side of a block: each block is
// the top of its cell, the whole cell wide, and nothing else the software device would rasterise for nothing.
TEST(AssetBoardBlocks, AreTheTopOfTheirCellAlone) {
    for (int n = 1; n <= 8; ++n) {
        std::string name = "3d_model/board/block_" + std::to_string(n) + ".glb";
        SCOPED_TRACE(name);
        auto m = load_model(name);
        ASSERT_TRUE(m);
        expect_self_contained(*m, name);
        EXPECT_EQ(m->images.size(), 1u);
        Bounds b = mesh_bounds(*m);
        // The block stands at height -1 under its cell: its top must be exactly at 1.
        EXPECT_NEAR(b.max[1], 1.0f, 1e-4f);
        // Top and bottom at the same height mean a flat sheet. Any side wall would pull the
        // minimum below 1.
        EXPECT_NEAR(b.min[1], 1.0f, 1e-4f);
        for (int axis : {0, 2}) {
            EXPECT_NEAR(b.min[axis], -0.5f, 0.02f);
            EXPECT_NEAR(b.max[axis], 0.5f, 0.02f);
        }
        for (const auto& mesh : m->meshes)
            for (const auto& prim : mesh.primitives) {
                auto normals = floats(*m, prim.attributes.at("NORMAL"));
                // Steps through the normals three floats at a time; each must point straight up,
                // which also rejects a face turned downwards.
                for (std::size_t i = 0; i + 2 < normals.size(); i += 3) {
                    SCOPED_TRACE("vertex " + std::to_string(i / 3));
                    EXPECT_NEAR(normals[i], 0.0f, 1e-6f);
                    EXPECT_NEAR(normals[i + 1], 1.0f, 1e-6f);
                    EXPECT_NEAR(normals[i + 2], 0.0f, 1e-6f);
                }
            }
    }
}

TEST(AssetStaticModels, FitTheirCellAndStandOnIt) {
    struct Case {
        const char* path;
        float max_footprint;  // in model units; the board scales obstacles by 0.5 and traps by 1
        bool textured;
    };
    // Footprint limits come to one cell after scaling: 2.0 * 0.5 = 1 for the obstacles and 1.0 * 1
    // = 1 for the traps.
    for (const Case& c : {Case{"3d_model/cactus.glb", 2.0f, true}, Case{"3d_model/christmas_tree.gltf", 2.0f, true},
                          Case{"3d_model/death_trap.gltf", 1.0f, false},
                          Case{"3d_model/surgical_trap.gltf", 1.0f, false},
                          Case{"3d_model/zone_trap.gltf", 1.0f, false}}) {
        SCOPED_TRACE(c.path);
        auto m = load_model(c.path);
        ASSERT_TRUE(m);
        expect_self_contained(*m, c.path);
        // Checked both ways: the obstacles must carry an image and the traps must carry none.
        EXPECT_EQ(!m->images.empty(), c.textured);
        EXPECT_TRUE(m->animations.empty());
        Bounds b = mesh_bounds(*m);
        EXPECT_NEAR(b.min[1], 0.0f, 0.02f);
        for (int axis : {0, 2}) {
            EXPECT_LE(b.max[axis] - b.min[axis], c.max_footprint);
            EXPECT_LT(std::fabs(b.max[axis] + b.min[axis]) / 2, 0.1f);
        }
    }
}

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
};

// Decodes to RGBA and copies the pixels into a vector, so stb's buffer is released here and the
// caller has nothing to free. Undecodable bytes give nullopt.
std::optional<Image> decode_png(const Bytes& png) {
    Image img;
    int c = 0;
    unsigned char* p = stbi_load_from_memory(png.data(), int(png.size()), &img.w, &img.h, &c, 4);
    if (!p) return std::nullopt;
    img.rgba.assign(p, p + size_t(img.w) * img.h * 4);
    stbi_image_free(p);
    return img;
}

TEST(AssetInterfaceImages, DecodeWithTransparentBackgroundAndVisibleArt) {
    for (const char* name : {"cogwheel.png", "add_hero.png", "timer.png", "back.png", "coins.png", "move.png",
                             "hourglass_ok.png", "hourglass_ko.png", "forbidden.png"}) {
        SCOPED_TRACE(name);
        auto img = decode_png(asset(name));
        ASSERT_TRUE(img);
        EXPECT_GE(img->w, 32);
        EXPECT_EQ(img->w, img->h);
        // Corners are see-through; a good share of the picture is opaque.
        EXPECT_EQ(img->rgba[3], 0);
        size_t opaque = 0;
        // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4. The
        // comparison adds 1 for a pixel above 200.
        for (size_t i = 3; i < img->rgba.size(); i += 4) opaque += img->rgba[i] > 200;
        // Size / 4 is the pixel count and / 10 a tenth of it: a 64 by 64 image has 4096 pixels and
        // needs more than 409 opaque ones.
        EXPECT_GT(opaque, img->rgba.size() / 4 / 10);
    }
}

// Looks for the opening and closing tags as text; the drawing itself isn't parsed.
TEST(AssetInterfaceImages, CogwheelSourceIsSvg) {
    Bytes svg = asset("cogwheel.svg");
    std::string text(svg.begin(), svg.end());
    EXPECT_NE(text.find("<svg"), std::string::npos);
    EXPECT_NE(text.find("</svg>"), std::string::npos);
}

TEST(AssetProgramIcon, HoldsPngImagesUpTo256Pixels) {
    Bytes ico = asset("velmorin.ico");
    ASSERT_GE(ico.size(), 6u);
    // ICO numbers are little-endian, low byte first: bytes 0x00 0x01 read as 256. u32 joins two
    // such halves.
    auto u16 = [&](size_t o) { return unsigned(ico[o] | ico[o + 1] << 8); };
    auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
    EXPECT_EQ(u16(0), 0u);
    EXPECT_EQ(u16(2), 1u);  // icon, not cursor
    unsigned count = u16(4);
    ASSERT_GE(count, 3u);
    // The directory, a 6-byte header and 16 bytes per entry, must fit in the file before the loop
    // reads from it.
    ASSERT_GE(ico.size(), 6 + 16 * size_t(count));
    std::set<int> sizes;
    for (unsigned i = 0; i < count; ++i) {
        size_t e = 6 + 16 * i;
        // Width is stored in one byte, where 0 stands for 256.
        int side = ico[e] ? ico[e] : 256;
        // Image length is at byte 8 of the entry and its file offset at byte 12. Entry 2 starts at
        // 6 + 32 = 38, so they are read at 46 and 50.
        size_t len = u32(e + 8), off = u32(e + 12);
        // Must come before the copy, whose iterators would otherwise run past the end of the file.
        ASSERT_LE(off + len, ico.size());
        auto img = decode_png(Bytes(ico.begin() + off, ico.begin() + off + len));
        ASSERT_TRUE(img) << "entry " << i;
        EXPECT_EQ(img->w, side);
        EXPECT_EQ(img->h, side);
        sizes.insert(side);
    }
    EXPECT_TRUE(sizes.count(256));
    EXPECT_TRUE(sizes.count(16));
}

TEST(AssetFonts, AreTrueTypeFiles) {
    for (const char* name : {"fonts/Lato-Medium.ttf", "fonts/Lato-Bold.ttf", "fonts/Lato-Light.ttf", "fonts/Lato-Thin.ttf",
                             "fonts/FiraCode-Medium.ttf"}) {
        Bytes f = asset(name);
        ASSERT_GE(f.size(), 12u) << name;
        // The length is given explicitly because the signature contains zero bytes, at which a
        // string comparison would stop.
        EXPECT_EQ(0, std::memcmp(f.data(), "\x00\x01\x00\x00", 4)) << name;
    }
}

// Opens the audio device once for the whole suite, as decoding through SDL_mixer needs an open
// device whose format the samples are converted to.
class AssetSounds : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The final 0 keeps a driver that the environment has already set.
        setenv("SDL_AUDIODRIVER", "dummy", 0);  // decoding needs no sound card
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        // The sample arithmetic in the test depends on this 16-bit format; changing it means
        // changing the division and the cast there.
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
        Mix_Init(MIX_INIT_MP3);
    }
    static void TearDownTestSuite() {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_Quit();
    }
};

TEST_F(AssetSounds, DecodeToTheirIntendedLengthsAndAreNotSilent) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    // The device may settle on another rate or channel count than asked for, so durations use the
    // values reported here.
    ASSERT_NE(Mix_QuerySpec(&freq, &format, &channels), 0);
    struct Case {
        const char* path;
        double min_s, max_s;
        bool loops;
    };
    for (const Case& c : {Case{"sound/welcome_sound.mp3", 30, 240, true}, Case{"sound/battle_sound.mp3", 30, 240, true},
                          Case{"sound/walk.mp3", 0.5, 4, true}, Case{"sound/click.mp3", 0.02, 0.5, false}}) {
        SCOPED_TRACE(c.path);
        Bytes mp3 = asset(c.path);
        ASSERT_FALSE(mp3.empty());
        // The last argument makes the call close the stream, but the bytes still belong to mp3,
        // which must outlive the decoding.
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(mp3.data(), int(mp3.size())), 1);
        ASSERT_NE(chunk, nullptr) << Mix_GetError();
        // alen counts bytes, two per sample, with the channels interleaved: 176400 bytes are 88200
        // samples, or one second in stereo at 44100 Hz.
        size_t samples = chunk->alen / 2;
        double seconds = double(samples) / channels / freq;
        EXPECT_GE(seconds, c.min_s);
        EXPECT_LE(seconds, c.max_s);
        const auto* pcm = reinterpret_cast<const int16_t*>(chunk->abuf);
        int peak = 0;
        // Widened to int first, because the magnitude of -32768 doesn't fit in 16 bits.
        for (size_t i = 0; i < samples; ++i) peak = std::max(peak, std::abs(int(pcm[i])));
        EXPECT_GT(peak, 3000);
        EXPECT_LT(peak, 32767) << "clipped";
        if (c.loops) {
            // A loop that opens on silence stutters at every seam: the first 20 ms must sound.
            size_t head = std::min(samples, size_t(freq / 50) * channels);
            // Root mean square over the opening samples; at 44100 Hz in stereo that is 882 * 2 =
            // 1764 values. It measures loudness where a plain average would cancel out.
            double energy = 0;
            for (size_t i = 0; i < head; ++i) energy += double(pcm[i]) * pcm[i];
            EXPECT_GT(std::sqrt(energy / double(head)), 200.0) << "silent start";
        }
        Mix_FreeChunk(chunk);
        // The game's loader streams the long tracks from their bytes and decodes the short effects.
        auto loaded = engine::load_audio(std::as_bytes(std::span(mp3)));
        ASSERT_TRUE(loaded.has_value()) << loaded.error();
        EXPECT_EQ(loaded->streamed(), seconds >= engine::audio_streamed_from_secs);
        // Using the shortest allowed length must give the same answer as the real one. With a
        // threshold of 1 second, a 2-second track allowed to be as short as 0.5 would fail here.
        EXPECT_EQ(loaded->streamed(), c.min_s >= engine::audio_streamed_from_secs) << "a track near the threshold";
    }
}

}  // namespace
