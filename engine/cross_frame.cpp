/*
 * Turns the brace block behind an old page's cross-frame with statement into one vqm_cf call.
 * BuildCrossFrameCall cuts out the block and reads its five keys through ReadScriptProperty with
 * one shared position, so each key is sought behind the value before it. Quoted values end by
 * QuotedValueEnd's rules and then go through CompleteScriptLiteral.
 */
#include "engine/cross_frame.h"

#include "engine/script_call.h"
#include "engine/script_literal.h"

namespace engine {
namespace {

// Unlike IsBlankOrBreak, a ";" also ends an unquoted value, so "mcfx=10;mcfy=20" gives "10" for
// mcfx.
bool EndsValue(char b)
{
    return b == ';' || b == ' ' || b == '\t' || b == '\r' || b == '\n';
}

bool IsBlankOrBreak(char b)
{
    return b == ' ' || b == '\t' || b == '\r' || b == '\n';
}

// Behind the quoted string that opens at block[open].
std::size_t QuotedValueEnd(std::string_view block, std::size_t open, int codePage)
{
    const char quote = block[open];
    std::size_t i = open + 1;
    while (i < block.size()) {
        const char b = block[i];
        if (b == quote) return i + 1;
        if (b == '\r' || b == '\n') return i;  // no string runs over a line break: the value ends there
        // A double-byte character's trail byte may be a backslash or a quote.
        if (b == '\\' || IsLeadByte(codePage, static_cast<unsigned char>(b)))
            i += 2;
        else
            ++i;
    }
    // With no closing quote and no line break, the value runs to the block's end; this also caps a
    // step of two that went past the last byte.
    return block.size();
}

}  // namespace

std::string ReadScriptProperty(std::string_view block, std::string_view key, std::size_t& position,
                               int codePage)
{
    // The key is found as plain text, so it also matches inside a longer word; only the running
    // position keeps earlier values from being searched again.
    const std::size_t keyAt = block.find(key, position);
    if (keyAt == std::string_view::npos) return {};
    const std::size_t equals = block.find('=', keyAt + key.size());
    if (equals == std::string_view::npos) return {};
    std::size_t start = equals + 1;
    while (start < block.size() && IsBlankOrBreak(block[start])) ++start;
    std::size_t end = start;
    if (start < block.size() && (block[start] == '"' || block[start] == '\'')) {
        end = QuotedValueEnd(block, start, codePage);
    } else {
        while (end < block.size() && !EndsValue(block[end])) ++end;
    }
    position = end;
    return std::string(block.substr(start, end - start));
}

bool BuildCrossFrameCall(std::string_view text, std::optional<std::size_t> withPosition, std::string& call,
                         int codePage)
{
    if (!withPosition || *withPosition > text.size()) return false;
    const std::size_t open = text.find('{', *withPosition);
    if (open == std::string_view::npos) return false;
    const std::size_t close = text.find('}', open);
    // The block starts at the "{" and stops before the "}", or runs to the text's end when none
    // closes it; positions below count from the "{".
    const std::string_view block =
        text.substr(open, close == std::string_view::npos ? std::string_view::npos : close - open);

    // One running position: the keys are expected in this order.
    std::size_t position = 0;
    // A quoted value goes into the call as a complete literal.
    const auto read = [&](std::string_view key) {
        std::string value = ReadScriptProperty(block, key, position, codePage);
        if (!value.empty() && (value[0] == '"' || value[0] == '\''))
            value = CompleteScriptLiteral(value, codePage);
        return value;
    };
    const std::string mcff = read("mcff");
    const std::string mcfn = read("mcfn");
    const std::string mcfd = read("mcfd");
    const std::string mcfx = read("mcfx");
    const std::string mcfy = read("mcfy");
    // Only mcff must have a value: with mcff=top and no other key, the call is
    // "vqm_cf([,,,top,window.name,]);".
    if (mcff.empty()) return false;

    std::string out;
    out.reserve(40 + mcfd.size() + mcfx.size() + mcfy.size() + mcff.size() + mcfn.size());
    out.append("vqm_cf([")
        .append(mcfd)
        .append(",")
        .append(mcfx)
        .append(",")
        .append(mcfy)
        .append(",")
        .append(mcff)
        .append(",window.name,")
        .append(mcfn)
        .append("]);");
    call.swap(out);
    return true;
}

}  // namespace engine
