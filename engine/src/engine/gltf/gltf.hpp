#pragma once
// glTF 2.0 models imported into plain data: no GPU objects, no entities. The
// loader takes the file's bytes (GLB or JSON with base64 data URIs); a model
// that names an external file is refused, since every asset of ours is
// embedded.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_precision.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/result.hpp"

namespace engine::gltf {

struct GltfPrimitive {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;               // empty or one per position
    std::vector<glm::vec2> uvs;                   // TEXCOORD_0; empty or one per position
    std::vector<glm::vec4> tangents;              // empty or one per position (w: handedness)
    std::vector<glm::u16vec4> joints;             // JOINTS_0, indices into the skin's joints
    std::vector<glm::vec4> weights;               // WEIGHTS_0
    std::vector<std::uint32_t> indices;           // empty: vertices in order; always triangles
    std::optional<std::uint32_t> material;
};

struct GltfMesh {
    std::string name;
    // Triangle primitives only; others, and strips, fans or index lists that
    // make no triangle, are dropped with a warning.
    std::vector<GltfPrimitive> primitives;
};

enum class GltfAlphaMode : std::uint8_t { Opaque, Mask, Blend };

// A use of a texture by a material; `texture` indexes GltfModel::textures.
struct GltfTextureRef {
    std::uint32_t texture = 0;
    std::uint32_t tex_coord = 0;
};

struct GltfMaterial {
    std::string name;
    glm::vec4 base_color_factor{1.0f};  // linear RGBA
    std::optional<GltfTextureRef> base_color_texture;
    float metallic_factor = 1.0f;
    float roughness_factor = 1.0f;
    std::optional<GltfTextureRef> metallic_roughness_texture;
    std::optional<GltfTextureRef> normal_texture;
    float normal_scale = 1.0f;
    glm::vec3 emissive_factor{0.0f};
    std::optional<GltfTextureRef> emissive_texture;
    GltfAlphaMode alpha_mode = GltfAlphaMode::Opaque;
    float alpha_cutoff = 0.5f;
    bool double_sided = false;
};

enum class GltfFilter : std::uint8_t { Nearest, Linear };
enum class GltfWrap : std::uint8_t { Repeat, ClampToEdge, MirroredRepeat };

struct GltfSampler {
    GltfFilter mag_filter = GltfFilter::Linear;
    GltfFilter min_filter = GltfFilter::Linear;
    GltfFilter mipmap_filter = GltfFilter::Linear;
    GltfWrap wrap_s = GltfWrap::Repeat;
    GltfWrap wrap_t = GltfWrap::Repeat;
};

// Decoded pixels, RGBA8, rows from the top.
struct GltfImage {
    std::string name;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// One glTF texture as a material uses it. The colour space comes from the use
// (base colour and emissive: sRGB; normal and metallic-roughness: linear), so a
// glTF texture used both ways appears twice, once per space.
struct GltfTexture {
    std::uint32_t image = 0;
    GltfSampler sampler;
    bool srgb = true;
    std::uint32_t source_texture = 0;  // index in the file
};

struct GltfNode {
    std::string name;  // as in the file; may be empty (see node_name)
    std::optional<std::uint32_t> parent;
    std::vector<std::uint32_t> children;
    std::optional<std::uint32_t> mesh;
    std::optional<std::uint32_t> skin;
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
};

struct GltfScene {
    std::string name;
    std::vector<std::uint32_t> roots;
};

struct GltfSkin {
    std::string name;
    std::vector<std::uint32_t> joints;               // node indices
    std::vector<glm::mat4> inverse_bind_matrices;    // one per joint (identity when the file has none)
    std::optional<std::uint32_t> skeleton;
};

enum class GltfInterpolation : std::uint8_t { Step, Linear, CubicSpline };
enum class GltfChannelPath : std::uint8_t { Translation, Rotation, Scale };

// Values are (x, y, z, 0) for translation and scale and (x, y, z, w) for
// rotation. Cubic splines hold three per key: in-tangent, value, out-tangent.
struct GltfChannel {
    std::uint32_t node = 0;
    GltfChannelPath path = GltfChannelPath::Translation;
    GltfInterpolation interpolation = GltfInterpolation::Linear;
    std::vector<float> times;  // seconds, non-decreasing
    std::vector<glm::vec4> values;
};

struct GltfAnimation {
    std::string name;
    std::vector<GltfChannel> channels;  // morph-weight channels are dropped with a warning
    float duration = 0.0f;              // last key time over all channels
};

struct GltfModel {
    std::vector<GltfMesh> meshes;
    std::vector<GltfMaterial> materials;
    std::vector<GltfTexture> textures;
    std::vector<GltfImage> images;
    std::vector<GltfNode> nodes;
    std::vector<GltfScene> scenes;
    std::optional<std::uint32_t> default_scene;
    std::vector<GltfSkin> skins;
    std::vector<GltfAnimation> animations;
    std::vector<std::string> warnings;
};

// What one file may cost. The defaults hold every model the game ships many
// times over (the largest decodes to well under 1 MiB).
struct GltfLimits {
    // What reading the file holds, charged before it is made: the objects its
    // JSON becomes, accessor elements, and each image's decoding at its peak.
    std::size_t max_decoded_bytes = std::size_t(64) << 20;
    std::uint32_t max_image_side = 4096;
    // Arrays and objects inside one another, checked before the JSON parser
    // (which recurses) sees the text.
    std::uint32_t max_json_depth = 64;
};

// What a load did, filled in whether it succeeded or not.
struct GltfLoadStats {
    std::size_t decoded_bytes = 0;   // charged against GltfLimits::max_decoded_bytes
    std::uint32_t json_depth = 0;    // deepest nesting seen (the scan stops just past the cap)
    std::size_t nodes_visited = 0;   // steps of the hierarchy check
    std::size_t accessor_reads = 0;
    std::size_t json_values = 0;     // counted before the JSON parser sees the text (the count stops at the limit)
    std::size_t json_bytes = 0;      // the part of decoded_bytes charged for them (and a GLB's binary chunk)
    std::size_t joint_indices_checked = 0;
    std::size_t image_decoder_runs = 0;  // images handed to the image decoder (PNG alone gets there)
};

// `what` names the model in log lines and errors (usually its asset path).
Result<GltfModel> load_gltf(std::span<const std::uint8_t> bytes, std::string_view what = "glTF",
                            const GltfLimits& limits = {}, GltfLoadStats* stats = nullptr);

// The name a node goes by in the hierarchy: its own, or "Node<index>" when the
// file gives none. Scene instancing and animation targets both use it.
std::string node_name(const GltfModel& model, std::uint32_t node);

// The topmost ancestor of a node.
std::uint32_t root_of(const GltfModel& model, std::uint32_t node);

// Names from below `ancestor` down to `node` inclusive; empty when they are the
// same node; nothing when `ancestor` is not an ancestor of `node`.
std::optional<std::vector<std::string>> node_path(const GltfModel& model, std::uint32_t ancestor, std::uint32_t node);

// The local matrix of a node's TRS.
glm::mat4 node_local_matrix(const GltfNode& node);

// ---- Labelled sub-assets: "Scene0", "Animation3", "Mesh1"... (the part of
// an asset path after '#').

enum class GltfLabelKind : std::uint8_t { Scene, Animation, Mesh, Material, Skin, Node, Texture };

struct GltfLabel {
    GltfLabelKind kind = GltfLabelKind::Scene;
    std::uint32_t index = 0;
    friend bool operator==(const GltfLabel&, const GltfLabel&) = default;
};

// "Scene0" -> {Scene, 0}; a leading '#' is accepted. Nothing for anything else
// (unknown kind, missing or non-decimal index, leading zeros, overflow).
std::optional<GltfLabel> parse_label(std::string_view label);

// Splits "models/hero.glb#Animation2" into path and label (label without '#';
// empty when there is none).
struct AssetPathParts {
    std::string_view path;
    std::string_view label;
};
AssetPathParts split_asset_path(std::string_view asset_path);

// The label checked against the model: an error names the label and the count
// of parts of its kind.
Result<GltfLabel> resolve_label(const GltfModel& model, std::string_view label);

}  // namespace engine::gltf
