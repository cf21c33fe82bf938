#pragma once
// Queries: `Query<Items..., Filters...>`. Items are `Entity`, `const T&`,
// `Mut<T>`, `Ref<T>`, `const T*` (optional) and `std::optional<Mut<T>>`
// (optional, mutable). Filters are `With<T>`, `Without<T>`, `Added<T>`,
// `Changed<T>` and `Or<...>`. Iteration yields tuples: `for (auto [a, b] : q)`.
// Iteration is driven by the smallest storage among required terms, in its
// dense order: deterministic run to run, not insertion order once a removal
// has moved the last slot into a gap. A query with no required term walks
// every live entity in index order. An item type outside that list does not
// compile. Items (`const T&`, `Mut<T>`, pointers) are valid until the next
// insert, removal or despawn touching T; through `Commands` that is after
// the system, so within a system's run they hold.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "engine/core/result.hpp"
#include "engine/ecs/access.hpp"
#include "engine/ecs/world.hpp"

namespace engine {

template <class T>
struct With {};  // has T; T is not fetched
template <class T>
struct Without {};
// Added and Changed: has T, added (changed: written, or added) since the
// system last ran; a system's first run sees every T as both.
template <class T>
struct Added {};
template <class T>
struct Changed {};
// Any of its filters; never drives iteration, so `Query<Entity, Or<...>>`
// tests every live entity.
template <class... F>
struct Or {};

// The world a query reads and the ticks its change filters compare: those
// of the system's run. The world must outlive the query.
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
};

// ---- terms: one per item or filter --------------------------------------
// A term says what a query reads (`init` finds the storage once per run);
// its `Bound` state, made by `bind` for an iterator or a lookup, holds the
// storage's arrays as they are now, so that a step reads them with no reload
// through the storage. The arrays move only when the storage's version does,
// and the iterator compares the versions at every step (`stale`).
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
    struct Bound {
        bool stale() const { return false; }
        bool matches(const QueryCursor&) { return true; }
        void drive(std::uint32_t) {}
        Item fetch(const QueryCursor& c) const { return c.entity; }
    };
    [[gnu::always_inline]] void bind(Bound&, const StorageBase*) const {}
};

// Stands in for a storage that does not exist yet, so that terms never test
// for a missing one: it holds nothing and is never written (a `Mut` item of
// it is never handed out, since no entity matches).
template <class T>
Storage<T>& absent_storage() {
    static Storage<T> none(type_name<T>());
    return none;
}

template <class T>
struct ComponentTerm;

// A term's storage, bound. A required term whose storage drives the loop
// has no `sparse`: the cursor's slot is its slot (and this costs no
// register for a flag).
template <class T>
struct BoundArrays {
    const std::uint64_t* version_ptr;
    std::uint64_t version;
    const std::uint32_t* sparse;
    std::size_t sparse_size;
    T* values;
    ComponentTicks* all_ticks;
    Tick last_run;
    Tick this_run;

    [[gnu::always_inline]] void bind_arrays(const ComponentTerm<T>& t, const StorageBase* driver, bool required) {
        static constexpr std::uint32_t no_slots[1] = {StorageBase::npos};
        Storage<T>& s = *t.storage;
        version_ptr = &s.version();
        version = *version_ptr;
        sparse_size = s.sparse_size();
        sparse = sparse_size ? s.sparse_data() : no_slots;
        if (required && static_cast<const StorageBase*>(&s) == driver) sparse = nullptr;
        values = s.values_data();
        all_ticks = s.ticks_data();
        last_run = t.last_run;
        this_run = t.this_run;
    }
    bool stale() const { return *version_ptr != version; }
    std::uint32_t lookup(std::uint32_t index) const { return index < sparse_size ? sparse[index] : StorageBase::npos; }
    // For required terms only (the others never drive).
    std::uint32_t slot(const QueryCursor& c) const { return sparse ? lookup(c.entity.index) : c.driver_slot; }
    bool present(const QueryCursor& c) const { return !sparse || lookup(c.entity.index) != StorageBase::npos; }
    ChangeView view(std::uint32_t slot) const {
        ComponentTicks* ticks = all_ticks + slot;
        // A slot of a live array: `Mut` then marks with no test for null.
        if (!ticks) __builtin_unreachable();
        return ChangeView{ticks, last_run, this_run};
    }
    void drive(std::uint32_t) {}
};

template <class T>
struct ComponentTerm {
    // Set by init; no defaults, since every query run builds these.
    Storage<T>* storage;
    Tick last_run;
    Tick this_run;
    bool found;  // the world has this storage (else `storage` is the absent one)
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
    }
};

// An item the entity must have; it drives iteration when its storage is the smallest.
template <class T>
struct RequiredTerm : ComponentTerm<T> {
    static constexpr bool required = true;
    static constexpr bool is_filter = false;
    StorageBase* driver() const { return this->found ? this->storage : nullptr; }
    struct BoundItem : BoundArrays<T> {
        std::uint32_t at;  // the slot `matches` found, for `fetch`
        bool matches(const QueryCursor& c) {
            if (!this->sparse) {
                at = c.driver_slot;
                return true;
            }
            at = this->lookup(c.entity.index);
            return at != StorageBase::npos;
        }
        // The only required term of its query drives it.
        void drive(std::uint32_t slot) { at = slot; }
    };
};

template <class T>
struct Term<const T&> : RequiredTerm<T> {
    using Item = const T&;
    struct Bound : RequiredTerm<T>::BoundItem {
        Item fetch(const QueryCursor&) const { return this->values[this->at]; }
    };
    [[gnu::always_inline]] void bind(Bound& b, const StorageBase* d) const { b.bind_arrays(*this, d, true); }
};

template <class T>
struct Term<Mut<T>> : RequiredTerm<T> {
    using Item = Mut<T>;
    struct Bound : RequiredTerm<T>::BoundItem {
        Item fetch(const QueryCursor&) const { return Mut<T>(&this->values[this->at], this->view(this->at)); }
    };
    [[gnu::always_inline]] void bind(Bound& b, const StorageBase* d) const { b.bind_arrays(*this, d, true); }
};

template <class T>
struct Term<Ref<T>> : RequiredTerm<T> {
    using Item = Ref<T>;
    struct Bound : RequiredTerm<T>::BoundItem {
        Item fetch(const QueryCursor&) const { return Ref<T>(&this->values[this->at], this->view(this->at)); }
    };
    [[gnu::always_inline]] void bind(Bound& b, const StorageBase* d) const { b.bind_arrays(*this, d, true); }
};

template <class T>
struct Term<const T*> : ComponentTerm<T> {
    static constexpr bool required = false;
    static constexpr bool is_filter = false;
    using Item = const T*;
    StorageBase* driver() const { return nullptr; }
    struct Bound : BoundArrays<T> {
        bool matches(const QueryCursor&) { return true; }
        Item fetch(const QueryCursor& c) const {
            std::uint32_t slot = this->lookup(c.entity.index);
            return slot == StorageBase::npos ? nullptr : &this->values[slot];
        }
    };
    [[gnu::always_inline]] void bind(Bound& b, const StorageBase* d) const { b.bind_arrays(*this, d, false); }
};

template <class T>
struct Term<std::optional<Mut<T>>> : ComponentTerm<T> {
    static constexpr bool required = false;
    static constexpr bool is_filter = false;
    using Item = std::optional<Mut<T>>;
    StorageBase* driver() const { return nullptr; }
    struct Bound : BoundArrays<T> {
        bool matches(const QueryCursor&) { return true; }
        Item fetch(const QueryCursor& c) const {
            std::uint32_t slot = this->lookup(c.entity.index);
            if (slot == StorageBase::npos) return std::nullopt;
            return Mut<T>(&this->values[slot], this->view(slot));
        }
    };
    [[gnu::always_inline]] void bind(Bound& b, const StorageBase* d) const { b.bind_arrays(*this, d, false); }
};

template <class T>
struct Term<With<T>> : ComponentTerm<T> {
    static constexpr bool required = true;
    static constexpr bool is_filter = true;
    StorageBase* driver() const { return this->found ? this->storage : nullptr; }
    struct Bound : BoundArrays<T> {
        bool matches(const QueryCursor& c) { return this->present(c); }
    };
    [[gnu::always_inline]] void bind(Bound& b, const StorageBase* d) const { b.bind_arrays(*this, d, true); }
};

template <class T>
struct Term<Without<T>> : ComponentTerm<T> {
    static constexpr bool required = false;
    static constexpr bool is_filter = true;
    StorageBase* driver() const { return nullptr; }
    struct Bound : BoundArrays<T> {
        bool matches(const QueryCursor& c) { return this->lookup(c.entity.index) == StorageBase::npos; }
    };
    [[gnu::always_inline]] void bind(Bound& b, const StorageBase* d) const { b.bind_arrays(*this, d, false); }
};

// Added and Changed: present, with that tick newer than the system's last run.
template <class T, Tick ComponentTicks::*Which>
struct TickTerm : ComponentTerm<T> {
    static constexpr bool required = true;
    static constexpr bool is_filter = true;
    static constexpr bool checks_ticks = true;
    StorageBase* driver() const { return this->found ? this->storage : nullptr; }
    struct Bound : BoundArrays<T> {
        bool matches(const QueryCursor& c) {
            std::uint32_t slot = this->slot(c);
            if (slot == StorageBase::npos) return false;
            return (this->all_ticks[slot].*Which).is_newer_than(this->last_run, this->this_run);
        }
    };
    [[gnu::always_inline]] void bind(Bound& b, const StorageBase* d) const { b.bind_arrays(*this, d, true); }
};

template <class T>
struct Term<Added<T>> : TickTerm<T, &ComponentTicks::added> {};

template <class T>
struct Term<Changed<T>> : TickTerm<T, &ComponentTicks::changed> {};

// Binds each term's state in place (a copy of a bound state costs more than
// binding). Always inlined: an iterator whose state a call could reach
// keeps that state in memory, and its loop reloads it at every step.
template <class Terms, class Bounds, std::size_t... I>
[[gnu::always_inline]] inline void bind_each(const Terms& terms, Bounds& bounds, [[maybe_unused]] const StorageBase* driver, std::index_sequence<I...>) {
    (std::get<I>(terms).bind(std::get<I>(bounds), driver), ...);
}
template <class Terms, class Bounds>
[[gnu::always_inline]] inline void bind_each(const Terms& terms, Bounds& bounds, const StorageBase* driver) {
    bind_each(terms, bounds, driver, std::make_index_sequence<std::tuple_size_v<Terms>>{});
}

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
    struct Bound {
        std::tuple<typename Term<F>::Bound...> terms;
        bool stale() const {
            return std::apply([&](const auto&... t) { return (t.stale() | ...); }, terms);
        }
        void drive(std::uint32_t) {}
        bool matches(const QueryCursor& c) {
            return std::apply([&](auto&... t) { return (t.matches(c) || ...); }, terms);
        }
    };
    [[gnu::always_inline]] void bind(Bound& b, const StorageBase* d) const { bind_each(terms, b.terms, d); }
};

// What each term reads or writes, for the system's access list. No default:
// a new kind of term has to say its access.
template <class X>
struct TermAccess;
template <>
struct TermAccess<Entity> {
    static void add(std::vector<Access>&) {}
};
template <class T, AccessMode M>
struct ComponentAccess {
    static void add(std::vector<Access>& out) { add_access<T>(out, M); }
};
template <class T>
struct TermAccess<const T&> : ComponentAccess<T, AccessMode::Read> {};
template <class T>
struct TermAccess<Ref<T>> : ComponentAccess<T, AccessMode::Read> {};
template <class T>
struct TermAccess<const T*> : ComponentAccess<T, AccessMode::Read> {};
template <class T>
struct TermAccess<Mut<T>> : ComponentAccess<T, AccessMode::Write> {};
template <class T>
struct TermAccess<std::optional<Mut<T>>> : ComponentAccess<T, AccessMode::Write> {};
template <class T>
struct TermAccess<With<T>> : ComponentAccess<T, AccessMode::Read> {};
template <class T>
struct TermAccess<Without<T>> : ComponentAccess<T, AccessMode::Read> {};
template <class T>
struct TermAccess<Added<T>> : ComponentAccess<T, AccessMode::Read> {};
template <class T>
struct TermAccess<Changed<T>> : ComponentAccess<T, AccessMode::Read> {};
template <class... F>
struct TermAccess<Or<F...>> {
    static void add(std::vector<Access>& out) { (TermAccess<F>::add(out), ...); }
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
struct BoundOf;
template <class... TT>
struct BoundOf<std::tuple<TT...>> {
    using type = std::tuple<typename TT::Bound...>;
};

template <class Tuple>
struct FilterTermsOf;
template <class... X>
struct FilterTermsOf<std::tuple<X...>> {
    using type = std::tuple<Term<X>...>;
    static constexpr std::size_t storage_slots = (Term<X>::storage_slots + ... + 0);
};

// A term that can reject an entity without being required: Without, Or, and
// the tick filters (required, but not every slot of their storage matches).
template <class TT>
inline constexpr bool constrains_v = (!TT::required && TT::is_filter) || requires { TT::checks_ticks; };

template <class Tuple>
struct TermShape;
template <class... TT>
struct TermShape<std::tuple<TT...>> {
    static constexpr std::size_t required = (std::size_t(TT::required) + ... + 0);
    static constexpr std::size_t constraining = (std::size_t(constrains_v<TT>) + ... + 0);
};
}  // namespace detail

// Stops the program with a message naming the storage: a query's driving
// storage changed under its loop (debug builds only check).
[[noreturn]] void fail_query_storage_changed(std::string_view storage);

// Why `single` found no one item.
enum class QuerySingleError { NoEntities, MultipleEntities };

template <class... Xs>
class Query {
    using Split = detail::SplitTerms<std::tuple<>, std::tuple<>, Xs...>;
    using ItemTerms = typename detail::TermsOf<typename Split::Items>::type;
    using FilterTerms = typename detail::FilterTermsOf<typename Split::Filters>::type;
    using BoundItems = typename detail::BoundOf<ItemTerms>::type;
    using BoundFilters = typename detail::BoundOf<FilterTerms>::type;
    static constexpr std::size_t item_count = std::tuple_size_v<typename Split::Items>;
    using Shape = detail::TermShape<ItemTerms>;
    using FilterShape = detail::TermShape<FilterTerms>;
    // No required term: the query walks every live entity.
    static constexpr bool all_entities = Shape::required + FilterShape::required == 0;
    // One required term and no other that can reject: every slot of the driver matches.
    static constexpr bool driver_only =
        Shape::required + FilterShape::required == 1 && Shape::constraining + FilterShape::constraining == 0;

public:
    // The tuple iteration yields: one element per item, filters left out.
    using Item = typename detail::TermsOf<typename Split::Items>::items;
    // The item itself for one-item queries, else `Item`.
    using Single = std::conditional_t<item_count == 1, std::tuple_element_t<0, Item>, Item>;

    // The storages a query reads, found once per world and kept by a system
    // between its runs.
    struct StorageCache {
        const World* world = nullptr;
        std::array<StorageBase*, detail::TermsOf<typename Split::Items>::storage_slots +
                                     detail::FilterTermsOf<typename Split::Filters>::storage_slots>
            storages{};
    };

    // A query built by hand (tests, exclusive systems): it finds its storages
    // now, so storages made after it stay unseen by it.
    explicit Query(const QueryContext& ctx) : ctx_(ctx) {
        StorageCache cache;
        init(cache);
    }
    // As a system builds it each run: `cache` keeps the storages found, and
    // is reset when it was filled for another world.
    Query(const QueryContext& ctx, StorageCache& cache) : ctx_(ctx) { init(cache); }

    // Iterating while the driving storage changes under the loop (through
    // `World&` or an observer) is a fault, caught in debug builds, with one
    // exception: removing the current entity's driving component (or
    // despawning it) is safe, and every other entity is still visited once.
    //
    // The iterator keeps its own copy of the terms, bound to their storages'
    // arrays, so that a step is an index increment and a compare of each
    // storage's version; only a changed version takes the slow path, which
    // tells the allowed removal from a fault and binds the arrays again.
    class iterator {
    public:
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        explicit iterator(const Query* q)
            : q_(q), end_(q->span_size()) {
            bind();
            settle();
        }
        struct EndTag {};
        // Any two iterators past the end are equal, so the end needs no state.
        iterator(const Query* q, EndTag) : q_(q) {}
        Item operator*() const { return fetch_terms(items_, cursor()); }
        iterator& operator++() {
            if (stale()) [[unlikely]] {
                resync();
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

        QueryCursor cursor() const {
            if constexpr (all_entities) {
                return {Entity{std::uint32_t(pos_), q_->ctx_.world->generations()[pos_]}, 0};
            } else {
                return {entities_[pos_], std::uint32_t(pos_)};
            }
        }
        // Matching also finds each item's slot for `operator*`.
        bool matches_here() {
            if constexpr (all_entities) {
                if (!q_->ctx_.world->alive_flags()[pos_]) return false;
            }
            return matches_terms(items_, filters_, cursor());
        }
        void settle() {
            if constexpr (driver_only) {
                // Every slot of the driving storage matches, and the one
                // required term is the driving one.
                if (pos_ < end_) {
                    std::apply([&](auto&... t) { (t.drive(std::uint32_t(pos_)), ...); }, items_);
                    std::apply([&](auto&... t) { (t.drive(std::uint32_t(pos_)), ...); }, filters_);
                }
            } else {
                while (pos_ < end_ && !matches_here()) ++pos_;
            }
        }

        // Inlined, like `resync`, so that the loop holds no call and its
        // state stays in registers.
        [[gnu::always_inline]] void bind() {
            const StorageBase* d = q_->driver_;
            if (d) {
                entities_ = d->entities().data();
                version_ = d->version();
                last_ = end_ > 0 ? entities_[end_ - 1].index : StorageBase::npos;
            }
            bind_each(q_->items_, items_, d);
            bind_each(q_->filters_, filters_, d);
        }
        // One branch for all the terms' compares.
        bool stale() const {
            return std::apply([&](const auto&... t) { return (t.stale() | ... | false); }, items_) |
                   std::apply([&](const auto&... t) { return (t.stale() | ... | false); }, filters_);
        }

        // The driving storage changed since the last step. The one change
        // allowed is the removal of the current entity: the last slot has
        // moved into its place (or it was the last), so the iterator stays
        // put to visit what is there now. The entity in the last slot is
        // known, so no step has to remember the current one.
        [[gnu::always_inline]] void resync() {
            if (!q_->driver_ || q_->driver_->version() == version_) {
                // Another storage moved (an insertion, say): the loop goes on.
                ++pos_;
                bind();
                return;
            }
            const StorageBase& d = *q_->driver_;
            const std::size_t size = d.size();
            bool removed_current = d.version() == version_ + 1 && size + 1 == end_;
            if (removed_current)
                removed_current = pos_ + 1 == end_ ? !d.contains(last_) : d.entities()[pos_].index == last_;
#ifndef NDEBUG
            if (!removed_current) fail_query_storage_changed(d.name());
#endif
            end_ = std::min(end_, size);
            if (!removed_current) ++pos_;
            bind();
        }

        const Query* q_ = nullptr;
        BoundItems items_;
        BoundFilters filters_;
        const Entity* entities_ = nullptr;
        std::size_t pos_ = 0;
        std::size_t end_ = 0;
        std::uint64_t version_ = 0;  // the driver's, when last bound
        std::uint32_t last_ = StorageBase::npos;  // entity index in the driver's last slot
    };

    // The iterators refer to this query: it must outlive them.
    iterator begin() const { return iterator(this); }
    iterator end() const { return iterator(this, typename iterator::EndTag{}); }

    // Whether `e` is live and matches every item and filter.
    bool contains(Entity e) const { return lookup(e).matches; }
    // Out of line: a system that only asks these keeps a short body, and
    // one copy serves every system with the same query.
    [[gnu::noinline]] bool is_empty() const { return begin().done(); }
    // Walks every match, as iteration does.
    [[gnu::noinline]] std::size_t count() const {
        std::size_t n = 0;
        for (auto it = begin(); !it.done(); ++it) ++n;
        return n;
    }

    // A one-item query over `const T&` gives a `const T*`; another one-item
    // query an optional of its item (`std::optional<Mut<T>>`, say); several
    // items an optional tuple. Null or empty when `e` is dead or does not
    // match (filters included). A `Mut` it gives marks when written.
    auto get(Entity e) const {
        Lookup l = lookup(e);
        if constexpr (item_count == 1) {
            using I = std::tuple_element_t<0, Item>;
            if constexpr (std::is_reference_v<I>) {
                using P = std::add_pointer_t<std::remove_reference_t<I>>;
                return l.matches ? P(&std::get<0>(fetch_terms(l.items, l.cursor))) : P(nullptr);
            } else if constexpr (std::is_same_v<I, Entity>) {
                return l.matches ? std::optional<Entity>(e) : std::nullopt;
            } else {
                return l.matches ? std::optional<I>(std::get<0>(fetch_terms(l.items, l.cursor))) : std::optional<I>();
            }
        } else {
            return l.matches ? std::optional<Item>(fetch_terms(l.items, l.cursor)) : std::optional<Item>();
        }
    }

    // Exactly one match, or which of "none" and "several" it was. Stops
    // looking at the second match.
    [[gnu::noinline]] Result<Item, QuerySingleError> single() const {
        auto it = begin();
        if (it.done()) return unexpected(QuerySingleError::NoEntities);
        Item item = *it;
        ++it;
        if (!it.done()) return unexpected(QuerySingleError::MultipleEntities);
        return item;
    }

    // The world and ticks it was built with.
    const QueryContext& context() const { return ctx_; }

    // Adds what this query reads and writes to `out` (see `add_access`).
    static void add_accesses(std::vector<Access>& out) { (TermAccess<Xs>::add(out), ...); }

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
        bool missing = false;
        auto consider = [&](const auto& t) {
            using TT = std::decay_t<decltype(t)>;
            if constexpr (TT::required) {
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
        if (empty_) driver_ = nullptr;
    }

    std::size_t span_size() const {
        if (empty_) return 0;
        if constexpr (all_entities) return ctx_.world->generations().size();
        else return driver_->size();
    }

    static bool matches_terms(BoundItems& items, BoundFilters& filters, const QueryCursor& c) {
        bool ok = std::apply([&](auto&... t) { return (t.matches(c) && ...); }, items);
        return ok && std::apply([&](auto&... t) { return (t.matches(c) && ...); }, filters);
    }
    static Item fetch_terms(const BoundItems& items, const QueryCursor& c) {
        return std::apply([&](const auto&... t) { return Item(t.fetch(c)...); }, items);
    }


    // A lookup outside iteration: terms bound afresh, none driving.
    struct Lookup {
        BoundItems items;
        BoundFilters filters;
        QueryCursor cursor;
        bool matches;
    };
    Lookup lookup(Entity e) const {
        Lookup l{{}, {}, {e, StorageBase::npos}, false};
        if (empty_ || !ctx_.world->is_alive(e)) return l;
        bind_each(items_, l.items, nullptr);
        bind_each(filters_, l.filters, nullptr);
        l.matches = matches_terms(l.items, l.filters, l.cursor);
        return l;
    }

    QueryContext ctx_;
    ItemTerms items_;
    FilterTerms filters_;
    StorageBase* driver_ = nullptr;
    bool empty_ = false;
};

}  // namespace engine
