// What Explorer shows of the batch command: its icon and its version
// information (the wizard gets them from the same resource script).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "engine/platform/windows/wide_path.h"

namespace {

std::wstring VersionString(const std::vector<char>& info, const wchar_t* name)
{
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!::VerQueryValueW(info.data(), query.c_str(), &value, &length) || length == 0) return {};
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(ProgramResources, TheBatchCommandCarriesTheIconAndItsVersion)
{
    const std::wstring program = platform::windows::Widen(HC_CLI_PATH);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version information in " << HC_CLI_PATH;
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(program.c_str(), 0, size, info.data()));
    EXPECT_EQ(VersionString(info, L"CompanyName"), L"Harnwick");
    EXPECT_EQ(VersionString(info, L"ProductName"), L"HTML Convertor");
    EXPECT_EQ(VersionString(info, L"FileDescription"), L"HTML Convertor batch command");
    EXPECT_EQ(VersionString(info, L"ProductVersion"), platform::windows::Widen(HC_VERSION));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);

    EXPECT_GE(::ExtractIconExW(program.c_str(), -1, nullptr, nullptr, 0), 1u) << "no icon";
}

}  // namespace
