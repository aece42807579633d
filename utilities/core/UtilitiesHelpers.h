// The utilities object's functions that other parts of the library call
// directly: the scope guard of the script analysis flag, the rows of the
// system-toolbox table, the installation folder, and date texts of values.
#pragma once

#include "com/com_ptr.h"
#include "com/variant.h"
#include "oxbase/BString.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/String.h"

#include <cstddef>
#include <string_view>
#include <vector>

struct IDataLayerProject;
struct IGPUtilities4;
struct IStringArray;
struct IGPUtilitiesImpl;
struct IProjectItem;

namespace kavo {

// The document-model paths of the members directly below a definition (a
// map member's list, else a group's layers), by which a repository finds
// their definitions; the out stays null when there are none.
HRESULT DataSourcesMatch(IGPUtilities4* utilities, IUnknown* definition, IStringArray** paths);

// Clears the thread's utilities object's script analysis flag for the
// life of the guard and puts the saved value back afterwards. Without a
// utilities object the guard does nothing.
class GPUtilitiesFlagGuard {
public:
    GPUtilitiesFlagGuard() noexcept;
    ~GPUtilitiesFlagGuard();
    GPUtilitiesFlagGuard(const GPUtilitiesFlagGuard&) = delete;
    GPUtilitiesFlagGuard& operator=(const GPUtilitiesFlagGuard&) = delete;

private:
    ComPtr<IGPUtilitiesImpl> utilities_;
    VARIANT_BOOL saved_ = VARIANT_TRUE;
};

// A row of the system-toolbox table: the display name, the alias text
// ("." and the alias, or empty) and two numbers.
struct ToolboxAliasEntry {
    ToolboxAliasEntry(const wchar_t* displayName, const wchar_t* alias, LONG first, LONG second);

    String displayName;
    String alias;
    LONG first;
    LONG second;
};

// Whether the object answers the interface (false for a null object); for
// interfaces known here by their identifier only.
bool AnswersInterface(IUnknown* object, REFIID iid) noexcept;
// Whether the object answers any of the interfaces.
template <std::size_t N>
bool AnswersAnyInterface(IUnknown* object, const IID (&iids)[N]) noexcept
{
    for (const IID& iid : iids)
        if (AnswersInterface(object, iid))
            return true;
    return false;
}

// The installation folder: the installation's own, or else the folder of
// this library's file without its last four characters ("…/lib" gives the
// root). Found on the first call only.
void GetInstallDirectory(FileSystemPath& folder);

// The text of a value as the row buffers show it: a date in the user's
// default locale, its time behind a blank unless it is midnight, "<?>"
// outside the dates the locale formats; any other value converted to text.
// E_INVALIDARG for a null argument.
HRESULT VariantDateToText(VARIANT* text, const VARIANT* value);

// Hands the target one data-layer entry: in one call when the object is of
// neither array kind or there is no project; otherwise as one-element
// arrays of the two texts, the project's member for the object and, for
// kind A, the flag VARIANT_TRUE. A null target gets nothing.
void DeliverDataLayerEntry(LONG id, IUnknown* object, BSTR first, BSTR second, IUnknown* target,
                           IDataLayerProject* project);

// The items of the repository's project whose type is the given one
// (letter case aside), in the project's order, with the text of a property
// of an item (empty when it cannot be read). S_FALSE and no items when the
// repository has no project or the project no item list.
HRESULT ProjectItemsOfType(IUnknown* repository, std::wstring_view type, std::vector<ComPtr<IProjectItem>>& items);
BString ProjectItemText(IProjectItem* item, HRESULT (IProjectItem::*read)(BSTR*));

} // namespace kavo
