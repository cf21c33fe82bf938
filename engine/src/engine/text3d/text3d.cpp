#include "engine/text3d/text3d.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/log/log.hpp"
#include "engine/render/components.hpp"
#include "engine/render/mesh.hpp"

namespace engine {
namespace {

constexpr std::string_view kLogTarget = "engine::text3d";

using FontBytes = std::shared_ptr<const std::vector<uint8_t>>;

struct MeshKey {
    std::string text;
    Handle<FontSource> font;
    float em_size, depth;
    uint32_t segments;
    bool operator==(const MeshKey&) const = default;
    bool operator<(const MeshKey& o) const {
        return std::tie(text, font, em_size, depth, segments) < std::tie(o.text, o.font, o.em_size, o.depth, o.segments);
    }
};

MeshKey key_of(const Text3d& t) { return {t.text, t.font, t.mesh.em_size, t.mesh.depth, t.mesh.curve_segments}; }

struct BuildJob {
    uint64_t entry = 0;
    std::string text;
    Handle<FontSource> font;
    FontBytes bytes;  // null: the built-in font
    TextMeshOptions options;
};

struct BuildDone {
    uint64_t entry = 0;
    std::optional<Mesh> mesh;  // none: the build failed, `error` says why
    Text3dBounds bounds;
    std::string error;
};

// One thread with its own text engine: FreeType faces are not shared across threads.
class BuildWorker {
public:
    BuildWorker() : thread_([this] { run(); }) {}
    ~BuildWorker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    BuildWorker(const BuildWorker&) = delete;
    BuildWorker& operator=(const BuildWorker&) = delete;

    void submit(BuildJob job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }
    std::vector<BuildDone> take_done() {
        std::lock_guard lock(mutex_);
        return std::exchange(done_, {});
    }

private:
    void run() {
        TextEngine engine;
        std::map<Handle<FontSource>, FontId> fonts;
        for (;;) {
            BuildJob job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
                if (stop_) return;  // what is still queued is dropped: nobody waits for it any more
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            FontId font = kDefaultFont;
            if (job.bytes) {
                auto [it, inserted] = fonts.try_emplace(job.font, kDefaultFont);
                if (inserted) {
                    auto loaded = engine.load_font(*job.bytes);
                    if (loaded) it->second = *loaded;
                    else log::warn(kLogTarget, "A font asset is not a font ({}); its 3D texts use the built-in font", loaded.error());
                }
                font = it->second;
            }
            BuildDone done;
            done.entry = job.entry;
            auto built = build_text_mesh(engine, job.text, font, job.options);
            if (built) {
                Mesh mesh;
                mesh.positions = std::move(built->positions);
                mesh.normals = std::move(built->normals);
                mesh.indices = std::move(built->indices);
                done.bounds = {built->min, built->max};
                done.mesh = std::move(mesh);
            } else {
                done.error = built.error();
            }
            std::lock_guard lock(mutex_);
            done_.push_back(std::move(done));
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<BuildJob> jobs_;
    std::vector<BuildDone> done_;
    bool stop_ = false;
    std::thread thread_;  // last: starts once everything above exists
};

struct MeshEntry {
    MeshKey key;
    Handle<Mesh> mesh{};  // invalid while building, or when the text draws nothing
    Text3dBounds bounds;
    bool ready = false;
    std::vector<Entity> waiting;  // entities to give the mesh to when it comes back
    uint32_t users = 0;           // entities holding it
};

}  // namespace

struct Text3dState {
    std::map<MeshKey, uint64_t> entry_of;
    std::unordered_map<uint64_t, MeshEntry> entries;
    std::unordered_map<uint64_t, uint64_t> held;  // entity bits to the entry it holds or waits for
    std::unordered_map<uint64_t, uint64_t> shown_until_replaced;  // the mesh a changed text shows meanwhile
    std::vector<Entity> waiting_for_font;
    std::map<Handle<FontSource>, FontBytes> font_bytes;
    uint64_t next_entry = 1;
    size_t in_flight = 0;
    bool store_touched = false;  // a mesh was added or removed: the store is marked changed
    BuildWorker worker;  // last: joined before the rest goes
};

size_t Text3dMeshesResource::meshes() const {
    size_t n = 0;
    if (state)
        for (const auto& [id, entry] : state->entries) n += entry.mesh.is_valid();
    return n;
}

size_t Text3dMeshesResource::building() const { return state ? state->in_flight : 0; }

namespace {

void drop_if_unused(Text3dState& s, uint64_t id, Assets<Mesh>& meshes) {
    auto it = s.entries.find(id);
    if (it == s.entries.end()) return;
    MeshEntry& e = it->second;
    if (e.users > 0 || !e.waiting.empty()) return;
    if (!e.ready) return;  // the build still comes back; it is dropped then
    if (e.mesh.is_valid()) {
        meshes.remove(e.mesh);
        s.store_touched = true;
    }
    s.entry_of.erase(e.key);
    s.entries.erase(it);
}

// Lets go of one entry the entity holds or waits for.
void let_go(Text3dState& s, Entity entity, uint64_t id, Assets<Mesh>& meshes) {
    auto it = s.entries.find(id);
    if (it == s.entries.end()) return;
    MeshEntry& e = it->second;
    auto w = std::find(e.waiting.begin(), e.waiting.end(), entity);
    if (w != e.waiting.end()) e.waiting.erase(w);
    else if (e.users > 0) --e.users;
    drop_if_unused(s, id, meshes);
}

// Lets go of everything the entity holds, shows or waits for.
void release(Text3dState& s, Entity entity, Assets<Mesh>& meshes) {
    for (auto* map : {&s.held, &s.shown_until_replaced}) {
        auto it = map->find(entity.to_bits());
        if (it == map->end()) continue;
        const uint64_t id = it->second;
        map->erase(it);
        let_go(s, entity, id, meshes);
    }
}

void give(Text3dState& s, Commands& commands, const MeshEntry& e, Entity entity, Assets<Mesh>& meshes) {
    auto ec = commands.entity(entity);
    if (e.mesh.is_valid()) ec.insert(Mesh3d{e.mesh});
    else ec.remove<Mesh3d>();
    ec.insert(e.bounds);
    // The mesh it showed until now can go.
    if (auto old = s.shown_until_replaced.find(entity.to_bits()); old != s.shown_until_replaced.end()) {
        const uint64_t id = old->second;
        s.shown_until_replaced.erase(old);
        let_go(s, entity, id, meshes);
    }
}

// The bytes of a loaded font; none while it loads. An invalid handle is the built-in font.
std::optional<FontBytes> font_bytes(Text3dState& s, Handle<FontSource> font, const Assets<FontSource>* sources) {
    if (!font.is_valid()) return FontBytes{};
    if (auto it = s.font_bytes.find(font); it != s.font_bytes.end()) return it->second;
    const FontSource* source = sources ? sources->get(font) : nullptr;
    if (!source || source->bytes.empty()) return std::nullopt;
    const auto* begin = reinterpret_cast<const uint8_t*>(source->bytes.data());
    auto bytes = std::make_shared<const std::vector<uint8_t>>(begin, begin + source->bytes.size());
    s.font_bytes.emplace(font, bytes);
    return bytes;
}

void request(Text3dState& s, Entity entity, const Text3d& text, const Assets<FontSource>* sources, Assets<Mesh>& meshes,
             Commands& commands) {
    const MeshKey key = key_of(text);
    auto held = s.held.find(entity.to_bits());
    if (held != s.held.end() && s.entries.at(held->second).key == key) return;  // re-inserted with the same text
    const std::optional<FontBytes> bytes = font_bytes(s, text.font, sources);
    if (!bytes) {
        s.waiting_for_font.push_back(entity);
        return;
    }
    if (held != s.held.end()) {
        // A mesh it already shows stays until the new one is given; one it only waited for is let go.
        const uint64_t id = held->second;
        s.held.erase(held);
        if (s.entries.at(id).ready) {
            if (auto shown = s.shown_until_replaced.find(entity.to_bits()); shown != s.shown_until_replaced.end()) {
                const uint64_t older = shown->second;
                s.shown_until_replaced.erase(shown);
                let_go(s, entity, older, meshes);
            }
            s.shown_until_replaced[entity.to_bits()] = id;
        } else {
            let_go(s, entity, id, meshes);
        }
    }
    auto [found, inserted] = s.entry_of.try_emplace(key, s.next_entry);
    if (inserted) {
        const uint64_t id = s.next_entry++;
        MeshEntry& e = s.entries[id];
        e.key = key;
        s.worker.submit({id, text.text, text.font, *bytes, text.mesh});
        ++s.in_flight;
    }
    MeshEntry& e = s.entries.at(found->second);
    s.held[entity.to_bits()] = found->second;
    if (e.ready) {
        ++e.users;
        give(s, commands, e, entity, meshes);
    } else {
        e.waiting.push_back(entity);
    }
}

void attach_text3d_meshes(ResMut<Text3dMeshesResource> resource, ResMut<Assets<Mesh>> meshes,
                          Query<Entity, With<Text3d>> texts, Commands commands) {
    Text3dState& s = *resource.bypass_change_detection().state;
    Assets<Mesh>& store = meshes.bypass_change_detection();
    for (BuildDone& done : s.worker.take_done()) {
        --s.in_flight;
        auto it = s.entries.find(done.entry);
        if (it == s.entries.end()) continue;
        MeshEntry& e = it->second;
        e.ready = true;
        std::erase_if(e.waiting, [&](Entity w) { return !texts.contains(w); });
        if (!done.mesh) {
            // Nothing to attach: the takers keep what they had and the text can be asked for again.
            log::warn(kLogTarget, "No mesh for the 3D text \"{}\": {}", e.key.text, done.error);
            for (Entity w : e.waiting) s.held.erase(w.to_bits());
            e.waiting.clear();
        }
        if (e.waiting.empty()) {
            drop_if_unused(s, done.entry, store);  // every taker went before it was ready
            continue;
        }
        e.bounds = done.bounds;
        if (!done.mesh->positions.empty()) {
            e.mesh = store.add(std::move(*done.mesh));
            s.store_touched = true;
        }
        std::vector<Entity> takers = std::exchange(e.waiting, {});
        e.users += static_cast<uint32_t>(takers.size());
        for (Entity w : takers) give(s, commands, s.entries.at(done.entry), w, store);
    }
    // Texts that went (despawned, or lost their `Text3d`) give their meshes back.
    std::vector<Entity> gone;
    for (const auto* map : {&s.held, &s.shown_until_replaced})
        for (const auto& [bits, id] : *map)
            if (!texts.contains(Entity::from_bits(bits))) gone.push_back(Entity::from_bits(bits));
    for (Entity entity : gone) {
        release(s, entity, store);
        commands.entity(entity).remove<Mesh3d>().remove<Text3dBounds>();  // a despawned one: nothing happens
    }
    if (std::exchange(s.store_touched, false)) meshes.set_changed();
}

void queue_text3d_meshes(ResMut<Text3dMeshesResource> resource, ResMut<Assets<Mesh>> meshes,
                         std::optional<Res<Assets<FontSource>>> font_sources,
                         Query<Entity, const Text3d&, Changed<Text3d>> changed, Query<const Text3d&> all,
                         Commands commands) {
    Text3dState& s = *resource.bypass_change_detection().state;
    Assets<Mesh>& store = meshes.bypass_change_detection();
    const Assets<FontSource>* sources = font_sources ? &**font_sources : nullptr;
    std::vector<Entity> retry = std::exchange(s.waiting_for_font, {});
    for (Entity entity : retry)
        if (const Text3d* text = all.get(entity)) request(s, entity, *text, sources, store, commands);
    for (auto [entity, text] : changed) request(s, entity, text, sources, store, commands);
    if (std::exchange(s.store_touched, false)) meshes.set_changed();
}

}  // namespace

void Text3dPlugin::build(App& app) const {
    app.init_resource<Assets<Mesh>>();
    app.insert_resource(Text3dMeshesResource{std::make_shared<Text3dState>()});
    app.add_systems(PreUpdate, system<attach_text3d_meshes>());
    app.add_systems(PostUpdate, system<queue_text3d_meshes>());
}

}  // namespace engine
