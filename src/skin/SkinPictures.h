#pragma once

#include <QPixmap>

// The skin's pictures, embedded in the program and named by their ids. At a
// device pixel ratio above 1 the 2x artwork is used, so pictures stay sharp.
// A missing picture gives a null pixmap.
QPixmap SkinPicture(int id, qreal devicePixelRatio = 1.0);
// Picture `id` of a resource folder (":/<folder>/<id>.png"), the 2x artwork
// on scaled screens so it stays sharp. Not cached.
QPixmap ResourcePicture(QStringView folder, int id, qreal devicePixelRatio = 1.0);

// The application icon in every size the artwork provides.
class QIcon;
QIcon AppIcon();

// Makes the embedded resources available; safe to call more than once.
void InitSkinResources();
