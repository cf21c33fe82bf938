/*
 * Decodes embedded files on worker threads and puts the results into the world on the caller's
 * thread. load_erased returns an id with a placeholder behind it and queues a job, worker turns
 * jobs into finished results, and apply_finished commits those and marks each id loaded or failed.
 * The mutex guards the loaders, the jobs, the finished results and the in-flight count; the path,
 * record, file and waiting maps are used without it, so the methods that touch them belong on one
 * thread.
 */
#include "engine/asset_server/server.hpp"

#include <algorithm>
#include <condition_variable>
#include <thread>

#include "engine/log/log.hpp"

namespace engine {

namespace {
constexpr std::string_view LOG_TARGET = "engine::asset";

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
}  // namespace

std::string_view to_string(LoadState state) {
    switch (state) {
        case LoadState::NotLoaded: return "NotLoaded";
        case LoadState::Loading: return "Loading";
        case LoadState::Loaded: return "Loaded";
        case LoadState::Failed: return "Failed";
    }
    return "?";
}

// Both conditions are waited on with the server's mutex: wake announces a job or the stop flag,
// done a finished result.
struct AssetServer::Worker {
    std::condition_variable wake;
    std::condition_variable done;
    bool stop = false;
    std::vector<std::thread> threads;
};

namespace {
// Files decode side by side, so a long sound does not hold up every model
// behind it; at least two, even on a two-core machine.
unsigned worker_count() { return std::clamp(std::thread::hardware_concurrency(), 2u, 4u); }
}  // namespace

AssetServer::AssetServer(World* world, EmbeddedSource source)
    : world_(world), source_(std::move(source)), thread_(std::make_unique<Worker>()) {
    // Where the core count is unknown hardware_concurrency gives 0, which the clamp turns into two
    // threads.
    for (unsigned i = 0; i < worker_count(); ++i) thread_->threads.emplace_back([this] { worker(); });
}

AssetServer::~AssetServer() {
    {
        // Changed under the lock, so that a worker about to sleep cannot miss it. Jobs still
        // queued are dropped, but join waits for a decode already under way.
        std::lock_guard lock(mutex_);
        thread_->stop = true;
    }
    thread_->wake.notify_all();
    for (std::thread& thread : thread_->threads) thread.join();
}

// Call with the mutex held. Among equal candidates the loader registered first wins, and index is
// written only when a loader is returned.
const AssetServer::Loader* AssetServer::loader_for(std::string_view path, TypeId type, std::size_t* index) const {
    // A labelled request is served by the loader of the file, whatever the
    // sub-asset's type: prefer a loader producing `type`, else any for the extension.
    const Loader* fallback = nullptr;
    for (std::size_t i = 0; i < loaders_.size(); ++i) {
        for (const std::string& ext : loaders_[i].extensions) {
            if (!ends_with(path, ext)) continue;
            if (loaders_[i].type == type) {
                *index = i;
                return &loaders_[i];
            }
            if (!fallback) {
                fallback = &loaders_[i];
                *index = i;
            }
        }
    }
    return fallback;
}

AssetId AssetServer::load_erased(TypeId type, std::string_view requested, LoadSettings settings) {
    std::string full = normalize_embedded_path(requested);
    std::string label;
    if (auto hash = requested.find('#'); hash != std::string_view::npos) label = std::string(requested.substr(hash + 1));
    // For "a\b.glb#Mesh0" the file is "a/b.glb" and the key "a/b.glb#Mesh0". The type is part of
    // the lookup too, so one path asked for as two types gets two ids.
    std::string key = label.empty() ? full : full + "#" + label;
    // A repeated request gets the first id in whatever state it is, Failed included, and its
    // settings are ignored. The file is decoded anew only after release_unused has dropped the
    // entry.
    if (auto it = by_path_.find({key, type}); it != by_path_.end()) return it->second;

    auto placeholder = placeholders_.find(type);
    if (placeholder == placeholders_.end())
        throw EcsError("no asset loader produces this type (asked for \"" + std::string(requested) + "\")");
    auto [id, keep] = placeholder->second(*world_);
    by_path_[{key, type}] = id;
    // The record's strong reference keeps the placeholder from being freed while the load is
    // pending.
    records_[id] = Record{LoadState::Loading, key, type, std::move(keep)};
    files_[full].push_back(id);

    // The job carries the index. The pointer is only tested for null once the lock is gone, and
    // the worker looks the loader up again.
    std::size_t index = 0;
    const Loader* loader = nullptr;
    {
        std::lock_guard lock(mutex_);
        loader = loader_for(full, type, &index);
    }
    if (!loader) {
        log::error(LOG_TARGET, "No loader for \"{}\"", key);
        records_[id].state = LoadState::Failed;
        event_writers_[type](*world_, id, false);
        return id;
    }
    auto& waiting = waiting_[full];
    waiting.push_back(Request{id, label});
    // Only the first request waiting for a file queues a job. Asking for "m.glb#A" and then
    // "m.glb" before the result is applied decodes once, with the first request's loader and
    // settings.
    if (waiting.size() == 1) {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job{full, index, settings});
        // Counted until apply_finished takes the result, so a job being decoded is in neither list
        // but still in this number.
        ++in_flight_;
        thread_->wake.notify_one();
    }
    return id;
}

void AssetServer::worker() {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            thread_->wake.wait(lock, [&] { return thread_->stop || !jobs_.empty(); });
            // Stop is tested before the queue, so shutdown does not wait for the remaining jobs.
            if (thread_->stop) return;
            job = std::move(jobs_.front());
            jobs_.erase(jobs_.begin());
        }
        Finished done{job.path, unexpected(std::string()), {}};
        std::optional<std::span<const std::byte>> bytes = source_.find(job.path);
        if (!bytes) {
            done.value = unexpected("no embedded file \"" + job.path + "\"");
        } else {
            LoadContext context(job.path, job.settings);
            // Copied under the lock, so the long decode runs without it and other workers and new
            // requests can go on.
            Loader loader;
            {
                std::lock_guard lock(mutex_);
                loader = loaders_[job.loader];
            }
            // An exception that leaves a thread's function ends the program; here it becomes a
            // failed load with its message.
            try {
                auto value = loader.load(*bytes, context);
                if (value) {
                    done.value = std::move(*value);
                } else {
                    done.value = unexpected(value.error());
                }
            } catch (const std::exception& e) {
                done.value = unexpected(std::string("loader failed: ") + e.what());
            }
            done.labeled = std::move(context.labeled());
        }
        std::lock_guard lock(mutex_);
        finished_.push_back(std::move(done));
        thread_->done.notify_all();
    }
}

void AssetServer::finish(World& world, Finished& done) {
    // Taken out before anything is settled: a request for this file from here on queues a new job
    // instead of joining a list already being worked through.
    auto waiting = std::move(waiting_[done.path]);
    waiting_.erase(done.path);
    auto settle = [&](AssetId id, bool loaded) {
        records_[id].state = loaded ? LoadState::Loaded : LoadState::Failed;
        event_writers_[id.type](world, id, loaded);
    };
    if (!done.value) {
        log::error(LOG_TARGET, "Failed to load \"{}\": {}", done.path, done.value.error());
        for (const Request& r : waiting) settle(r.id, false);
        return;
    }
    // Every sub-asset gets a handle, so that later loads of it are immediate.
    for (LoadContext::Labeled& sub : done.labeled) {
        std::string key = done.path + "#" + sub.label;
        TypeId type = sub.value->type();
        // A sub-asset asked for by label already has an id, and its value is committed there so
        // that handles given out see it. If "m.glb#A" was requested and the file holds A and B, A
        // fills the waiting id and B gets a new one.
        auto it = by_path_.find({key, type});
        if (it != by_path_.end()) {
            if (records_[it->second].state != LoadState::Loading) continue;  // kept from an earlier load
            sub.value->commit(world, it->second);
            settle(it->second, true);
        } else {
            auto [id, keep] = sub.value->add(world);
            by_path_[{key, type}] = id;
            records_[id] = Record{LoadState::Loaded, key, type, std::move(keep)};
            files_[done.path].push_back(id);
            event_writers_[type](world, id, true);
        }
    }
    for (const Request& r : waiting) {
        if (!r.label.empty()) {
            // The loop above has settled the labels it found, so one still loading was not in the
            // file under that type.
            if (records_[r.id].state == LoadState::Loading) {
                log::error(LOG_TARGET, "\"{}\" has no sub-asset #{} of the asked type", done.path, r.label);
                settle(r.id, false);
            }
            continue;
        }
        // loader_for may have fallen back to a loader of another type, and a value can only be
        // committed to an id of its own type.
        if (r.id.type != (*done.value)->type()) {
            log::error(LOG_TARGET, "\"{}\" does not load as the asked type", done.path);
            settle(r.id, false);
            continue;
        }
        (*done.value)->commit(world, r.id);
        settle(r.id, true);
    }
}

void AssetServer::apply_finished(World& world) {
    std::vector<Finished> batch;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so that the lock is not held during commits: a load started from one would
        // take it again.
        batch.swap(finished_);
        in_flight_ -= batch.size();
    }
    for (Finished& done : batch) finish(world, done);
}

// Blocks until no job is left, committing results as they come. It loops because applying a batch
// may queue further loads, and the test for zero in flight keeps it from sleeping when nothing was
// queued.
void AssetServer::wait_for_all(World& world) {
    while (true) {
        {
            std::unique_lock lock(mutex_);
            thread_->done.wait(lock, [&] { return !finished_.empty() || in_flight_ == 0; });
            if (in_flight_ == 0 && finished_.empty()) return;
        }
        apply_finished(world);
    }
}

// Works by whole files: one outside handle to any asset of a file keeps all its entries. Returns
// the number of files let go, not of assets.
std::size_t AssetServer::release_unused() {
    std::size_t released = 0;
    for (auto file = files_.begin(); file != files_.end();) {
        // A file with requests waiting stays, as finish still needs its records. Otherwise a use
        // count of 1 is the server's own reference, and anything above it is somebody else's.
        const bool used = waiting_.count(file->first) ||
                          std::any_of(file->second.begin(), file->second.end(), [&](const AssetId& id) {
                              auto it = records_.find(id);
                              return it != records_.end() && it->second.keep && it->second.keep.use_count() > 1;
                          });
        if (used) {
            ++file;
            continue;
        }
        for (const AssetId& id : file->second) {
            auto it = records_.find(id);
            if (it == records_.end()) continue;
            // Goes first, since it reads the path and type out of the record erased next.
            by_path_.erase({it->second.path, it->second.type});
            records_.erase(it);  // drops the server's strong reference
        }
        file = files_.erase(file);
        ++released;
    }
    return released;
}

LoadState AssetServer::load_state(AssetId id) const {
    auto it = records_.find(id);
    return it == records_.end() ? LoadState::NotLoaded : it->second.state;
}

// Counts ids, not jobs: three labels awaited from one file make 3.
std::size_t AssetServer::pending_count() const {
    std::size_t n = 0;
    for (const auto& [id, record] : records_)
        if (record.state == LoadState::Loading) ++n;
    return n;
}

std::string AssetServer::path_of(AssetId id) const {
    auto it = records_.find(id);
    return it == records_.end() ? std::string() : it->second.path;
}

void apply_finished_loads(World& world) {
    if (auto* server = world.get_resource<AssetServer>()) server->apply_finished(world);
}

namespace {
void release_unused_loads(World& world) {
    if (auto* server = world.get_resource<AssetServer>()) server->release_unused();
}
}  // namespace

void free_unused_assets(World& world) {
    auto* stores = world.get_resource<AssetStoresResource>();
    if (!stores) return;
    // Bounded: each round frees assets held only by assets freed in the round before.
    for (int round = 0; round < 8; ++round) {
        std::size_t freed = 0;
        for (std::size_t i = 0; i < stores->stores.size(); ++i) freed += stores->stores[i].second(world);
        // Usually ends the loop early; what a chain deeper than eight leaves is picked up by the
        // next call.
        if (freed == 0) return;
    }
}

void add_asset_stores(App& app) {
    // A second call changes nothing, so the freeing system is registered once however many plugins
    // ask for it.
    if (app.world().get_resource<AssetStoresResource>()) return;
    app.insert_resource(AssetStoresResource{});
    app.add_systems(Last, system<free_unused_assets>());
}

void AssetPlugin::build(App& app) const {
    World& world = app.world();
    EmbeddedSource source;
    // The table list is copied here, so the EmbeddedSource has to be inserted before this plugin
    // is added; without one, the server starts with no files to find.
    if (auto* s = world.get_resource<EmbeddedSource>()) source = *s;
    add_asset_stores(app);
    // The worker threads capture the server's address, so it has to stay where it is built.
    world.emplace_resource<AssetServer>(&world, std::move(source));
    app.add_systems(PreUpdate, system<apply_finished_loads>());
    // Before the stores free, so that a file let go this frame is freed this frame.
    app.add_systems(Last, system<release_unused_loads>().before<free_unused_assets>());
}

}  // namespace engine
