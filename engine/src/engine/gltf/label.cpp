/*
 * Parses the label part of an asset path and checks it against a loaded model. split_asset_path
 * cuts the path at the first '#', parse_label turns a label into a kind and an index by syntax
 * alone, and resolve_label then compares the index with what count_of finds in the model. One
 * table of kinds serves both directions, from text to kind and back to text for the error message.
 */
#include <array>

#include <fmt/format.h>

#include "engine/gltf/gltf.hpp"

namespace engine::gltf {
namespace {

struct KindName {
    std::string_view name;
    GltfLabelKind kind;
};
// No name here is a prefix of another, so parse_label may settle on the first match; a new kind
// that breaks this would depend on its place in the table.
constexpr std::array<KindName, 7> kinds{{{"Scene", GltfLabelKind::Scene},
                                         {"Animation", GltfLabelKind::Animation},
                                         {"Mesh", GltfLabelKind::Mesh},
                                         {"Material", GltfLabelKind::Material},
                                         {"Skin", GltfLabelKind::Skin},
                                         {"Node", GltfLabelKind::Node},
                                         {"Texture", GltfLabelKind::Texture}}};

std::string_view kind_name(GltfLabelKind kind) {
    for (const KindName& k : kinds)
        if (k.kind == kind) return k.name;
    return "?";
}

std::size_t count_of(const GltfModel& model, GltfLabelKind kind) {
    switch (kind) {
        case GltfLabelKind::Scene: return model.scenes.size();
        case GltfLabelKind::Animation: return model.animations.size();
        case GltfLabelKind::Mesh: return model.meshes.size();
        case GltfLabelKind::Material: return model.materials.size();
        case GltfLabelKind::Skin: return model.skins.size();
        case GltfLabelKind::Node: return model.nodes.size();
        case GltfLabelKind::Texture: return model.textures.size();
    }
    return 0;
}

}  // namespace

std::optional<GltfLabel> parse_label(std::string_view label) {
    if (!label.empty() && label.front() == '#') label.remove_prefix(1);
    for (const KindName& k : kinds) {
        if (!label.starts_with(k.name)) continue;
        std::string_view digits = label.substr(k.name.size());
        // Nine digits reach at most 999999999, which fits 32 bits, so the sum below cannot wrap.
        if (digits.empty() || digits.size() > 9) return std::nullopt;
        // Keeps one spelling per index: "Mesh0" passes, "Mesh01" does not.
        if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
        std::uint32_t index = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            index = index * 10 + std::uint32_t(c - '0');
        }
        return GltfLabel{k.kind, index};
    }
    return std::nullopt;
}

AssetPathParts split_asset_path(std::string_view asset_path) {
    const std::size_t hash = asset_path.find('#');
    if (hash == std::string_view::npos) return {asset_path, {}};
    return {asset_path.substr(0, hash), asset_path.substr(hash + 1)};
}

Result<GltfLabel> resolve_label(const GltfModel& model, std::string_view label) {
    const std::optional<GltfLabel> parsed = parse_label(label);
    if (!parsed) return unexpected(fmt::format("'{}' is not a glTF label", label));
    const std::size_t count = count_of(model, parsed->kind);
    // Also catches a model with no part of the kind: "Skin0" fails when the count is 0.
    if (parsed->index >= count)
        return unexpected(fmt::format("label '{}' names {} {}, but the model has {}", label, kind_name(parsed->kind),
                                      parsed->index, count));
    return *parsed;
}

}  // namespace engine::gltf
