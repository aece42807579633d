// What the service path parsers share: setting a property, the thread's
// data element utilities, reading a getter's text and the service data
// element classes' shared filling.
#pragma once

#include "com/casefold.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/PropertySet.h"

#include <string>
#include <string_view>

struct IDEBrowseOptions;
struct IDataElement;
struct IDEServiceRaster;
struct IDEUtilitiesImpl;

namespace kavo {

// Sets a value under the key.
HRESULT SetProperty(IPropertySet* properties, std::wstring_view name, const VARIANT& value);

// The thread's data element utilities.
HRESULT ThreadDEUtilities(ComPtr<IDEUtilitiesImpl>& utilities);

// A service's raster information given to its element: the band count
// (0 when the information does not count its bands) and the two objects of
// its raster properties.
HRESULT CopyRasterInformation(IUnknown* info, IDEServiceRaster* element);

// The browse options' expansion kind, full-properties and metadata flags,
// read in that order; E_POINTER for no options, a failed read's status.
struct BrowseRequest {
    LONG kind = 0;
    VARIANT_BOOL full = VARIANT_FALSE;
    VARIANT_BOOL metadata = VARIANT_FALSE;
};
HRESULT ReadBrowseOptions(IDEBrowseOptions* options, BrowseRequest& request);

// A service element's catalog path, then full properties retrieved,
// metadata not, and children expanded.
HRESULT FlagElement(IDataElement* element, std::wstring_view path);

// The text with every from made to.
std::wstring Replaced(std::wstring_view text, wchar_t from, wchar_t to);

// The text one of the object's getters gives; the getter's failure.
template <class Face>
HRESULT ReadText(Face* object, HRESULT (Face::*read)(BSTR*), std::wstring& text)
{
    BString held;
    RETURN_IF_FAILED((object->*read)(held.put()));
    text = held.str();
    return S_OK;
}

} // namespace kavo
