#include "engine/ecs/schedules.hpp"

namespace engine {

bool Schedules::run(ScheduleId id, World& world) {
    auto it = schedules_.find(id);
    if (it == schedules_.end() || !it->second) return false;
    std::unique_ptr<Schedule> schedule = std::move(it->second);
    // Map nodes stay put while the schedule adds others, so the same slot
    // takes it back with no second search.
    struct Restore {
        std::unique_ptr<Schedule>* slot;
        std::unique_ptr<Schedule>* schedule;
        ~Restore() { *slot = std::move(*schedule); }
    } restore{&it->second, &schedule};
    schedule->run(world);
    return true;
}

}  // namespace engine
