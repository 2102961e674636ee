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
    return nullptr;
}

int ConvertResultStatusStringId(ConvertResult r)
{
    switch (r) {
        case ConvertResult::Failed:
            return 120;
        case ConvertResult::Converted:
            return 121;
        case ConvertResult::NothingToConvert:
            return 123;
        case ConvertResult::OlderThan40:
            return 124;
        case ConvertResult::InvalidCode:
            return 125;
        case ConvertResult::ReadOnlySkipped:
            return 126;
        case ConvertResult::ForSecondConverter:
            break;  // internal: never shown
    }
    return 0;
}

}  // namespace engine
