#include "sound/SoundModule.h"

#include <QSoundEffect>
#include <QUrl>

// Without an audio device the effect stays silent (and may report playing
// forever): nobody waits for it.
extern "C" Q_DECL_EXPORT QObject* ZendrelPlaySound(QObject* parent, const QUrl& source)
{
    auto* sound = new QSoundEffect(parent);
    sound->setSource(source);
    sound->play();
    return sound;
}

// The exported name and the type the program calls it through must agree.
[[maybe_unused]] static constexpr PlaySoundFunction kChecked = &ZendrelPlaySound;
