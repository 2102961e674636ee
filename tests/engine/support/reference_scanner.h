#pragma once
// The call scanner written step by step, byte by byte, as the grammar reads:
// the engine's scanner takes shortcuts over plain text and must find exactly
// the same calls as this one.
#include <string_view>

#include "engine/script_call.h"

namespace testsupport {

inline bool IsLetter(unsigned char b)
{
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

inline bool IsScanBlank(unsigned char b)
{
    return b == ' ' || b == '\t' || b == '\r' || b == '\n';
}

inline bool ReferenceScanScriptCall(std::string_view text, std::size_t& cursor, engine::ScriptCall& call)
{
    const std::size_t L = text.size();
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t c = cursor;
    std::size_t count = 0;  // arguments of the current name
    const auto finish = [&](std::size_t at, bool found) {
        call.arguments.resize(count);
        cursor = at;
        return found;
    };
    for (;;) {
        if (c >= L) return finish(c, false);
        while (c < L && !IsLetter(byte(c))) ++c;
        if (c >= L) return finish(c, false);
        // Cleared for the new name; the strings are kept to be reused.
        count = 0;
        call.openOffset = 0;
        call.closeOffset = 0;
        call.nameStart = c;
        ++c;
        if (c >= L) return finish(c, false);
        while (c < L && (IsLetter(byte(c)) || byte(c) == '_')) ++c;
        if (c >= L) return finish(c, false);
        const std::size_t nameEnd = c;
        while (c < L && IsScanBlank(byte(c))) ++c;
        if (c >= L) return finish(c, false);
        if (byte(c) != '(') continue;  // no call: go on with the byte behind the name
        call.name.assign(text.substr(call.nameStart, nameEnd - call.nameStart));
        ++c;
        if (c >= L) return finish(c, false);
        while (c < L && IsScanBlank(byte(c))) ++c;
        if (c >= L) return finish(c, false);
        const std::size_t resume = c;
        if (byte(c) == ')') return finish(c + 1, true);
        while (c < L && byte(c) != '[' && byte(c) != ')') ++c;
        if (c >= L) return finish(c, false);
        if (byte(c) == ')') return finish(c + 1, true);
        call.openOffset = c;
        ++c;
        bool abandoned = false;
        for (;;) {
            const std::size_t start = c;
            // The first byte belongs to the argument whatever it is.
            bool inQuotes = start < L && byte(start) == '"';
            c = start + 1;
            while (c < L) {
                const unsigned char b = byte(c);
                if (!inQuotes && (b == '\r' || b == '\n' || b == ',' || b == ']')) break;
                if (b == '"') inQuotes = !inQuotes;
                c += (b == '\\') ? 2 : 1;
            }
            if (c >= L || byte(c) == '\r' || byte(c) == '\n') {
                abandoned = true;
                break;
            }
            const std::string_view argument = text.substr(start, c - start);
            if (count < call.arguments.size())
                call.arguments[count].assign(argument);
            else
                call.arguments.emplace_back(argument);
            ++count;
            if (byte(c) == ',') {
                ++c;
                continue;
            }
            call.closeOffset = c;  // the "]"
            break;
        }
        if (abandoned) {
            count = 0;
            c = resume;  // the scan goes on inside the abandoned call
            continue;
        }
        const std::size_t paren = text.find(')', c);
        if (paren == std::string_view::npos) return finish(L, false);
        return finish(paren + 1, true);
    }
}

}  // namespace testsupport
