// The second converter: menus whose definition carries format version 600
// get 640, and the captions of their text items are decoded.
#include <string>
#include <string_view>

#include "engine/converters.h"
#include "engine/page_file.h"
#include "engine/script_call.h"
#include "engine/script_gate.h"

namespace engine {
namespace {

constexpr std::string_view kMenuBegin = "vqm_bm";

// Collects the output in one forward pass: the untouched stretches of the
// input are copied once, each edit appends its replacement. Edits come in
// increasing input order, so a page costs time linear in its size.
class Output {
public:
    Output(std::string_view input, std::string& out, EditList* edits)
        : input_(input), out_(out), edits_(edits)
    {
        if (edits_) edits_->clear();
        out_.clear();
        out_.reserve(input.size() + input.size() / 16);
    }

    void Replace(std::size_t at, std::size_t length, std::string_view replacement)
    {
        out_.append(input_, copied_, at - copied_);
        out_.append(replacement);
        copied_ = at + length;
        if (edits_) AppendEdit(*edits_, at, length, replacement);
    }

    void Finish() { out_.append(input_, copied_, std::string_view::npos); }

private:
    std::string_view input_;
    std::string& out_;
    std::size_t copied_ = 0;
    EditList* edits_;
};

// The new array of a version-600 definition: the version becomes 640, every
// other argument stays as written.
std::string UpgradedArray(const ScriptCall& call)
{
    std::size_t size = 2 + 3;
    for (std::size_t i = 0; i < call.arguments.size(); ++i)
        size += (i == 1 ? 0 : call.arguments[i].size()) + 1;
    std::string array;
    array.reserve(size);
    array.push_back('[');
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        if (i) array.push_back(',');
        if (i == 1)
            array.append("640");
        else
            array.append(call.arguments[i]);
    }
    array.push_back(']');
    return array;
}

}  // namespace

// Every edit lies inside the call just scanned, in front of the cursor, and
// the scan only ever looks forward: so the walk runs over the unchanged input
// with its own offsets, and the edits are laid into a new buffer.
ConvertResult ConvertRelease6Text(std::string_view text, std::string& out, int codePage, EditList* edits)
{
    codePage = ResolveCodePage(codePage);
    ConvertResult result = ConvertResult::NothingToConvert;
    Output output(text, out, edits);
    ScriptScanner scanner(text);
    ScriptCall call;
    std::string decoded;
    std::size_t cursor = 0;
    for (;;) {
        bool jump = true;
        if (scanner.Next(cursor, call)) {
            jump = false;
            if (call.name == "vqm_bm") {
                // No version to read (no arguments, or only one): on to the next definition.
                if (call.arguments.size() < 2 || ArgumentNumber(call.arguments[1]) != 600) {
                    jump = true;
                } else {
                    output.Replace(call.openOffset, call.closeOffset - call.openOffset + 1,
                                   UpgradedArray(call));
                }
            } else if (call.name == "vqm_ai" || call.name == "vqm_aix") {
                if (DecodeCaption(call, codePage, decoded)) {
                    const std::size_t at = call.openOffset + 1 + call.arguments[0].size() + 1;
                    output.Replace(at, call.arguments[1].size(), decoded);
                }
            } else if (call.name == "vqm_em") {
                result = ConvertResult::Converted;
                jump = true;
            }
        }
        if (jump) {
            const std::size_t next =
                cursor < text.size() ? text.find(kMenuBegin, cursor) : std::string_view::npos;
            if (next == std::string_view::npos) break;
            cursor = next;
        }
    }
    output.Finish();
    return result;
}

ConvertResult ConvertRelease6Text(std::string& text, int codePage)
{
    std::string out;
    const ConvertResult result = ConvertRelease6Text(std::string_view(text), out, codePage);
    if (result == ConvertResult::Converted) text.swap(out);
    return result;
}

ConvertResult ConvertRelease6Page(const std::string& pagePath, const EngineContext& context)
{
    PageFile page(context);
    if (!page.Open(pagePath)) return ConvertResult::Failed;
    const PageFile::ReadStatus status = page.Read();
    if (status != PageFile::ReadStatus::Text) return PageFile::ResultFor(status);

    std::string converted;
    const PageEncoding encoding = ChoosePageEncoding(context.codePage, page.Text());
    if (context.encoding) *context.encoding = encoding;
    PageChanges* const changes = context.changes;
    EditList ownEdits;  // for the script check, when the caller wants none
    EditList& edits = changes ? changes->edits : ownEdits;
    const ConvertResult result = ConvertRelease6Text(page.Text(), converted, encoding.codePage, &edits);
    if (result != ConvertResult::Converted) return result;  // closed unwritten
    if (!EditedScriptsStillParse(page.Text(), edits, converted, ResolveCodePage(encoding.codePage))) {
        if (context.decline) *context.decline = DeclineReason::ScriptWouldBreak;
        return ConvertResult::InvalidCode;
    }
    if (changes) changes->oldBytes.assign(page.Bytes());
    if (!page.HandOver(converted)) return ConvertResult::Failed;
    return result;
}

}  // namespace engine
