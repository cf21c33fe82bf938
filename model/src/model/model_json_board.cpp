// JSON forms of the changes the server reports on characters and cells.
#include "model/model_json_forms.hpp"

namespace model {

MODEL_JSON_TAGGED(CharacterChange)
MODEL_JSON_TAGGED(CellState)
MODEL_JSON_TAGGED(CellChange)

}  // namespace model
