#include "cli/batch_options.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "cli/console.h"
#include "cli/path_arguments.h"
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
        describe(app.add_option("--code-page", codePage)->type_name("N"), TextId::HelpCodePage);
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
    auto* undo = describe(app.add_option("--undo", undoRun)->type_name("[RUN]")->expected(0, 1), TextId::HelpUndo);
    auto* listRuns = describe(app.add_flag("--list-runs"), TextId::HelpListRuns);
    describe(app.add_option("PATH", paths), TextId::HelpPath);
    // As before: a repeated option takes its last value.
    for (CLI::Option* option :
         {filterOption, codePageOption, jobsOption, languageOption, contextOption, colorOption})
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    // The language first: every later word depends on it.
    auto applyLanguage = [&]() {
        if (languageOption->count() > 0) {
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
        for (auto& [option, text] : described) option->description(texts::Text(text));
        app.get_help_ptr()->description(texts::Text(TextId::HelpHelp));
        app.get_option("--help-all")->description(texts::Text(TextId::HelpHelpAll));
        app.get_option("--version")->description(texts::Text(TextId::HelpVersion));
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
    } catch (const CLI::ParseError& error) {
        applyLanguage();
        PrintUsageError(error.what());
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
    if (codePageOption->count() > 0 && !ParseNumber(codePage, 0, 65535, options.codePage)) {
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
