#pragma once
// A small site in a temporary folder with one page of every outcome, and a
// program folder whose "resource/js" holds nine small stand-in runtime files.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace fixture {

// Page texts of each kind (CR LF line ends, as the menu tool wrote them).
std::string ConvertiblePage(const std::string& includeSrc = "vqm31.js");
std::string PlainPage();
std::string OlderThan40Page();
std::string InvalidCodePage();
// A page whose conversion would leave its menu script unparsable (the frame
// name holds the "}" that ends the cross-frame statement).
std::string ScriptBreakingPage();

void WriteFile(const QString& path, const std::string& bytes);
// The same for a path given as bytes (its folder must exist).
void WriteFileAt(const std::string& path, const std::string& bytes);
std::string ReadFileAt(const std::string& path);
// Removes a folder and everything below it by the bytes of the names: Qt's
// own removal cannot name a file whose name is not UTF-8 and leaves it.
void RemoveTree(const std::string& path);
std::string ReadFile(const QString& path);
bool IsReadOnly(const QString& path);
void MakeReadOnly(const QString& path);
// Converts one page as the wizard's run does (written by the group commit,
// recorded in the run journal of the user's state folder, backed up):
// whether it converted.
bool ConvertAsARun(const std::string& path);

class Site {
public:
    Site();
    ~Site();
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    bool ok() const { return dir_.isValid(); }
    QString root() const { return dir_.path(); }
    QString Path(const QString& relative) const { return dir_.path() + "/" + relative; }

    // <root>/site: index.htm and news/today.htm convert (the latter's runtime
    // lives in the sibling folder menu/), plain.htm has no menu, old.htm
    // is older than 4.0, invalid.htm has a definition the rewrite declines,
    // locked.htm is a convertible read-only page, missing.htm does not exist.
    QStringList Pages() const;

    // count pages "<root>/site/<stem>0.htm", "<stem>1.htm", ... holding bytes.
    QStringList WritePages(const QString& stem, int count, const std::string& bytes) const;

    QString siteFolder() const { return Path("site"); }

    // A path below the root as the file system's bytes (a name may hold any
    // bytes but "/").
    std::string Bytes(const std::string& relative) const;

    // <root>/program with resource/js and the nine stand-ins.
    QString programFolder() const { return Path("program"); }
    std::vector<std::string> SupportPaths() const;
    static std::string StandInText(const char* name);

private:
    QTemporaryDir dir_;
};

}  // namespace fixture
