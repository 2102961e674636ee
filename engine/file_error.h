#pragma once
#include <string>

namespace engine {

// Kinds of file error shown to the user; each face words them (the texts
// table has one text per kind, in this order).
enum class FileErrorKind {
    Unspecified,        // 61857
    FileNotFound,       // 61858
    BadPath,            // 61859
    TooManyOpenFiles,   // 61860
    AccessDenied,       // 61861
    InvalidHandle,      // 61862
    RemoveCurrentDir,   // 61863
    DirectoryFull,      // 61864
    BadSeek,            // 61865
    HardwareIO,         // 61866
    SharingViolation,   // 61867
    LockViolation,      // 61868
    DiskFull,           // 61869
    EndOfFile,          // 61870
};

// The engine never prints and never opens a window: it hands each file
// error to the face that called it (the wizard shows a message box, the
// batch command writes to stderr).
class FileErrorSink {
public:
    virtual ~FileErrorSink() = default;
    virtual void ReportFileError(FileErrorKind kind, const std::string& path) = 0;

    // A rewrite failed and even the old bytes could not be written back: the
    // page is damaged and its old content survives in backupPath. Faces that
    // show texts override this to name the backup; by default it is
    // reported like any other error.
    virtual void ReportDamagedPage(FileErrorKind kind, const std::string& path, const std::string& backupPath)
    {
        (void)backupPath;
        ReportFileError(kind, path);
    }
};

}  // namespace engine
