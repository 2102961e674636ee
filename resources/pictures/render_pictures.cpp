// Renders the program's pictures from their SVG sources:
//   render_pictures <folder>   (writes header.png, watermark.png, app_icon.png and
//                               icons/app_icon_<size>.png for desktop launchers)
// Needs Qt's SVG image format plug-in at the time it runs, not at run time
// of the program, which ships the PNG files.
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdio>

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
    return 0;
}
