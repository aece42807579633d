#include "framework/FeatureClassParts.h"

#include "storefound/ITableGenerations.h"

#include <algorithm>

namespace kavo {
namespace {

// Leaves the generations out, so that Remember finds a stale entry and replaces it instead of
// adding a second.
bool SameClass(const FeatureClassStamp& a, const FeatureClassStamp& b) noexcept
{
    return a.serial == b.serial && a.light == b.light;
}

} // namespace

FeatureClassStamp StampOf(IUnknown* featureClass, bool light)
{
    FeatureClassStamp stamp;
    stamp.light = light;
    auto generations = QueryAs<ITableGenerations>(featureClass);
    // One failed read makes the whole stamp unknown, and the cache then ignores it.
    stamp.known = generations && SUCCEEDED(generations->get_TableSerial(&stamp.serial)) &&
                  SUCCEEDED(generations->get_SchemaGeneration(&stamp.schema)) &&
                  SUCCEEDED(generations->get_RowGeneration(&stamp.rows));
    return stamp;
}

std::shared_ptr<const FeatureClassParts> FeatureClassPartsCache::Find(const FeatureClassStamp& stamp) const
{
    if (!stamp.known || !KeepsForThisThread())
        return nullptr;
    for (const auto& [held, parts] : entries_)
        if (SameClass(held, stamp))
            return held.schema == stamp.schema && held.rows == stamp.rows ? parts : nullptr;
    return nullptr;
}

void FeatureClassPartsCache::Remember(const FeatureClassStamp& stamp, std::shared_ptr<const FeatureClassParts> parts)
{
    if (!stamp.known || !parts || !KeepsForThisThread())
        return;
    // The parts a stale entry held go once the list is whole again.
    std::shared_ptr<const FeatureClassParts> dropped;
    const auto held = std::find_if(entries_.begin(), entries_.end(),
                                   [&](const auto& entry) { return SameClass(entry.first, stamp); });
    if (held != entries_.end()) {
        dropped = std::move(held->second);
        entries_.erase(held);
    } else if (entries_.size() >= kClasses) {
        dropped = std::move(entries_.front().second);
        entries_.erase(entries_.begin());
    }
    entries_.emplace_back(stamp, std::move(parts));
}

} // namespace kavo
