#pragma once
// One clip at a time per character, chosen by its state; the end of a clip
// is signalled with `RemoveComponent<CharacterAnimation>`.
#include "engine/animation/clip.hpp"
#include "engine/animation/player.hpp"
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/scene/visibility.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"

#include <optional>
#include <map>
#include <utility>

namespace velmorin::game_state::playing::three_d {

// On a model's root: the entity below it that holds the animation player.
struct AnimationPlayerEntity {
    engine::Entity player = engine::Entity::placeholder();
};

// 0 attack, 1 walk, 2 death, 3 hit, 4 spawn, 5 idle: the clip numbers of every model.
struct CharacterAnimationDescriptor {
    std::uint8_t clip_number = 5;
    engine::Handle<engine::AnimationClip> clip;
    bool repeat = false;
    bool short_clip = false;
    bool death = false;
    bool operator==(const CharacterAnimationDescriptor&) const = default;
};
// A further request, promoted as soon as the waiting one has started.
struct CharacterNextAnimationDescriptor {
    CharacterAnimationDescriptor descriptor;
};

// A short clip counts as finished this long after its start.
inline constexpr float short_clip_seconds = 0.5f;
// Where a finished clip holds its pose.
inline constexpr float held_pose_seconds = 0.5f;

// The request a state makes; `Spawning` makes the spawn clip, then the idle loop.
CharacterAnimationDescriptor animation_for_state(std::uint8_t state, bool lifted);
CharacterAnimationDescriptor animation_for_state(const common::AssetsResource& assets, const model::Hero& hero,
                                                 std::uint8_t state, bool lifted);

engine::Handle<engine::AnimationClip> character_clip(const common::AssetsResource& assets, const model::Hero& hero,
                                                     std::uint8_t clip);

struct ClipGraphCache {
    std::map<engine::Handle<engine::AnimationClip>,
             std::pair<engine::Handle<engine::AnimationGraph>, engine::AnimationNodeIndex>>
        graphs;
};

void play_character_animation(
    engine::Commands commands,
    engine::Query<engine::Entity, const AnimationPlayerEntity&, engine::Mut<engine::Visibility>,
                  std::optional<engine::Mut<CharacterAnimation>>, const CharacterAnimationDescriptor*,
                  const CharacterNextAnimationDescriptor*>
        characters,
    engine::Query<engine::Mut<engine::AnimationPlayer>> players, engine::Res<engine::Assets<engine::AnimationClip>> clips,
    engine::ResMut<engine::Assets<engine::AnimationGraph>> graphs, engine::Local<ClipGraphCache> cache);

// Clips: between the spawns and the selection's state change.
void register_character_animation(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
