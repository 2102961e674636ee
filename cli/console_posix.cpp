#include "cli/console.h"

namespace cli {

void PrepareConsole() {}

void WriteText(std::FILE* stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

texts::Language DefaultLanguage()
{
    return texts::LanguageFromEnvironment();
}

}  // namespace cli
