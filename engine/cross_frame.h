#pragma once
// The cross-frame settings of an old menu page: five properties assigned in a
// "with(vq_ms[vq_cm-1]){...}" statement, rewritten as one "vqm_cf" call.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The statement that opens an old page's cross-frame block.
inline constexpr std::string_view kCrossFrameWith = "with(vq_ms[vq_cm-1])";

// The value assigned to key in block at or after position: the raw text from
// behind the "=" (white space skipped). A value that opens with a quote is
// the whole quoted string, quotes included (backslash escapes and, in a
// double-byte code page, trail bytes do not end it; a line break or the
// block's end does); any other value runs up to the next ";", blank, tab, CR,
// LF or the block's end. position then lies at the value's end. An absent key
// or "=" gives an empty value and leaves position alone.
std::string ReadScriptProperty(std::string_view block, std::string_view key, std::size_t& position,
                               int codePage = 0);

// Reads mcff, mcfn, mcfd, mcfx and mcfy (in this order, each search going on
// behind the value before) from the block that follows withPosition and
// writes "vqm_cf([mcfd,mcfx,mcfy,mcff,window.name,mcfn]);". Gives false, and
// leaves call untouched, when no "{" follows or mcff has no value.
bool BuildCrossFrameCall(std::string_view text, std::optional<std::size_t> withPosition, std::string& call,
                         int codePage = 0);

}  // namespace engine
