#pragma once
// Schedules: systems in sets, ordered by before/after edges with a stable
// topological sort (ties keep registration order), run one after another;
// each system's commands are applied right after it, so every edge is a sync
// point. Run conditions are systems returning bool.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/type_info.hpp"
#include "engine/ecs/system.hpp"

namespace engine {

// ---- labels ----------------------------------------------------------------
struct ScheduleId {
    TypeId type = 0;
    std::uint64_t value = 0;
    bool operator==(const ScheduleId&) const = default;
};

// A set is any enumeration value (`Playing3dSet::First`), or a system's own
// function (every instance of it).
struct SetId {
    TypeId type = 0;
    std::uint64_t value = 0;
    const void* function = nullptr;
    std::string name;
    bool operator==(const SetId& o) const { return type == o.type && value == o.value && function == o.function; }
};

template <class E>
    requires std::is_enum_v<E>
SetId set_id(E value) {
    return SetId{type_id<E>(), std::uint64_t(value), nullptr,
                 std::string(short_type_name(type_name<E>())) + "::" + std::to_string(std::uint64_t(value))};
}

template <class R, class... A>
SetId set_id(R (*function)(A...)) {
    return SetId{0, 0, reinterpret_cast<const void*>(function), system_name_of(reinterpret_cast<const void*>(function))};
}

inline SetId set_id(SetId id) { return id; }

// ---- conditions --------------------------------------------------------------
using ConditionFactory = std::function<std::unique_ptr<System>()>;

// A run condition: any callable system returning bool. Stored as a factory so
// that a condition shared by a group gives every member its own instance.
struct Condition {
    ConditionFactory make;
};

template <class F>
Condition condition(F f) {
    return Condition{[f]() { return make_system(f); }};
}

// ---- system configuration ---------------------------------------------------
struct SystemEntry {
    std::unique_ptr<System> system;
    std::vector<Condition> conditions;
    std::vector<SetId> sets;
    std::vector<SetId> before;
    std::vector<SetId> after;
};

class SystemConfigs {
public:
    SystemConfigs() = default;
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, SystemConfigs>)
    SystemConfigs(F f) {
        entries_.push_back(SystemEntry{make_system(std::move(f))});
    }
    explicit SystemConfigs(std::unique_ptr<System> system) { entries_.push_back(SystemEntry{std::move(system)}); }

    template <class S>
    SystemConfigs&& in_set(S set) && {
        for (auto& e : entries_) e.sets.push_back(set_id(set));
        return std::move(*this);
    }
    template <class S>
    SystemConfigs&& before(S target) && {
        for (auto& e : entries_) e.before.push_back(set_id(target));
        return std::move(*this);
    }
    template <class S>
    SystemConfigs&& after(S target) && {
        for (auto& e : entries_) e.after.push_back(set_id(target));
        return std::move(*this);
    }
    template <auto F>
    SystemConfigs&& before() && {
        return std::move(*this).before(F);
    }
    template <auto F>
    SystemConfigs&& after() && {
        return std::move(*this).after(F);
    }
    template <class C>
    SystemConfigs&& run_if(C c) && {
        Condition cond;
        if constexpr (std::is_same_v<C, Condition>) {
            cond = std::move(c);
        } else {
            cond = condition(std::move(c));
        }
        for (auto& e : entries_) e.conditions.push_back(cond);
        return std::move(*this);
    }
    // Each member after the previous one.
    SystemConfigs&& chain() &&;

    void append(SystemConfigs&& other) {
        for (auto& e : other.entries_) entries_.push_back(std::move(e));
    }
    std::vector<SystemEntry>& entries() { return entries_; }

private:
    std::vector<SystemEntry> entries_;
};

namespace detail {
// A function known at compile time, as a callable type: the system then calls
// it directly (and may inline it) instead of through a stored pointer.
template <auto F, class Signature = std::remove_pointer_t<decltype(F)>>
struct FunctionConstant;
// `function`: systems call it directly, so that their parameters are built
// in place rather than passed on through `operator()`.
template <auto F, class R, class... A>
struct FunctionConstant<F, R(A...)> {
    static constexpr auto function = F;
    R operator()(A... args) const { return F(std::forward<A>(args)...); }
};
template <auto F, class R, class... A>
struct FunctionConstant<F, R(A...) noexcept> {
    static constexpr auto function = F;
    R operator()(A... args) const { return F(std::forward<A>(args)...); }
};
}  // namespace detail

// A system with its name taken from the template argument.
template <auto F>
SystemConfigs system() {
    if constexpr (std::is_pointer_v<decltype(F)> && std::is_function_v<std::remove_pointer_t<decltype(F)>>) {
        auto s = make_system(detail::FunctionConstant<F>{}, std::string(value_name<F>()));
        s->set_identity(reinterpret_cast<const void*>(F));
        return SystemConfigs(std::move(s));
    } else {
        return SystemConfigs(make_system(F, std::string(value_name<F>())));
    }
}

// Groups systems so that a condition, set or edge applies to each (no chaining).
template <class... S>
SystemConfigs systems(S&&... members) {
    SystemConfigs all;
    (all.append(SystemConfigs(std::forward<S>(members))), ...);
    return all;
}

// ---- set configuration ------------------------------------------------------
struct SetConfig {
    SetId set;
    std::vector<SetId> before;
    std::vector<SetId> after;
    std::vector<Condition> conditions;
};

class SetConfigs {
public:
    template <class S>
    SetConfigs(S set) {
        configs_.push_back(SetConfig{set_id(set)});
    }
    SetConfigs() = default;

    template <class S>
    SetConfigs&& before(S target) && {
        for (auto& c : configs_) c.before.push_back(set_id(target));
        return std::move(*this);
    }
    template <class S>
    SetConfigs&& after(S target) && {
        for (auto& c : configs_) c.after.push_back(set_id(target));
        return std::move(*this);
    }
    template <class C>
    SetConfigs&& run_if(C c) && {
        Condition cond;
        if constexpr (std::is_same_v<C, Condition>) {
            cond = std::move(c);
        } else {
            cond = condition(std::move(c));
        }
        for (auto& s : configs_) s.conditions.push_back(cond);
        return std::move(*this);
    }
    std::vector<SetConfig>& configs() { return configs_; }
    void add(SetConfig c) { configs_.push_back(std::move(c)); }

private:
    std::vector<SetConfig> configs_;
};

// chain(A, B, C): A before B before C.
template <class... S>
SetConfigs chain(S... sets) {
    SetConfigs out;
    std::vector<SetId> ids{set_id(sets)...};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SetConfig c{ids[i]};
        if (i + 1 < ids.size()) c.before.push_back(ids[i + 1]);
        out.add(std::move(c));
    }
    return out;
}

// ---- the schedule -------------------------------------------------------------
// What a schedule holds, for tests and diagnostics. Edges to a function read as
// the name of its system in this schedule; sets read as "Type::value".
struct ScheduledSystem {
    std::string name;
    std::vector<std::string> sets;
    std::vector<std::string> after;
    std::vector<std::string> before;
    // The system's accesses merged with those of its run conditions and of its
    // sets' conditions. Writes queued through `Commands` show once it has run.
    std::vector<Access> accesses;
    bool exclusive = false;  // the system takes `World&`
    // Indices, in the same vector, of the systems an edge orders directly
    // before this one (its own, its sets', chains), ascending and each below
    // this one's. Whether two systems are ordered at all is the closure.
    std::vector<std::size_t> runs_after;
};
struct ScheduledSet {
    std::string name;
    std::vector<std::string> after;
    std::vector<std::string> before;
};

class Schedule {
public:
    explicit Schedule(std::string name = {}) : name_(std::move(name)) {}

    void add_systems(SystemConfigs configs);
    void configure_sets(SetConfigs configs);
    void run(World& world);

    const std::string& name() const { return name_; }
    std::size_t system_count() const { return systems_.size(); }
    // System names in run order (builds the order if needed).
    std::vector<std::string> ordered_names();
    // The systems in run order, with their sets and their own edges.
    std::vector<ScheduledSystem> scheduled_systems();
    // The sets configured here, with their own edges.
    std::vector<ScheduledSet> scheduled_sets() const;
    // For each system in run order: whether its run conditions and its sets' hold
    // in `world` now. Evaluates the conditions, as a run would.
    std::vector<bool> conditions_hold(World& world);
    void check_change_ticks(Tick now);

private:
    struct Node {
        std::unique_ptr<System> system;
        std::vector<std::unique_ptr<System>> conditions;
        std::vector<SetId> sets;
        std::vector<SetId> before;
        std::vector<SetId> after;
        std::vector<std::size_t> set_condition_sets;  // indices into sets_
    };
    struct SetNode {
        SetConfig config;
        std::vector<std::unique_ptr<System>> conditions;
    };

    void build();
    void initialize(World& world);
    std::string edge_name(const SetId& id) const;
    SetNode& set_node(const SetId& id);
    bool node_in(const Node& node, const SetId& id) const;

    std::string name_;
    std::vector<Node> systems_;
    std::vector<SetNode> sets_;
    std::vector<std::size_t> order_;
    std::vector<std::vector<std::size_t>> predecessors_;  // by index into systems_
    // The run order, flat: a system without conditions costs one indirect call.
    struct Step {
        System* system;
        Node* gated;  // null unless the system or one of its sets has conditions
    };
    std::vector<Step> steps_;
    std::vector<signed char> set_results_;
    bool dirty_ = true;
    bool initialized_ = false;
};

}  // namespace engine
