/*
 * Plays one clip at a time on each character's model, chosen by the character's state. State
 * changes become requests, held in a waiting place and one further place behind it, and
 * `play_character_animation` starts the waiting one when the model is free. A loop gives way to a
 * waiting request, while a one-shot clip is played to its end first. A clip that ends with nothing
 * waiting leaves `RemoveComponent<CharacterAnimation>`, on which the removal of dead characters
 * relies. None of this runs for a character until `link_animations` has found the animation player
 * inside its loaded scene.
 */
#include "game_state/playing/3d/character_animation.hpp"

#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_state.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

namespace velmorin::game_state::playing::three_d {

namespace {

// The clip handle is empty here; the overload that takes the assets fills it in.
const CharacterAnimationDescriptor idle{5, {}, true, false, false};

// With a request already waiting, the new one goes to the place behind it, so the waiting one
// still gets its start.
void request(engine::Commands& commands, engine::Entity entity, bool waiting,
             const CharacterAnimationDescriptor& descriptor) {
    if (waiting) commands.entity(entity).insert(CharacterNextAnimationDescriptor{descriptor});
    else commands.entity(entity).insert(descriptor);
}

}  // namespace

// Gives only the clip's number and flags. Dying and Spawning are short clips, cut after
// `short_clip_seconds` and left in the pose they reached.
CharacterAnimationDescriptor animation_for_state(std::uint8_t state, bool lifted) {
    switch (CharacterStateKind{state}) {
        // A lifted character idles on its way; `handle_character_animation` asks for the walk
        // again once it is set down.
        case CharacterStateKind::Moving: return lifted ? idle : CharacterAnimationDescriptor{1, {}, true, false, false};
        case CharacterStateKind::Attacking: return {0, {}, false, false, false};
        case CharacterStateKind::Hit: return {3, {}, false, false, false};
        case CharacterStateKind::Dying: return {2, {}, false, true, true};
        case CharacterStateKind::Spawning: return {4, {}, false, true, false};
        default: return idle;  // an aimed ability, Ready and Reserved
    }
}

// Completes the request with the hero's own clip: Hit gives number 3, played once, with the handle
// from `animation3_clip`.
CharacterAnimationDescriptor animation_for_state(const common::AssetsResource& assets, const model::Hero& hero,
                                                 std::uint8_t state, bool lifted) {
    CharacterAnimationDescriptor descriptor = animation_for_state(state, lifted);
    descriptor.clip = character_clip(assets, hero, descriptor.clip_number);
    return descriptor;
}

engine::Handle<engine::AnimationClip> character_clip(const common::AssetsResource& assets, const model::Hero& hero,
                                                     std::uint8_t clip) {
    const common::CharacterAssets& record =
        common::character_assets(assets, common::invocation_byte(hero.invocation), hero.class_);
    switch (clip) {
        case 0: return record.animation0_clip;
        case 1: return record.animation1_clip;
        case 2: return record.animation2_clip;
        case 3: return record.animation3_clip;
        case 4: return record.animation4_clip;
        // Number 5, and any number beyond it, gives the idle clip.
        default: return record.animation5_clip;
    }
}

namespace {

// The player sits somewhere inside the model's scene, so the climb goes up to the entity without a
// parent and leaves the link there. This needs characters to be parentless: under a parent, the
// link would land on that parent, away from the character's requests.
void link_animations(engine::Commands commands,
                     engine::Query<engine::Entity, engine::Added<engine::AnimationPlayer>> players,
                     engine::Query<const engine::Parent&> parents) {
    for (auto [player] : players) {
        engine::Entity top = player;
        while (const engine::Parent* parent = parents.get(top)) top = parent->get();
        commands.entity(top).insert(AnimationPlayerEntity{player});
    }
}

void handle_character_animation(
    engine::Commands commands,
    engine::Query<engine::Entity, const CharacterState&, const CharacterComponent&,
                  const CharacterAnimationDescriptor*, const CharacterLifted*, engine::Changed<CharacterState>>
        changed,
    engine::Query<engine::Entity, const CharacterState&, const CharacterComponent&, const CharacterAnimationDescriptor*,
                  engine::Added<common::RemoveComponent<CharacterLifted>>>
        set_down,
    engine::Res<common::AssetsResource> assets) {
    for (auto [entity, state, character, waiting, lifted] : changed) {
        // The idle loop is put in the further place while the spawn clip takes the waiting one, so
        // idling follows without another state change.
        if (state.is(CharacterStateKind::Spawning))
            commands.entity(entity).insert(
                CharacterNextAnimationDescriptor{animation_for_state(*assets, character.hero, CharacterState::Ready, false)});
        request(commands, entity, waiting != nullptr,
                animation_for_state(*assets, character.hero, state.value, lifted != nullptr));
    }
    // The walk resumes when a lifted character is set down on its way.
    for (auto [entity, state, character, waiting] : set_down) {
        if (!state.is(CharacterStateKind::Moving)) continue;
        request(commands, entity, waiting != nullptr, animation_for_state(*assets, character.hero, CharacterState::Moving, false));
    }
}

}  // namespace

// For each linked character, a pass either looks after the clip that is running or starts the
// waiting request, never both. A clip's end and the next clip's start therefore fall in different
// passes.
void play_character_animation(
    engine::Commands commands,
    engine::Query<engine::Entity, const AnimationPlayerEntity&, engine::Mut<engine::Visibility>,
                  std::optional<engine::Mut<CharacterAnimation>>, const CharacterAnimationDescriptor*,
                  const CharacterNextAnimationDescriptor*>
        characters,
    engine::Query<engine::Mut<engine::AnimationPlayer>> players, engine::Res<engine::Assets<engine::AnimationClip>> clips,
    engine::ResMut<engine::Assets<engine::AnimationGraph>> graphs, engine::Local<ClipGraphCache> cache) {
    for (auto [entity, link, visibility, playing, waiting, next] : characters) {
        auto found = players.get(link.player);
        if (!found) continue;
        engine::Mut<engine::AnimationPlayer>& player = *found;

        if (playing && player.read().is_playing_any()) {
            // `stop_all` comes before each start below, so the first active entry is the clip
            // being played.
            engine::ActiveAnimation& active = player->active.begin()->second;
            CharacterAnimation& clip = **playing;
            // Waits until the clip has moved past its start, so a newly spawned model is not shown
            // before its animation has begun.
            if (clip.short_clip && visibility.read() == engine::Visibility::Hidden && active.elapsed > 0.0f)
                *visibility = engine::Visibility::Visible;
            if (clip.repeat) {
                // A waiting request ends the loop at once.
                if (waiting) {
                    // Jumping to the end without repeat lets the next pass find the clip finished
                    // by its seek time; the request starts in the pass after that.
                    active.seek_to(clip.end_time).set_repeat(engine::RepeatAnimation::never());
                    clip.repeat = false;
                }
                continue;
            }
            // Whichever test holds first ends the clip. A two-second spawn clip ends through
            // `elapsed` at 0.5, a loop cut short through `seek_time`.
            const bool finished =
                active.completions >= 1 || active.elapsed >= clip.end_time || active.seek_time >= clip.end_time;
            if (!finished) continue;
            commands.entity(entity).remove<CharacterAnimation>();
            // With a request waiting, the character is only between two clips, and those who wait
            // for the end must not be told.
            if (!waiting) commands.entity(entity).insert(common::RemoveComponent<CharacterAnimation>{});
            // The model rests in the clip's pose at half a second; a short clip keeps where it ended.
            if (!clip.short_clip) active.replay().seek_to(held_pose_seconds);
            // Paused and not stopped, so the pose holds until another clip starts.
            active.pause();
            continue;
        }

        if (!waiting) continue;
        const engine::AnimationClip* clip = clips->get(waiting->clip);
        // Not loaded yet: the request waits.
        if (!clip) continue;
        // Each clip gets one graph, shared by all characters that play it. The node index is kept
        // with it because `play` needs it.
        auto cached = cache->graphs.find(waiting->clip);
        if (cached == cache->graphs.end()) {
            auto [graph, node] = engine::AnimationGraph::from_clip(waiting->clip);
            cached = cache->graphs.emplace(waiting->clip, std::pair{graphs->add(std::move(graph)), node}).first;
        }
        const auto& [graph, node] = cached->second;
        // The graph belongs on the entity that holds the player, not on the character's root.
        commands.entity(link.player).insert(engine::AnimationGraphHandle{graph});
        player->stop_all();
        player->play(node).set_repeat(waiting->repeat ? engine::RepeatAnimation::forever()
                                                      : engine::RepeatAnimation::never());
        // The end time is fixed at the start: a hit clip of 1.2 seconds ends at 1.2, a short clip
        // at 0.5 whatever its length.
        commands.entity(entity).insert(CharacterAnimation{waiting->short_clip ? short_clip_seconds : clip->duration,
                                                          waiting->repeat, waiting->short_clip, waiting->death});
        // The started request is removed before the further one moves up. Both are the same
        // component, so the other order would drop the promoted request.
        commands.entity(entity).remove<CharacterAnimationDescriptor>();
        if (next) commands.entity(entity).insert(next->descriptor).remove<CharacterNextAnimationDescriptor>();
    }
}

void register_character_animation(engine::App& app) {
    using engine::system;
    // Needs no order against the spawns: it acts whenever a scene brings its animation player.
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Characters, system<link_animations>()));
    app.add_systems(engine::Update,
                    world_systems(Playing3dPhase::Characters, system<play_character_animation>(), system<handle_character_animation>())
                        .after<spawn_character>()
                        .before<change_character_state_when_character_change>());
}

}  // namespace velmorin::game_state::playing::three_d
