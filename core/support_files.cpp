#include "core/support_files.h"

#include <chrono>
#include <thread>

#include "engine/platform/file_attributes.h"
#include "engine/platform/file_copy.h"
#include "engine/platform/path_text.h"
#include "engine/platform/process.h"

#ifndef HC_DATA_DIR
#define HC_DATA_DIR "/usr/local/share/html-convertor"
#endif

namespace core {

const std::array<const char*, 9> SupportFileNames = {
    "vqmenu.js",   "vqdom.js",  "vqfilter.js", "vqhilight.js", "vqie.js",
    "vqscroll.js", "vqinit.js", "vqslip.js",   "vqwinels.js",
};

int CopyFileRetry(const std::string& source, const std::string& target, bool failIfExists,
                  bool clearReadOnlyFirst)
{
    if (clearReadOnlyFirst && platform::PathExists(target)) {
        const platform::FileMode mode = platform::ReadFileMode(target);
        if (platform::IsReadOnly(mode)) platform::ClearReadOnly(target, mode);
    }
    constexpr int kAttempts = 3;
    int error = 0;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        error = platform::CopyFileExact(source, target, failIfExists);
        if (error == 0) return 0;
        // A file briefly held by another program (a virus scanner, an editor
        // saving) is often free again a moment later.
        if (attempt < kAttempts) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return error;
}

std::string GetModuleFolder()
{
    // Computed once; the executable does not move while it runs.
    static const std::string folder = [] {
        const std::string path = platform::ExecutablePath();
        const std::size_t slash = platform::LastPathSeparator(path);
        return slash == std::string::npos ? std::string() : path.substr(0, slash);
    }();
    return folder;
}

namespace {

std::string JsFolderBelow(const std::string& base)
{
    return base + platform::kPathSeparator + "resource" + platform::kPathSeparator + "js";
}

// An installed program lives in <prefix>/bin with its data in
// <prefix>/share/html-convertor; a build or an unpacked copy keeps
// resource/js beside the executable.
std::string InstalledJsFolder(const std::string& programFolder)
{
    const std::string bin = "/bin";
    if (programFolder.size() >= bin.size() &&
        programFolder.compare(programFolder.size() - bin.size(), bin.size(), bin) == 0) {
        const std::string relocated = JsFolderBelow(
            programFolder.substr(0, programFolder.size() - bin.size()) + "/share/html-convertor");
        if (platform::IsDirectory(relocated)) return relocated;
        const std::string configured = JsFolderBelow(HC_DATA_DIR);
        if (platform::IsDirectory(configured)) return configured;
    }
    return {};
}

}  // namespace

std::vector<std::string> SupportFilePathsIn(const std::string& programFolder)
{
    std::string jsFolder = JsFolderBelow(programFolder);
    if (!platform::IsDirectory(jsFolder)) {
        std::string installed = InstalledJsFolder(programFolder);
        if (!installed.empty()) jsFolder = std::move(installed);
    }
    std::vector<std::string> paths;
    paths.reserve(SupportFileNames.size());
    for (const char* name : SupportFileNames) paths.push_back(jsFolder + platform::kPathSeparator + name);
    return paths;
}

std::vector<std::string> SupportFilePaths()
{
    return SupportFilePathsIn(GetModuleFolder());
}

}  // namespace core
