#include "skin/SkinPictures.h"

#include "skinrules/ButtonPictures.h"

#include <QFile>
#include <QHash>
#include <QIcon>
#include <QImageReader>

static void InitResourcesOnce()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)done;
}

void InitSkinResources()
{
    InitResourcesOnce();
}

namespace {

// Our pictures are all PNG, which Qt reads itself. Read by format, not
// guessed: guessing asks every image format plugin, which opens each of them
// (and their libraries) with the first picture, before the window shows.
QPixmap ReadPng(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace

QPixmap ResourcePicture(QStringView folder, int id, qreal devicePixelRatio)
{
    InitResourcesOnce();
    const QString base = QStringLiteral(":/%1/%2").arg(folder).arg(id);
    if (devicePixelRatio > 1.0) {
        QPixmap picture = ReadPng(base + QStringLiteral("@2x.png"));
        if (!picture.isNull()) {
            picture.setDevicePixelRatio(2.0);
            return picture;
        }
    }
    return ReadPng(base + QStringLiteral(".png"));
}

QPixmap SkinPicture(int id, qreal devicePixelRatio)
{
    const int key = id * 2 + (devicePixelRatio > 1.0 ? 1 : 0);
    static QHash<int, QPixmap> cache;
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const QPixmap picture = ResourcePicture(u"skin", id, devicePixelRatio);
    cache.insert(key, picture);
    return picture;
}

QIcon AppIcon()
{
    InitResourcesOnce();
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path = QStringLiteral(":/icon/%1-%2.png").arg(kAppIcon).arg(size);
        if (QFile::exists(path))
            icon.addFile(path, QSize(size, size));
    }
    return icon;
}
