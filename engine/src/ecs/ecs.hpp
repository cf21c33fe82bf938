#pragma once
// Everything game code needs of the entity-component-system framework.
#include "ecs/change.hpp"
#include "ecs/commands.hpp"
#include "ecs/entity.hpp"
#include "ecs/hierarchy.hpp"
#include "ecs/hierarchy_walk.hpp"
#include "ecs/message.hpp"
#include "ecs/query.hpp"
#include "ecs/schedule.hpp"
#include "ecs/schedules.hpp"
#include "ecs/state.hpp"
#include "ecs/system.hpp"
#include "ecs/world.hpp"
