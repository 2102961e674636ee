#include "engine/converters.h"
#include "engine/engine.h"
#include "engine/platform/file_attributes.h"

namespace engine {

ConvertResult ConvertPage(const std::string& pagePath, const ConvertOptions& options,
                          std::string& supportFolder, const EngineContext& context)
{
    // A page whose mode cannot be read (a vanished file) is not read-only: the
    // converter then reports why it cannot be opened.
    const platform::FileMode mode = platform::ReadFileMode(pagePath);
    const bool readOnly = platform::IsReadOnly(mode);
    if (readOnly && options.skipReadOnly) return ConvertResult::ReadOnlySkipped;
    const bool cleared = readOnly && !context.dryRun && platform::ClearReadOnly(pagePath, mode);

    ConvertResult result = ConvertMenuPage(pagePath, options, supportFolder, context);
    if (result == ConvertResult::ForSecondConverter) result = ConvertRelease6Page(pagePath, options, context);

    if (cleared) platform::RestoreFileMode(pagePath, mode);
    return result;
}

}  // namespace engine
