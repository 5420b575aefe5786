#include "app/SoundPlayer.h"

#include "sound/SoundModule.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

namespace {

QStringList ModuleCandidates()
{
    const QString name = QString::fromLatin1(kSoundModuleName);
    const QString programDir = QCoreApplication::applicationDirPath();
    return {programDir + u'/' + name,
            programDir + QStringLiteral("/" ZENDREL_LIB_FROM_BIN "/zendrel/") + name,
            QStringLiteral(ZENDREL_SOUND_MODULE_BUILT)};
}

PlaySoundFunction LoadPlayer()
{
    for (const QString& path : ModuleCandidates()) {
        // Never unloaded: players it made live until the window goes.
        QLibrary module(path);
        if (auto play = reinterpret_cast<PlaySoundFunction>(module.resolve(kPlaySoundSymbol)))
            return play;
    }
    return nullptr;
}

} // namespace

QObject* PlaySound(QObject* parent, const QUrl& source)
{
    static const PlaySoundFunction play = LoadPlayer();
    return play != nullptr ? play(parent, source) : nullptr;
}
