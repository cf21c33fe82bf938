/*
 * Turns effects newly put on visible characters, by applied abilities or by server responses, into
 * floating 3D texts. Each text is a small tree: a root that pops, rises and ages, a scale node
 * that answers to camera distance, and layers holding the text and its dark outline copies. The
 * root is spawned hidden and shown once mesh bounds arrive, because the layers can only be centred
 * from them. From then on the camera's position sets the scale and the outline offsets on each
 * run, while the root's elapsed time leads it to removal.
 */
#include "game_state/playing/3d/ability_effect_info.hpp"

#include "engine/ecs/hierarchy.hpp"
#include "game_state/common/localization/localization.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/world_schedule.hpp"
#include "rules/texts.hpp"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace velmorin::game_state::playing::three_d {

namespace {

using model::AbilityEffect;
using model::CharacterChange;
using model::NetworkServerResponse;

constexpr float pi = std::numbers::pi_v<float>;
// Serves three times: the growth from scale 0 to 1, the length of the first rise, and the rate of
// the final shrink.
constexpr float pop_seconds = 0.1f;
constexpr float shrink_from = 1.5f;
// Lies pop_seconds after shrink_from, which is just the time the shrink needs to bring the scale
// from 1 back to about 0. Change one of the three and the others must follow.
constexpr float removed_after = 1.6f;
constexpr float drift_seconds = 1.5f;
constexpr float drift_height = 0.2f;
constexpr float stack_step = 1.02f;
// The camera distance at which a text keeps exactly its base scale.
constexpr float readable_distance = 15.549206f;
constexpr engine::Color outline_color = engine::Color::srgb(0.02f, 0.02f, 0.04f, 1.0f);

// Unlit and free of fog, so a text keeps its colour whatever the light or distance; both faces are
// drawn, so the letters show from either side.
engine::StandardMaterial text_material(engine::Color color) {
    engine::StandardMaterial material;
    material.base_color = color;
    material.emissive = engine::to_linear(color);
    material.unlit = true;
    material.double_sided = true;
    material.cull_back_faces = false;
    material.fog_enabled = false;
    return material;
}

// Gives nothing unless the query yields a single camera. Callers then return early and the
// transforms keep their last values.
std::optional<glm::vec3> single_camera(
    engine::Query<const engine::GlobalTransform&, engine::With<engine::Camera3d>>& cameras) {
    auto camera = cameras.single();
    if (!camera) return std::nullopt;
    return std::get<0>(*camera).translation();
}

}  // namespace

engine::Color characteristic_text_color(model::CharacteristicKind kind) {
    using K = model::CharacteristicKind;
    switch (kind) {
        case K::PA: return engine::Color::srgb(0.35f, 0.65f, 1.0f, 1.0f);
        case K::PM: return engine::Color::srgb(0.45f, 1.0f, 0.35f, 1.0f);
        case K::PO: return engine::Color::srgb(0.55f, 0.75f, 1.0f, 1.0f);
        case K::Health: return engine::Color::srgb(1.0f, 0.45f, 0.25f, 1.0f);
        case K::Healing: return engine::Color::srgb(1.0f, 0.45f, 0.8f, 1.0f);
        default: return engine::Color::srgb(0.8f, 0.55f, 1.0f, 1.0f);
    }
}

// Damage of 12 reads "- 12" and a heal of 7 reads "+7"; characteristic changes, on a target or on
// the caster itself, take their wording from the rules' label. Anything else gives nullopt, which
// callers take as no text.
std::optional<EffectText> effect_text(const AbilityEffect& effect, common::Language language) {
    if (const auto* damage = effect.get_if<AbilityEffect::Damage>())
        return EffectText{"- " + std::to_string(damage->amount), engine::Color::srgb(1.0f, 0.2f, 0.2f, 1.0f)};
    if (const auto* heal = effect.get_if<AbilityEffect::Heal>())
        return EffectText{"+" + std::to_string(heal->amount), engine::Color::srgb(0.3f, 1.0f, 0.45f, 1.0f)};
    // Points into the effect, so no copy is made; it stays null when neither kind of
    // characteristic change matches.
    const model::Characteristic* changed = nullptr;
    if (const auto* change = effect.get_if<AbilityEffect::ChangeCharacteristic>()) changed = &change->characteristic;
    if (const auto* change = effect.get_if<AbilityEffect::ChangeCharacteristicSelf>()) changed = &change->characteristic;
    if (!changed) return std::nullopt;
    // "+2 Dodge" is the interface's "{value} Dodge"; "PA", "PM" and "PO" stay as they are.
    const common::LocalizedText label = common::make_localized_text(rules::characteristic_label(*changed)).second;
    return EffectText{common::render_localized_text(label, language), characteristic_text_color(changed->kind)};
}

// The first text ends its rise at 2.6, the second at 3.62 and the third at 4.64, so texts given
// together stand above one another.
float text_stack_height(std::uint32_t n) {
    return n == 0 ? 2.6f : 2.6f + stack_step * static_cast<float>(n);
}

// Depends on the camera alone, not on the character, so texts spawned in one run are parallel.
// Multiplying the camera's height by 4 tips them upwards. The half turn puts the front of the
// letters on the camera's side, in line with text_layer_offset, whose fallback takes local -Z as
// leading away from the camera.
glm::quat text_rotation(glm::vec3 camera) {
    const glm::vec3 direction{camera.x - 7.5f, 4.0f * camera.y, camera.z - 7.5f};
    const glm::quat facing = engine::Transform{}.looking_to(direction, {0.0f, 1.0f, 0.0f}).rotation;
    return facing * glm::angleAxis(pi, glm::vec3{0.0f, 1.0f, 0.0f});
}

// Grows with distance to offset perspective, within limits. With a base of 0.6, a camera nearer
// than about 12.4 gives 0.48, one at 15.549206 gives 0.6, and one beyond about 34.2 gives 1.32.
float text_distance_scale(float distance, float base_scale) {
    return std::clamp(distance / readable_distance, 0.8f, 2.2f) * base_scale;
}

// The text itself stays at zero. An outline copy is pushed 0.1 away from the camera, so the text
// is drawn in front of it, and 0.06 sideways at its own angle, so its edge shows around the
// letters. The result is in the scale node's space and therefore shrinks and grows with the text.
glm::vec3 text_layer_offset(const AbilityEffectTextLayer& layer, glm::quat parent_rotation, glm::vec3 parent,
                            glm::vec3 camera) {
    if (layer.kind == 0) return glm::vec3{0.0f};
    // Guards both divisions: a camera at the text's own position gives no view direction, and a
    // view straight along local y leaves s with no length. Either case, or a length that is not
    // finite, takes the fallback axis.
    auto normalised = [](glm::vec3 v, glm::vec3 fallback) {
        const float length = glm::length(v);
        return length > 1e-6f && std::isfinite(length) ? v / length : fallback;
    };
    // Here v is the view direction and s is level and perpendicular to it; their cross product
    // completes the circle's plane. With v = (0, 0, -1), s is (-1, 0, 0), so angle 0 gives (-0.06,
    // 0, -0.1) and a quarter turn gives (0, 0.06, -0.1).
    const glm::vec3 v = normalised(glm::inverse(parent_rotation) * (parent - camera), {0.0f, 0.0f, -1.0f});
    const glm::vec3 s = normalised({v.z, 0.0f, -v.x}, {1.0f, 0.0f, 0.0f});
    return 0.1f * v + 0.06f * (std::cos(layer.angle) * s + std::sin(layer.angle) * glm::cross(v, s));
}

// Appends to out, so several lists can be gathered in a row. Order matters, as it later decides
// the stacking height. A change whose character is not in the query is dropped, which is how
// hidden enemies stay without text.
void collect_characteristic_change_texts(const std::vector<CharacterChange>& changes, TextCharacters& characters,
                                         common::Language language, std::vector<CharacteristicChangeText>& out) {
    for (const CharacterChange& change : changes) {
        const auto* added = change.get_if<CharacterChange::NewAbilityEffectReceived>();
        if (!added) continue;
        std::optional<engine::Entity> found;
        for (auto [entity, position, character] : characters) {
            if (character.id == added->id) found = entity;
        }
        if (!found) continue;
        if (std::optional<EffectText> text = effect_text(added->effect, language))
            out.push_back(CharacteristicChangeText{std::move(text->text), *found, text->color});
    }
}

namespace {

void spawn_character_ability_effect_info(
    engine::Commands commands,
    engine::Query<const AbilityActionComponent&, const AbilityActionState&, engine::Changed<AbilityActionState>> actions,
    engine::MessageReader<network::NetworkServerResponseEvent> responses, TextCharacters characters,
    engine::Query<const engine::Transform&, engine::With<engine::Camera3d>> cameras,
    engine::Res<common::AssetsResource> assets,
    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
    std::optional<engine::Res<common::SettingsResource>> settings) {
    const common::Language language = settings ? (*settings)->language : common::Language::English;
    std::vector<CharacteristicChangeText> texts;
    // The Changed filter keeps an action that simply stays Applied from giving its texts again on
    // later runs. Actions are gathered before responses, so their texts take the lower places in a
    // stack.
    for (auto [action, state] : actions) {
        if (state == AbilityActionState::Applied)
            collect_characteristic_change_texts(action.character_changes, characters, language, texts);
    }
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        if (const auto* spawn = event.response.get_if<NetworkServerResponse::SpawnCharacter>())
            collect_characteristic_change_texts(spawn->changes, characters, language, texts);
        else if (const auto* move = event.response.get_if<NetworkServerResponse::MoveCharacter>())
            collect_characteristic_change_texts(move->changes, characters, language, texts);
        else if (const auto* turn = event.response.get_if<NetworkServerResponse::EndTurn>())
            collect_characteristic_change_texts(turn->changes, characters, language, texts);
    }
    if (texts.empty()) return;
    // Which way the texts face needs the one battle camera; without it this frame's texts are left out.
    auto camera = cameras.single();
    if (!camera) return;
    const glm::quat rotation = text_rotation(std::get<0>(*camera).translation);

    std::map<engine::Entity, std::uint32_t> stacked;
    for (CharacteristicChangeText& text : texts) {
        auto character = characters.get(text.character);
        if (!character) continue;
        const BoardPositionComponent& cell = std::get<1>(*character);
        std::uint32_t n = 0;
        // A character's first text inserts 0 and keeps n at 0; the next ones find the entry and
        // get 1, then 2. Characters count separately, and the map lasts for this run only.
        if (auto [slot, fresh] = stacked.try_emplace(text.character, 0); !fresh) n = ++slot->second;

        // The root stands on the cell and is not a child of the character, so it stays there if
        // the character moves on. Cells are one unit wide, with i along x and j along z.
        engine::Transform root = engine::Transform::from_xyz(static_cast<float>(cell.i), text_start_height,
                                                             static_cast<float>(cell.j));
        root.rotation = rotation;
        // The pop adds to the scale from run to run, so it has to start from zero.
        root.scale = glm::vec3{0.0f};
        const engine::Handle<engine::StandardMaterial> main = materials->add(text_material(text.color));
        // One outline material serves all the dark copies of this text.
        const engine::Handle<engine::StandardMaterial> outline = materials->add(text_material(outline_color));
        const engine::Text3d mesh{text.text, assets->font, {engine::kText3dEmSize, 0.08f, 20}};
        commands
            .spawn(root, engine::Visibility::Hidden, AbilityEffectCharacteristicChange{},
                   MovementY{MovementMode::Timed, pop_seconds, text_start_height, text_stack_height(n)})
            .with_children([&](engine::ChildSpawner& children) {
                // Distance scaling gets a node of its own, so it multiplies with the root's pop
                // and shrink; on a single node the two systems would overwrite each other's scale.
                children
                    .spawn(engine::Transform::from_scale(glm::vec3{text_base_scale}), engine::Visibility::Inherited,
                           AbilityEffectTextScale{text_base_scale})
                    .with_children([&](engine::ChildSpawner& layers) {
                        layers.spawn(mesh, engine::MeshMaterial3d{main}, engine::Transform{},
                                     engine::Visibility::Inherited, engine::NotShadowCaster{}, AbilityEffectTextInfo{},
                                     AbilityEffectTextLayer{0, 0.0f, {0.0f, 0.0f}});
                        // Steps of pi / 6 set the copies 30 degrees apart, from 0 to 330, closing
                        // the circle for exactly twelve copies. Another text_outline_copies needs
                        // another step.
                        for (std::uint32_t k = 0; k < text_outline_copies; ++k)
                            layers.spawn(mesh, engine::MeshMaterial3d{outline}, engine::Transform{},
                                         engine::Visibility::Inherited, engine::NotShadowCaster{},
                                         AbilityEffectTextInfo{},
                                         AbilityEffectTextLayer{1, static_cast<float>(k) * pi / 6.0f, {0.0f, 0.0f}});
                    });
            });
    }
}

// Each text passes through pop, hold, shrink and removal, chosen by its age at the start of the
// run. The age counts from spawning, so time spent hidden while the mesh is built is included.
void handle_character_characteristic_change_info_display(
    engine::Commands commands, engine::Res<engine::Time> time,
    engine::Query<engine::Entity, engine::Mut<AbilityEffectCharacteristicChange>, engine::Mut<engine::Transform>,
                  const MovementY*>
        texts) {
    const float dt = time->delta_secs();
    for (auto [entity, text, transform, rise] : texts) {
        const float t = text.read().elapsed;
        if (t < pop_seconds) {
            // At 60 frames a second each run adds about 0.17, so full size takes about six runs.
            // Any overshoot is corrected by the hold branch, which sets the scale to exactly 1.
            transform->scale += glm::vec3{dt / pop_seconds};
        } else if (t > removed_after) {
            // Tested before the shrink, since an age above 1.6 is also above 1.5 and would
            // otherwise go on shrinking without end.
            commands.entity(entity).insert(common::RemovedEntity{});
            continue;
        } else if (t > shrink_from) {
            transform->scale -= glm::vec3{dt / pop_seconds};
        } else {
            // Waits until the first MovementY is gone, so the drift does not cut the rise short,
            // and starts from the height reached, whatever the text's place in the stack. Begun at
            // about 0.1 and lasting 1.5 seconds, it carries the text to about its removal.
            if (!rise) {
                const float y = transform.read().translation.y;
                commands.entity(entity).insert(MovementY{MovementMode::Timed, drift_seconds, y, y + drift_height});
            }
            transform->scale = glm::vec3{1.0f};
        }
        text->elapsed = t + dt;
    }
}

// Works on layers that have just received their bounds, which is when the mesh's size is first
// known. It only stores the centre; the outline system applies it.
void center_character_characteristic_change_info_display(
    engine::Query<engine::Mut<AbilityEffectTextLayer>, const engine::Text3dBounds&, engine::With<AbilityEffectTextInfo>,
                  engine::Added<engine::Text3dBounds>>
        built,
    engine::Query<engine::Mut<engine::Visibility>, engine::With<AbilityEffectCharacteristicChange>> roots) {
    bool any = false;
    for (auto [layer, bounds] : built) {
        const glm::vec3 center = bounds.center();
        // Depth is left out, so centring moves a layer across and up but not towards the camera.
        layer->center = {center.x, center.y};
        any = true;
    }
    // Leaves the roots' visibility untouched on runs where no mesh was finished.
    if (!any) return;
    for (auto [visibility] : roots) *visibility = engine::Visibility::Visible;
}

void scale_character_characteristic_change_info_with_distance(
    engine::Query<const engine::GlobalTransform&, engine::With<engine::Camera3d>> cameras,
    engine::Query<engine::Mut<engine::Transform>, const engine::GlobalTransform&, const AbilityEffectTextScale&> nodes) {
    const std::optional<glm::vec3> camera = single_camera(cameras);
    if (!camera) return;
    for (auto [transform, global, scale] : nodes) {
        const float distance = glm::distance(*camera, global.translation());
        // Set from the base scale and not multiplied into the current one, so nothing builds up
        // from run to run.
        transform->scale = glm::vec3{text_distance_scale(distance, scale.base_scale)};
    }
}

// Runs over the text as well as its copies: the text's offset is zero, but it still needs
// centring. The camera may move at any time, so positions are worked out anew on each run.
void update_character_characteristic_change_info_outline(
    engine::Query<const engine::GlobalTransform&, engine::With<engine::Camera3d>> cameras,
    engine::Query<engine::Mut<engine::Transform>, const engine::Parent&, const AbilityEffectTextLayer&> layers,
    engine::Query<const engine::GlobalTransform&, engine::With<AbilityEffectTextScale>> parents) {
    const std::optional<glm::vec3> camera = single_camera(cameras);
    if (!camera) return;
    for (auto [transform, parent, layer] : layers) {
        const engine::GlobalTransform* global = parents.get(parent.get());
        if (!global) continue;
        const glm::quat rotation = global->compute_transform().rotation;
        const glm::vec3 offset = text_layer_offset(layer, rotation, global->translation(), *camera);
        // Subtracting the centre puts the middle of the mesh, not its origin, on the node. With a
        // centre of (0.5, 0.3) the text itself goes to (-0.5, -0.3, 0).
        transform->translation = {offset.x - layer.center.x, offset.y - layer.center.y, offset.z};
    }
}

}  // namespace

void register_ability_effect_info(engine::App& app) {
    using engine::system;
    // The outline system comes last because it reads the centres stored by the centring system;
    // run earlier, it would place a text that has just been shown off centre.
    app.add_systems(engine::Update,
                    world_systems(Playing3dPhase::Texts, system<spawn_character_ability_effect_info>(),
                                  system<handle_character_characteristic_change_info_display>(),
                                  system<center_character_characteristic_change_info_display>(),
                                  system<scale_character_characteristic_change_info_with_distance>(),
                                  system<update_character_characteristic_change_info_outline>()
                                      .after<center_character_characteristic_change_info_display>()
                                      .after<scale_character_characteristic_change_info_with_distance>()));
}

}  // namespace velmorin::game_state::playing::three_d
