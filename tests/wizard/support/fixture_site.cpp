/*
 * Builds the test fixtures on disk: page texts of each kind, file writers and readers by Qt path
 * or by raw path bytes, permission helpers, and a Site that fills a temporary folder and later
 * deletes it. The page builders share Head, which puts a runtime include before the body. Site's
 * constructor writes every file through WriteFile and MakeReadOnly. Its accessors name paths below
 * the temporary root. Its destructor deletes the tree through RemoveTree, so read-only files go
 * too. ConvertAsARun drives one page through core::ConvertPages with default settings.
 */
#include "support/fixture_site.h"

#ifndef _WIN32
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fstream>
#include <iterator>

#include "core/site_run.h"
#include "core/support_files.h"
#include "wizard/path_bytes.h"

namespace fixture {
namespace {

// These are the sixteen elements that follow a menu's name and 500 in the definitions built here,
// giving 2 + 16 = 18 elements in all.
const char* const kDefinitionTail =
    R"("horizontal","#ffffff","#000080","Arial",12,"normal","none",1,"#c0c0c0",120,22,0,0,0,"",0)";

// This is the shared start of the pages that load a runtime, with CR LF line ends; includeSrc goes
// into the script's src verbatim, so a relative path such as ../menu/vqm31.js stays relative.
std::string Head(const std::string& includeSrc)
{
    return "<html>\r\n<head>\r\n<title>Page</title>\r\n<script type=\"text/javascript\" src=\"" + includeSrc +
           "\"></script>\r\n</head>\r\n<body>\r\n";
}

}  // namespace

std::string ConvertiblePage(const std::string& includeSrc)
{
    // The definition is the name, 500 and the shared tail; the two items carry a <br> and an &amp;
    // entity in their texts.
    return Head(includeSrc) +
           "<script type=\"text/javascript\">\r\n"
           "vqm_bm([\"mainMenu\",500," +
           std::string(kDefinitionTail) +
           "]);\r\n"
           "vqm_ai([0,\"Home<br>Page\",\"index.htm\"]);\r\n"
           "vqm_ai([0,\"News &amp; Events\",\"news.htm\"]);\r\n"
           "vqm_em();\r\n"
           "</script>\r\n</body>\r\n</html>\r\n";
}

std::string PlainPage()
{
    return "<html>\r\n<head><title>Plain</title></head>\r\n<body><p>No menu here.</p></body>\r\n</html>\r\n";
}

std::string OlderThan40Page()
{
    return Head("vqm31.js") +
           "<script type=\"text/javascript\">\r\nbeginVQM(\"oldMenu\");\r\nvqm_bm([\"oldMenu\",300]);\r\n"
           "</script>\r\n</body>\r\n</html>\r\n";
}

std::string InvalidCodePage()
{
    // Version 500 needs 18 arguments; this definition has five.
    return Head("vqm31.js") +
           "<script type=\"text/javascript\">\r\nvqm_bm([\"brokenMenu\",500,\"horizontal\",1,2]);\r\n"
           "vqm_ai([0,\"Home\",\"index.htm\"]);\r\nvqm_em();\r\n</script>\r\n</body>\r\n</html>\r\n";
}

std::string ScriptBreakingPage()
{
    // Its definition counts eighteen elements, the same as the convertible page's.
    return Head("vqm31.js") +
           "<script type=\"text/javascript\">\r\n"
           "vqm_bm([\"m\",500,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17]);\r\n"
           "with(vq_ms[vq_cm-1]){mcff=\"a}b\";mcfn=1;}\r\nvqm_em();\r\n</script>\r\n</body>\r\n</html>\r\n";
}

void WriteFile(const QString& path, const std::string& bytes)
{
    // Creates the parent folder first: the section up to the last "/" turns
    // root/site/news/today.htm into root/site/news, so paths must use "/" as their separator.
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    // An existing read-only file gets the owner's write bit back so it can be rewritten, as
    // locked.htm needs; if the open still fails, the file is left as it was and nothing is
    // reported.
    if (file.exists()) file.setPermissions(file.permissions() | QFile::WriteOwner);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

#ifdef _WIN32
// On Windows the core's paths are UTF-8, which the C++ streams do not take:
// Qt names the same file.
void WriteFileAt(const std::string& path, const std::string& bytes)
{
    QFile file(wizard::QtPathText(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string ReadFileAt(const std::string& path)
{
    return ReadFile(wizard::QtPathText(path));
}

void RemoveTree(const std::string& path)
{
    // Qt makes a read-only file writable when it cannot remove it.
    QDir(wizard::QtPathText(path)).removeRecursively();
}
#else
void WriteFileAt(const std::string& path, const std::string& bytes)
{
    // Writes to the path bytes as given, with no conversion; if the open fails, the stream is left
    // in error and nothing is written.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFileAt(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// FTW_DEPTH visits every entry after its contents, so a folder is already empty when its turn
// comes; FTW_PHYS removes links instead of following them; 16 bounds the descriptors held open.
void RemoveTree(const std::string& path)
{
    ::nftw(
        path.c_str(),
        [](const char* entry, const struct stat*, int, struct FTW*) {
            ::chmod(entry, 0700);  // read-only pages of a test site too
            ::remove(entry);       // what cannot go stays; the walk goes on
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}
#endif

std::string ReadFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

bool ConvertAsARun(const std::string& path)
{
    core::PageList list;
    list.Add(path);
    core::RunObserver observer;
    const core::ConversionReport report = core::ConvertPages(list, core::RunSettings{}, observer);
    // Returns true only for exactly one outcome that is Converted; a declined, failed or missing
    // page gives false.
    return report.outcomes.size() == 1 && report.outcomes[0].result == engine::ConvertResult::Converted;
}

bool IsReadOnly(const QString& path)
{
#ifdef _WIN32
    // Qt reads the read-only attribute as the missing write permissions.
    return QFileInfo::exists(path) && !(QFile::permissions(path) & QFile::WriteOwner);
#else
    // Any of the three write bits counts as writable: 0444 gives true and 0644 gives false; a path
    // that stat cannot reach is reported as not read-only.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
#endif
}

void MakeReadOnly(const QString& path)
{
#ifdef _WIN32
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther);
#else
    ::chmod(QFile::encodeName(path).constData(), 0444);
#endif
}

Site::Site()
{
    // Without a temporary folder nothing is written, and ok() stays false.
    if (!dir_.isValid()) return;
    WriteFile(Path("site/index.htm"), ConvertiblePage());
    WriteFile(Path("site/plain.htm"), PlainPage());
    WriteFile(Path("site/old.htm"), OlderThan40Page());
    WriteFile(Path("site/invalid.htm"), InvalidCodePage());
    WriteFile(Path("site/locked.htm"), ConvertiblePage());
    // The page is made read-only only after it is written; a later WriteFile on it restores the
    // owner's write bit.
    MakeReadOnly(Path("site/locked.htm"));
    // A page whose runtime sits in a sibling folder: "news/../menu/".
    WriteFile(Path("site/news/today.htm"), ConvertiblePage("../menu/vqm31.js"));
    // The runtime folder of news/today.htm is created empty, since WriteFile only makes folders
    // for the files it writes.
    QDir().mkpath(Path("site/menu"));
    // Each support file name gets its own one-line text under program/resource/js, and that text
    // names the file.
    for (const char* name : core::SupportFileNames)
        WriteFile(Path("program/resource/js/") + QLatin1String(name), StandInText(name));
}

QStringList Site::WritePages(const QString& stem, int count, const std::string& bytes) const
{
    QStringList pages;
    // Pages are numbered from 0: stem "p" with count 2 gives site/p0.htm and site/p1.htm, both
    // holding the same bytes; a count of 0 or less gives an empty list.
    for (int i = 0; i < count; ++i) {
        pages << Path(QStringLiteral("site/%1%2.htm").arg(stem).arg(i));
        WriteFile(pages.last(), bytes);
    }
    return pages;
}

QStringList Site::Pages() const
{
    // missing.htm is listed but never written, so seven paths cover six files.
    return {Path("site/index.htm"),     Path("site/plain.htm"),  Path("site/old.htm"),
            Path("site/invalid.htm"),   Path("site/locked.htm"), Path("site/missing.htm"),
            Path("site/news/today.htm")};
}

Site::~Site()
{
    // Removal goes by the root's path bytes, so files with names Qt cannot name, and read-only
    // files, are removed too.
    if (dir_.isValid()) RemoveTree(wizard::PathBytes(dir_.path()));
}

std::string Site::Bytes(const std::string& relative) const
{
    // Joins with "/": Bytes("site/index.htm") is the root's bytes followed by /site/index.htm.
    return wizard::PathBytes(dir_.path()) + "/" + relative;
}

std::vector<std::string> Site::SupportPaths() const
{
    // These are the support file paths under program, as core names them from the program folder's
    // bytes.
    return core::SupportFilePathsIn(wizard::PathBytes(programFolder()));
}

std::string Site::StandInText(const char* name)
{
    return std::string("/* stand-in for ") + name + " */\n";
}

}  // namespace fixture
