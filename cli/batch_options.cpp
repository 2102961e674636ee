#include "cli/batch_options.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string_view>

#include "resources/texts.h"

#ifndef HC_VERSION
#define HC_VERSION "0"
#endif

namespace cli {
namespace {

constexpr const char* kProgramName = "html-convertor-cli";

void PrintUsageError(std::string message)
{
    // One line, whatever the parser put into its message.
    for (char& c : message)
        if (c == '\n' || c == '\r') c = ' ';
    while (!message.empty() && message.back() == ' ') message.pop_back();
    std::fputs(texts::Format("%1: %2 (see --help)\n", kProgramName, message).c_str(), stderr);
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

// Collapses repeated "/" and drops "." segments and a trailing "/", so that
// one page named two ways is listed once; ".." is kept, since resolving it
// without the file system would be wrong across symbolic links.
std::string TidyPath(const std::string& path)
{
    std::string tidy;
    tidy.reserve(path.size());
    std::size_t i = 0;
    const bool absolute = !path.empty() && path[0] == '/';
    if (absolute) tidy.push_back('/');
    while (i < path.size()) {
        std::size_t end = path.find('/', i);
        if (end == std::string::npos) end = path.size();
        const std::string_view segment(path.data() + i, end - i);
        if (!segment.empty() && segment != ".") {
            if (!tidy.empty() && tidy.back() != '/') tidy.push_back('/');
            tidy.append(segment);
        }
        i = end + 1;
    }
    if (tidy.empty()) tidy = ".";
    return tidy;
}

}  // namespace

ParseStatus ParseBatchOptions(int argc, char** argv, BatchOptions& options)
{
    // Every argument stays the bytes the shell passed: a page named in GBK
    // under a UTF-8 locale reaches the file system unchanged.
    CLI::App app(
        "Upgrades pages with menus of menu tool release 4.x or 5.x to the release-7 menu script, in place,\n"
        "and copies the nine release-7 runtime files into every folder that received a converted page.",
        kProgramName);
    app.set_help_flag("-h,--help", "Print this help and exit.");
    app.set_help_all_flag("--help-all", "The same help.");
    app.set_version_flag("-v,--version", std::string(kProgramName) + " " + HC_VERSION,
                         "Print the version and exit.");

    auto addFlag = [&app](const char* name, const std::string& description) {
        return app.add_flag(name, description);
    };
    std::string filter;
    std::string codePage;
    std::string jobs;
    std::vector<std::string> paths;
    auto* filterOption =
        app.add_option("--filter", filter,
                       "Extension list for folders, separated by \";\" (default \"htm;html\").")
            ->type_name("LIST");
    auto* allFiles = addFlag("--all-files", "Take every file of a folder.");
    auto* noRecursive = addFlag("--no-recursive", "Do not search sub-folders.");
    auto* noBackup = addFlag("--no-backup", "Make no \".bak\" copies of converted pages.");
    auto* noKeepTime = addFlag("--no-keep-time", "Converted pages take the time of the rewrite.");
    auto* convertReadOnly = addFlag("--convert-read-only", "Convert read-only pages too.");
    auto* codePageOption =
        app.add_option("--code-page", codePage,
                       "Code page for the caption search: 932, 936, 949, 950, or 0 for the locale's.")
            ->type_name("N");
    auto* noCopySupport = addFlag("--no-copy-support", "Do not copy the nine runtime files.");
    auto* dryRun = addFlag("--dry-run", "Convert in memory only: report what would happen, write nothing.");
    auto* json = addFlag("--json", "Print one JSON report on stdout instead of the text report.");
    auto* jobsOption =
        app.add_option("--jobs", jobs,
                       "Pages converted at the same time (default: 32 with backups, else one per "
                       "processor; 1: one after the other).")
            ->type_name("N");
    app.add_option("PATH", paths, "A page file, or a folder whose matching files are converted.");
    // As before: a repeated option takes its last value.
    for (CLI::Option* option : {filterOption, codePageOption, jobsOption})
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return ParseStatus::Done;
    } catch (const CLI::CallForAllHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return ParseStatus::Done;
    } catch (const CLI::CallForVersion& version) {
        std::fputs(texts::Format("%1\n", version.what()).c_str(), stdout);
        return ParseStatus::Done;
    } catch (const CLI::ParseError& error) {
        PrintUsageError(error.what());
        return ParseStatus::UsageError;
    }

    if (paths.empty()) {
        PrintUsageError("no PATH given");
        return ParseStatus::UsageError;
    }
    for (const std::string& path : paths) {
        if (path.empty()) {
            PrintUsageError("an empty PATH was given");
            return ParseStatus::UsageError;
        }
        options.paths.push_back(TidyPath(path));
    }

    if (allFiles->count() == 0) {
        options.extensions = core::ParseExtensionList(filterOption->count() > 0 ? filter : "htm;html");
        if (options.extensions.empty()) {
            PrintUsageError("--filter needs at least one extension");
            return ParseStatus::UsageError;
        }
    }
    options.recursive = noRecursive->count() == 0;
    options.convert.backup = noBackup->count() > 0 ? 0 : 1;
    options.convert.keepFileTime = noKeepTime->count() > 0 ? 0 : 1;
    options.convert.skipReadOnly = convertReadOnly->count() > 0 ? 0 : 1;
    if (codePageOption->count() > 0 && !ParseNumber(codePage, 0, 65535, options.codePage)) {
        PrintUsageError(
            texts::Format("--code-page needs a code page number from 0 to 65535, not \"%1\"", codePage));
        return ParseStatus::UsageError;
    }
    if (jobsOption->count() > 0 && !ParseNumber(jobs, 1, 256, options.jobs)) {
        PrintUsageError(texts::Format("--jobs needs a number from 1 to 256, not \"%1\"", jobs));
        return ParseStatus::UsageError;
    }
    options.copySupport = noCopySupport->count() == 0;
    options.dryRun = dryRun->count() > 0;
    options.json = json->count() > 0;
    return ParseStatus::Run;
}

}  // namespace cli
