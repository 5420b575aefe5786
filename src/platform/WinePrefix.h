#pragma once

#include "platform/Wine.h"

#include <QByteArrayList>
#include <QString>
#include <chrono>

namespace platform {

// How long the first start of Wine in a new prefix may take before it
// counts as hung: creating one takes 15 to 60 seconds.
inline constexpr std::chrono::seconds kWinePrefixTimeLimit{300};

// The Wine prefix of Zendrel's own ("wine" in the program folder), never the
// user's ~/.wine.
class WinePrefix {
public:
    explicit WinePrefix(QString folder);
    // "wine" in ProgramFolder().
    static WinePrefix ForProgram();

    const QString& Folder() const { return folder_; }
    // Made completely: Wine writes the three registry files last.
    bool IsReady() const;
    // The environment of every Wine process Zendrel starts: ours, with the
    // prefix, no debug output, no Mono/Gecko prompt (it would wait forever
    // offline) and no menu entries. "NAME=value" items.
    QByteArrayList Environment() const;
    // Creates the prefix when it is not ready ("wineboot -i", then
    // "wineserver -w"): a prefix left unfinished is moved aside and made
    // again, once. Other callers, threads or processes, wait meanwhile and
    // find it made. 0, or kStartWinePrefixFailed. Slow: never on the window
    // thread.
    int EnsureReady(const WineTools& tools,
                    std::chrono::milliseconds limit = kWinePrefixTimeLimit) const;

private:
    bool Create(const WineTools& tools, std::chrono::milliseconds limit) const;
    void MoveAside() const;

    QString folder_;
};

} // namespace platform

namespace platform {

// Makes Wine ready for a Windows program of this PE machine: Wine found, able
// to run it, and Zendrel's prefix made. 0, or the StartErrors.h code of why not.
int PrepareWineFor(std::uint16_t machine);

} // namespace platform
