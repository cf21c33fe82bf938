#pragma once
// Queries: `Query<Items..., Filters...>`. Items are `Entity`, `const T&`,
// `Mut<T>`, `Ref<T>`, `const T*` (optional) and `std::optional<Mut<T>>`
// (optional, mutable). Filters are `With<T>`, `Without<T>`, `Added<T>`,
// `Changed<T>` and `Or<...>`. Iteration yields tuples: `for (auto [a, b] : q)`.
// Iteration is driven by the smallest storage among required terms.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "engine/core/result.hpp"
#include "engine/ecs/world.hpp"

namespace engine {

template <class T>
struct With {};
template <class T>
struct Without {};
template <class T>
struct Added {};
template <class T>
struct Changed {};
template <class... F>
struct Or {};

struct QueryContext {
    World* world;
    Tick last_run;
    Tick this_run;
};

// Where iteration stands: the entity, and its slot in the driving storage,
// which saves a sparse lookup for the term that drives.
struct QueryCursor {
    Entity entity;
    std::uint32_t driver_slot;
    const StorageBase* driver;
};

// ---- terms: one per item or filter --------------------------------------
template <class X>
struct Term;

template <>
struct Term<Entity> {
    static constexpr bool required = false;
    static constexpr bool is_filter = false;
    using Item = Entity;
    static constexpr std::size_t storage_slots = 0;
    void init(const QueryContext&, StorageBase**&) {}
    StorageBase* driver() const { return nullptr; }
    void set_driver(const StorageBase*) {}
    bool matches(const QueryCursor&) const { return true; }
    Item fetch(const QueryCursor& c) const { return c.entity; }
};

// Stands in for a storage that does not exist yet, so that terms never test
// for a missing one: it holds nothing and is never written.
template <class T>
Storage<T>& absent_storage() {
    static Storage<T> none(type_name<T>());
    return none;
}

template <class T>
struct ComponentTerm {
    // Set by init; no defaults, since every query run builds these.
    Storage<T>* storage;
    Tick last_run;
    Tick this_run;
    bool found;  // the world has this storage (else `storage` is the absent one)
    // Whether this term's storage drives iteration: then the cursor already
    // holds its slot and no sparse lookup is needed.
    bool drives;
    static constexpr std::size_t storage_slots = 1;
    // `cache` remembers the storage across runs of a system: once a storage
    // exists it lives as long as the world.
    void init(const QueryContext& c, StorageBase**& cache) {
        StorageBase*& cached = *cache++;
        if (!cached) cached = c.world->storage_ptr(type_id<T>());
        found = cached != nullptr;
        storage = found ? static_cast<Storage<T>*>(cached) : &absent_storage<T>();
        last_run = c.last_run;
        this_run = c.this_run;
        drives = false;
    }
    void set_driver(const StorageBase* d) { drives = static_cast<const StorageBase*>(storage) == d; }
    std::uint32_t slot(const QueryCursor& c) const {
        return drives ? c.driver_slot : storage->slot_of(c.entity.index);
    }
    bool present(const QueryCursor& c) const { return slot(c) != StorageBase::npos; }
    ChangeView view(std::uint32_t slot) const { return ChangeView{&storage->ticks(slot), last_run, this_run}; }
};

// An item the entity must have; it drives iteration when its storage is the smallest.
template <class T>
struct RequiredTerm : ComponentTerm<T> {
    static constexpr bool required = true;
    static constexpr bool is_filter = false;
    StorageBase* driver() const { return this->found ? this->storage : nullptr; }
    bool matches(const QueryCursor& c) const { return this->present(c); }
};

template <class T>
struct Term<const T&> : RequiredTerm<T> {
    using Item = const T&;
    Item fetch(const QueryCursor& c) const { return this->storage->value(this->slot(c)); }
};

template <class T>
struct Term<Mut<T>> : RequiredTerm<T> {
    using Item = Mut<T>;
    Item fetch(const QueryCursor& c) const {
        std::uint32_t slot = this->slot(c);
        return Mut<T>(&this->storage->value(slot), this->view(slot));
    }
};

template <class T>
struct Term<Ref<T>> : RequiredTerm<T> {
    using Item = Ref<T>;
    Item fetch(const QueryCursor& c) const {
        std::uint32_t slot = this->slot(c);
        return Ref<T>(&this->storage->value(slot), this->view(slot));
    }
};

template <class T>
struct Term<const T*> : ComponentTerm<T> {
    static constexpr bool required = false;
    static constexpr bool is_filter = false;
    using Item = const T*;
    StorageBase* driver() const { return nullptr; }
    bool matches(const QueryCursor&) const { return true; }
    Item fetch(const QueryCursor& c) const { return this->storage->get(c.entity.index); }
};

template <class T>
struct Term<std::optional<Mut<T>>> : ComponentTerm<T> {
    static constexpr bool required = false;
    static constexpr bool is_filter = false;
    using Item = std::optional<Mut<T>>;
    StorageBase* driver() const { return nullptr; }
    bool matches(const QueryCursor&) const { return true; }
    Item fetch(const QueryCursor& c) const {
        std::uint32_t slot = this->storage->slot_of(c.entity.index);
        if (slot == StorageBase::npos) return std::nullopt;
        return Mut<T>(&this->storage->value(slot), this->view(slot));
    }
};

template <class T>
struct Term<With<T>> : ComponentTerm<T> {
    static constexpr bool required = true;
    static constexpr bool is_filter = true;
    StorageBase* driver() const { return this->found ? this->storage : nullptr; }
    bool matches(const QueryCursor& c) const { return this->present(c); }
};

template <class T>
struct Term<Without<T>> : ComponentTerm<T> {
    static constexpr bool required = false;
    static constexpr bool is_filter = true;
    StorageBase* driver() const { return nullptr; }
    bool matches(const QueryCursor& c) const { return !this->storage->contains(c.entity.index); }
};

// Added and Changed: present, with that tick newer than the system's last run.
template <class T, Tick ComponentTicks::*Which>
struct TickTerm : ComponentTerm<T> {
    static constexpr bool required = true;
    static constexpr bool is_filter = true;
    static constexpr bool checks_ticks = true;
    StorageBase* driver() const { return this->found ? this->storage : nullptr; }
    bool matches(const QueryCursor& c) const {
        if (!this->present(c)) return false;
        return (this->storage->ticks(this->slot(c)).*Which).is_newer_than(this->last_run, this->this_run);
    }
};

template <class T>
struct Term<Added<T>> : TickTerm<T, &ComponentTicks::added> {};

template <class T>
struct Term<Changed<T>> : TickTerm<T, &ComponentTicks::changed> {};

// An Or is not required as a whole (any branch may match), so it never drives.
template <class... F>
struct Term<Or<F...>> {
    static constexpr bool required = false;
    static constexpr bool is_filter = true;
    std::tuple<Term<F>...> terms;
    static constexpr std::size_t storage_slots = (Term<F>::storage_slots + ... + 0);
    void init(const QueryContext& c, StorageBase**& cache) {
        std::apply([&](auto&... t) { (t.init(c, cache), ...); }, terms);
    }
    StorageBase* driver() const { return nullptr; }
    void set_driver(const StorageBase* d) {
        std::apply([&](auto&... t) { (t.set_driver(d), ...); }, terms);
    }
    bool matches(const QueryCursor& c) const {
        return std::apply([&](const auto&... t) { return (t.matches(c) || ...); }, terms);
    }
};

template <class X>
inline constexpr bool is_query_filter_v = false;
template <class T>
inline constexpr bool is_query_filter_v<With<T>> = true;
template <class T>
inline constexpr bool is_query_filter_v<Without<T>> = true;
template <class T>
inline constexpr bool is_query_filter_v<Added<T>> = true;
template <class T>
inline constexpr bool is_query_filter_v<Changed<T>> = true;
template <class... F>
inline constexpr bool is_query_filter_v<Or<F...>> = true;

namespace detail {
template <class Items, class Filters, class... Rest>
struct SplitTerms;
template <class... I, class... F>
struct SplitTerms<std::tuple<I...>, std::tuple<F...>> {
    using Items = std::tuple<I...>;
    using Filters = std::tuple<F...>;
};
template <class... I, class... F, class X, class... Rest>
struct SplitTerms<std::tuple<I...>, std::tuple<F...>, X, Rest...>
    : std::conditional_t<is_query_filter_v<X>, SplitTerms<std::tuple<I...>, std::tuple<F..., X>, Rest...>,
                         SplitTerms<std::tuple<I..., X>, std::tuple<F...>, Rest...>> {};

template <class Tuple>
struct TermsOf;
template <class... X>
struct TermsOf<std::tuple<X...>> {
    using type = std::tuple<Term<X>...>;
    using items = std::tuple<typename Term<X>::Item...>;
    static constexpr std::size_t storage_slots = (Term<X>::storage_slots + ... + 0);
};
template <class Tuple>
struct FilterTermsOf;
template <class... X>
struct FilterTermsOf<std::tuple<X...>> {
    using type = std::tuple<Term<X>...>;
    static constexpr std::size_t storage_slots = (Term<X>::storage_slots + ... + 0);
};
}  // namespace detail

// Stops the program: a query's driving storage changed under its loop.
[[noreturn]] void fail_query_storage_changed(std::string_view storage);

enum class QuerySingleError { NoEntities, MultipleEntities };

template <class... Xs>
class Query {
    using Split = detail::SplitTerms<std::tuple<>, std::tuple<>, Xs...>;
    using ItemTerms = typename detail::TermsOf<typename Split::Items>::type;
    using FilterTerms = typename detail::FilterTermsOf<typename Split::Filters>::type;
    static constexpr std::size_t item_count = std::tuple_size_v<typename Split::Items>;

public:
    using Item = typename detail::TermsOf<typename Split::Items>::items;
    // What `get` returns: a pointer-like value for one-item queries, else an optional tuple.
    using Single = std::conditional_t<item_count == 1, std::tuple_element_t<0, Item>, Item>;

    // The storages a query reads, found once per world and kept by a system
    // between its runs.
    struct StorageCache {
        const World* world = nullptr;
        std::array<StorageBase*, detail::TermsOf<typename Split::Items>::storage_slots +
                                     detail::FilterTermsOf<typename Split::Filters>::storage_slots>
            storages{};
    };

    explicit Query(const QueryContext& ctx) : ctx_(ctx) {
        StorageCache cache;
        init(cache);
    }
    Query(const QueryContext& ctx, StorageCache& cache) : ctx_(ctx) { init(cache); }

    // Iterating while the driving storage changes under the loop (through
    // `World&` or an observer) is a fault, caught in debug builds, with one
    // exception: removing the current entity's driving component (or
    // despawning it) is safe, and every other entity is still visited once.
    class iterator {
    public:
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const Query* q, std::size_t pos)
            : q_(q), pos_(pos), end_(q->span_size()), version_(*q->driver_version_) {
            settle();
        }
        struct EndTag {};
        iterator(const Query* q, EndTag) : q_(q), pos_(q->span_size()), end_(pos_), version_(*q->driver_version_) {}
        Item operator*() const { return q_->fetch(q_->cursor_at(pos_)); }
        iterator& operator++() {
            if (*q_->driver_version_ != version_) [[unlikely]] {
                q_->resync(*this);
            } else {
                ++pos_;
            }
            settle();
            return *this;
        }
        void operator++(int) { ++*this; }
        // Compares positions, except that any two iterators past the end are
        // equal (the end may have moved since `end()` was taken).
        bool operator==(const iterator& o) const {
            bool done = pos_ >= end_;
            return done == (o.pos_ >= o.end_) && (done || pos_ == o.pos_);
        }

    private:
        friend class Query;
        bool done() const { return pos_ >= end_; }
        void settle() {
            // A query that only reads the driving storage matches every slot of it.
            if (!q_->driver_only_)
                while (pos_ < end_ && !q_->matches_at(pos_)) ++pos_;
            if (pos_ < end_ && !q_->all_entities_) current_ = q_->driver_->entities()[pos_].index;
        }
        const Query* q_ = nullptr;
        std::size_t pos_ = 0;
        std::size_t end_ = 0;
        std::uint64_t version_ = 0;
        std::uint32_t current_ = StorageBase::npos;
    };

    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, typename iterator::EndTag{}); }

    bool contains(Entity e) const { return matches_entity(e); }
    bool is_empty() const { return begin().done(); }
    std::size_t count() const {
        std::size_t n = 0;
        for (auto it = begin(); !it.done(); ++it) ++n;
        return n;
    }

    // One-item queries give a pointer (`const T*`), a nullable `Mut<T>`, or
    // an optional for the other item kinds; others an optional tuple.
    auto get(Entity e) const {
        if constexpr (item_count == 1) {
            using I = std::tuple_element_t<0, Item>;
            if constexpr (std::is_reference_v<I>) {
                using P = std::add_pointer_t<std::remove_reference_t<I>>;
                return matches_entity(e) ? P(&std::get<0>(fetch(cursor_of(e)))) : P(nullptr);
            } else if constexpr (std::is_same_v<I, Entity>) {
                return matches_entity(e) ? std::optional<Entity>(e) : std::nullopt;
            } else {
                return matches_entity(e) ? std::optional<I>(std::get<0>(fetch(cursor_of(e)))) : std::optional<I>();
            }
        } else {
            return matches_entity(e) ? std::optional<Item>(fetch(cursor_of(e))) : std::optional<Item>();
        }
    }

    // Exactly one match, or which of "none" and "several" it was.
    Result<Item, QuerySingleError> single() const {
        auto it = begin();
        if (it.done()) return unexpected(QuerySingleError::NoEntities);
        Item item = *it;
        ++it;
        if (!it.done()) return unexpected(QuerySingleError::MultipleEntities);
        return item;
    }

    const QueryContext& context() const { return ctx_; }

private:
    void init(StorageCache& cache) {
        if (cache.world != ctx_.world) cache = StorageCache{ctx_.world, {}};
        StorageBase** next = cache.storages.data();
        std::apply([&](auto&... t) { (t.init(ctx_, next), ...); }, items_);
        std::apply([&](auto&... t) { (t.init(ctx_, next), ...); }, filters_);
        choose_driver();
    }

    void choose_driver() {
        driver_ = nullptr;
        bool any_required = false;
        bool missing = false;
        std::size_t required_count = 0;
        std::size_t constrained_optionals = 0;
        auto consider = [&](const auto& t) {
            using TT = std::decay_t<decltype(t)>;
            if constexpr (!TT::required && TT::is_filter) ++constrained_optionals;  // Without, Or
            if constexpr (requires { TT::checks_ticks; }) ++constrained_optionals;  // Added, Changed
            if constexpr (TT::required) {
                any_required = true;
                ++required_count;
                StorageBase* s = t.driver();
                if (!s) {
                    missing = true;
                } else if (!driver_ || s->size() < driver_->size()) {
                    driver_ = s;
                }
            }
        };
        std::apply([&](const auto&... t) { (consider(t), ...); }, items_);
        std::apply([&](const auto&... t) { (consider(t), ...); }, filters_);
        empty_ = missing;
        all_entities_ = !any_required;
        // Every other term must be one that matches anything (Entity, optional items).
        driver_only_ = !empty_ && !all_entities_ && required_count == 1 && constrained_optionals == 0;
        if (empty_ || all_entities_) driver_ = nullptr;
        std::apply([&](auto&... t) { (t.set_driver(driver_), ...); }, items_);
        std::apply([&](auto&... t) { (t.set_driver(driver_), ...); }, filters_);
        static constexpr std::uint64_t no_driver = 0;
        driver_version_ = driver_ ? &driver_->version() : &no_driver;
    }

    // The driving storage changed since the iterator last moved. The one
    // change allowed is the removal of the current entity: the last slot has
    // moved into its place, so the iterator stays put to visit it.
    [[gnu::cold]] void resync(iterator& it) const {
        std::size_t size = driver_->size();
        bool removed_current = driver_->version() == it.version_ + 1 && size + 1 == it.end_ &&
                               !driver_->contains(it.current_);
#ifndef NDEBUG
        if (!removed_current) fail_query_storage_changed(driver_->name());
#endif
        it.end_ = std::min(it.end_, size);
        if (!removed_current) ++it.pos_;
        it.version_ = driver_->version();
    }

    std::size_t span_size() const {
        if (empty_) return 0;
        if (all_entities_) return ctx_.world->generations().size();
        return driver_->size();
    }

    QueryCursor cursor_at(std::size_t pos) const {
        if (all_entities_) return {Entity{std::uint32_t(pos), ctx_.world->generations()[pos]}, 0, nullptr};
        return {driver_->entities()[pos], std::uint32_t(pos), driver_};
    }

    bool matches_at(std::size_t pos) const {
        if (all_entities_ && !ctx_.world->alive_flags()[pos]) return false;
        return matches_cursor(cursor_at(pos));
    }
    bool matches_cursor(const QueryCursor& c) const {
        bool ok = std::apply([&](const auto&... t) { return (t.matches(c) && ...); }, items_);
        return ok && std::apply([&](const auto&... t) { return (t.matches(c) && ...); }, filters_);
    }
    QueryCursor cursor_of(Entity e) const {
        return {e, driver_ ? driver_->slot_of(e.index) : 0, driver_};
    }
    bool matches_entity(Entity e) const {
        if (empty_ || !ctx_.world->is_alive(e)) return false;
        QueryCursor c = cursor_of(e);
        return (!driver_ || c.driver_slot != StorageBase::npos) && matches_cursor(c);
    }

    Item fetch(const QueryCursor& c) const {
        return std::apply([&](const auto&... t) { return Item(t.fetch(c)...); }, items_);
    }

    QueryContext ctx_;
    ItemTerms items_;
    FilterTerms filters_;
    StorageBase* driver_ = nullptr;
    const std::uint64_t* driver_version_ = nullptr;
    bool empty_ = false;
    bool all_entities_ = false;
    bool driver_only_ = false;
};

}  // namespace engine
