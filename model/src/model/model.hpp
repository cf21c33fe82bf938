#pragma once

// The whole data model with its JSON and debug text forms.

#include "model/ability_effect.hpp"
#include "model/board_position.hpp"
#include "model/changes.hpp"
#include "model/debug_text.hpp"
#include "model/effect_parameters.hpp"
#include "model/hero.hpp"
#include "model/identifiers.hpp"
#include "model/json.hpp"
#include "model/model_json.hpp"
#include "model/request.hpp"
#include "model/response.hpp"
