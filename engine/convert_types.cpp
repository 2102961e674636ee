/*
 * Maps each ConvertResult and DeclineReason value to its enumerator's name; a value that is not
 * one of the listed enumerators falls out of the switch and gets nullptr.
 */
#include "engine/convert_types.h"

namespace engine {

const char* ConvertResultName(ConvertResult r)
{
    switch (r) {
        case ConvertResult::Failed:
            return "Failed";
        case ConvertResult::Converted:
            return "Converted";
        case ConvertResult::NothingToConvert:
            return "NothingToConvert";
        case ConvertResult::ReadOnlySkipped:
            return "ReadOnlySkipped";
        case ConvertResult::OlderThan40:
            return "OlderThan40";
        case ConvertResult::InvalidCode:
            return "InvalidCode";
        case ConvertResult::ForSecondConverter:
            return "ForSecondConverter";
    }
    // Reached by a mask of several result bits, e.g. Failed|Converted = 3, which matches no case.
    return nullptr;
}

const char* DeclineReasonName(DeclineReason reason)
{
    switch (reason) {
        case DeclineReason::ScriptWouldBreak:
            return "ScriptWouldBreak";
        case DeclineReason::None:
            break;
    }
    return nullptr;
}

}  // namespace engine
