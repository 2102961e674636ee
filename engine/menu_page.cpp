// The menu-page converter: pages whose menus were written by the old
// releases (runtime "vqm31.js") are pointed at the new runtime and their
// menu script calls are upgraded in place.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/converters.h"
#include "engine/include_block.h"
#include "engine/menu_walk.h"
#include "engine/page_file.h"
#include "engine/platform/path_text.h"
#include "engine/script_call.h"
#include "engine/script_gate.h"

namespace engine {
namespace {

constexpr std::string_view kOldRuntime = "vqm31.js";
constexpr std::string_view kNewRuntime = "vqmenu.js";
constexpr std::string_view kMenuBegin = "vqm_bm";
constexpr std::string_view kOldMarker = "beginVQM";
constexpr std::size_t npos = std::string::npos;

// The byte that leads each search is one that ordinary page text seldom holds.
std::size_t FindMenuBegin(std::string_view text, std::size_t from = 0)
{
    return FindFixed(text, kMenuBegin, 1, from);
}
std::size_t FindOldMarker(std::string_view text)
{
    return FindFixed(text, kOldMarker, 6);  // "beginVQM": its 'Q'
}

// The folder part of an include: its src value up to the runtime file name
// in it. Empty when the tag has no src attribute or the value does not name
// the runtime.
std::string IncludePrefix(std::string_view block, std::string_view runtimeName)
{
    const TextSpan source = SourceAttributeValue(block);
    const std::string_view value = block.substr(source.start, source.length);
    const std::size_t name = value.find(runtimeName);
    if (name == npos) return {};
    return std::string(value.substr(0, name));
}

// Where the old runtime's name is renamed: in the src value, else (an
// include whose name stands elsewhere in the element) the first in the block.
std::size_t RuntimeNameToRename(std::string_view block, std::size_t firstInBlock)
{
    const TextSpan source = SourceAttributeValue(block);
    const std::size_t inValue = block.substr(source.start, source.length).find(kOldRuntime);
    return inValue == npos ? firstInBlock : source.start + inValue;
}

struct IncludeEdit {
    std::size_t start = 0;
    std::size_t length = 0;  // bytes replaced
    std::string_view replacement;
};

bool IsAsciiLetter(char b)
{
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// The include phase: decides, from the last script block to the first, which
// runtime include survives and which are dropped. Each edit lies inside its
// own block; edits come back in page order.
ConvertResult FindIncludeEdits(const std::string& text, bool hasOldMarker, std::string& includePrefix,
                               std::vector<IncludeEdit>& edits)
{
    ConvertResult result = ConvertResult::NothingToConvert;

    const std::vector<TextSpan> blocks = FindScriptBlocks(text);
    bool includeSeen = false;
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        const TextSpan& whole = *it;
        const std::string_view block = std::string_view(text).substr(whole.start, whole.length);
        const std::size_t oldName = block.find(kOldRuntime);
        const bool hasNew = oldName == npos && block.find(kNewRuntime) != npos;
        if (oldName == npos && !hasNew) continue;     // no runtime include, whatever else it is
        if (!MatchesIncludePattern(block)) continue;  // a script element that only loads a file

        if (oldName != npos) {
            if (includeSeen) {
                edits.push_back({whole.start, whole.length, {}});
            } else if (!hasOldMarker) {
                edits.push_back(
                    {whole.start + RuntimeNameToRename(block, oldName), kOldRuntime.size(), kNewRuntime});
                includePrefix = IncludePrefix(block, kOldRuntime);
                includeSeen = true;
            }
            result = ConvertResult::OlderThan40;
        } else {
            if (includeSeen) {
                edits.push_back({whole.start, whole.length, {}});
            } else {
                includePrefix = IncludePrefix(block, kNewRuntime);
                includeSeen = true;
            }
            result = ConvertResult::ForSecondConverter;
        }
    }
    std::reverse(edits.begin(), edits.end());
    return result;
}

// text[0, end) with the edits (all inside that stretch) applied.
std::string EditedHead(const std::string& text, const std::vector<IncludeEdit>& edits, std::size_t end)
{
    std::string edited;
    edited.reserve(end + 1);
    std::size_t copied = 0;
    for (const IncludeEdit& edit : edits) {
        edited.append(text, copied, edit.start - copied);
        edited.append(edit.replacement);
        copied = edit.start + edit.length;
    }
    edited.append(text, copied, end - copied);
    return edited;
}

}  // namespace

MenuTextOutcome ConvertMenuText(std::string& text, int codePage, EditList* editList)
{
    MenuTextOutcome outcome;
    std::optional<EditRecorder> recorder;
    if (editList) {
        editList->clear();
        recorder.emplace();
    }

    // Marker test: any menu script at all?
    const std::size_t oldMarker = FindOldMarker(text);
    if (oldMarker == npos && FindMenuBegin(text) == npos) return outcome;
    outcome.markerFound = true;

    // Include phase.
    std::vector<IncludeEdit> edits;
    outcome.result = FindIncludeEdits(text, oldMarker != npos, outcome.includePrefix, edits);
    const std::size_t editsEnd = edits.empty() ? 0 : edits.back().start + edits.back().length;
    if (recorder)
        for (const IncludeEdit& edit : edits) recorder->Append(edit.start, edit.length, edit.replacement);
    if (outcome.result != ConvertResult::OlderThan40 || oldMarker != npos) {
        if (!edits.empty()) text = EditedHead(text, edits, editsEnd) + text.substr(editsEnd);
        if (recorder) *editList = recorder->Finish();
        return outcome;
    }

    // Menu walk: the page loads the old runtime and carries no menu older
    // than 4.0. The include edits lie in front of editsEnd, normally in the
    // page's head: they are written in place rather than by copying the
    // whole page. Renaming the runtime adds one byte, which the walk then
    // holds in front of the rest.
    std::size_t base = 0;
    std::string head;
    if (!edits.empty()) {
        std::string edited = EditedHead(text, edits, editsEnd);
        if (edited.size() <= editsEnd) {
            base = editsEnd - edited.size();
            std::memcpy(text.data() + base, edited.data(), edited.size());
        } else if (edited.size() == editsEnd + 1 && !IsAsciiLetter(edited[0])) {
            head.assign(1, edited[0]);
            std::memcpy(text.data(), edited.data() + 1, editsEnd);
        } else {
            text = edited + text.substr(editsEnd);
        }
    }
    outcome.result = WalkMenus(text, base, head, outcome.includePrefix, ResolveCodePage(codePage),
                               outcome.result, recorder ? &*recorder : nullptr);
    if (recorder) *editList = recorder->Finish();
    return outcome;
}

std::string JoinSupportFolder(const std::string& pagePath, const std::string& includePrefix)
{
    const std::size_t slash = platform::LastPathSeparator(pagePath);
    std::string folder;
    if (slash == npos) {
        folder = ".";  // a page named without a folder lies in the current one
    } else {
        folder = pagePath.substr(0, slash);
        while (!folder.empty() && platform::IsPathSeparator(folder.back())) folder.pop_back();
    }
    // The root folder keeps its separator ("/"; on Windows "C:\\").
    if (includePrefix.empty() &&
        (folder.empty() || (platform::IsPathSeparator('\\') && folder.back() == ':')))
        return folder + platform::kPathSeparator;
    if (includePrefix.empty()) return folder;
    // A page may name its runtime folder with backslashes; where they are no
    // separators, that folder is written with slashes.
    std::string prefix = includePrefix;
    if (!platform::IsPathSeparator('\\')) std::replace(prefix.begin(), prefix.end(), '\\', '/');
    return folder + platform::kPathSeparator + prefix;
}

ConvertResult ConvertMenuPage(const std::string& pagePath, std::string& supportFolder,
                              const EngineContext& context)
{
    PageFile page(context);
    if (!page.Open(pagePath)) return ConvertResult::Failed;
    const PageFile::ReadStatus status = page.Read();
    if (status != PageFile::ReadStatus::Text) return PageFile::ResultFor(status);  // errors were reported

    std::string text(page.Text());
    const PageEncoding encoding = ChoosePageEncoding(context.codePage, text);
    if (context.encoding) *context.encoding = encoding;
    PageChanges* const changes = context.changes;
    // The edits are wanted either way: they tell the script check which
    // script elements changed.
    EditList ownEdits;
    EditList& edits = changes ? changes->edits : ownEdits;
    const MenuTextOutcome outcome = ConvertMenuText(text, encoding.codePage, &edits);
    if (outcome.markerFound) supportFolder = JoinSupportFolder(pagePath, outcome.includePrefix);
    if (outcome.result != ConvertResult::Converted) {
        page.Close();
        return outcome.result;
    }
    if (!EditedScriptsStillParse(page.Text(), edits, text, ResolveCodePage(encoding.codePage))) {
        page.Close();
        if (context.decline) *context.decline = DeclineReason::ScriptWouldBreak;
        return ConvertResult::InvalidCode;
    }
    if (changes) changes->oldBytes.assign(page.Bytes());
    if (!page.HandOver(text)) return ConvertResult::Failed;
    return ConvertResult::Converted;
}

}  // namespace engine
