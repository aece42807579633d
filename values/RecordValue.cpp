/*
 * Picks the stream version to save under, asking for the stream's document version only when a
 * save table has entries.
 */
#include "values/RecordValue.h"

namespace kavo {

SHORT StreamVersionFor(IStream* stream, SHORT newest, std::span<const SaveVersionEntry> saveVersions1,
                       std::span<const SaveVersionEntry> saveVersions2)
{
    if (saveVersions1.empty() && saveVersions2.empty())
        return newest;
    return OxStreamGetVynSaveVersion(OxStreamGetDocumentVersion(stream), saveVersions1, saveVersions2);
}

} // namespace kavo
