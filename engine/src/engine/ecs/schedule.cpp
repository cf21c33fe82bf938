/*
 * Collects systems and set rules, turns their before/after constraints into one linear order, and
 * runs the systems in that order when their conditions pass. Registration only stores data and
 * raises two flags: dirty_ makes the next user of the order call build(), and initialized_ being
 * false makes the next run prepare systems and conditions against the World. build() resolves set
 * ids to indices into systems_, sorts them, and flattens the result into steps_, which run()
 * walks. The reporting methods read the same order and predecessor lists, so their output matches
 * what run() follows.
 */
#include "engine/ecs/schedule.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cxxabi.h>
#include <memory>
#include <queue>

namespace engine {

// Asks the dynamic linker for the symbol at this address and demangles it. When no symbol is
// found, the result is the address itself, in the form "system@" plus the pointer.
std::string system_name_of(const void* function) {
    Dl_info info{};
    if (dladdr(function, &info) && info.dli_sname) {
        int status = 0;
        // __cxa_demangle returns a malloc'd buffer, so the deleter has to be std::free rather than
        // delete.
        std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status),
                                                         std::free);
        std::string name = status == 0 && demangled ? demangled.get() : info.dli_sname;
        // Drop the parameter list: "ns::f(engine::Res<...>)" -> "ns::f".
        std::size_t depth = 0;
        // Depth counts open template brackets, so a parenthesis inside template arguments, as in
        // f<void (int)>, does not end the name early.
        for (std::size_t i = 0; i < name.size(); ++i) {
            char c = name[i];
            if (c == '<') ++depth;
            if (c == '>' && depth > 0) --depth;
            if (c == '(' && depth == 0) return name.substr(0, i);
        }
        return name;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "system@%p", function);
    return buffer;
}

// Makes each entry run after the one before it. For a, b, c: a joins a set of its own and b is
// ordered after that set, then b joins another and c follows that one. With zero or one entry the
// loop does nothing.
SystemConfigs&& SystemConfigs::chain() && {
    for (std::size_t i = 1; i < entries_.size(); ++i) {
        // Chain through a private set per member so that lambdas chain too.
        SetId prev{type_id<SystemConfigs>(), reinterpret_cast<std::uintptr_t>(entries_[i - 1].system.get()), nullptr,
                   entries_[i - 1].system->name()};
        entries_[i - 1].sets.push_back(prev);
        entries_[i].after.push_back(prev);
    }
    return std::move(*this);
}

// Takes ownership of the systems and appends them. The position in systems_ is the registration
// index that build() uses to break ties.
void Schedule::add_systems(SystemConfigs configs) {
    for (SystemEntry& e : configs.entries()) {
        Node node;
        node.system = std::move(e.system);
        for (Condition& c : e.conditions) node.conditions.push_back(c.make());
        node.sets = std::move(e.sets);
        node.before = std::move(e.before);
        node.after = std::move(e.after);
        systems_.push_back(std::move(node));
    }
    dirty_ = true;
    initialized_ = false;
}

// Finds or creates the record for a set. Finish with the returned reference before calling this
// again, since a new set is appended to sets_.
Schedule::SetNode& Schedule::set_node(const SetId& id) {
    for (SetNode& s : sets_)
        if (s.config.set == id) return s;
    sets_.push_back(SetNode{SetConfig{id}});
    return sets_.back();
}

// Repeated calls for the same set add to its constraints and conditions; nothing configured
// earlier is replaced.
void Schedule::configure_sets(SetConfigs configs) {
    for (SetConfig& c : configs.configs()) {
        SetNode& node = set_node(c.set);
        for (auto& b : c.before) node.config.before.push_back(b);
        for (auto& a : c.after) node.config.after.push_back(a);
        for (Condition& cond : c.conditions) node.conditions.push_back(cond.make());
    }
    dirty_ = true;
    initialized_ = false;
}

// An id with a function matches systems by identity, so several instances of one function all
// match. Other ids match through the node's set list.
bool Schedule::node_in(const Node& node, const SetId& id) const {
    if (id.function) return node.system->identity() == id.function;
    return std::find(node.sets.begin(), node.sets.end(), id) != node.sets.end();
}

void Schedule::build() {
    const std::size_t n = systems_.size();
    std::vector<std::vector<std::size_t>> edges(n);
    std::vector<std::size_t> indegree(n, 0);
    predecessors_.assign(n, {});
    // Duplicate edges are harmless to the sort: two edges from a to b give b an indegree of 2, and
    // visiting a decrements it twice. Self edges are dropped, so a system may be ordered against a
    // set it belongs to without forming a cycle.
    auto add_edge = [&](std::size_t from, std::size_t to) {
        if (from == to) return;
        edges[from].push_back(to);
        predecessors_[to].push_back(from);
        ++indegree[to];
    };
    // Expands an id to the registered systems it covers. An ordinary set with no members yields no
    // edges, while a function id that matches nothing throws.
    auto members = [&](const SetId& id, const std::string& who) {
        std::vector<std::size_t> out;
        for (std::size_t j = 0; j < n; ++j)
            if (node_in(systems_[j], id)) out.push_back(j);
        if (out.empty() && id.function)
            throw EcsError("in schedule " + name_ + ", " + who + " is ordered against " + id.name +
                           ", which has no instance here");
        return out;
    };

    for (std::size_t i = 0; i < n; ++i) {
        const Node& node = systems_[i];
        for (const SetId& target : node.after)
            for (std::size_t j : members(target, node.system->name())) add_edge(j, i);
        for (const SetId& target : node.before)
            for (std::size_t j : members(target, node.system->name())) add_edge(i, j);
    }
    for (const SetNode& s : sets_) {
        // A constraint on a set applies to every pair of members: 2 systems before a set of 3
        // produce 6 edges.
        std::vector<std::size_t> own = members(s.config.set, s.config.set.name);
        for (const SetId& target : s.config.before)
            for (std::size_t j : members(target, s.config.set.name))
                for (std::size_t i : own) add_edge(i, j);
        for (const SetId& target : s.config.after)
            for (std::size_t j : members(target, s.config.set.name))
                for (std::size_t i : own) add_edge(j, i);
    }

    // Kahn's algorithm, always taking the earliest-registered ready system.
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
    for (std::size_t i = 0; i < n; ++i)
        if (indegree[i] == 0) ready.push(i);
    order_.clear();
    // std::greater makes the queue a min-heap, so ties go to the lowest index. With systems 0, 1,
    // 2 and 0 ordered after 2, the queue starts as 1, 2 and the order becomes 1, 2, 0.
    while (!ready.empty()) {
        std::size_t i = ready.top();
        ready.pop();
        order_.push_back(i);
        for (std::size_t j : edges[i])
            if (--indegree[j] == 0) ready.push(j);
    }
    // Systems in a cycle never reach indegree 0 and so never enter order_. The message also names
    // systems that are merely waiting behind the cycle.
    if (order_.size() != n) {
        std::string names;
        for (std::size_t i = 0; i < n; ++i)
            if (indegree[i] > 0) names += (names.empty() ? "" : ", ") + systems_[i].system->name();
        throw EcsError("schedule " + name_ + " has an ordering cycle among: " + names);
    }

    // Only sets that have conditions are recorded, so a system whose sets are all unconditional
    // can still take the ungated path in run().
    for (Node& node : systems_) {
        node.set_condition_sets.clear();
        for (std::size_t s = 0; s < sets_.size(); ++s)
            if (!sets_[s].conditions.empty() && node_in(node, sets_[s].config.set)) node.set_condition_sets.push_back(s);
    }
    // Steps hold raw pointers to systems and nodes, so they must be rebuilt whenever systems_
    // changes; add_systems() ensures this by setting dirty_.
    steps_.clear();
    for (std::size_t i : order_) {
        Node& node = systems_[i];
        bool gated = !node.conditions.empty() || !node.set_condition_sets.empty();
        steps_.push_back(Step{node.system.get(), gated ? &node : nullptr});
    }
    // Cleared last, so if an error is thrown above, the schedule stays dirty and the next use
    // builds again.
    dirty_ = false;
}

std::vector<std::string> Schedule::ordered_names() {
    if (dirty_) build();
    std::vector<std::string> out;
    for (std::size_t i : order_) out.push_back(systems_[i].system->name());
    return out;
}

// Prefers the name of a registered instance for function ids and falls back to the name stored in
// the id.
std::string Schedule::edge_name(const SetId& id) const {
    if (id.function)
        for (const Node& node : systems_)
            if (node.system->identity() == id.function) return node.system->name();
    return id.name;
}

std::vector<ScheduledSystem> Schedule::scheduled_systems() {
    if (dirty_) build();
    std::vector<ScheduledSystem> out;
    const auto names = [&](const std::vector<SetId>& ids) {
        std::vector<std::string> text;
        for (const SetId& id : ids) text.push_back(edge_name(id));
        return text;
    };
    // Inverts order_: if order_ is 2, 0, 1, then position is 1, 2, 0. This turns registration
    // indices into indices of the returned vector.
    std::vector<std::size_t> position(systems_.size());
    for (std::size_t k = 0; k < order_.size(); ++k) position[order_[k]] = k;
    for (std::size_t i : order_) {
        const Node& node = systems_[i];
        ScheduledSystem system{node.system->name(), names(node.sets), names(node.after), names(node.before)};
        // The reported accesses cover the system plus its own and its sets' conditions, because
        // all of them touch the World at this step.
        const auto merge = [&](System& s) {
            for (const Access& a : s.meta().accesses) add_access(system.accesses, a.type, a.mode);
        };
        merge(*node.system);
        system.exclusive = node.system->meta().exclusive;
        for (const auto& c : node.conditions) merge(*c);
        for (std::size_t set : node.set_condition_sets)
            for (const auto& c : sets_[set].conditions) merge(*c);
        for (std::size_t j : predecessors_[i]) system.runs_after.push_back(position[j]);
        // The same predecessor can be recorded several times, for example through two shared sets,
        // so the list is sorted before unique removes the repeats.
        std::sort(system.runs_after.begin(), system.runs_after.end());
        system.runs_after.erase(std::unique(system.runs_after.begin(), system.runs_after.end()),
                                system.runs_after.end());
        out.push_back(std::move(system));
    }
    return out;
}

std::vector<ScheduledSet> Schedule::scheduled_sets() const {
    std::vector<ScheduledSet> out;
    for (const SetNode& s : sets_) {
        ScheduledSet set{s.config.set.name, {}, {}};
        for (const SetId& id : s.config.after) set.after.push_back(edge_name(id));
        for (const SetId& id : s.config.before) set.before.push_back(edge_name(id));
        out.push_back(std::move(set));
    }
    return out;
}

// Returns one flag per system in execution order, without running the systems. The conditions
// really run, so any state they keep advances.
std::vector<bool> Schedule::conditions_hold(World& world) {
    if (dirty_) build();
    if (!initialized_) initialize(world);
    std::vector<bool> out;
    for (std::size_t i : order_) {
        Node& node = systems_[i];
        bool hold = true;
        for (std::size_t s : node.set_condition_sets)
            for (auto& c : sets_[s].conditions) hold = c->run(world) && hold;
        for (auto& c : node.conditions) hold = c->run(world) && hold;
        out.push_back(hold);
    }
    return out;
}

// After any registration this goes over all systems and conditions again, not just the new ones.
void Schedule::initialize(World& world) {
    for (Node& node : systems_) {
        node.system->initialize(world);
        for (auto& c : node.conditions) c->initialize(world);
    }
    for (SetNode& s : sets_)
        for (auto& c : s.conditions) c->initialize(world);
    initialized_ = true;
}

void Schedule::run(World& world) {
    if (dirty_) build();
    if (!initialized_) initialize(world);
    // A set's conditions are evaluated at most once per run, when its first
    // member comes up.
    set_results_.assign(sets_.size(), -1);
    for (const Step& step : steps_) {
        if (!step.gated) {
            step.system->run(world);
            continue;
        }
        Node& node = *step.gated;
        bool run = true;
        for (std::size_t s : node.set_condition_sets) {
            if (set_results_[s] < 0) {
                bool ok = true;
                // The call stands left of && so that an earlier failure cannot short-circuit it.
                for (auto& c : sets_[s].conditions) ok = c->run(world) && ok;
                set_results_[s] = ok ? 1 : 0;
            }
            // There is no early exit here, so the system's remaining sets still get evaluated and
            // cached for later members.
            if (!set_results_[s]) run = false;
        }
        // Every condition is evaluated, so that each sees every frame.
        for (auto& c : node.conditions) run = c->run(world) && run;
        if (run) node.system->run(world);
    }
}

// Passes the tick to every system and condition, including those whose systems were skipped in
// recent runs.
void Schedule::check_change_ticks(Tick now) {
    for (Node& node : systems_) {
        node.system->check_change_tick(now);
        for (auto& c : node.conditions) c->check_change_tick(now);
    }
    for (SetNode& s : sets_)
        for (auto& c : s.conditions) c->check_change_tick(now);
}

}  // namespace engine
