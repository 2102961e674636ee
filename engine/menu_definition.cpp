#include "engine/menu_definition.h"

#include "engine/script_call.h"
#include "engine/script_literal.h"

namespace engine {

bool RewriteMenuDefinition(const std::vector<std::string>& arguments, int version,
                           const std::string& includePrefix, std::string& newArray, int codePage)
{
    const std::size_t n = arguments.size();
    if (n < 15) return false;

    std::vector<std::string> fresh;
    fresh.reserve(n + 8);
    fresh.push_back(arguments[0]);
    fresh.push_back(std::to_string(kMenuFormatVersion));
    fresh.insert(fresh.end(), arguments.begin() + 2, arguments.end());

    // The short version-400 layouts lack the settings of positions 15 to 17.
    if (version == 400 && n < 18) {
        if (n == 15) fresh.emplace_back("\"\"");
        fresh.emplace_back("\"\"");
        fresh.emplace_back("0");
    }
    fresh.emplace_back("0");
    fresh.emplace_back("1");
    fresh.emplace_back("2");
    fresh.emplace_back("\"default\"");
    fresh.emplace_back("\"hand\"");
    fresh.push_back(QuoteScriptLiteral(includePrefix, '"', codePage));

    // Any other length (a version-400 definition of 17, a later one that is
    // not 18 long) is a layout this rewrite does not know.
    if (fresh.size() != 24) return false;
    newArray = FormatArgumentArray(fresh);
    return true;
}

}  // namespace engine
