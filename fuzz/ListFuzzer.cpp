// The list file reader over any bytes: no crash, no more entries than lines,
// and each entry reads the same whole and field by field, and is found again
// by its game and site.
#include "catalogue/ListFile.h"

#include <cstddef>
#include <cstdint>

namespace {

void CheckEntry(const EntrySequence& entries, qsizetype i)
{
    const CatalogueEntry whole = entries.at(i);
    if (whole.gameName != entries.GameName(i) || whole.site != entries.Site(i) ||
        whole.status != entries.Status(i))
        __builtin_trap();
    const qsizetype found = entries.IndexOf(QuibbitKey(whole.gameName, whole.site));
    if (found < 0 || found > i || entries.at(found).gameName != whole.gameName)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const EntrySequence entries = ParseListText(bytes);
    // Every line gives at most one entry; CR, LF and NUL end lines.
    if (entries.size() > bytes.count('\n') + bytes.count('\r') + bytes.count('\0') + 1)
        __builtin_trap();
    // The first entries: enough to reach every field rule, few enough to stay fast.
    for (qsizetype i = 0; i < std::min<qsizetype>(entries.size(), 64); ++i)
        CheckEntry(entries, i);
    SplitListLine(QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), 4096)));
    return 0;
}
