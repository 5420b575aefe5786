#include "app/SoundPlayer.h"

#include "sound/SoundModule.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

namespace {

// Beside the program as built, in the library folder once installed; a
// program elsewhere (a test) names the module in ZENDREL_SOUND_MODULE.
QStringList ModuleCandidates()
{
    const QString name = QString::fromLatin1(kSoundModuleName);
    const QString programDir = QCoreApplication::applicationDirPath();
    QStringList candidates{programDir + u'/' + name,
                           programDir + QStringLiteral("/" ZENDREL_LIB_FROM_BIN "/zendrel/") +
                               name};
    const QString named = qEnvironmentVariable("ZENDREL_SOUND_MODULE");
    if (!named.isEmpty())
        candidates.prepend(named);
    return candidates;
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
