/*
 * On POSIX the console functions pass text through as UTF-8 bytes, leave the terminal unchanged,
 * take the default language from the environment, and set LANGUAGE so the C library's messages
 * follow the chosen language.
 */
#include <unistd.h>

#include <cstdlib>

#include "cli/console.h"

namespace cli {

void PrepareConsole() {}

bool IsTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) != 0;
}

void WriteText(std::FILE* stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

// Text is the locale's bytes already: nothing to keep.
void KeepUtf8(std::FILE*) {}

std::string BytesFor(std::FILE*, std::string_view text)
{
    return std::string(text);
}

texts::Language DefaultLanguage()
{
    return texts::LanguageFromEnvironment();
}

void UseLanguage(texts::Language language)
{
    texts::SetLanguage(language);
    ::setenv("LANGUAGE", language == texts::Language::English ? "en" : "zh_CN:zh", 1);
}

}  // namespace cli
