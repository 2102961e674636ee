// Holds a file open from another process, as an editor or another program
// would, until its standard input closes:
//   hold_file write|read PATH
// Prints "ready" once the file is open, "failed <code>" when it is not.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) return 2;
    const bool write = std::wstring(argv[1]) == L"write";
    HANDLE file = ::CreateFileW(argv[2], GENERIC_READ | (write ? GENERIC_WRITE : 0),
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("failed %lu\n", ::GetLastError());
        std::fflush(stdout);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char byte;
    DWORD got = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) && got > 0) {
    }
    ::CloseHandle(file);
    return 0;
}
