#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/identifiers.hpp"

namespace model {

// A hero of a squad or of the board; a summoned creature has its `invocation` set.
struct Hero {
    HeroClass class_ = HeroClass::Warrior;  // "class" in the JSON form
    std::vector<EquipmentId> equipments;
    std::vector<AbilityId> abilities;
    std::string name;
    std::optional<InvocationKind> invocation;
    bool operator==(const Hero&) const = default;
};

struct Squad {
    std::string name;
    std::vector<Hero> squad;
    bool operator==(const Squad&) const = default;
};

}  // namespace model
