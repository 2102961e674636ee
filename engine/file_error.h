#pragma once
#include <string>

#include "engine/platform/file_error_kind.h"

namespace engine {

// The kinds of file error, named where the engine reports them.
using FileErrorKind = platform::FileErrorKind;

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
