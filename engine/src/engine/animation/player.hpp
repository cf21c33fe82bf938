#pragma once
// Animation graphs and players. A graph is a root with clip nodes; a player
// keeps the animations it runs, keyed by graph node, and advances them on the
// virtual clock in PostUpdate, then poses the nodes below it (found by name
// path) before transforms propagate. Several active animations are applied in
// node order with no blending: the last one wins.
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "engine/animation/clip.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"

namespace engine {

class App;
struct Time;
struct Transform;

using AnimationNodeIndex = std::uint32_t;

struct AnimationGraphNode {
    Handle<AnimationClip> clip;  // invalid for the root
    float weight = 1.0f;
    std::optional<AnimationNodeIndex> parent;
};

struct AnimationGraph {
    std::vector<AnimationGraphNode> nodes{AnimationGraphNode{}};  // node 0: the root

    static constexpr AnimationNodeIndex root = 0;
    AnimationNodeIndex add_clip(Handle<AnimationClip> clip, float weight = 1.0f, AnimationNodeIndex parent = root);
    // A graph holding one clip, and that clip's node.
    static std::pair<AnimationGraph, AnimationNodeIndex> from_clip(Handle<AnimationClip> clip);
};

// On the player's entity: the graph its node indices refer to.
struct AnimationGraphHandle {
    Handle<AnimationGraph> handle;
    bool operator==(const AnimationGraphHandle&) const = default;
};

struct RepeatAnimation {
    enum class Kind : std::uint8_t { Never, Count, Forever };
    Kind kind = Kind::Never;
    std::uint32_t count = 0;  // plays in all for Count

    static RepeatAnimation never() { return {Kind::Never, 0}; }  // plays once
    static RepeatAnimation times(std::uint32_t n) { return {Kind::Count, n}; }
    static RepeatAnimation forever() { return {Kind::Forever, 0}; }
    bool operator==(const RepeatAnimation&) const = default;
};

struct ActiveAnimation {
    float weight = 1.0f;
    RepeatAnimation repeat;
    std::uint32_t completions = 0;
    float elapsed = 0.0f;    // time played, whatever the seeks
    float seek_time = 0.0f;  // position in the clip
    float speed = 1.0f;
    bool paused = false;

    // Once: one completion; n times: n completions; forever: never.
    bool is_finished() const;
    ActiveAnimation& set_repeat(RepeatAnimation r) {
        repeat = r;
        return *this;
    }
    ActiveAnimation& repeat_forever() { return set_repeat(RepeatAnimation::forever()); }
    ActiveAnimation& seek_to(float seconds) {
        seek_time = seconds;
        return *this;
    }
    // Back to the start: position, elapsed time and completions.
    ActiveAnimation& replay() {
        completions = 0;
        elapsed = 0.0f;
        seek_time = 0.0f;
        return *this;
    }
    ActiveAnimation& pause() {
        paused = true;
        return *this;
    }
    ActiveAnimation& resume() {
        paused = false;
        return *this;
    }
};

// Steps one animation of a clip of `duration` seconds; a finished or paused
// animation stands still.
void advance_active_animation(ActiveAnimation& animation, float delta_seconds, float duration);

struct AnimationPlayer {
    std::map<AnimationNodeIndex, ActiveAnimation> active;

    // Starts the node from the beginning at weight 1 if it is not running;
    // a running node is returned as it is.
    ActiveAnimation& play(AnimationNodeIndex node);
    void stop(AnimationNodeIndex node) { active.erase(node); }
    void stop_all() { active.clear(); }
    bool is_playing_animation(AnimationNodeIndex node) const { return active.count(node) > 0; }
    bool is_playing_any() const { return !active.empty(); }
    bool all_finished() const;
    ActiveAnimation* animation_mut(AnimationNodeIndex node);
    const ActiveAnimation* animation(AnimationNodeIndex node) const;
    void pause_all();
    void resume_all();
};

// Written once for each player added, the frame after (pre-update).
struct AnimationPlayerAdded {
    Entity player;
};

// The clip a graph node plays, if the graph and clip exist.
const AnimationClip* clip_of(const Assets<AnimationGraph>& graphs, const Assets<AnimationClip>& clips,
                             Handle<AnimationGraph> graph, AnimationNodeIndex node);

// The entity `path` names below `root`, walking children by `Name`; on
// duplicate sibling names the first child wins.
std::optional<Entity> find_animation_target(const World& world, Entity root, const AnimationTargetPath& path);

// Poses one property of a transform.
void apply_curve_sample(Transform& transform, AnimatedProperty property, glm::vec4 value);

void announce_animation_players(Query<Entity, Added<AnimationPlayer>> players, MessageWriter<AnimationPlayerAdded> added);
void advance_animations(Res<Time> time, Res<Assets<AnimationClip>> clips, Res<Assets<AnimationGraph>> graphs,
                        Query<Mut<AnimationPlayer>, const AnimationGraphHandle&> players);
void animate_targets(World& world);

enum class AnimationSet : std::uint8_t { Advance, Apply };

// Stores for clips and graphs, the announcement, and the two post-update
// steps; posing runs before TransformPlugin's propagation, whichever plugin
// comes first.
struct AnimationPlugin {
    void build(App& app) const;
};

}  // namespace engine
