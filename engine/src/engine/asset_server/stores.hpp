#pragma once
// Asset stores that free what no strong handle keeps, once a frame in `Last`.
#include <utility>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/core/type_info.hpp"

namespace engine {

struct AssetStoresResource {
    std::vector<std::pair<TypeId, std::size_t (*)(World&)>> stores;
};

// Last: frees unused assets in every registered store, again while freeing
// one asset lets another go (a material's texture).
void free_unused_assets(World& world);

namespace detail {
template <class T>
std::size_t free_unused_in(World& world) {
    auto* store = world.get_resource<Assets<T>>();
    return store ? store->free_unused() : 0;
}
}  // namespace detail

// Adds the resource and the system the first time.
void add_asset_stores(App& app);

// The store of T, made if needed and freed from when `add_asset_stores` ran.
template <class T>
Assets<T>& init_asset_store(World& world) {
    Assets<T>& store = world.init_resource<Assets<T>>();
    if (auto* stores = world.get_resource<AssetStoresResource>()) {
        bool known = false;
        for (const auto& entry : stores->stores) known |= entry.first == type_id<T>();
        if (!known) stores->stores.emplace_back(type_id<T>(), &detail::free_unused_in<T>);
    }
    return store;
}

template <class T>
Assets<T>& init_asset_store(App& app) {
    add_asset_stores(app);
    return init_asset_store<T>(app.world());
}

}  // namespace engine
