#include "cli/batch_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstring>

namespace cli {
namespace {

void PrintUsageError(const QString& message)
{
    std::fprintf(stderr, "%s: %s (see --help)\n",
                 QCoreApplication::applicationName().toLocal8Bit().constData(),
                 message.toLocal8Bit().constData());
}

// The positional arguments exactly as the shell passed them. Qt decodes the
// command line into QString, which cannot carry file names that are not
// valid in the locale's encoding (a GBK-named page under a UTF-8 locale);
// the engine works on bytes, so the names are taken from argv itself.
std::vector<std::string> RawPositionalArguments(int argc, char** argv)
{
    std::vector<std::string> positional;
    bool onlyPositional = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (onlyPositional || arg[0] != '-' || arg[1] == '\0') {
            positional.emplace_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            onlyPositional = true;
        } else if (std::strcmp(arg, "--filter") == 0 || std::strcmp(arg, "--code-page") == 0) {
            ++i;  // its value follows as the next argument
        }
    }
    return positional;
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
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Upgrades pages with menus of menu tool release 4.x or 5.x to the release-7 menu script, in place,\n"
        "and copies the nine release-7 runtime files into every folder that received a converted page.");
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption filterOption(
        "filter", "Extension list for folders, separated by \";\" (default \"htm;html\").", "LIST");
    const QCommandLineOption allFilesOption("all-files", "Take every file of a folder.");
    const QCommandLineOption noRecursiveOption("no-recursive", "Do not search sub-folders.");
    const QCommandLineOption noBackupOption("no-backup", "Make no \".bak\" copies of converted pages.");
    const QCommandLineOption noKeepTimeOption("no-keep-time",
                                              "Converted pages take the time of the rewrite.");
    const QCommandLineOption convertReadOnlyOption("convert-read-only", "Convert read-only pages too.");
    const QCommandLineOption codePageOption(
        "code-page", "Code page for the caption search: 932, 936, 949, 950, or 0 for the locale's.", "N");
    const QCommandLineOption noCopySupportOption("no-copy-support", "Do not copy the nine runtime files.");
    const QCommandLineOption dryRunOption("dry-run",
                                          "Convert in memory only: report what would happen, write nothing.");
    const QCommandLineOption jsonOption("json",
                                        "Print one JSON report on stdout instead of the text report.");
    const QCommandLineOption jobsOption(
        "jobs", "Pages converted at the same time (default: 32 with backups, else one per processor; 1: one after the other).",
        "N");
    parser.addOptions({filterOption, allFilesOption, noRecursiveOption, noBackupOption, noKeepTimeOption,
                       convertReadOnlyOption, codePageOption, noCopySupportOption, dryRunOption, jsonOption,
                       jobsOption});
    parser.addPositionalArgument("PATH", "A page file, or a folder whose matching files are converted.",
                                 "PATH...");

    if (!parser.parse(QCoreApplication::arguments())) {
        PrintUsageError(parser.errorText());
        return ParseStatus::UsageError;
    }
    if (parser.isSet(helpOption) || parser.isSet("help-all")) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return ParseStatus::Done;
    }
    if (parser.isSet(versionOption)) {
        std::printf("%s %s\n", QCoreApplication::applicationName().toLocal8Bit().constData(),
                    QCoreApplication::applicationVersion().toLocal8Bit().constData());
        return ParseStatus::Done;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        PrintUsageError("no PATH given");
        return ParseStatus::UsageError;
    }
    std::vector<std::string> raw = RawPositionalArguments(argc, argv);
    if (raw.size() != static_cast<std::size_t>(positional.size())) {
        raw.clear();
        for (const QString& path : positional) raw.push_back(QFile::encodeName(path).toStdString());
    }
    for (const std::string& path : raw) {
        if (path.empty()) {
            PrintUsageError("an empty PATH was given");
            return ParseStatus::UsageError;
        }
        options.paths.push_back(TidyPath(path));
    }

    if (!parser.isSet(allFilesOption)) {
        const std::string filter =
            parser.isSet(filterOption) ? parser.value(filterOption).toLocal8Bit().toStdString() : "htm;html";
        options.extensions = core::ParseExtensionList(filter);
        if (options.extensions.empty()) {
            PrintUsageError("--filter needs at least one extension");
            return ParseStatus::UsageError;
        }
    }
    options.recursive = !parser.isSet(noRecursiveOption);
    options.convert.backup = parser.isSet(noBackupOption) ? 0 : 1;
    options.convert.keepFileTime = parser.isSet(noKeepTimeOption) ? 0 : 1;
    options.convert.skipReadOnly = parser.isSet(convertReadOnlyOption) ? 0 : 1;
    if (parser.isSet(codePageOption)) {
        bool ok = false;
        const int codePage = parser.value(codePageOption).trimmed().toInt(&ok, 10);
        if (!ok || codePage < 0 || codePage > 65535) {
            PrintUsageError("--code-page needs a code page number from 0 to 65535, not \"" +
                            parser.value(codePageOption) + "\"");
            return ParseStatus::UsageError;
        }
        options.codePage = codePage;
    }
    if (parser.isSet(jobsOption)) {
        bool ok = false;
        const int jobs = parser.value(jobsOption).trimmed().toInt(&ok, 10);
        if (!ok || jobs < 1 || jobs > 256) {
            PrintUsageError("--jobs needs a number from 1 to 256, not \"" + parser.value(jobsOption) + "\"");
            return ParseStatus::UsageError;
        }
        options.jobs = jobs;
    }
    options.copySupport = !parser.isSet(noCopySupportOption);
    options.dryRun = parser.isSet(dryRunOption);
    options.json = parser.isSet(jsonOption);
    return ParseStatus::Run;
}

}  // namespace cli
