// tinygltf parses and decodes (base64, images); everything it hands back is
// checked here before use: indices, counts, strides and ranges come from the
// file and are outside input.
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "engine/gltf/gltf.hpp"
#include "engine/gltf/read.hpp"
#include "engine/log/log.hpp"

namespace engine::gltf {
namespace {

using detail::Budget;
using detail::decode_image;
using detail::read_floats;
using detail::read_matrices;
using detail::read_uints;
using detail::read_vectors;

constexpr std::string_view LOG_TARGET = "engine::gltf";

// Handed to the tinygltf file callbacks as their user pointer. It collects the names they turn
// away, so that load_gltf can put the first one in its error.
struct RefusedFiles {
    std::vector<std::string> names;
};

// Answers that the file is absent, after noting its name. refuse_read notes names too, so one file
// may be listed more than once.
bool refuse_exists(const std::string& name, void* user) {
    static_cast<RefusedFiles*>(user)->names.push_back(name);
    return false;
}
// Leaves the path as given, so nothing in it is expanded.
std::string keep_path(const std::string& path, void*) { return path; }
bool refuse_read(std::vector<unsigned char>*, std::string* err, const std::string& name, void* user) {
    static_cast<RefusedFiles*>(user)->names.push_back(name);
    if (err) *err += "external file refused: " + name + "\n";
    return false;
}
bool refuse_write(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "writing files is not supported\n";
    return false;
}


// ---- Meshes

// Nothing when the primitive makes no triangle (a warning says why).
Result<std::optional<GltfPrimitive>> convert_primitive(const tinygltf::Model& m, const tinygltf::Primitive& p,
                                                       const std::string& what, Budget& budget,
                                                       std::vector<std::string>& warnings) {
    // Reads the attributes, checks them against the vertex count, then brings the topology down to
    // a triangle list. An error refuses the whole model, while an empty optional drops this
    // primitive alone; convert tells the two apart.
    GltfPrimitive out;
    // A missing attribute becomes -1, so it can be tested like the unset indices of tinygltf,
    // which are negative too.
    auto attribute = [&](const char* name) -> int {
        auto it = p.attributes.find(name);
        return it == p.attributes.end() ? -1 : it->second;
    };
    const int position = attribute("POSITION");
    if (position < 0) return unexpected(fmt::format("{}: primitive without POSITION", what));
    auto positions = read_vectors<glm::vec3>(m, position, what + " POSITION", budget);
    if (!positions) return unexpected(positions.error());
    out.positions = std::move(*positions);
    // The other attributes and the indices are measured against this count, so POSITION has to be
    // read first.
    const std::size_t n = out.positions.size();

    // Reads an attribute into target, whose element type picks the vector type to read. A missing
    // attribute is a success and leaves target empty; one that is present must have exactly one
    // element per position.
    auto optional_attribute = [&](const char* name, auto& target) -> Result<void> {
        const int index = attribute(name);
        if (index < 0) return {};
        using V = typename std::decay_t<decltype(target)>::value_type;
        auto values = read_vectors<V>(m, index, what + " " + name, budget);
        if (!values) return unexpected(values.error());
        if (values->size() != n)
            return unexpected(fmt::format("{}: {} has {} elements for {} positions", what, name, values->size(), n));
        target = std::move(*values);
        return {};
    };
    if (auto r = optional_attribute("NORMAL", out.normals); !r) return unexpected(r.error());
    if (auto r = optional_attribute("TEXCOORD_0", out.uvs); !r) return unexpected(r.error());
    if (auto r = optional_attribute("TANGENT", out.tangents); !r) return unexpected(r.error());
    if (auto r = optional_attribute("WEIGHTS_0", out.weights); !r) return unexpected(r.error());
    if (const int joints = attribute("JOINTS_0"); joints >= 0) {
        // Four values per vertex come back as one flat run, so component c of vertex i sits at i *
        // 4 + c, and 10 vertices need 40 values.
        auto values = read_uints(m, joints, 4, what + " JOINTS_0", budget);
        if (!values) return unexpected(values.error());
        if (values->size() != n * 4) return unexpected(fmt::format("{}: JOINTS_0 count differs from POSITION", what));
        // the narrow copy stands beside the wide one for a moment
        if (auto charged = budget.charge(n, sizeof(glm::u16vec4), what + " JOINTS_0"); !charged)
            return unexpected(charged.error());
        out.joints.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            for (int c = 0; c < 4; ++c) {
                const std::uint32_t j = (*values)[i * 4 + std::size_t(c)];
                // Has to come before the cast to 16 bits, which would turn joint 65536 into joint
                // 0.
                if (j > 0xffff) return unexpected(fmt::format("{}: joint index {} is out of range", what, j));
                out.joints[i][c] = static_cast<std::uint16_t>(j);
            }
    }
    // Both counts were matched to the positions above, so comparing emptiness is enough to tell
    // whether one came without the other.
    if (out.joints.empty() != out.weights.empty())
        return unexpected(fmt::format("{}: JOINTS_0 and WEIGHTS_0 must come together", what));

    std::vector<std::uint32_t> indices;
    const bool indexed = p.indices >= 0;
    if (indexed) {
        auto values = read_uints(m, p.indices, 1, what + " indices", budget);
        if (!values) return unexpected(values.error());
        indices = std::move(*values);
        // Done before any triangle is built, so the strip and fan code below can copy indices
        // without looking at their range again.
        for (std::uint32_t i : indices)
            if (i >= n) return unexpected(fmt::format("{}: index {} is past the {} vertices", what, i, n));
    }
    // An empty index list means "vertices in order", so a primitive without
    // a triangle must not come out with one.
    const std::size_t corners = indexed ? indices.size() : n;
    // A negative mode counts as triangles, the glTF default. convert applies the same rule and
    // lets only triangles, strips and fans in here, so what is neither a list nor a strip below is
    // a fan.
    const int mode = p.mode < 0 ? TINYGLTF_MODE_TRIANGLES : p.mode;
    if (mode == TINYGLTF_MODE_TRIANGLES) {
        // A count of 0 passes this test, as 0 % 3 is 0, and is dropped by the corners == 0 check
        // that follows.
        if (corners % 3 != 0) return unexpected(fmt::format("{}: {} vertices do not make whole triangles", what, corners));
    } else if (corners < 3) {
        warnings.push_back(fmt::format("{}: a strip or fan of {} vertices makes no triangle; dropped", what, corners));
        return std::optional<GltfPrimitive>{};
    }
    if (corners == 0) {
        warnings.push_back(what + ": no vertices; dropped");
        return std::optional<GltfPrimitive>{};
    }
    if (mode == TINYGLTF_MODE_TRIANGLES) {
        out.indices = std::move(indices);
    } else {
        // Strips and fans become lists, so that every consumer sees one topology.
        if (auto charged = budget.charge(corners - 2, 3 * sizeof(std::uint32_t), what + " triangles"); !charged)
            return unexpected(charged.error());
        // A strip or fan without an index list gets the list 0, 1, 2, ... so that one loop serves
        // both cases.
        if (!indexed) {
            indices.resize(n);
            for (std::size_t i = 0; i < n; ++i) indices[i] = static_cast<std::uint32_t>(i);
        }
        // A strip or fan of 5 corners makes 3 triangles, hence 9 indices. There are at least 3
        // corners here, so the subtraction cannot wrap.
        out.indices.reserve((corners - 2) * 3);
        for (std::size_t i = 2; i < indices.size(); ++i) {
            if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
                // Every second triangle of a strip runs the other way round, so its last two
                // corners are swapped to keep one winding: corners 0 1 2 3 give (0, 1, 2) at i = 2
                // and (1, 3, 2) at i = 3.
                const bool odd = (i % 2) == 1;
                out.indices.insert(out.indices.end(), {indices[i - 2], indices[odd ? i : i - 1], indices[odd ? i - 1 : i]});
            } else {
                // A fan turns about its first corner: corners 0 1 2 3 give (0, 1, 2) and (0, 2,
                // 3).
                out.indices.insert(out.indices.end(), {indices[0], indices[i - 1], indices[i]});
            }
        }
    }
    // The file's material index stays valid in the result, because convert makes the materials one
    // for one in file order. A negative index leaves the primitive without a material.
    if (p.material >= 0) {
        if (static_cast<std::size_t>(p.material) >= m.materials.size())
            return unexpected(fmt::format("{}: material {} does not exist", what, p.material));
        out.material = static_cast<std::uint32_t>(p.material);
    }
    return std::optional<GltfPrimitive>{std::move(out)};
}

// ---- Materials and textures

GltfFilter filter_of(int f) {
    // Looks only at the half of the filter that works within one mip level; the half that chooses
    // between levels is read in TextureTable::use. Any other value comes out linear.
    return (f == TINYGLTF_TEXTURE_FILTER_NEAREST || f == TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST ||
            f == TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_LINEAR)
               ? GltfFilter::Nearest
               : GltfFilter::Linear;
}
GltfWrap wrap_of(int w) {
    // Values other than these two fall through to repeat, which is also the glTF default.
    if (w == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE) return GltfWrap::ClampToEdge;
    if (w == TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT) return GltfWrap::MirroredRepeat;
    return GltfWrap::Repeat;
}

// Fills GltfModel::textures on demand, as materials ask for them. The key in made is the file's
// texture with its colour space: texture 3 used as base colour and as normal map becomes two
// entries, while a second base colour use finds the first entry again. A texture that no material
// uses gets no entry. The table keeps references, so it must not outlive the two models.
struct TextureTable {
    const tinygltf::Model& m;
    GltfModel& out;
    std::map<std::pair<int, bool>, std::uint32_t> made;

    // Gives the reference a material stores, or an empty one when texture is negative, meaning the
    // slot is unused. The index in the result counts in out.textures and differs from the file's;
    // source_texture keeps the latter.
    Result<std::optional<GltfTextureRef>> use(int texture, int tex_coord, bool srgb, const std::string& what) {
        if (texture < 0) return std::optional<GltfTextureRef>{};
        if (static_cast<std::size_t>(texture) >= m.textures.size())
            return unexpected(fmt::format("{}: texture {} does not exist", what, texture));
        const tinygltf::Texture& t = m.textures[static_cast<std::size_t>(texture)];
        if (t.source < 0 || static_cast<std::size_t>(t.source) >= m.images.size())
            return unexpected(fmt::format("{}: texture {} has no image", what, texture));
        // The size before the push is the index the new entry will get, so a fresh key has to be
        // followed by exactly one push_back. The return for a bad sampler leaves a key without its
        // entry, and convert then gives up the whole model, this table included.
        auto [it, fresh] = made.try_emplace({texture, srgb}, static_cast<std::uint32_t>(out.textures.size()));
        if (fresh) {
            GltfTexture tex;
            // Images are converted one for one in file order, so the file's image index holds in
            // out.images too.
            tex.image = static_cast<std::uint32_t>(t.source);
            tex.srgb = srgb;
            tex.source_texture = static_cast<std::uint32_t>(texture);
            if (t.sampler >= 0) {
                if (static_cast<std::size_t>(t.sampler) >= m.samplers.size())
                    return unexpected(fmt::format("{}: sampler {} does not exist", what, t.sampler));
                const tinygltf::Sampler& s = m.samplers[static_cast<std::size_t>(t.sampler)];
                // A negative filter is one the file left unset.
                tex.sampler.mag_filter = s.magFilter < 0 ? GltfFilter::Linear : filter_of(s.magFilter);
                tex.sampler.min_filter = s.minFilter < 0 ? GltfFilter::Linear : filter_of(s.minFilter);
                // The end of the glTF filter name chooses between mip levels:
                // NEAREST_MIPMAP_LINEAR gives a min_filter of Nearest and a mipmap_filter of
                // Linear.
                tex.sampler.mipmap_filter = (s.minFilter == TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST ||
                                             s.minFilter == TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_NEAREST)
                                                ? GltfFilter::Nearest
                                                : GltfFilter::Linear;
                tex.sampler.wrap_s = wrap_of(s.wrapS);
                tex.sampler.wrap_t = wrap_of(s.wrapT);
            }
            out.textures.push_back(tex);
        }
        // A negative set is raised to 0 before the cast, which would turn -1 into 4294967295.
        return std::optional<GltfTextureRef>{GltfTextureRef{it->second, static_cast<std::uint32_t>(std::max(tex_coord, 0))}};
    }
};

Result<GltfMaterial> convert_material(const tinygltf::Material& mat, TextureTable& textures, const std::string& what,
                                      std::vector<std::string>& warnings) {
    // Copies the plain factors first, then sends each texture slot through the table shared by all
    // materials. A bad texture reference fails the model, whereas an unknown alpha mode only adds
    // a warning.
    GltfMaterial out;
    out.name = mat.name;
    const auto& pbr = mat.pbrMetallicRoughness;
    // Both bounds are needed: a short list leaves the remaining components at the defaults of
    // GltfMaterial, and a long one is cut after four.
    for (std::size_t i = 0; i < 4 && i < pbr.baseColorFactor.size(); ++i)
        out.base_color_factor[int(i)] = static_cast<float>(pbr.baseColorFactor[i]);
    out.metallic_factor = static_cast<float>(pbr.metallicFactor);
    out.roughness_factor = static_cast<float>(pbr.roughnessFactor);
    for (std::size_t i = 0; i < 3 && i < mat.emissiveFactor.size(); ++i)
        out.emissive_factor[int(i)] = static_cast<float>(mat.emissiveFactor[i]);
    out.normal_scale = static_cast<float>(mat.normalTexture.scale);
    out.alpha_cutoff = static_cast<float>(mat.alphaCutoff);
    out.double_sided = mat.doubleSided;
    if (mat.alphaMode == "MASK") out.alpha_mode = GltfAlphaMode::Mask;
    else if (mat.alphaMode == "BLEND") out.alpha_mode = GltfAlphaMode::Blend;
    else if (!mat.alphaMode.empty() && mat.alphaMode != "OPAQUE")
        warnings.push_back(fmt::format("{}: unknown alpha mode '{}', taken as opaque", what, mat.alphaMode));

    // One row per texture slot: what tinygltf read, where the result goes, and whether the slot
    // holds colour. The flag becomes part of the table's key, so it decides which slots can share
    // an entry.
    struct Use {
        const tinygltf::TextureInfo* info;
        std::optional<GltfTextureRef>* target;
        bool srgb;
    };
    // normalTexture has its own type in tinygltf; handled beside the others.
    const Use uses[] = {{&pbr.baseColorTexture, &out.base_color_texture, true},
                        {&pbr.metallicRoughnessTexture, &out.metallic_roughness_texture, false},
                        {&mat.emissiveTexture, &out.emissive_texture, true}};
    for (const Use& use : uses) {
        auto ref = textures.use(use.info->index, use.info->texCoord, use.srgb, what);
        if (!ref) return unexpected(ref.error());
        *use.target = *ref;
    }
    // Normals are data and not colour, so this use is linear.
    auto normal = textures.use(mat.normalTexture.index, mat.normalTexture.texCoord, false, what);
    if (!normal) return unexpected(normal.error());
    out.normal_texture = *normal;
    return out;
}

// Takes img as mutable because the pixel buffer is moved out of it and not copied; the tinygltf
// image no longer holds its pixels afterwards.
Result<GltfImage> convert_image(tinygltf::Image& img, const std::string& what) {
    // decode_image hands over RGBA8 only; anything else did not come through it.
    GltfImage out;
    out.name = img.name;
    // The signs are tested before the product, since a negative side cast to size_t would become
    // huge. An image of 2 by 2 must bring exactly 16 bytes.
    if (img.width <= 0 || img.height <= 0 || img.component != 4 || img.bits != 8 ||
        img.image.size() != std::size_t(img.width) * std::size_t(img.height) * 4)
        return unexpected(fmt::format("{}: image '{}' has no RGBA8 pixels", what, img.name));
    out.width = static_cast<std::uint32_t>(img.width);
    out.height = static_cast<std::uint32_t>(img.height);
    out.rgba = std::move(img.image);  // the pixels were charged once, as decoded
    return out;
}

// ---- Nodes

void decompose(const glm::mat4& matrix, GltfNode& node) {
    // glm matrices are stored by column: column 3 is the translation, and columns 0 to 2 are the
    // rotated axes, each stretched by its scale. The lengths of the axes therefore give the scale,
    // and dividing by it leaves the rotation.
    node.translation = glm::vec3(matrix[3]);
    glm::vec3 axes[3] = {glm::vec3(matrix[0]), glm::vec3(matrix[1]), glm::vec3(matrix[2])};
    node.scale = {glm::length(axes[0]), glm::length(axes[1]), glm::length(axes[2])};
    // Lengths are never negative, so a mirrored matrix shows only in its determinant. The flip is
    // put on x whichever axis was mirrored: axes (1,0,0), (0,-1,0), (0,0,1) give the scale
    // (-1,1,1) and a half turn about z, which multiply back to the same matrix. Without it the
    // columns would not form a rotation and quat_cast would give a wrong answer.
    if (glm::dot(glm::cross(axes[0], axes[1]), axes[2]) < 0.0f) node.scale.x = -node.scale.x;
    glm::mat3 rotation(1.0f);
    // An axis scaled to zero has no direction left to recover; it keeps the identity column, which
    // avoids a division by zero.
    for (int i = 0; i < 3; ++i)
        if (node.scale[i] != 0.0f) rotation[i] = axes[i] / node.scale[i];
    node.rotation = glm::normalize(glm::quat_cast(rotation));
}

Result<void> convert_nodes(const tinygltf::Model& m, GltfModel& out, std::size_t& visited) {
    // Works in two passes. The first copies each node and links parents and children both ways;
    // the second looks for cycles, which can only be done once all the parent links are in place.
    const std::size_t count = m.nodes.size();
    // Sized once before the loop: a node may list a child with a higher index, whose parent is
    // then set early, and the references node and c would dangle if the vector grew.
    out.nodes.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const tinygltf::Node& n = m.nodes[i];
        GltfNode& node = out.nodes[i];
        node.name = n.name;
        if (n.mesh >= 0) {
            if (static_cast<std::size_t>(n.mesh) >= m.meshes.size())
                return unexpected(fmt::format("node {}: mesh {} does not exist", i, n.mesh));
            node.mesh = static_cast<std::uint32_t>(n.mesh);
        }
        if (n.skin >= 0) {
            if (static_cast<std::size_t>(n.skin) >= m.skins.size())
                return unexpected(fmt::format("node {}: skin {} does not exist", i, n.skin));
            node.skin = static_cast<std::uint32_t>(n.skin);
        }
        // A full matrix wins over translation, rotation and scale. A list of any other length than
        // expected counts as absent and leaves the default, so a node with none of them has the
        // identity transform.
        if (n.matrix.size() == 16) {
            glm::mat4 matrix;
            // The file lists matrices column by column, so element 12 goes to matrix[3][0], the x
            // of the translation.
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) matrix[c][r] = static_cast<float>(n.matrix[std::size_t(c * 4 + r)]);
            decompose(matrix, node);
        } else {
            if (n.translation.size() == 3)
                node.translation = {float(n.translation[0]), float(n.translation[1]), float(n.translation[2])};
            // glTF writes a quaternion as x, y, z, w, while this glm constructor takes w first.
            if (n.rotation.size() == 4)
                node.rotation = glm::quat(float(n.rotation[3]), float(n.rotation[0]), float(n.rotation[1]), float(n.rotation[2]));
            if (n.scale.size() == 3) node.scale = {float(n.scale[0]), float(n.scale[1]), float(n.scale[2])};
        }
        for (int child : n.children) {
            if (child < 0 || static_cast<std::size_t>(child) >= count)
                return unexpected(fmt::format("node {}: child {} does not exist", i, child));
            GltfNode& c = out.nodes[static_cast<std::size_t>(child)];
            // Also catches a child that one node lists twice; the message then shows the same
            // parent for both. A node that lists itself passes here and is found by the cycle
            // check.
            if (c.parent) return unexpected(fmt::format("node {} has two parents ({} and {})", child, *c.parent, i));
            c.parent = static_cast<std::uint32_t>(i);
            node.children.push_back(static_cast<std::uint32_t>(child));
        }
    }
    // Single parents leave only one way to loop: a chain that never reaches a
    // root. Each walk up stops at a node already cleared, so every node is
    // stepped on at most twice, however long the chains.
    enum : std::uint8_t { Unseen, OnPath, Cleared };
    // Marks the end of a walk. It cannot clash with a node, since a file within the size limit has
    // no room for so many.
    constexpr std::uint32_t none = 0xffffffffu;
    std::vector<std::uint8_t> state(count, Unseen);
    auto parent_of = [&](std::uint32_t node) { return out.nodes[node].parent.value_or(none); };
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t at = static_cast<std::uint32_t>(i);
        // Follows the parents until a root or a node seen before. If 2 hangs below 1 and 1 below
        // 0, a walk from 2 marks all three and ends at none. If 0 and 1 are each other's parent,
        // the walk from 0 comes back to 0 while it is still OnPath, which is the cycle. Meeting a
        // Cleared node means that the rest of the chain is known to end at a root.
        while (at != none && state[at] == Unseen) {
            ++visited;
            state[at] = OnPath;
            at = parent_of(at);
        }
        if (at != none && state[at] == OnPath) return unexpected(fmt::format("node {} is part of a cycle", at));
        // Goes over the same chain again and stops where this walk began to meet older nodes. Left
        // as OnPath, these nodes would look like a cycle to the next walk that reaches them.
        for (std::uint32_t c = static_cast<std::uint32_t>(i); c != none && state[c] == OnPath; c = parent_of(c))
            state[c] = Cleared;
    }
    return {};
}

// Inverse-bind matrices by accessor, read once however many skins share one,
// and only as many as the skins that use it have joints.
struct InverseBinds {
    // The largest joint count among the skins that name each accessor. convert completes it before
    // the first skin is converted.
    std::map<int, std::size_t> wanted;
    std::map<int, std::vector<glm::mat4>> read;
};

Result<GltfSkin> convert_skin(const tinygltf::Model& m, const tinygltf::Skin& s, std::size_t index, InverseBinds& binds,
                              Budget& budget) {
    GltfSkin out;
    out.name = s.name;
    const std::string what = fmt::format("skin {}", index);
    for (int j : s.joints) {
        if (j < 0 || static_cast<std::size_t>(j) >= m.nodes.size())
            return unexpected(fmt::format("{}: joint node {} does not exist", what, j));
        out.joints.push_back(static_cast<std::uint32_t>(j));
    }
    if (s.skeleton >= 0) {
        if (static_cast<std::size_t>(s.skeleton) >= m.nodes.size())
            return unexpected(fmt::format("{}: skeleton node {} does not exist", what, s.skeleton));
        out.skeleton = static_cast<std::uint32_t>(s.skeleton);
    }
    if (s.inverseBindMatrices >= 0) {
        // The first skin to name an accessor reads it on behalf of the others. If skins of 20 and
        // 60 joints share one, 60 matrices are asked for even when the smaller skin comes first,
        // and that skin copies the first 20.
        auto it = binds.read.find(s.inverseBindMatrices);
        if (it == binds.read.end()) {
            auto matrices = read_matrices(m, s.inverseBindMatrices, what + " inverse bind matrices", budget,
                                          binds.wanted[s.inverseBindMatrices]);
            if (!matrices) return unexpected(matrices.error());
            it = binds.read.emplace(s.inverseBindMatrices, std::move(*matrices)).first;
        }
        // More matrices than joints are fine, as a larger skin may share the accessor; fewer would
        // leave joints without a matrix and take the copy below past the end.
        if (it->second.size() < out.joints.size())
            return unexpected(fmt::format("{}: {} inverse bind matrices for {} joints", what, it->second.size(), out.joints.size()));
        out.inverse_bind_matrices.assign(it->second.begin(), it->second.begin() + std::ptrdiff_t(out.joints.size()));
    } else {
        out.inverse_bind_matrices.assign(out.joints.size(), glm::mat4(1.0f));
    }
    return out;
}

Result<GltfAnimation> convert_animation(const tinygltf::Model& m, const tinygltf::Animation& a, std::size_t index,
                                        std::vector<std::string>& warnings, Budget& budget) {
    GltfAnimation out;
    out.name = a.name;
    for (std::size_t c = 0; c < a.channels.size(); ++c) {
        const tinygltf::AnimationChannel& ch = a.channels[c];
        const std::string what = fmt::format("animation {} channel {}", index, c);
        GltfChannel channel;
        // The path is tested first, so an unsupported channel is dropped without a look at its
        // node or sampler. A fault in a supported channel fails the whole model.
        if (ch.target_path == "translation") channel.path = GltfChannelPath::Translation;
        else if (ch.target_path == "rotation") channel.path = GltfChannelPath::Rotation;
        else if (ch.target_path == "scale") channel.path = GltfChannelPath::Scale;
        else {
            warnings.push_back(fmt::format("{}: '{}' channels are not supported; dropped", what, ch.target_path));
            continue;
        }
        if (ch.target_node < 0 || static_cast<std::size_t>(ch.target_node) >= m.nodes.size())
            return unexpected(fmt::format("{}: target node {} does not exist", what, ch.target_node));
        channel.node = static_cast<std::uint32_t>(ch.target_node);
        if (ch.sampler < 0 || static_cast<std::size_t>(ch.sampler) >= a.samplers.size())
            return unexpected(fmt::format("{}: sampler {} does not exist", what, ch.sampler));
        const tinygltf::AnimationSampler& s = a.samplers[static_cast<std::size_t>(ch.sampler)];
        // A sampler that names no interpolation is linear, as glTF defines it.
        if (s.interpolation.empty() || s.interpolation == "LINEAR") channel.interpolation = GltfInterpolation::Linear;
        else if (s.interpolation == "STEP") channel.interpolation = GltfInterpolation::Step;
        else if (s.interpolation == "CUBICSPLINE") channel.interpolation = GltfInterpolation::CubicSpline;
        else return unexpected(fmt::format("{}: unknown interpolation '{}'", what, s.interpolation));

        auto times = read_floats(m, s.input, 1, what + " input", budget);
        if (!times) return unexpected(times.error());
        // The duration below takes times.back(), which needs at least one key.
        if (times->empty()) return unexpected(fmt::format("{}: no key frames", what));
        // Equal neighbours pass: 0, 1, 1, 2 is accepted, and 0, 2, 1 is refused.
        for (std::size_t k = 1; k < times->size(); ++k)
            if ((*times)[k] < (*times)[k - 1]) return unexpected(fmt::format("{}: key times go backwards", what));
        channel.times = std::move(*times);

        // A rotation is a quaternion of four components; translation and scale have three,
        // although all of them are stored as vec4.
        const int components = channel.path == GltfChannelPath::Rotation ? 4 : 3;
        auto values = read_vectors<glm::vec4>(m, s.output, what + " output", budget, components);
        if (!values) return unexpected(values.error());
        const std::size_t per_key = channel.interpolation == GltfInterpolation::CubicSpline ? 3 : 1;
        // For 5 keys a cubic spline must bring 15 values, and the other modes 5.
        if (values->size() != channel.times.size() * per_key)
            return unexpected(fmt::format("{}: {} output values for {} keys", what, values->size(), channel.times.size()));
        channel.values = std::move(*values);
        // The times were checked to be in order, so the last is the largest.
        out.duration = std::max(out.duration, channel.times.back());
        out.channels.push_back(std::move(channel));
    }
    return out;
}

Result<GltfModel> convert(tinygltf::Model& m, Budget& budget, GltfLoadStats& stats) {
    // Goes through the parsed model section by section and ends at the first error. Scenes come
    // after nodes because they check parent links, and the joint check needs meshes, nodes and
    // skins. Apart from textures, which TextureTable renumbers, the top-level lists keep the
    // file's order and length, so an index from the file keeps its meaning.
    GltfModel out;
    TextureTable textures{m, out, {}};
    for (std::size_t i = 0; i < m.images.size(); ++i) {
        auto image = convert_image(m.images[i], fmt::format("image {}", i));
        if (!image) return unexpected(image.error());
        out.images.push_back(std::move(*image));
    }
    for (std::size_t i = 0; i < m.materials.size(); ++i) {
        auto material = convert_material(m.materials[i], textures, fmt::format("material {}", i), out.warnings);
        if (!material) return unexpected(material.error());
        out.materials.push_back(std::move(*material));
    }
    for (std::size_t i = 0; i < m.meshes.size(); ++i) {
        GltfMesh mesh;
        mesh.name = m.meshes[i].name;
        for (std::size_t p = 0; p < m.meshes[i].primitives.size(); ++p) {
            const tinygltf::Primitive& prim = m.meshes[i].primitives[p];
            const std::string what = fmt::format("mesh {} primitive {}", i, p);
            const int mode = prim.mode < 0 ? TINYGLTF_MODE_TRIANGLES : prim.mode;
            // Points and lines cost a warning and not the model. convert_primitive relies on this
            // filter, since it takes any mode that is not a list or a strip for a fan.
            if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP && mode != TINYGLTF_MODE_TRIANGLE_FAN) {
                out.warnings.push_back(what + ": not made of triangles; dropped");
                continue;
            }
            auto primitive = convert_primitive(m, prim, what, budget, out.warnings);
            if (!primitive) return unexpected(primitive.error());
            // The outer level was the error; the inner one is empty when the primitive made no
            // triangle and has already left its warning.
            if (*primitive) mesh.primitives.push_back(std::move(**primitive));
        }
        // Pushed even when no primitive is left, since nodes name meshes by index and a gap would
        // shift the ones after it.
        out.meshes.push_back(std::move(mesh));
    }
    if (auto r = convert_nodes(m, out, stats.nodes_visited); !r) return unexpected(r.error());
    InverseBinds binds;
    for (const tinygltf::Skin& skin : m.skins)
        if (skin.inverseBindMatrices >= 0) {
            // A new accessor starts at 0, so skins of 20, 60 and 35 joints that share it leave 60.
            // This has to cover all skins before the next loop, where the first one reads for the
            // rest.
            std::size_t& wanted = binds.wanted[skin.inverseBindMatrices];
            wanted = std::max(wanted, skin.joints.size());
        }
    for (std::size_t i = 0; i < m.skins.size(); ++i) {
        auto skin = convert_skin(m, m.skins[i], i, binds, budget);
        if (!skin) return unexpected(skin.error());
        out.skins.push_back(std::move(*skin));
    }
    // A skinned mesh may only name joints its skin has. Each mesh's highest
    // joint is found once, however many nodes use the mesh.
    constexpr std::int32_t not_walked = -2, no_joints = -1;
    // One slot per mesh. The two marks are negative and so lie outside the real joints, 0 to
    // 65535: not_walked asks for the scan below, and no_joints says that the scan found none.
    std::vector<std::int32_t> highest_joint(out.meshes.size(), not_walked);
    for (std::size_t i = 0; i < out.nodes.size(); ++i) {
        const GltfNode& node = out.nodes[i];
        if (!node.mesh || !node.skin) continue;
        // convert_nodes checked both indices against the file's lists, and meshes and skins have
        // kept those lengths, so they need no check here.
        std::int32_t& highest = highest_joint[*node.mesh];
        if (highest == not_walked) {
            highest = no_joints;
            for (const GltfPrimitive& p : out.meshes[*node.mesh].primitives)
                for (const glm::u16vec4& j : p.joints) {
                    stats.joint_indices_checked += 4;
                    highest = std::max({highest, std::int32_t(j[0]), std::int32_t(j[1]), std::int32_t(j[2]), std::int32_t(j[3])});
                }
        }
        ++stats.joint_indices_checked;
        const std::size_t joints = out.skins[*node.skin].joints.size();
        // Joints count from 0, so a highest joint of 31 needs a skin of at least 32. The no_joints
        // mark has to be ruled out first, because -1 cast to size_t exceeds any count.
        if (highest != no_joints && std::size_t(highest) >= joints)
            return unexpected(fmt::format("node {}: joint {} is past the {} joints of skin {}", i, highest, joints, *node.skin));
    }
    for (std::size_t i = 0; i < m.scenes.size(); ++i) {
        GltfScene scene;
        scene.name = m.scenes[i].name;
        for (int root : m.scenes[i].nodes) {
            if (root < 0 || static_cast<std::size_t>(root) >= out.nodes.size())
                return unexpected(fmt::format("scene {}: node {} does not exist", i, root));
            // Uses the parent links made by convert_nodes. A node that is both a scene root and a
            // child could be reached twice when the scene is walked.
            if (out.nodes[static_cast<std::size_t>(root)].parent)
                return unexpected(fmt::format("scene {}: node {} is not a root", i, root));
            scene.roots.push_back(static_cast<std::uint32_t>(root));
        }
        out.scenes.push_back(std::move(scene));
    }
    if (m.defaultScene >= 0) {
        if (static_cast<std::size_t>(m.defaultScene) >= out.scenes.size())
            return unexpected(fmt::format("default scene {} does not exist", m.defaultScene));
        out.default_scene = static_cast<std::uint32_t>(m.defaultScene);
    }
    for (std::size_t i = 0; i < m.animations.size(); ++i) {
        auto animation = convert_animation(m, m.animations[i], i, out.warnings, budget);
        if (!animation) return unexpected(animation.error());
        out.animations.push_back(std::move(*animation));
    }
    return out;
}

// The texts gathered in err and warn can end in a newline, which would break up the log line; only
// the end is trimmed, so inner line breaks stay.
std::string trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The JSON of a .gltf file, or the JSON chunk of a GLB (whole file when the
// header is broken: tinygltf then refuses it on its own).
std::string_view json_text(std::span<const std::uint8_t> bytes, bool binary) {
    const char* text = reinterpret_cast<const char*>(bytes.data());
    if (!binary) return {text, bytes.size()};
    // A GLB opens with a 12-byte header, followed by the chunk's length and type of 4 bytes each.
    // The length is therefore at byte 12 and the text at byte 20, and both must exist before they
    // are read.
    if (bytes.size() < 20) return {};
    std::uint32_t length = 0;
    std::memcpy(&length, bytes.data() + 12, 4);  // GLB is little-endian, as are we
    // Written as a subtraction, which cannot wrap after the size check above, while 20 + length
    // could in 32 bits.
    if (length > bytes.size() - 20) return {};
    return {text + 20, length};
}

// The deepest nesting of arrays and objects, counting no further than one
// past `limit`; brackets inside strings do not count.
std::uint32_t nesting_depth(std::string_view json, std::uint32_t limit) {
    // Keeps a counter and two flags and does not recurse, so deep nesting takes no extra stack
    // here.
    std::uint32_t depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (char c : json) {
        if (in_string) {
            // The byte after a backslash is passed over whatever it is: an escaped quote does not
            // end the string, and the second of two backslashes does not escape the quote behind
            // it.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // With a limit of 64 this returns 65 at the first bracket too many, which is all that
            // load_gltf tests for.
            if (deepest > limit) break;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closing bracket with nothing open is ignored, so the count cannot wrap below 0;
            // refusing such text is left to the parser.
            --depth;
        }
    }
    return deepest;
}

// ---- What reading the JSON costs

// tinygltf builds a tree of the whole text, then its objects from the tree,
// and we build ours from those: an element of three bytes ("{},") costs
// kilobytes. The cost is counted here, in one pass that builds nothing, and
// charged before tinygltf sees the text. Measured against what is really held
// (the gltf tests count every allocation), with room to spare.
constexpr std::size_t value_bytes = 384;        // any value: its node in the tree and tinygltf's copy
constexpr std::size_t member_bytes = 512;       // a key: its map entry in the tree and in tinygltf's maps
constexpr std::size_t text_byte_bytes = 6;      // each byte of a text or key, held several times over
// Growing from n entries to 2n keeps the old block beside the new one while the entries move,
// which is room for 3n.
constexpr std::size_t growth = 3;               // a vector that doubles holds both blocks for a moment

// Where an object stands in the document, as far as this decides what the arrays inside it are
// made of. Other has no table, so arrays there add no charge per element.
enum class JsonRole : std::uint8_t { Other, Root, RootExtensions, Lights, Mesh, Animation };

// One row of the tables below. An array found under key costs bytes for each element, on top of
// the general charge for a value, and objects in it take on role, which picks the table for their
// own keys.
struct ElementKind {
    std::string_view key;
    std::size_t bytes;  // tinygltf's object and ours, each in a vector that grows
    JsonRole role = JsonRole::Other;
};

// Looked up for keys of the root object only. The same word deeper down does not match: "nodes"
// inside a scene holds plain numbers, and its object has the role Other. The sizes come from
// sizeof, so they follow the structs when fields are added.
constexpr ElementKind top_level_kinds[] = {
    {"accessors", growth * sizeof(tinygltf::Accessor)},
    {"animations", growth * (sizeof(tinygltf::Animation) + sizeof(GltfAnimation)), JsonRole::Animation},
    {"buffers", growth * sizeof(tinygltf::Buffer)},
    {"bufferViews", growth * sizeof(tinygltf::BufferView)},
    {"cameras", growth * sizeof(tinygltf::Camera)},
    {"images", growth * (sizeof(tinygltf::Image) + sizeof(GltfImage))},
    {"materials", growth * (sizeof(tinygltf::Material) + sizeof(GltfMaterial))},
    {"meshes", growth * (sizeof(tinygltf::Mesh) + sizeof(GltfMesh)), JsonRole::Mesh},
    {"nodes", growth * (sizeof(tinygltf::Node) + sizeof(GltfNode))},
    {"samplers", growth * sizeof(tinygltf::Sampler)},
    {"scenes", growth * (sizeof(tinygltf::Scene) + sizeof(GltfScene))},
    {"skins", growth * (sizeof(tinygltf::Skin) + sizeof(GltfSkin))},
    // a texture is made once for each colour space a material uses it in
    {"textures", growth * (sizeof(tinygltf::Texture) + 2 * sizeof(GltfTexture))},
};
constexpr ElementKind mesh_kinds[] = {{"primitives", growth * (sizeof(tinygltf::Primitive) + sizeof(GltfPrimitive))}};
// The samplers of an animation are another type than the texture samplers at the top level; the
// role of the enclosing object keeps the two apart.
constexpr ElementKind animation_kinds[] = {
    {"channels", growth * (sizeof(tinygltf::AnimationChannel) + sizeof(GltfChannel))},
    {"samplers", growth * sizeof(tinygltf::AnimationSampler)},
};
constexpr ElementKind lights_kinds[] = {{"lights", growth * sizeof(tinygltf::Light)}};

// nlohmann's SAX events over the text; stops as soon as the cost passes `limit`.
class JsonCost {
public:
    // The parser calls one method per event and stops at the first that returns false. Values and
    // keys add to bytes as they pass, while stack_ mirrors the open containers so that place can
    // tell from the parent what an element will become.
    explicit JsonCost(std::size_t limit) : limit_(limit) {}

    // After an early stop this is the sum that first passed the limit, and not the cost of the
    // whole text.
    std::size_t bytes = 0;
    std::size_t values = 0;
    bool over = false;

    // Literals and numbers have no text that is held several times over, so they pay only the
    // fixed part; strings add their length.
    bool null() { return scalar(0); }
    bool boolean(bool) { return scalar(0); }
    bool number_integer(std::int64_t) { return scalar(0); }
    bool number_unsigned(std::uint64_t) { return scalar(0); }
    bool number_float(double, const std::string&) { return scalar(0); }
    bool string(std::string& text) { return scalar(text.size()); }
    bool binary(nlohmann::json::binary_t&) { return scalar(0); }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& key) {
        // A key comes only inside an open object, so the stack is not empty here.
        Frame& object = stack_.back();
        // only the few objects whose keys decide what their members become keep them
        if (object.role != JsonRole::Other) object.key = key;
        return add(member_bytes + text_byte_bytes * key.size());
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    struct Frame {
        bool object = false;
        JsonRole role = JsonRole::Other;  // of this object, or of an array's elements
        std::size_t element_bytes = 0;    // an array's, on top of each element's own
        std::string key;                  // an object's current key, when its role needs it
    };

    bool add(std::size_t more) {
        // At 384 bytes each, the default limit of 64 MiB has room for 174762 bare values; one more
        // sets over and ends the pass.
        bytes += more;
        if (bytes > limit_) over = true;
        return !over;
    }
    // What a value costs where it stands, and the frame it opens if it is a container.
    Frame place(bool object) {
        // Called before the new frame is pushed, so the top of the stack is its parent. For
        // {"meshes":[{"primitives":[{}]}]} the root gets Root, the first array takes Mesh and its
        // element cost from top_level_kinds, the object in it inherits Mesh, and "primitives" is
        // then found in mesh_kinds. The keys cost 512 + 6 * 6 = 548 and 512 + 6 * 10 = 572 bytes.
        Frame frame;
        frame.object = object;
        if (stack_.empty()) {
            frame.role = JsonRole::Root;
            return frame;
        }
        const Frame& parent = stack_.back();
        // An object in an array takes the role that the array got from its key. An array directly
        // inside an array gets neither role nor element cost.
        if (!parent.object) {
            if (object) frame.role = parent.role;
            return frame;
        }
        auto kinds_of = [](JsonRole role) -> std::span<const ElementKind> {
            switch (role) {
            case JsonRole::Root: return top_level_kinds;
            case JsonRole::Mesh: return mesh_kinds;
            case JsonRole::Animation: return animation_kinds;
            case JsonRole::Lights: return lights_kinds;
            default: return {};
            }
        };
        if (!object) {
            // The price is only stored with the array here; each element pays it later, through
            // element_bytes. An unlisted key leaves the frame at Other with a price of 0.
            for (const ElementKind& kind : kinds_of(parent.role))
                if (kind.key == parent.key) {
                    frame.role = kind.role;
                    frame.element_bytes = kind.bytes;
                }
        } else if (parent.role == JsonRole::Root && parent.key == "extensions") {
            // Lights lie at extensions, KHR_lights_punctual, lights. Two roles follow that path
            // one step at a time, so the same keys elsewhere are not taken for it.
            frame.role = JsonRole::RootExtensions;
        } else if (parent.role == JsonRole::RootExtensions && parent.key == "KHR_lights_punctual") {
            frame.role = JsonRole::Lights;
        }
        return frame;
    }
    std::size_t element_bytes() const {
        // The extra charge of the enclosing array. The root and the members of an object have
        // none, as their parent is not an array.
        return !stack_.empty() && !stack_.back().object ? stack_.back().element_bytes : 0;
    }
    bool scalar(std::size_t text_bytes) {
        ++values;
        // The string "walk" as an object's member costs 384 + 6 * 4 = 408 bytes, besides what its
        // key cost.
        return add(value_bytes + element_bytes() + text_byte_bytes * text_bytes);
    }
    bool open(bool object) {
        ++values;
        // place and element_bytes both look at the parent, so the push has to come last. If the
        // charge fails nothing is pushed, which is consistent because the parser stops and sends
        // no matching end.
        Frame frame = place(object);
        if (!add(value_bytes + element_bytes())) return false;
        stack_.push_back(std::move(frame));
        return true;
    }
    bool close() {
        // An end event follows only an open that pushed its frame, so there is one to remove.
        stack_.pop_back();
        return true;
    }

    std::size_t limit_;
    std::vector<Frame> stack_;
};

}  // namespace

Result<GltfModel> load_gltf(std::span<const std::uint8_t> bytes, std::string_view what, const GltfLimits& limits,
                            GltfLoadStats* stats_out) {
    // The checks run from cheap to costly: size, nesting, then the price of the JSON. Only after
    // these does tinygltf build anything, and convert then checks and copies what it built. The
    // numbers gather in a local, since the caller may pass no stats.
    GltfLoadStats stats;
    Budget budget{limits.max_decoded_bytes};
    // Takes the budget's counters as they stand at the call, so it must run on each way out and
    // after the last charge.
    auto report = [&] {
        stats.decoded_bytes = budget.used;
        stats.accessor_reads = budget.reads;
        if (stats_out) *stats_out = stats;
    };
    // The common way out for failures: it fills in the stats, logs the reason and returns it with
    // the model's name in front.
    auto fail = [&](const std::string& reason) -> Result<GltfModel> {
        report();
        log::error(LOG_TARGET, "Cannot load {}: {}", what, reason);
        return unexpected(fmt::format("{}: {}", what, reason));
    };
    if (bytes.empty()) return fail("empty file");
    // Keeps the size well within unsigned int, the type that tinygltf's load calls take, so the
    // casts below lose nothing.
    if (bytes.size() > 0x7fffffffu) return fail("file too large");

    // The length is tested first, so the comparison does not read past a shorter file.
    const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    const std::string_view json = json_text(bytes, binary);
    stats.json_depth = nesting_depth(json, limits.max_json_depth);
    if (stats.json_depth > limits.max_json_depth)
        return fail(fmt::format("the JSON nests deeper than {} levels", limits.max_json_depth));
    // A JSON that does not parse is left to tinygltf, which says why.
    JsonCost cost(budget.limit);
    (void)nlohmann::json::sax_parse(json.begin(), json.end(), &cost, nlohmann::json::input_format_t::json,
                                    /*strict=*/false);
    // tinygltf copies a GLB's binary chunk into its first buffer.
    const std::size_t binary_chunk = binary ? bytes.size() - std::min(bytes.size(), json.size() + 20) : 0;
    stats.json_values = cost.values;
    // The JSON and the binary chunk have to fit together: a cost of 40 MiB and a chunk of 30 MiB
    // each stay under 64 MiB, but their sum does not.
    if (cost.over || cost.bytes + binary_chunk > budget.limit)
        return fail(fmt::format("reading its JSON ({} values and more) would pass the model's limit of {} MiB",
                                cost.values, budget.limit >> 20));
    stats.json_bytes = cost.bytes + binary_chunk;
    // Added directly and not through charge, because the sum has just been compared with the
    // limit. Images and accessor reads draw on what remains.
    budget.used += stats.json_bytes;

    RefusedFiles refused;
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    // Holds pointers to locals of this function, so those must stay in place until the load call
    // returns. Images are charged to the same budget as the JSON.
    detail::ImageContext images{&model, &budget, limits.max_image_side, &stats.image_decoder_runs};
    loader.SetImageLoader(decode_image, &images);
    loader.SetFsCallbacks(tinygltf::FsCallbacks{refuse_exists, keep_path, refuse_read, refuse_write, &refused});
    std::string err, warn;
    const bool ok = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(),
                                                         static_cast<unsigned int>(bytes.size()), "")
                           : loader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<unsigned int>(bytes.size()), "");
    // Tested before ok, so a file that names external data fails even if the load call reports
    // success, and the message names that data and not a follow-up error.
    if (!refused.names.empty())
        return fail(fmt::format("refers to the external file '{}'; only embedded data is accepted", refused.names.front()));
    if (!ok) return fail(err.empty() ? std::string("not a glTF file") : trim(err));

    // Takes the model as mutable and empties its images, so their pixels must not be read from it
    // afterwards.
    auto converted = convert(model, budget, stats);
    if (!converted) return fail(converted.error());
    report();
    // Warnings are logged only for a load that succeeded; a failed one reports its error alone.
    // They also stay in the model for the caller.
    if (!warn.empty()) converted->warnings.push_back(trim(warn));
    for (const std::string& w : converted->warnings) log::warn(LOG_TARGET, "{}: {}", what, w);
    return converted;
}

// An index past the end gets the fallback name as well. Nothing here makes names unique, so two
// nodes may share one.
std::string node_name(const GltfModel& model, std::uint32_t node) {
    if (node < model.nodes.size() && !model.nodes[node].name.empty()) return model.nodes[node].name;
    return fmt::format("Node{}", node);
}

std::uint32_t root_of(const GltfModel& model, std::uint32_t node) {
    // Cycles are refused at load, so the walk ends.
    while (node < model.nodes.size() && model.nodes[node].parent) node = *model.nodes[node].parent;
    // A root, or an index past the end, comes back unchanged.
    return node;
}

std::optional<std::vector<std::string>> node_path(const GltfModel& model, std::uint32_t ancestor, std::uint32_t node) {
    // Climbs from node to ancestor and collects names on the way, so they arrive in reverse. With
    // "Leg" below "Hip" below "Root", the path from "Root" to "Leg" is gathered as Leg, Hip and
    // turned into Hip, Leg; the ancestor's own name is left out.
    std::vector<std::string> path;
    std::uint32_t at = node;
    while (at != ancestor) {
        // Reaching a root without meeting ancestor means that node lies in another tree or not
        // below it. The range check comes first because it guards the lookup.
        if (at >= model.nodes.size() || !model.nodes[at].parent) return std::nullopt;
        path.push_back(node_name(model, at));
        at = *model.nodes[at].parent;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

glm::mat4 node_local_matrix(const GltfNode& node) {
    // Builds translation * rotation * scale without full matrix products: scaling the columns of
    // the rotation applies the scale first, and writing column 3 last leaves the translation
    // unscaled.
    glm::mat4 m = glm::mat4_cast(node.rotation);
    m[0] *= node.scale.x;
    m[1] *= node.scale.y;
    m[2] *= node.scale.z;
    m[3] = glm::vec4(node.translation, 1.0f);
    return m;
}

}  // namespace engine::gltf
