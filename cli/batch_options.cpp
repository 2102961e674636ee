#include "cli/batch_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string_view>

#include "cli/console.h"
#include "cli/path_arguments.h"
#include "engine/page_encoding.h"
#include "engine/platform/terminal.h"
#include "engine/platform/utf8.h"
#include "resources/texts.h"

#ifndef HC_VERSION
#define HC_VERSION "0"
#endif

namespace cli {
namespace {

constexpr const char* kProgramName = "html-convertor-cli";

using texts::TextId;

void PrintUsageError(std::string message)
{
    // One line, whatever the parser put into its message.
    for (char& c : message)
        if (c == '\n' || c == '\r') c = ' ';
    while (!message.empty() && message.back() == ' ') message.pop_back();
    WriteText(stderr, texts::Format(TextId::CliUsageError, kProgramName, message) + "\n");
}

// A decimal number in [low, high], blanks around it allowed; false for
// anything else.
bool ParseNumber(std::string_view text, int low, int high, int& value)
{
    auto isBlank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    long long number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
        if (number > 1LL << 40) return false;  // far out of any range asked for
    }
    if (negative) number = -number;
    if (number < low || number > high) return false;
    value = static_cast<int>(number);
    return true;
}

// "auto" (or 0, its old spelling) or one of the code pages a user may force.
bool ParseCodePage(std::string_view text, int& codePage)
{
    if (text == "auto") {
        codePage = 0;
        return true;
    }
    int number = 0;
    if (!ParseNumber(text, 0, 65535, number)) return false;
    const bool known =
        number == 0 || std::find(std::begin(engine::kForcibleCodePages), std::end(engine::kForcibleCodePages),
                                 number) != std::end(engine::kForcibleCodePages);
    if (known) codePage = number;
    return known;
}

// Columns a UTF-8 text takes on a terminal: East Asian wide characters take two.
std::size_t Columns(char32_t code)
{
    const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                      (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                      (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                      (code >= 0xFFE0 && code <= 0xFFE6);
    return wide ? 2 : 1;
}

std::size_t Columns(std::string_view text)
{
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const std::size_t length =
            platform::utf8::DecodeOne(reinterpret_cast<const unsigned char*>(text.data()) + i,
                                    reinterpret_cast<const unsigned char*>(text.data()) + text.size(), code);
        columns += length == 0 ? 1 : Columns(code);
        i += length == 0 ? 1 : length;
    }
    return columns;
}

// The pieces a line may break between: a word with the blanks behind it, or
// one wide character (with the punctuation that may not start a line).
struct Piece {
    std::string text;
    std::size_t columns = 0;
    std::size_t trailingBlanks = 0;  // dropped at the end of a line
};

std::vector<Piece> Pieces(std::string_view text)
{
    std::vector<Piece> pieces;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = static_cast<unsigned char>(text[i]);
        std::size_t length =
            platform::utf8::DecodeOne(reinterpret_cast<const unsigned char*>(text.data()) + i,
                                    reinterpret_cast<const unsigned char*>(text.data()) + text.size(), code);
        if (length == 0) length = 1;
        const std::string_view bytes = text.substr(i, length);
        i += length;
        if (code == ' ') {
            if (pieces.empty()) pieces.emplace_back();
            pieces.back().text += ' ';
            ++pieces.back().columns;
            ++pieces.back().trailingBlanks;
            inWord = false;
            continue;
        }
        const std::size_t columns = Columns(code);
        // Closing punctuation stays with what it closes.
        const bool closing =
            std::u32string_view(U"\uFF0C\u3002\u3001\uFF1B\uFF1A\uFF09\u201D\uFF01\uFF1F)").find(code) !=
            std::u32string_view::npos;
        const bool startsPiece =
            pieces.empty() || (!closing && (columns == 2 || !inWord || pieces.back().trailingBlanks > 0));
        if (startsPiece) pieces.emplace_back();
        Piece& piece = pieces.back();
        piece.text.append(bytes);
        piece.columns += columns;
        inWord = columns == 1;
    }
    return pieces;
}

// text wrapped to lines of at most width columns; each line but the first
// starts with indent blanks (counted in the width).
std::string Wrap(std::string_view text, std::size_t width, std::size_t indent, std::size_t firstUsed)
{
    std::string out;
    std::size_t used = firstUsed;
    std::string line;
    std::size_t pendingBlanks = 0;
    for (const Piece& piece : Pieces(text)) {
        const std::size_t visible = piece.columns - piece.trailingBlanks;
        if (!line.empty() && used + pendingBlanks + visible > width) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
            used = indent;
            pendingBlanks = 0;
        }
        if (!line.empty()) line += std::string(pendingBlanks, ' ');
        used += line.empty() ? 0 : pendingBlanks;
        line += piece.text.substr(0, piece.text.size() - piece.trailingBlanks);
        used += visible;
        pendingBlanks = piece.trailingBlanks;
    }
    return out + line;
}

// The help laid out in the chosen language and wrapped to the terminal.
class HelpFormatter final : public CLI::Formatter {
public:
    explicit HelpFormatter(std::size_t width) : width_(width) { column_width(kNameColumn); }

    std::string make_description(const CLI::App* app) const override
    {
        std::string out;
        const std::string description = app->get_description();
        std::string_view text = description;
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            out += Wrap(text.substr(0, end), width_, 0, 0) + "\n";
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + 1);
        }
        return out;
    }

    std::string make_option(const CLI::Option* opt, bool isPositional) const override
    {
        std::string name = "  " + make_option_name(opt, isPositional) + make_option_opts(opt);
        const std::string description = make_option_desc(opt);
        if (description.empty()) return name + "\n";
        std::size_t used = Columns(name);
        if (used + 2 > kNameColumn) {
            name += "\n";
            used = 0;
        }
        name += std::string(kNameColumn - used, ' ');
        return name + Wrap(description, width_, kNameColumn, kNameColumn) + "\n";
    }

private:
    static constexpr std::size_t kNameColumn = 28;
    std::size_t width_;
};

// The width the help is wrapped to: the terminal's, else $COLUMNS, else 80.
std::size_t HelpWidth()
{
    int columns = platform::TerminalColumns(1);
    if (columns <= 0) {
        const char* variable = std::getenv("COLUMNS");
        int fromEnvironment = 0;
        if (variable && ParseNumber(variable, 1, 10000, fromEnvironment)) columns = fromEnvironment;
    }
    if (columns <= 0) columns = 80;
    // Narrower than this leaves no room for the descriptions; wider lines read badly.
    return static_cast<std::size_t>(std::clamp(columns - 1, 48, 119));
}

// The option a CLI11 message names first ("--jobs: 1 required N missing").
std::string OptionOf(const std::string& message)
{
    const std::size_t end = message.find_first_of(": ");
    return message.substr(0, end);
}

}  // namespace

ParseStatus ParseBatchOptions(int argc, char** argv, BatchOptions& options)
{
    // Every argument stays the bytes the shell passed: a page named in GBK
    // under a UTF-8 locale reaches the file system unchanged.
    texts::SetLanguage(DefaultLanguage());
    CLI::App app("", kProgramName);
    // Option texts are put in once the language is known, after parsing.
    std::vector<std::pair<CLI::Option*, TextId>> described;
    auto describe = [&described](CLI::Option* option, TextId text) {
        described.emplace_back(option, text);
        return option;
    };
    auto formatter = std::make_shared<HelpFormatter>(HelpWidth());
    app.formatter(formatter);
    // Options are the "-x" and "--long" ones alone: a Windows user's "\site"
    // or "/site" is a path (CLI11 would take "/site" as an option there).
    app.allow_windows_style_options(false);
    app.set_help_flag("-h,--help");
    app.set_help_all_flag("--help-all");
    app.set_version_flag("-v,--version", std::string(kProgramName) + " " + HC_VERSION);

    std::string filter;
    std::string codePage;
    std::string jobs;
    std::string language;
    std::string context;
    std::string color;
    std::vector<std::string> paths;
    auto* filterOption = describe(app.add_option("--filter", filter)->type_name("LIST"), TextId::HelpFilter);
    auto* allFiles = describe(app.add_flag("--all-files"), TextId::HelpAllFiles);
    auto* noRecursive = describe(app.add_flag("--no-recursive"), TextId::HelpNoRecursive);
    auto* noBackup = describe(app.add_flag("--no-backup"), TextId::HelpNoBackup);
    auto* noKeepTime = describe(app.add_flag("--no-keep-time"), TextId::HelpNoKeepTime);
    auto* convertReadOnly = describe(app.add_flag("--convert-read-only"), TextId::HelpConvertReadOnly);
    auto* codePageOption =
        describe(app.add_option("--code-page", codePage)->type_name("auto|N"), TextId::HelpCodePage);
    auto* noCopySupport = describe(app.add_flag("--no-copy-support"), TextId::HelpNoCopySupport);
    auto* dryRun = describe(app.add_flag("--dry-run"), TextId::HelpDryRun);
    auto* json = describe(app.add_flag("--json"), TextId::HelpJson);
    auto* jobsOption = describe(app.add_option("--jobs", jobs)->type_name("N"), TextId::HelpJobs);
    auto* quiet = describe(app.add_flag("-q,--quiet"), TextId::HelpQuiet);
    auto* languageOption = describe(app.add_option("--lang", language)->type_name("zh|en"), TextId::HelpLang);
    auto* diff = describe(app.add_flag("--diff"), TextId::HelpDiff);
    auto* contextOption =
        describe(app.add_option("-U,--unified", context)->type_name("N"), TextId::HelpUnified);
    auto* colorOption =
        describe(app.add_option("--color", color)->type_name("auto|always|never"), TextId::HelpColor);
    auto* recover = describe(app.add_flag("--recover"), TextId::HelpRecover);
    std::string undoRun;
    auto* undo =
        describe(app.add_option("--undo", undoRun)->type_name("[RUN]")->expected(0, 1), TextId::HelpUndo);
    auto* listRuns = describe(app.add_flag("--list-runs"), TextId::HelpListRuns);
    describe(app.add_option("PATH", paths)->type_name(""), TextId::HelpPath);
    // As before: a repeated option takes its last value.
    for (CLI::Option* option :
         {filterOption, codePageOption, jobsOption, languageOption, contextOption, colorOption})
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    // The language first: every later word depends on it.
    auto applyLanguage = [&]() {
        if (languageOption->count() > 0) {
            // A parse error leaves the value unstored: take it as given.
            if (language.empty() && !languageOption->results().empty())
                language = languageOption->results().back();
            if (language != "zh" && language != "en") return false;
            texts::SetLanguage(language == "en" ? texts::Language::English : texts::Language::Chinese);
            // The system's error texts follow too (they are looked up by language).
#ifdef _WIN32
            ::_putenv_s("LANGUAGE", language == "en" ? "en" : "zh_CN:zh");
#else
            ::setenv("LANGUAGE", language == "en" ? "en" : "zh_CN:zh", 1);
#endif
        }
        app.description(texts::Text(TextId::HelpDescription));
        const std::string optionsLabel = texts::Text(TextId::HelpLabelOptions);
        for (auto& [option, text] : described)
            option->description(texts::Text(text))
                ->group(option->get_positional() ? texts::Text(TextId::HelpLabelArguments) : optionsLabel);
        app.get_help_ptr()->description(texts::Text(TextId::HelpHelp))->group(optionsLabel);
        app.get_option("--help-all")->description(texts::Text(TextId::HelpHelpAll))->group(optionsLabel);
        app.get_option("--version")->description(texts::Text(TextId::HelpVersion))->group(optionsLabel);
        formatter->label("Usage", texts::Text(TextId::HelpLabelUsage));
        formatter->label("OPTIONS", texts::Text(TextId::HelpLabelOptions));
        formatter->label("Positionals", texts::Text(TextId::HelpLabelArguments));
        formatter->label("LIST", texts::Text(TextId::HelpLabelList));
        return true;
    };
    auto helpOrLanguageError = [&]() {
        if (applyLanguage()) {
            WriteText(stdout, app.help());
            return ParseStatus::Done;
        }
        PrintUsageError(texts::Format(TextId::UsageBadLanguage, language));
        return ParseStatus::UsageError;
    };

    std::vector<char*> arguments(argv, argv + argc);
    static char helpFlag[] = "--help";
    for (char*& argument : arguments)
        if (IsWindowsHelpRequest(argument)) argument = helpFlag;

    try {
        app.parse(argc, arguments.data());
    } catch (const CLI::CallForHelp&) {
        return helpOrLanguageError();
    } catch (const CLI::CallForAllHelp&) {
        return helpOrLanguageError();
    } catch (const CLI::CallForVersion& version) {
        WriteText(stdout, texts::Format("%1\n", version.what()));
        return ParseStatus::Done;
    } catch (const CLI::ExtrasError& error) {
        // "The following argument(s) was/were not expected: ARG ..."
        applyLanguage();
        std::string arguments = error.what();
        const std::size_t colon = arguments.find(": ");
        arguments = colon == std::string::npos ? std::string() : arguments.substr(colon + 2);
        const bool several = std::string_view(error.what()).find("arguments were") != std::string_view::npos;
        if (several) arguments = arguments.substr(0, arguments.find(' '));
        PrintUsageError(texts::Format(TextId::UsageUnknownArgument, arguments));
        return ParseStatus::UsageError;
    } catch (const CLI::ArgumentMismatch& error) {
        applyLanguage();
        const std::string message = error.what();
        const bool flagGivenValue = message.find("flag override") != std::string::npos;
        PrintUsageError(texts::Format(flagGivenValue ? TextId::UsageTakesNoValue : TextId::UsageNeedsValue,
                                      OptionOf(message)));
        return ParseStatus::UsageError;
    } catch (const CLI::ParseError& error) {
        applyLanguage();
        PrintUsageError(texts::Format(TextId::UsageBadCommandLine, error.what()));
        return ParseStatus::UsageError;
    }
    if (!applyLanguage()) {
        PrintUsageError(texts::Format(TextId::UsageBadLanguage, language));
        return ParseStatus::UsageError;
    }

    const int modes = (recover->count() > 0) + (undo->count() > 0) + (listRuns->count() > 0);
    if (modes > 1) {
        PrintUsageError(texts::Text(TextId::UsageModeAlone));
        return ParseStatus::UsageError;
    }
    if (modes == 1) {
        if (!paths.empty()) {
            PrintUsageError(texts::Text(TextId::UsageModeTakesNoPath));
            return ParseStatus::UsageError;
        }
        options.mode = recover->count() > 0 ? BatchMode::Recover
                       : undo->count() > 0  ? BatchMode::Undo
                                            : BatchMode::ListRuns;
        options.undoRun = undoRun;
        options.json = json->count() > 0;
        return ParseStatus::Run;
    }
    if (paths.empty()) {
        PrintUsageError(texts::Text(TextId::UsageNoPath));
        return ParseStatus::UsageError;
    }
    for (const std::string& path : paths) {
        if (path.empty()) {
            PrintUsageError(texts::Text(TextId::UsageEmptyPath));
            return ParseStatus::UsageError;
        }
        options.paths.push_back(TidyPath(path));
    }

    if (allFiles->count() == 0) {
        options.extensions = core::ParseExtensionList(filterOption->count() > 0 ? filter : "htm;html");
        if (options.extensions.empty()) {
            PrintUsageError(texts::Text(TextId::UsageEmptyFilter));
            return ParseStatus::UsageError;
        }
    }
    options.recursive = noRecursive->count() == 0;
    options.convert.backup = noBackup->count() > 0 ? 0 : 1;
    options.convert.keepFileTime = noKeepTime->count() > 0 ? 0 : 1;
    options.convert.skipReadOnly = convertReadOnly->count() > 0 ? 0 : 1;
    if (codePageOption->count() > 0 && !ParseCodePage(codePage, options.codePage)) {
        PrintUsageError(texts::Format(TextId::UsageBadCodePage, codePage));
        return ParseStatus::UsageError;
    }
    if (jobsOption->count() > 0 && !ParseNumber(jobs, 1, 256, options.jobs)) {
        PrintUsageError(texts::Format(TextId::UsageBadJobs, jobs));
        return ParseStatus::UsageError;
    }
    if (contextOption->count() > 0 && !ParseNumber(context, 0, 100000, options.diffContext)) {
        PrintUsageError(texts::Format(TextId::UsageBadContext, context));
        return ParseStatus::UsageError;
    }
    if (colorOption->count() > 0) {
        if (color == "auto")
            options.color = BatchOptions::Color::Auto;
        else if (color == "always")
            options.color = BatchOptions::Color::Always;
        else if (color == "never")
            options.color = BatchOptions::Color::Never;
        else {
            PrintUsageError(texts::Format(TextId::UsageBadColor, color));
            return ParseStatus::UsageError;
        }
    }
    options.copySupport = noCopySupport->count() == 0;
    options.diff = diff->count() > 0;
    options.dryRun = dryRun->count() > 0 || options.diff;  // a preview writes nothing
    options.json = json->count() > 0;
    options.quiet = quiet->count() > 0;
    return ParseStatus::Run;
}

}  // namespace cli
