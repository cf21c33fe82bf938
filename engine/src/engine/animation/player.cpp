/*
 * Runs clips on entities and writes the resulting poses into their transforms. In PostUpdate one
 * system moves the seek time of the active animations, then a second samples the clips at those
 * times and poses the entities found by name below the player. The two share nothing but the
 * player's map of active animations, so the order set up in the plugin decides whether a pose
 * belongs to this frame or the last. Missing graphs, clips or targets are skipped and looked up
 * again on the next run.
 */
#include "engine/animation/player.hpp"

#include <cmath>

#include "engine/app/app.hpp"
#include "engine/scene/transform.hpp"
#include "engine/time/time.hpp"

namespace engine {

AnimationNodeIndex AnimationGraph::add_clip(Handle<AnimationClip> clip, float weight, AnimationNodeIndex parent) {
    nodes.push_back(AnimationGraphNode{clip, weight, parent});
    // The root already holds index 0, so the first clip added to a new graph gets 1. Indices are
    // positions in the vector, so removing or reordering nodes would redirect players that hold
    // them.
    return static_cast<AnimationNodeIndex>(nodes.size() - 1);
}

std::pair<AnimationGraph, AnimationNodeIndex> AnimationGraph::from_clip(Handle<AnimationClip> clip) {
    AnimationGraph graph;
    const AnimationNodeIndex node = graph.add_clip(clip);
    return {std::move(graph), node};
}

bool ActiveAnimation::is_finished() const {
    switch (repeat.kind) {
        case RepeatAnimation::Kind::Never: return completions >= 1;
        // A count of 0 is finished before it starts, so such an animation doesn't advance.
        case RepeatAnimation::Kind::Count: return completions >= repeat.count;
        case RepeatAnimation::Kind::Forever: return false;
    }
    return false;
}

void advance_active_animation(ActiveAnimation& a, float delta, float duration) {
    // An infinite step must not get through: subtracting the duration from infinity leaves
    // infinity, and the loop below would not end. The negated comparison also turns NaN away.
    if (a.paused || a.is_finished() || !(delta > 0.0f) || !std::isfinite(delta)) return;
    a.elapsed += delta;
    // Speed affects the position but not the time played: a step of 0.5 s at speed 2 adds 0.5 to
    // elapsed and 1.0 to seek_time.
    a.seek_time += delta * a.speed;
    if (!(duration > 0.0f)) {
        // A clip without length completes on every step; looping it must not spin.
        a.seek_time = 0.0f;
        ++a.completions;
        return;
    }
    if (a.speed >= 0.0f) {
        // One long step can pass the end several times, and each pass counts. With a duration of 2
        // and a seek time of 4.5, a looping animation gains two completions and lands at 0.5. One
        // set to play twice stops at the second completion and is held at 2.
        while (a.seek_time >= duration) {
            ++a.completions;
            if (a.is_finished()) {
                a.seek_time = duration;  // holds the last pose
                return;
            }
            a.seek_time -= duration;
        }
    } else {
        // The mirror case for negative speed, where passing 0 completes a play. Starting backwards
        // from 0 completes on the first step, so a single backward play has to seek to the clip's
        // end first.
        while (a.seek_time < 0.0f) {
            ++a.completions;
            if (a.is_finished()) {
                a.seek_time = 0.0f;
                return;
            }
            a.seek_time += duration;
        }
    }
}

// try_emplace leaves an existing entry alone, even a finished one, so running a finished animation
// again takes replay() or a stop first. The map keeps the reference valid while other nodes are
// added or removed, until this one is erased.
ActiveAnimation& AnimationPlayer::play(AnimationNodeIndex node) { return active.try_emplace(node).first->second; }

// A player with no active animations counts as finished; combine with is_playing_any() to tell the
// two apart.
bool AnimationPlayer::all_finished() const {
    for (const auto& [node, animation] : active)
        if (!animation.is_finished()) return false;
    return true;
}

// The pointer goes into the map and dangles once the node is stopped.
ActiveAnimation* AnimationPlayer::animation_mut(AnimationNodeIndex node) {
    auto it = active.find(node);
    return it == active.end() ? nullptr : &it->second;
}

const ActiveAnimation* AnimationPlayer::animation(AnimationNodeIndex node) const {
    auto it = active.find(node);
    return it == active.end() ? nullptr : &it->second;
}

// This sets a flag on the animations present now; one started afterwards is not paused.
void AnimationPlayer::pause_all() {
    for (auto& [node, animation] : active) animation.pause();
}
void AnimationPlayer::resume_all() {
    for (auto& [node, animation] : active) animation.resume();
}

const AnimationClip* clip_of(const Assets<AnimationGraph>& graphs, const Assets<AnimationClip>& clips,
                             Handle<AnimationGraph> graph, AnimationNodeIndex node) {
    const AnimationGraph* g = graphs.get(graph);
    // The index is checked because a player's node numbers may come from a different graph than
    // the one its handle names.
    if (!g || node >= g->nodes.size()) return nullptr;
    return clips.get(g->nodes[node].clip);
}

// Takes one level per name and doesn't go back. If two siblings are called "arm" and just the
// second has a "hand", the path arm, hand fails, because the search has already settled on the
// first. An empty path returns the root.
std::optional<Entity> find_animation_target(const World& world, Entity root, const AnimationTargetPath& path) {
    Entity at = root;
    for (const std::string& name : path) {
        const Children* children = world.get<Children>(at);
        if (!children) return std::nullopt;
        bool found = false;
        for (Entity child : *children) {
            const Name* n = world.get<Name>(child);
            if (n && n->value == name) {
                at = child;
                found = true;
                break;
            }
        }
        if (!found) return std::nullopt;
    }
    return at;
}

// Touches one property and leaves the other two, so separate translation and rotation curves add
// up to one pose on the same node.
void apply_curve_sample(Transform& transform, AnimatedProperty property, glm::vec4 value) {
    switch (property) {
        case AnimatedProperty::Translation: transform.translation = as_vec3(value); break;
        case AnimatedProperty::Rotation: transform.rotation = as_quat(value); break;
        case AnimatedProperty::Scale: transform.scale = as_vec3(value); break;
    }
}

void announce_animation_players(Query<Entity, Added<AnimationPlayer>> players, MessageWriter<AnimationPlayerAdded> added) {
    for (auto [entity] : players) added.write(AnimationPlayerAdded{entity});
}

void advance_animations(Res<Time> time, Res<Assets<AnimationClip>> clips, Res<Assets<AnimationGraph>> graphs,
                        Query<Mut<AnimationPlayer>, const AnimationGraphHandle&> players) {
    const float delta = time->delta_secs();
    // A stopped clock holds the animations where they are; the posing system still runs and
    // applies the held position.
    if (!(delta > 0.0f)) return;
    for (auto [player, graph] : players) {
        // Players with nothing to run are passed over through read(), before the mutable access in
        // the loop below.
        if (player.read().active.empty()) continue;
        for (auto& [node, animation] : player->active) {
            const AnimationClip* clip = clip_of(*graphs, *clips, graph.handle, node);
            if (!clip) continue;  // not loaded yet: the animation waits
            advance_active_animation(animation, delta, clip->duration);
        }
    }
}

// Works in two passes: the first reads the world and collects the samples, the second changes
// transforms. The borrowed players, graphs and clips are thus no longer in use when writing
// starts.
void animate_targets(World& world) {
    const auto* clips = world.get_resource<Assets<AnimationClip>>();
    const auto* graphs = world.get_resource<Assets<AnimationGraph>>();
    if (!clips || !graphs) return;
    struct Write {
        Entity target;
        AnimatedProperty property;
        glm::vec4 value;
    };
    std::vector<Write> writes;
    for (Entity player_entity : world.storage<AnimationPlayer>().entities()) {
        const AnimationPlayer* player = world.get<AnimationPlayer>(player_entity);
        const AnimationGraphHandle* graph = world.get<AnimationGraphHandle>(player_entity);
        if (!player || !graph) continue;
        // Finished and paused animations are sampled as well, which is what holds their pose
        // against other changes to the transform. Leaving the pose to other code takes stop(),
        // which removes the entry.
        for (const auto& [node, animation] : player->active) {
            const AnimationClip* clip = clip_of(*graphs, *clips, graph->handle, node);
            if (!clip) continue;
            for (const AnimationCurve& curve : clip->curves) {
                std::optional<Entity> target = find_animation_target(world, player_entity, curve.target);
                // A curve whose target is absent or has no Transform is dropped by itself; the
                // clip's other curves still apply. The Transform found here is what lets the
                // second pass dereference without a check.
                if (!target || !world.has<Transform>(*target)) continue;
                writes.push_back({*target, curve.property, sample_curve(curve, animation.seek_time)});
            }
        }
    }
    for (const Write& w : writes) {
        // The pose is read afresh for each write, so a rotation builds on the translation written
        // just before it. Reading the poses once in the first pass would lose all but the last
        // property of a node.
        Transform pose = *world.get<Transform>(w.target);
        apply_curve_sample(pose, w.property, w.value);
        // Setting the value only if it differs keeps a held pose from looking like a new change on
        // every frame.
        world.get_mut<Transform>(w.target).set_if_neq(pose);
    }
}

void AnimationPlugin::build(App& app) const {
    app.init_resource<Assets<AnimationClip>>();
    app.init_resource<Assets<AnimationGraph>>();
    app.add_message<AnimationPlayerAdded>();
    app.add_systems(PreUpdate, system<announce_animation_players>());
    // Chaining the sets makes the posing system see the seek times of the same frame; without it
    // the poses could lag one frame behind.
    app.configure_sets(PostUpdate, chain(AnimationSet::Advance, AnimationSet::Apply));
    app.add_systems(PostUpdate, system<advance_animations>().in_set(AnimationSet::Advance));
    app.add_systems(PostUpdate, system<animate_targets>().in_set(AnimationSet::Apply).before(TransformSet::Propagate));
}

}  // namespace engine
