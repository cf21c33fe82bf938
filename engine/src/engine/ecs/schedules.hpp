#pragma once
// Schedule labels and the world's collection of schedules.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/ecs/schedule.hpp"

namespace engine {

template <class L>
concept ScheduleLabel = requires(const L& label) {
    { label.schedule_id() } -> std::same_as<ScheduleId>;
    { label.name() } -> std::convertible_to<std::string>;
};

#define ENGINE_SCHEDULE_LABEL(Type, value_name)                                          \
    struct Type {                                                                        \
        ScheduleId schedule_id() const { return ScheduleId{type_id<Type>(), 0}; }        \
        std::string name() const { return #value_name; }                                 \
    };                                                                                   \
    inline constexpr Type value_name {}

ENGINE_SCHEDULE_LABEL(PreStartupLabel, PreStartup);
ENGINE_SCHEDULE_LABEL(StartupLabel, Startup);
ENGINE_SCHEDULE_LABEL(PostStartupLabel, PostStartup);
ENGINE_SCHEDULE_LABEL(FirstLabel, First);
ENGINE_SCHEDULE_LABEL(PreUpdateLabel, PreUpdate);
ENGINE_SCHEDULE_LABEL(StateTransitionLabel, StateTransition);
ENGINE_SCHEDULE_LABEL(UpdateLabel, Update);
ENGINE_SCHEDULE_LABEL(PostUpdateLabel, PostUpdate);
ENGINE_SCHEDULE_LABEL(LastLabel, Last);
// Extraction and drawing, after the frame's logic.
ENGINE_SCHEDULE_LABEL(RenderLabel, Render);

#undef ENGINE_SCHEDULE_LABEL

// The text of a state value: `to_string(value)` found by lookup, else its number.
template <class S>
std::string state_text(S value) {
    if constexpr (requires { { to_string(value) } -> std::convertible_to<std::string>; }) {
        return std::string(to_string(value));
    } else {
        return std::to_string(static_cast<long long>(value));
    }
}

template <class S>
struct OnEnter {
    S state;
    ScheduleId schedule_id() const { return ScheduleId{type_id<OnEnter<S>>(), std::uint64_t(state)}; }
    std::string name() const { return "OnEnter(" + state_text(state) + ")"; }
};
template <class S>
OnEnter(S) -> OnEnter<S>;

template <class S>
struct OnExit {
    S state;
    ScheduleId schedule_id() const { return ScheduleId{type_id<OnExit<S>>(), std::uint64_t(state)}; }
    std::string name() const { return "OnExit(" + state_text(state) + ")"; }
};
template <class S>
OnExit(S) -> OnExit<S>;

struct ScheduleIdLess {
    bool operator()(const ScheduleId& a, const ScheduleId& b) const {
        return a.type != b.type ? a.type < b.type : a.value < b.value;
    }
};

// Every schedule of the app, as a world resource so that exclusive systems
// (the state transitions) can run schedules.
class Schedules {
public:
    template <ScheduleLabel L>
    Schedule& get_or_create(const L& label) {
        auto [it, inserted] = schedules_.try_emplace(label.schedule_id());
        if (inserted) it->second = std::make_unique<Schedule>(label.name());
        return *it->second;
    }
    Schedule* find(ScheduleId id) {
        auto it = schedules_.find(id);
        return it == schedules_.end() ? nullptr : it->second.get();
    }
    // Runs a schedule if it exists. The schedule is taken out while it runs,
    // so that its systems may run other schedules.
    bool run(ScheduleId id, World& world);
    template <ScheduleLabel L>
    bool run(const L& label, World& world) {
        return run(label.schedule_id(), world);
    }
    void check_change_ticks(Tick now) {
        for (auto& [id, s] : schedules_)
            if (s) s->check_change_ticks(now);
    }

private:
    std::map<ScheduleId, std::unique_ptr<Schedule>, ScheduleIdLess> schedules_;
};

}  // namespace engine
