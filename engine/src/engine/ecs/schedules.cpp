#include "engine/ecs/schedules.hpp"

namespace engine {

bool Schedules::run(ScheduleId id, World& world) {
    auto it = schedules_.find(id);
    if (it == schedules_.end() || !it->second) return false;
    std::unique_ptr<Schedule> schedule = std::move(it->second);
    struct Restore {
        Schedules* self;
        ScheduleId id;
        std::unique_ptr<Schedule>* schedule;
        ~Restore() { self->schedules_[id] = std::move(*schedule); }
    } restore{this, id, &schedule};
    schedule->run(world);
    return true;
}

}  // namespace engine
