#pragma once
// The asset server: typed loads by path from the embedded files, off the
// frame on worker threads, with load states and "path#Label" sub-assets.
// A load returns a handle at once; its store holds a placeholder until the
// loaded value replaces it (and an `AssetEvent<T>` says so).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/asset/embedded.hpp"
#include "engine/asset_server/stores.hpp"
#include "engine/core/result.hpp"

namespace engine {

enum class LoadState : std::uint8_t { NotLoaded, Loading, Loaded, Failed };
std::string_view to_string(LoadState state);

struct AssetId {
    TypeId type = 0;
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;
    template <class T>
    static AssetId of(Handle<T> h) {
        return {type_id<T>(), h.index, h.generation};
    }
    auto operator<=>(const AssetId&) const = default;
};

// Written for every asset a load settles, labelled parts included. The
// handle is weak: an event does not keep its asset.
template <class T>
struct AssetEvent {
    enum class Kind : std::uint8_t { Loaded, Failed } kind;
    Handle<T> handle;
};

// How a file is read: colour images are sRGB unless asked linear.
struct LoadSettings {
    bool linear = false;
};


namespace detail {
using StrongRefPtr = std::shared_ptr<StrongRef>;

struct ErasedAsset {
    virtual ~ErasedAsset() = default;
    virtual TypeId type() const = 0;
    // Replaces the placeholder of a reserved handle.
    virtual void commit(World& world, AssetId id) = 0;
    // Adds itself to its store and returns the new id, with its strong reference.
    virtual std::pair<AssetId, StrongRefPtr> add(World& world) = 0;
};

template <class T>
struct TypedAsset final : ErasedAsset {
    explicit TypedAsset(T v) : value(std::move(v)) {}
    TypeId type() const override { return type_id<T>(); }
    void commit(World& world, AssetId id) override {
        auto& store = world.resource<Assets<T>>();
        if (T* slot = store.get_mut(Handle<T>{id.index, id.generation})) *slot = std::move(value);
    }
    std::pair<AssetId, StrongRefPtr> add(World& world) override {
        Handle<T> h = world.resource<Assets<T>>().add(std::move(value));
        return {AssetId::of(h), h.strong};
    }
    T value;
};
}  // namespace detail

// What a loader may do besides returning its main value: add sub-assets
// addressed as "path#label".
class LoadContext {
public:
    LoadContext(std::string path, LoadSettings settings) : path_(std::move(path)), settings_(settings) {}
    const std::string& path() const { return path_; }
    const LoadSettings& settings() const { return settings_; }

    template <class U>
    void add_labeled(std::string label, U value) {
        labeled_.push_back({std::move(label), std::make_unique<detail::TypedAsset<U>>(std::move(value))});
    }

    struct Labeled {
        std::string label;
        std::unique_ptr<detail::ErasedAsset> value;
    };
    std::vector<Labeled>& labeled() { return labeled_; }

private:
    std::string path_;
    LoadSettings settings_;
    std::vector<Labeled> labeled_;
};

class AssetServer {
public:
    // `world` must outlive the server (both live in one app).
    AssetServer(World* world, EmbeddedSource source);
    ~AssetServer();
    AssetServer(const AssetServer&) = delete;
    AssetServer& operator=(const AssetServer&) = delete;

    template <class T>
    using LoaderFn = std::function<Result<T>(std::span<const std::byte>, LoadContext&)>;

    // A loader for files ending in one of `extensions` (".png"), producing T.
    // `placeholder` is what a handle shows until its value is loaded.
    template <class T>
    void register_loader(std::vector<std::string> extensions, LoaderFn<T> load,
                         std::function<T()> placeholder = [] { return T{}; }) {
        register_type<T>(std::move(placeholder));
        Loader loader;
        loader.type = type_id<T>();
        loader.type_name = std::string(type_name<T>());
        loader.extensions = std::move(extensions);
        loader.load = [load = std::move(load)](std::span<const std::byte> bytes,
                                               LoadContext& context) -> Result<std::unique_ptr<detail::ErasedAsset>> {
            Result<T> value = load(bytes, context);
            if (!value) return unexpected(value.error());
            return std::unique_ptr<detail::ErasedAsset>(std::make_unique<detail::TypedAsset<T>>(std::move(*value)));
        };
        std::lock_guard lock(mutex_);
        loaders_.push_back(std::move(loader));
    }

    // A type that only comes as a sub-asset of another file (an animation clip
    // of a model): it needs a placeholder and events, not a loader.
    template <class T>
    void register_type(std::function<T()> placeholder = [] { return T{}; }) {
        init_asset_store<T>(*world_);
        world_->add_message<AssetEvent<T>>();
        std::lock_guard lock(mutex_);
        if (placeholders_.count(type_id<T>())) return;
        placeholders_[type_id<T>()] = [placeholder = std::move(placeholder)](World& world) {
            Handle<T> h = world.resource<Assets<T>>().add(placeholder());
            return std::pair<AssetId, detail::StrongRefPtr>(AssetId::of(h), h.strong);
        };
        event_writers_[type_id<T>()] = [](World& world, AssetId id, bool loaded) {
            world.write_message(AssetEvent<T>{loaded ? AssetEvent<T>::Kind::Loaded : AssetEvent<T>::Kind::Failed,
                                              Handle<T>{id.index, id.generation}});
        };
    }

    // Loading the same path as the same type again gives the same handle,
    // as long as the assets of its file are kept (see `release_unused`).
    template <class T>
    Handle<T> load(std::string_view path, LoadSettings settings = {}) {
        AssetId id = load_erased(type_id<T>(), path, settings);
        return Handle<T>(id.index, id.generation, records_.at(id).keep);
    }

    template <class T>
    LoadState load_state(Handle<T> handle) const {
        return load_state(AssetId::of(handle));
    }
    LoadState load_state(AssetId id) const;
    // Loaded, or failed: nothing more will happen to it.
    template <class T>
    bool is_settled(Handle<T> handle) const {
        LoadState s = load_state(handle);
        return s == LoadState::Loaded || s == LoadState::Failed;
    }
    std::size_t pending_count() const;
    // The path a handle was loaded from (empty for a run-time asset).
    std::string path_of(AssetId id) const;

    // Moves finished loads into their stores; run once a frame by the plugin.
    void apply_finished(World& world);

    // Blocks until nothing is pending, applying results (tests and tools).
    void wait_for_all(World& world);

    // The server keeps every asset a file gave (its labelled parts too, so a
    // part asked for later is there at once) until none of them has a
    // strong handle outside the server; then it lets them all go and forgets
    // the file. Run once a frame by the plugin; returns the files let go.
    std::size_t release_unused();

private:
    struct Loader {
        TypeId type = 0;
        std::string type_name;
        std::vector<std::string> extensions;
        std::function<Result<std::unique_ptr<detail::ErasedAsset>>(std::span<const std::byte>, LoadContext&)> load;
    };
    struct Request {
        AssetId id;
        std::string label;
    };
    struct Job {
        std::string path;  // without label
        std::size_t loader = 0;
        LoadSettings settings;
    };
    struct Finished {
        std::string path;
        Result<std::unique_ptr<detail::ErasedAsset>, std::string> value;
        std::vector<LoadContext::Labeled> labeled;
    };
    struct Record {
        LoadState state = LoadState::NotLoaded;
        std::string path;  // with its label
        TypeId type = 0;
        detail::StrongRefPtr keep;
    };

    AssetId load_erased(TypeId type, std::string_view path, LoadSettings settings);
    void worker();
    const Loader* loader_for(std::string_view path, TypeId type, std::size_t* index) const;
    void finish(World& world, Finished& done);

    World* world_;
    EmbeddedSource source_;
    std::vector<Loader> loaders_;
    std::map<TypeId, std::function<std::pair<AssetId, detail::StrongRefPtr>(World&)>> placeholders_;
    std::map<TypeId, std::function<void(World&, AssetId, bool)>> event_writers_;

    // Main-thread tables.
    std::map<std::pair<std::string, TypeId>, AssetId> by_path_;
    std::map<AssetId, Record> records_;
    std::map<std::string, std::vector<Request>> waiting_;  // by file path
    std::map<std::string, std::vector<AssetId>> files_;     // what each file gave, by file path

    // Shared with the worker.
    mutable std::mutex mutex_;
    std::vector<Job> jobs_;
    std::vector<Finished> finished_;
    std::size_t in_flight_ = 0;
    struct Worker;
    std::unique_ptr<Worker> thread_;
};

// Pre-update: moves finished loads into their stores and writes their events.
void apply_finished_loads(World& world);

// Needs an `EmbeddedSource` resource (the program's embedded files), or
// serves nothing. Loaders are registered by the modules that own the types.
struct AssetPlugin {
    void build(App& app) const;
};

}  // namespace engine
