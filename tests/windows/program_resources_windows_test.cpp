// What Explorer shows of the batch command: its icon and its version
// information (the wizard gets them from the same resource script).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "engine/platform/windows/wide_path.h"

namespace {

// The query path is "\\StringFileInfo\\<block>\\<name>". The returned length counts WCHARs
// including the terminating null, so length − 1 drops it. A missing or empty value gives an empty
// string.
std::wstring VersionString(const std::vector<char>& info, const wchar_t* name,
                           const wchar_t* block = L"040904B0")
{
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\") + block + L"\\" + name;
    if (!::VerQueryValueW(info.data(), query.c_str(), &value, &length) || length == 0) return {};
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(ProgramResources, TheBatchCommandCarriesTheIconAndItsVersion)
{
    // HC_CLI_PATH names the built batch command; its version resource is read from the file
    // itself.
    const std::wstring program = platform::windows::Widen(HC_CLI_PATH);
    DWORD ignored = 0;
    // GetFileVersionInfoSizeW sets the second argument to zero; only the size is used.
    const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version information in " << HC_CLI_PATH;
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(program.c_str(), 0, size, info.data()));
    EXPECT_EQ(VersionString(info, L"CompanyName"), L"Harnwick");
    EXPECT_EQ(VersionString(info, L"ProductName"), L"HTML Convertor");
    EXPECT_EQ(VersionString(info, L"FileDescription"), L"HTML Convertor batch command");
    // The product version in the resource must match HC_VERSION from the build, in both string
    // blocks.
    EXPECT_EQ(VersionString(info, L"ProductVersion"), platform::windows::Widen(HC_VERSION));
    // A Chinese Windows shows the Chinese block.
    EXPECT_EQ(VersionString(info, L"FileDescription", L"080404B0"),
              platform::windows::Widen("HTML Convertor \xe6\x89\xb9\xe5\xa4\x84\xe7\x90\x86\xe5\x91\xbd\xe4\xbb\xa4"));
    EXPECT_EQ(VersionString(info, L"ProductVersion", L"080404B0"), platform::windows::Widen(HC_VERSION));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root query "\\" yields the fixed-size block, whose dwSignature must hold the fixed value
    // that marks a valid VS_FIXEDFILEINFO.
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);

    // With index −1, ExtractIconExW returns the number of icons in the file.
    EXPECT_GE(::ExtractIconExW(program.c_str(), -1, nullptr, nullptr, 0), 1u) << "no icon";
}

// What the loader reads before the program starts: the systems it was made
// for, per-monitor scaling and the common controls 6.
TEST(ProgramResources, TheBatchCommandCarriesItsManifest)
{
    // The module is loaded as data only, for reading resources, so none of its code runs.
    const HMODULE module = ::LoadLibraryExW(platform::windows::Widen(HC_CLI_PATH).c_str(), nullptr,
                                            LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    // Type 24 is RT_MANIFEST, and ID 1 is the manifest the loader reads for a program.
    const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "no manifest";
    const HGLOBAL loaded = ::LoadResource(module, found);
    // The bytes are copied into a string before FreeLibrary, because the locked resource belongs
    // to the loaded image.
    const std::string manifest(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(module, found));
    ::FreeLibrary(module);
    // Each listed text must appear somewhere in the manifest; this is a plain substring search,
    // not parsing of the XML.
    for (const char* part : {"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "PerMonitorV2", "true/pm",
                             "Microsoft.Windows.Common-Controls", "asInvoker"})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

}  // namespace
