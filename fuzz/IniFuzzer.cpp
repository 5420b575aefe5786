// The settings file over any bytes: reading never fails, and a value that
// was just written reads back as written while the other keys keep theirs.
#include "platform/IniFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::IniText ini(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const std::optional<QString> tab = ini.Value(u"GENERAL", u"Starttab:");
    if (tab)
        platform::ParseProfileInt(*tab, 0);
    const std::optional<QString> sound = ini.Value(u"SOUND", u"SoundFile:");
    ini.SetValue(u"GENERAL", u"InstallDir:", u"/home/user/Games");
    if (ini.Value(u"GENERAL", u"InstallDir:") != QStringLiteral("/home/user/Games"))
        __builtin_trap();
    if (ini.Value(u"SOUND", u"SoundFile:") != sound)
        __builtin_trap();
    return 0;
}
