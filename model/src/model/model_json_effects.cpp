// JSON forms of ability effects and their parameters.
#include "model/model_json_forms.hpp"

namespace model {

MODEL_JSON_TAGGED(EffectDuration)
MODEL_JSON_TAGGED(AreaShape)
MODEL_JSON_TAGGED(DisplacementKind)
MODEL_JSON_TAGGED(GlyphEffect)
MODEL_JSON_TAGGED(SpecialDamageKind)
MODEL_JSON_TAGGED(AbilityEffectSpecialHeal)
MODEL_JSON_TAGGED(AbilityEffectTrap)
MODEL_JSON_TAGGED(EffectTargetFilter)
MODEL_JSON_TAGGED(EffectTrigger)
MODEL_JSON_TAGGED(AbilityEffect)

}  // namespace model
