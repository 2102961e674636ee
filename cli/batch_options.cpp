#include "cli/batch_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string_view>

#include "cli/console.h"
#include "cli/path_arguments.h"
#include "core/run_journal.h"
#include "engine/page_encoding.h"
#include "engine/platform/error_text.h"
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

    // The value's name alone (what an option excludes is said in its
    // description, in the user's language).
    std::string make_option_opts(const CLI::Option* opt) const override
    {
        std::string out;
        if (opt->get_type_size() != 0 && !opt->get_type_name().empty())
            out += " " + get_label(opt->get_type_name());
        if (opt->get_expected_max() == CLI::detail::expected_max_vector_size) out += " ...";
        return out;
    }

    // An option group: its heading, then its options.
    std::string make_expanded(const CLI::App* group) const override
    {
        return make_group(group->get_group(), false, group->get_options([](const CLI::Option* option) {
            return !option->get_group().empty();
        }));
    }

    // The option groups in their order, the program's own options (help,
    // version) after them.
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override
    {
        return make_description(app) + make_usage(app, std::move(name)) + make_positionals(app) +
               make_subcommands(app, mode) + make_groups(app, mode) + "\n";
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
        const std::string_view text = variable ? variable : "";
        int fromEnvironment = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fromEnvironment);
        if (error == std::errc() && end == text.data() + text.size()) columns = fromEnvironment;
    }
    if (columns <= 0) columns = 80;
    // Narrower than this leaves no room for the descriptions; wider lines read badly.
    return static_cast<std::size_t>(std::clamp(columns - 1, 48, 119));
}

// check, its refusal worded by one of our texts given the value as typed:
// CLI11's own words are English and speak of types, not of what a user
// meant.
CLI::Validator Refusing(const CLI::Validator& check, TextId refusal)
{
    return CLI::Validator(
        [check, refusal](std::string& value) {
            const std::string given = value;
            return check(value).empty() ? std::string() : texts::Format(refusal, given);
        },
        "");
}

// A whole number written in decimal, blanks around it and a "+" allowed,
// passed on without them. (CLI11 reads "010" as octal and "0x10" as
// hexadecimal, which no user of this command means.)
CLI::Validator Decimal()
{
    return CLI::Validator(
        [](std::string& value) {
            constexpr std::string_view kBlanks = " \t\n\r\f\v";
            const std::size_t first = value.find_first_not_of(kBlanks);
            std::string digits = first == std::string::npos
                                     ? std::string()
                                     : value.substr(first, value.find_last_not_of(kBlanks) + 1 - first);
            if (!digits.empty() && digits.front() == '+') digits.erase(0, 1);
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
                return std::string("not a decimal number");
            digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
            value = std::move(digits);
            return std::string();
        },
        "");
}

// One of the words of choices, passed on as its value. (A CheckedTransformer
// would also take the value's number, which means nothing to a user.)
template <class T>
CLI::Validator OneOf(const std::map<std::string, T>& choices)
{
    return CLI::IsMember(choices) & CLI::Transformer(choices);
}

// "auto" (its number 0 is taken too) or a code page that may be forced.
std::map<std::string, int> CodePages()
{
    std::map<std::string, int> codePages{{"auto", 0}};
    for (const int codePage : engine::kForcibleCodePages)
        codePages.emplace(std::to_string(codePage), codePage);
    return codePages;
}

const std::map<std::string, texts::Language> kLanguages{{"zh", texts::Language::Chinese},
                                                        {"en", texts::Language::English}};

const std::map<std::string, BatchOptions::Color> kColors{{"auto", BatchOptions::Color::Auto},
                                                         {"always", BatchOptions::Color::Always},
                                                         {"never", BatchOptions::Color::Never}};

// The words of the help, put in once the language is known.
struct HelpTexts {
    std::vector<std::pair<CLI::Option*, TextId>> options;
    std::vector<std::pair<CLI::App*, TextId>> groups;

    CLI::Option* Describe(CLI::Option* option, TextId text)
    {
        options.emplace_back(option, text);
        return option;
    }

    void PutIn(CLI::App& app, CLI::Formatter& formatter) const
    {
        app.description(texts::Text(TextId::HelpDescription));
        for (const auto& [option, text] : options) option->description(texts::Text(text));
        for (const auto& [group, heading] : groups) group->group(texts::Text(heading));
        const std::string other = texts::Text(TextId::HelpGroupOther);
        app.get_help_ptr()->description(texts::Text(TextId::HelpHelp))->group(other);
        app.get_version_ptr()->description(texts::Text(TextId::HelpVersion))->group(other);
        formatter.label("Usage", texts::Text(TextId::HelpLabelUsage));
        formatter.label("OPTIONS", texts::Text(TextId::HelpLabelOptions));
        formatter.label("Positionals", texts::Text(TextId::HelpLabelArguments));
        formatter.label("LIST", texts::Text(TextId::HelpLabelList));
    }
};

// What the parser refused, in the user's words.
std::string Refusal(const CLI::App& app, const CLI::ParseError& error)
{
    const std::string message = error.what();
    if (dynamic_cast<const CLI::ValidationError*>(&error)) {
        // "--jobs: " and the refusal of one of our checks.
        const std::size_t colon = message.find(": ");
        return colon == std::string::npos ? message : message.substr(colon + 2);
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        const std::vector<std::string> extras = app.remaining(true);
        return texts::Format(TextId::UsageUnknownArgument, extras.empty() ? std::string() : extras.front());
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        // "--jobs: 1 required N missing", or "json was given a disallowed
        // flag override" (the flag's name without its dashes).
        const std::string name = message.substr(0, message.find_first_of(": "));
        if (message.find("flag override") == std::string::npos)
            return texts::Format(TextId::UsageNeedsValue, name);
        return texts::Format(TextId::UsageTakesNoValue, (name.size() == 1 ? "-" : "--") + name);
    }
    // The one group with a bound is that of the modes; PATH is what they exclude.
    if (dynamic_cast<const CLI::RequiredError*>(&error)) return texts::Text(TextId::UsageModeAlone);
    if (dynamic_cast<const CLI::ExcludesError*>(&error)) return texts::Text(TextId::UsageModeTakesNoPath);
    return texts::Format(TextId::UsageBadCommandLine, message);
}

}  // namespace

ParseStatus ParseBatchOptions(const std::vector<std::string>& arguments, BatchOptions& options)
{
    texts::SetLanguage(DefaultLanguage());
    CLI::App app(std::string(), kProgramName);
    // Set before the groups are made: they take these from the program.
    const auto formatter = std::make_shared<HelpFormatter>(HelpWidth());
    app.formatter(formatter);
    // Options are the "-x" and "--long" ones alone: a Windows user's "\site"
    // or "/site" is a path (CLI11 would take "/site" as an option there).
    app.allow_windows_style_options(false);
    // A flag is given or not: "--no-backup=false" would otherwise mean --no-backup.
    app.option_defaults()->disable_flag_override();
    app.set_help_flag("-h,--help");
    // Kept for the scripts that ask for it; it shows the one help there is.
    app.set_help_all_flag("--help-all")->group("");
    app.set_version_flag("-v,--version", std::string(kProgramName) + " " + HC_VERSION);

    HelpTexts help;
    auto group = [&app, &help](TextId heading) {
        CLI::App* added = app.add_option_group("group");
        // A group inherits the help flags; the program's own are enough.
        added->set_help_flag();
        added->set_help_all_flag();
        help.groups.emplace_back(added, heading);
        return added;
    };

    // Checked and tidied after parsing, as given: CLI11 lets an empty value
    // pass its checks unseen.
    std::vector<std::string> given;
    CLI::Option* const paths = help.Describe(app.add_option("PATH", given)->type_name(""), TextId::HelpPath);

    CLI::App* const pages = group(TextId::HelpGroupPages);
    // Each --filter adds its extensions: a second one is no reason to drop the first.
    std::vector<std::string> filters;
    bool allFiles = false;
    const auto extensionList = CLI::Validator(
        [](std::string& list) {
            return core::ParseExtensionList(list).empty() ? std::string("empty") : std::string();
        },
        "");
    // A wildcard or a folder in a piece would match no name ending: refused, not left to match nothing.
    const auto matchable = CLI::Validator(
        [](std::string& list) {
            const std::string piece = core::UnmatchableExtension(list);
            return piece.empty() ? std::string() : texts::Format(TextId::UsageFilterNeverMatches, piece);
        },
        "");
    help.Describe(pages->add_option("--filter", filters)
                      ->type_name("LIST")
                      ->allow_extra_args(false)
                      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                      ->check(Refusing(extensionList, TextId::UsageEmptyFilter))
                      ->check(matchable),
                  TextId::HelpFilter);
    help.Describe(pages->add_flag("--all-files", allFiles), TextId::HelpAllFiles);
    std::string filesFrom;
    help.Describe(pages->add_option("--files-from", filesFrom)->type_name("FILE"), TextId::HelpFilesFrom);
    help.Describe(pages->add_flag("-0,--null", options.nullSeparated), TextId::HelpNull);
    help.Describe(pages->add_flag_callback("--no-recursive", [&options] { options.recursive = false; }),
                  TextId::HelpNoRecursive);
    help.Describe(
        pages->add_flag_callback("--convert-read-only", [&options] { options.convert.skipReadOnly = 0; }),
        TextId::HelpConvertReadOnly);

    CLI::App* const conversion = group(TextId::HelpGroupConversion);
    help.Describe(conversion->add_option("--code-page", options.codePage)
                      ->type_name("auto|N")
                      ->transform(Refusing(CLI::CheckedTransformer(CodePages()), TextId::UsageBadCodePage)),
                  TextId::HelpCodePage);
    help.Describe(conversion->add_flag_callback("--no-backup", [&options] { options.convert.backup = 0; }),
                  TextId::HelpNoBackup);
    help.Describe(
        conversion->add_flag_callback("--no-keep-time", [&options] { options.convert.keepFileTime = 0; }),
        TextId::HelpNoKeepTime);
    help.Describe(
        conversion->add_flag_callback("--no-copy-support", [&options] { options.copySupport = false; }),
        TextId::HelpNoCopySupport);
    help.Describe(conversion->add_option("--jobs", options.jobs)
                      ->type_name("N")
                      ->transform(Refusing(Decimal() & CLI::Range(1, 256), TextId::UsageBadJobs)),
                  TextId::HelpJobs);

    CLI::App* const preview = group(TextId::HelpGroupPreview);
    help.Describe(preview->add_flag("--dry-run", options.dryRun), TextId::HelpDryRun);
    help.Describe(preview->add_flag("--diff", options.diff), TextId::HelpDiff);
    help.Describe(preview->add_option("-U,--unified", options.diffContext)
                      ->type_name("N")
                      ->transform(Refusing(Decimal() & CLI::Range(0, 100000), TextId::UsageBadContext)),
                  TextId::HelpUnified);
    help.Describe(preview->add_option("--color", options.color)
                      ->type_name("auto|always|never")
                      ->transform(Refusing(OneOf(kColors), TextId::UsageBadColor)),
                  TextId::HelpColor);

    CLI::App* const report = group(TextId::HelpGroupReport);
    help.Describe(report->add_flag("--json", options.json), TextId::HelpJson);
    help.Describe(report->add_flag("-q,--quiet", options.quiet), TextId::HelpQuiet);
    // Taken at once, so that a help asked for with it is UTF-8 too.
    const auto keepUtf8 = [] {
        KeepUtf8(stdout);
        KeepUtf8(stderr);
    };
    help.Describe(report->add_flag_callback("--utf8", keepUtf8)->trigger_on_parse(), TextId::HelpUtf8);
    // Taken as soon as it is read, so that every later word, a refusal of
    // another option among them, is in its language.
    help.Describe(report->add_option_function<texts::Language>("--lang", UseLanguage)
                      ->type_name("zh|en")
                      ->transform(Refusing(OneOf(kLanguages), TextId::UsageBadLanguage))
                      ->trigger_on_parse(),
                  TextId::HelpLang);

    // What the command does instead of converting: one at a time, and
    // without a PATH.
    CLI::App* const runs = group(TextId::HelpGroupRuns);
    runs->require_option(0, 1);
    const std::pair<CLI::Option*, BatchMode> modes[] = {
        {help.Describe(runs->add_flag("--recover"), TextId::HelpRecover), BatchMode::Recover},
        {help.Describe(runs->add_option("--undo", options.undoRun)->type_name("[RUN]")->expected(0, 1),
                       TextId::HelpUndo),
         BatchMode::Undo},
        {help.Describe(runs->add_flag("--list-runs"), TextId::HelpListRuns), BatchMode::ListRuns},
        {help.Describe(runs->add_option("--copy-support", options.copyRun)->type_name("[RUN]")->expected(0, 1),
                       TextId::HelpCopySupport),
         BatchMode::CopySupport},
    };
    for (const auto& [option, mode] : modes) paths->excludes(option);

    // As before: a repeated option takes its last value (--filter adds up).
    for (CLI::App* owner : {pages, conversion, preview, report})
        for (CLI::Option* option : owner->get_options())
            if (option->get_type_size() != 0 && option->get_name() != "--filter")
                option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    // A flag takes no value, not even the one it stands for: CLI11 lets
    // "--no-backup=true" through as the flag itself. Refused once parsed,
    // in the language --lang chose.
    std::string flagWithValue;
    for (std::size_t i = 1; i < arguments.size() && arguments[i] != "--" && flagWithValue.empty(); ++i) {
        const std::string& argument = arguments[i];
        const std::size_t equals = argument.find('=');
        if (!argument.starts_with("--") || equals == std::string::npos) continue;
        const std::string name = argument.substr(0, equals);
        for (CLI::App* owner : {pages, conversion, preview, report, runs})
            for (const CLI::Option* option : owner->get_options())
                if (option->get_expected_max() == 0 && option->check_lname(name.substr(2))) flagWithValue = name;
    }

    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(IsWindowsHelpRequest(argument) ? "--help" : argument.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForVersion& version) {
        WriteText(stdout, texts::Format("%1\n", version.what()));
        return ParseStatus::Done;
    } catch (const CLI::Success&) {  // -h, --help, --help-all
        help.PutIn(app, *formatter);
        WriteText(stdout, app.help());
        return ParseStatus::Done;
    } catch (const CLI::ParseError& error) {
        PrintUsageError(Refusal(app, error));
        return ParseStatus::UsageError;
    }

    if (!flagWithValue.empty()) {
        PrintUsageError(texts::Format(TextId::UsageTakesNoValue, flagWithValue));
        return ParseStatus::UsageError;
    }
    std::string modeName;
    for (const auto& [option, mode] : modes)
        if (option->count() > 0) {
            options.mode = mode;
            modeName = option->get_name();
        }
    // What each mode uses besides --json and --lang; anything else given
    // with it would be dropped without a word, so it is refused.
    const std::map<BatchMode, std::vector<std::string>> used = {
        {BatchMode::Recover, {"--dry-run"}},
        {BatchMode::Undo, {"--dry-run", "--diff", "--unified", "--color", "--quiet"}},
        {BatchMode::ListRuns, {}},
    };
    for (CLI::App* owner : {pages, conversion, preview, report})
        for (const CLI::Option* option : owner->get_options()) {
            if (option->count() == 0) continue;
            const std::string name = option->get_name();
            if (name == "--json" || name == "--lang") continue;
            if (const auto modeUses = used.find(options.mode); modeUses != used.end()) {
                const std::vector<std::string>& names = modeUses->second;
                if (std::find(names.begin(), names.end(), name) == names.end()) {
                    PrintUsageError(texts::Format(TextId::UsageNotWithMode, name, modeName));
                    return ParseStatus::UsageError;
                }
            }
            // The diff's own options mean nothing without one.
            if ((name == "--unified" || name == "--color") && options.diff == false) {
                PrintUsageError(texts::Format(TextId::UsageNeedsDiff, name));
                return ParseStatus::UsageError;
            }
        }
    std::vector<std::string> named = paths->results();
    if (!filesFrom.empty()) {
        // One name a line, or with -0 one name ended by a NUL, as tar -T and
        // xargs -0 take them; the bytes are the names.
        std::string list;
        if (filesFrom == "-") {
            char buffer[65536];
            std::size_t got = 0;
            while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) list.append(buffer, got);
        } else if (const int error = core::ReadFileBytes(filesFrom, list); error != 0) {
            PrintUsageError(texts::Format(TextId::UsageFilesFromUnreadable, filesFrom, platform::SystemErrorText(error)));
            return ParseStatus::UsageError;
        }
        const char separator = options.nullSeparated ? '\0' : '\n';
        for (std::size_t start = 0; start < list.size();) {
            const std::size_t end = std::min(list.find(separator, start), list.size());
            std::string name = list.substr(start, end - start);
            if (!options.nullSeparated && !name.empty() && name.back() == '\r') name.pop_back();
            if (!name.empty()) named.push_back(std::move(name));  // an empty line names nothing
            start = end + 1;
        }
    }
    if (options.mode == BatchMode::Convert && named.empty() && filesFrom.empty()) {
        PrintUsageError(texts::Text(TextId::UsageNoPath));
        return ParseStatus::UsageError;
    }
    for (const std::string& path : named) {
        if (path.empty()) {
            PrintUsageError(texts::Text(TextId::UsageEmptyPath));
            return ParseStatus::UsageError;
        }
        options.paths.push_back(TidyPath(path));
    }
    if (filters.empty()) filters.push_back("htm;html");
    if (!allFiles)
        for (const std::string& filter : filters) options.extensions.merge(core::ParseExtensionList(filter));
    options.dryRun = options.dryRun || options.diff;  // a preview writes nothing
    return ParseStatus::Run;
}

}  // namespace cli
