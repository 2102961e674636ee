#pragma once
// The six counts of a conversion run, shared by the wizard and the batch command.
#include "engine/convert_types.h"

namespace core {

struct RunTally {
    int totalFiles = 0;  // entries when the run started, not pages processed
    int olderThan40Files = 0;
    int convertedFiles = 0;
    int failedFiles = 0;  // results Failed and ReadOnlySkipped
    int nothingToConvertFiles = 0;
    int invalidCodeFiles = 0;

    // Counts one page by its final result.
    void Count(engine::ConvertResult result)
    {
        switch (result) {
            case engine::ConvertResult::Converted:
                ++convertedFiles;
                break;
            case engine::ConvertResult::OlderThan40:
                ++olderThan40Files;
                break;
            case engine::ConvertResult::Failed:
            case engine::ConvertResult::ReadOnlySkipped:
                ++failedFiles;
                break;
            case engine::ConvertResult::NothingToConvert:
                ++nothingToConvertFiles;
                break;
            case engine::ConvertResult::InvalidCode:
                ++invalidCodeFiles;
                break;
            case engine::ConvertResult::ForSecondConverter:
                break;  // never leaves the engine
        }
    }
};

}  // namespace core
