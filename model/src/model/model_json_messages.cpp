// JSON forms of the messages: client requests and server responses.
#include "model/model_json_forms.hpp"

namespace model {

MODEL_JSON_TAGGED(NetworkClientRequest)
MODEL_JSON_TAGGED(NetworkServerResponse)

}  // namespace model
