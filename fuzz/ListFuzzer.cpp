// The list file reader over any bytes: no crash, no more entries than lines.
#include "catalogue/ListFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const EntrySequence entries = ParseListText(bytes);
    // Every line gives at most one entry; CR, LF and NUL end lines.
    if (entries.size() > bytes.count('\n') + bytes.count('\r') + bytes.count('\0') + 1)
        __builtin_trap();
    SplitListLine(bytes.first(std::min<qsizetype>(bytes.size(), 4096)));
    return 0;
}
