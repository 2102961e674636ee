#include "wizard/path_bytes.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include "engine/platform/dir_enum.h"
#include "engine/platform/file_attributes.h"
#include "engine/platform/path_text.h"

namespace wizard {
namespace {

#ifndef _WIN32
std::string Encoded(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

// The one entry of folder whose decoded name is name; empty when there is
// none or more than one.
std::string EntryNamed(const std::string& folder, const QString& name)
{
    platform::DirectoryListing listing;
    if (!listing.Read(folder.empty() ? std::string(".") : folder)) return {};
    std::string found;
    int matches = 0;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        const std::string_view entry = listing[i].name;
        if (QFile::decodeName(QByteArray(entry.data(), static_cast<qsizetype>(entry.size()))) != name)
            continue;
        if (++matches > 1) return {};
        found.assign(entry);
    }
    return found;
}

#endif

}  // namespace

#ifdef _WIN32
std::string PathBytes(const QString& chosen)
{
    // Qt's "/" become the "\\" the core's own paths (a folder scan's) have,
    // so that no text the core words shows a mix of both.
    return QDir::toNativeSeparators(chosen).toStdString();
}

QString QtPathText(const std::string& path)
{
    return QString::fromStdString(path);
}
#else
std::string PathBytes(const QString& chosen)
{
    const std::string encoded = Encoded(chosen);
    if (chosen.isEmpty() || platform::PathExists(encoded)) return encoded;

    const bool absolute = chosen.startsWith(QLatin1Char('/'));
    std::string path = absolute ? "/" : "";
    const QStringList parts = chosen.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::string folder = path;
        std::string part = Encoded(parts[i]);
        if (!platform::PathExists(folder + part)) {
            part = EntryNamed(folder, parts[i]);
            if (part.empty()) return encoded;
        }
        path = folder + part;
        if (i + 1 < parts.size()) path.push_back('/');
    }
    if (chosen.endsWith(QLatin1Char('/')) && path != "/") path.push_back('/');
    return path;
}

QString QtPathText(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}
#endif

QString DisplayText(const std::string& path)
{
    // Windows users read paths with backslashes; the bytes keep their "/".
    return QDir::toNativeSeparators(QString::fromStdString(platform::DisplayPath(path)));
}

}  // namespace wizard
