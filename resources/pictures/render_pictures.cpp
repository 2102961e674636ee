// Renders the program's pictures from their SVG sources:
//   render_pictures <folder>   (writes header.png, watermark.png, app_icon.png,
//                               icons/app_icon_<size>.png for desktop launchers and
//                               icons/app_icon.ico, those sizes in one file for Windows)
// Needs Qt's SVG image format plug-in at the time it runs, not at run time
// of the program, which ships the PNG files.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <vector>

namespace {

void AppendLittleEndian(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An ICO file whose images are the PNG files of the launcher sizes, as
// Windows reads them since Vista: a header, one directory entry per image,
// then the images.
bool WriteWindowsIcon(const QDir& dir)
{
    const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    std::vector<QByteArray> images;
    for (int size : sizes) {
        QFile png(dir.filePath(QStringLiteral("icons/app_icon_%1.png").arg(size)));
        if (!png.open(QIODevice::ReadOnly)) return false;
        images.push_back(png.readAll());
    }
    QByteArray ico;
    AppendLittleEndian(ico, 0, 2);  // reserved
    AppendLittleEndian(ico, 1, 2);  // an icon, not a cursor
    AppendLittleEndian(ico, static_cast<quint32>(images.size()), 2);
    quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int size = sizes[i];
        AppendLittleEndian(ico, size >= 256 ? 0 : size, 1);  // 0 stands for 256
        AppendLittleEndian(ico, size >= 256 ? 0 : size, 1);
        AppendLittleEndian(ico, 0, 1);   // no palette
        AppendLittleEndian(ico, 0, 1);   // reserved
        AppendLittleEndian(ico, 1, 2);   // planes
        AppendLittleEndian(ico, 32, 2);  // bits per pixel
        AppendLittleEndian(ico, static_cast<quint32>(images[i].size()), 4);
        AppendLittleEndian(ico, offset, 4);
        offset += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray& image : images) ico.append(image);
    QFile out(dir.filePath(QStringLiteral("icons/app_icon.ico")));
    if (!out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size()) {
        std::fprintf(stderr, "render_pictures: icons/app_icon.ico: %s\n", qPrintable(out.errorString()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    struct Picture {
        const char* name;
        QSize size;
    };
    const Picture pictures[] = {{"header", {499, 59}}, {"watermark", {648, 314}}, {"app_icon", {256, 256}}};
    for (const Picture& p : pictures) {
        QImageReader reader(dir.filePath(QString::fromLatin1(p.name) + QStringLiteral(".svg")));
        reader.setScaledSize(p.size);
        QImage image = reader.read();
        if (image.isNull()) {
            std::fprintf(stderr, "render_pictures: %s: %s\n", p.name, qPrintable(reader.errorString()));
            return 1;
        }
        if (!image.save(dir.filePath(QString::fromLatin1(p.name) + QStringLiteral(".png")))) return 1;
    }
    // Launchers that take no SVG pick the nearest of these sizes.
    dir.mkpath(QStringLiteral("icons"));
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImageReader reader(dir.filePath(QStringLiteral("app_icon.svg")));
        reader.setScaledSize(QSize(size, size));
        const QImage image = reader.read();
        const QString name = QStringLiteral("icons/app_icon_%1.png").arg(size);
        if (image.isNull() || !image.save(dir.filePath(name))) {
            std::fprintf(stderr, "render_pictures: %s: %s\n", qPrintable(name), qPrintable(reader.errorString()));
            return 1;
        }
    }
    return WriteWindowsIcon(dir) ? 0 : 1;
}
