#pragma once

namespace platform {

// Kinds of file error shown to the user: what a system error code comes to
// (ErrorKindFor) and what the engine reports; each face words them (the
// texts table has one text per kind, in this order).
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
    LinkLoop,           // 61871: symbolic links that lead round in a circle
    NotAFile,           // 61872: a FIFO, device or socket given as a page
    ReadOnlyFileSystem, // 61873
    PathTooLong,        // 61874
};

}  // namespace platform
