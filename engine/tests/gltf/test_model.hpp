/*
 * Builds the fixture's bytes on demand. parts() packs the vertex, skin and key arrays through
 * Buffer, which writes the matching bufferView and accessor JSON as it appends, and stops just
 * before the "buffers" entry. gltf_text() and glb() each close that JSON in their own way around
 * the same binary data. Accessor numbers in the JSON are the order of the add calls, so an array
 * inserted in the middle shifts all later numbers.
 */
#pragma once
// A small glTF model written by hand: an armature with two joints, a skinned
// quad with a textured material, and two clips ("walk": linear translation and
// rotation, step scale; "wave": cubic-spline translation). The buffer travels
// as a base64 data URI, or as the binary chunk of a GLB.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_model {

// Standard base64: three bytes make 24 bits, read as four 6-bit digits. "Man" is 0x4D616E, giving
// digits 19, 22, 5, 46 and the text "TWFu".
inline std::string base64(const std::vector<std::uint8_t>& data) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for an empty or one-byte input.
    for (; i + 2 < data.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8) | data[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += table[(v >> s) & 63];
    }
    // One byte left over fills two digits, the second padded with zero bits: "M" gives 19, 16 and
    // so "TQ==".
    if (i + 1 == data.size()) {
        const std::uint32_t v = std::uint32_t(data[i]) << 16;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        // Two bytes left over fill three digits: "Ma" gives 19, 22, 4 and so "TWE=".
        const std::uint32_t v = (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Red, green / blue, white at alpha 128; 2 x 2 RGBA.
inline const char* png_2x2 =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAE0lEQVR4nGP4z8DwHwyBNAg0AABJSQl4KKDbdwAAAABJRU5ErkJggg==";

// views and accessors grow in step, one entry each per add, so accessor n always uses view n, and
// count is the next free index.
struct Buffer {
    std::vector<std::uint8_t> bytes;
    std::string views, accessors;
    int count = 0;

    // Pads to a multiple of 4 first, since glTF wants each accessor aligned to its component size.
    // elements counts whole vectors or matrices, not numbers: 16 joint bytes as VEC4 are 4
    // elements. Returns the new accessor's index.
    template <class T>
    int add(const std::vector<T>& values, int component_type, const char* type, std::size_t elements) {
        while (bytes.size() % 4) bytes.push_back(0);
        const std::size_t offset = bytes.size();
        bytes.resize(offset + values.size() * sizeof(T));
        std::memcpy(bytes.data() + offset, values.data(), values.size() * sizeof(T));
        if (count) views += ",", accessors += ",";
        views += "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
                 ",\"byteLength\":" + std::to_string(values.size() * sizeof(T)) + "}";
        accessors += "{\"bufferView\":" + std::to_string(count) + ",\"componentType\":" + std::to_string(component_type) +
                     ",\"count\":" + std::to_string(elements) + ",\"type\":\"" + type + "\"}";
        return count++;
    }
    // 5126 is glTF's FLOAT. The length must be a multiple of per, as the division drops a partial
    // element: 12 floats as VEC3 are 4.
    int floats(const std::vector<float>& v, const char* type, int per) { return add(v, 5126, type, v.size() / per); }
};

struct Parts {
    std::string json_head;  // everything before the "buffers" entry
    std::vector<std::uint8_t> bin;
};

inline Parts parts() {
    Buffer b;
    b.floats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, "VEC3", 3);           // 0 positions
    b.floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3", 3);               // 1 normals
    b.floats({0, 1, 1, 1, 1, 0, 0, 0}, "VEC2", 2);                           // 2 uvs
    // The lower two vertices follow joint 0 and the upper two joint 1, each with full weight in
    // the first slot.
    b.add(std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 5121, "VEC4", 4);  // 3 joints
    b.floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4", 4);   // 4 weights
    // Both triangles run counter-clockwise seen from +z, in agreement with the normals.
    b.add(std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}, 5123, "SCALAR", 6);  // 5 indices
    // Column-major, so the translation is in the last four numbers of each matrix. They undo the
    // rest pose: Hip stands at y = 1, and Head at 1 + 0.5 = 1.5.
    b.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1,               // 6 inverse binds
              1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1.5f, 0, 1},
             "MAT4", 16);
    b.floats({0, 1, 2}, "SCALAR", 1);                                        // 7 walk T times
    b.floats({0, 1, 0, 1, 1, 0, 1, 2, 0}, "VEC3", 3);                        // 8 walk T values
    b.floats({0, 1}, "SCALAR", 1);                                           // 9 walk R times
    // Quaternions in x, y, z, w order: no rotation, then 90 degrees about y.
    b.floats({0, 0, 0, 1, 0, 0.70710677f, 0, 0.70710677f}, "VEC4", 4);       // 10 walk R values
    b.floats({0, 1}, "SCALAR", 1);                                           // 11 walk S times
    b.floats({1, 1, 1, 2, 2, 2}, "VEC3", 3);                                 // 12 walk S values
    b.floats({0, 2}, "SCALAR", 1);                                           // 13 wave times
    // A cubic spline stores three vectors per key, so two times need six. The values go from (0,
    // 0.5, 0) to (2, 0.5, 0), and the first key leaves with tangent (1, 0, 0).
    b.floats({0, 0, 0, 0, 0.5f, 0, 1, 0, 0,                                  // 14 wave: in, value, out
              0, 0, 0, 2, 0.5f, 0, 0, 0, 0},
             "VEC3", 3);

    Parts p;
    p.bin = b.bytes;
    // Nodes are numbered by position: 0 Armature, 1 Hip, 2 Head, 3 Body. The text ends in a comma
    // because the caller must append "buffers" and the closing brace.
    p.json_head = std::string(R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"name":"Main","nodes":[0]}],)") +
                  R"("nodes":[{"name":"Armature","children":[1,3]},)" +
                  R"({"name":"Hip","translation":[0,1,0],"children":[2]},)" +
                  R"({"name":"Head","translation":[0,0.5,0]},)" +
                  R"({"name":"Body","mesh":0,"skin":0}],)" +
                  R"("meshes":[{"name":"Quad","primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2,)" +
                  R"("JOINTS_0":3,"WEIGHTS_0":4},"indices":5,"material":0}]}],)" +
                  R"("skins":[{"name":"Rig","joints":[1,2],"inverseBindMatrices":6}],)" +
                  R"("materials":[{"name":"Skin","pbrMetallicRoughness":{"baseColorFactor":[1,0.5,0.25,1],)" +
                  R"("baseColorTexture":{"index":0},"metallicFactor":0.25,"roughnessFactor":0.75},)" +
                  R"("normalTexture":{"index":0,"scale":0.5},"emissiveTexture":{"index":0},"emissiveFactor":[1,1,0],)" +
                  R"("alphaMode":"MASK","alphaCutoff":0.3,"doubleSided":true}],)" +
                  R"("textures":[{"source":0,"sampler":0}],)" +
                  R"("samplers":[{"magFilter":9728,"minFilter":9728,"wrapS":33071}],)" +
                  R"("images":[{"name":"Pixels","uri":"data:image/png;base64,)" + png_2x2 + R"("}],)" +
                  R"("animations":[{"name":"walk","channels":[)" +
                  R"({"sampler":0,"target":{"node":1,"path":"translation"}},)" +
                  R"({"sampler":1,"target":{"node":1,"path":"rotation"}},)" +
                  R"({"sampler":2,"target":{"node":2,"path":"scale"}}],)" +
                  R"("samplers":[{"input":7,"output":8},{"input":9,"output":10,"interpolation":"LINEAR"},)" +
                  R"({"input":11,"output":12,"interpolation":"STEP"}]},)" +
                  R"({"name":"wave","channels":[{"sampler":0,"target":{"node":2,"path":"translation"}}],)" +
                  R"("samplers":[{"input":13,"output":14,"interpolation":"CUBICSPLINE"}]}],)" +
                  R"("bufferViews":[)" + b.views + "],\"accessors\":[" + b.accessors + "],";
    return p;
}

// The model as .gltf text with its buffer inline.
inline std::string gltf_text(const Parts& p = parts()) {
    return p.json_head + R"("buffers":[{"byteLength":)" + std::to_string(p.bin.size()) +
           R"(,"uri":"data:application/octet-stream;base64,)" + base64(p.bin) + "\"}]}";
}

// The model as GLB: JSON chunk, then the buffer as the binary chunk.
inline std::vector<std::uint8_t> glb(const Parts& p = parts()) {
    // Without a uri, buffer 0 means the binary chunk. byteLength is the size before padding; the
    // JSON is then padded with spaces, which keep it valid, and the binary with zeros.
    std::string json = p.json_head + R"("buffers":[{"byteLength":)" + std::to_string(p.bin.size()) + "}]}";
    while (json.size() % 4) json += ' ';
    std::vector<std::uint8_t> bin = p.bin;
    while (bin.size() % 4) bin.push_back(0);
    std::vector<std::uint8_t> out;
    // GLB integers are little-endian whatever the host: 2 is written as 02 00 00 00.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    // A 12-byte header, then an 8-byte header before each chunk. It has to be computed after the
    // padding, which counts towards the chunk lengths.
    const std::uint32_t total = 12 + 8 + std::uint32_t(json.size()) + 8 + std::uint32_t(bin.size());
    for (char c : std::string("glTF")) out.push_back(std::uint8_t(c));
    u32(2);
    u32(total);
    u32(std::uint32_t(json.size()));
    u32(0x4E4F534A);  // JSON
    for (char c : json) out.push_back(std::uint8_t(c));
    u32(std::uint32_t(bin.size()));
    u32(0x004E4942);  // BIN
    for (std::uint8_t c : bin) out.push_back(c);
    return out;
}

inline std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// `text` with the one occurrence of `from` replaced; throws when it is missing.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // find stops at the first match, so later ones would stay. Throwing on a miss keeps a test
    // from running on an unaltered model.
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("fixture has no '" + from + "'");
    return text.replace(at, from.size(), to);
}

}  // namespace test_model
