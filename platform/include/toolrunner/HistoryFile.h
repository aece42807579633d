// The geoprocessing history file reader: opens the XML file of one history
// entry and hands out its content, whose named values are the texts of the
// root element's children:
//
//   <GPHistory><ticks>636820311000000000</ticks><name>Buffer</name></GPHistory>
//
// Only regular local files of at most 1 MiB are read, read-only; a text
// with a document type or an entity declaration is refused, so nothing is
// expanded or fetched.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"

#include <cstddef>
#include <string_view>

inline constexpr CLSID CLSID_GPHistoryFileReader = MakeGuid("{2933BF90-7B36-11D2-B20E-00C04F983E60}");
inline constexpr std::size_t kMaxHistoryFileBytes = 1u << 20;

// The content of an opened history file.
struct IGPHistoryContent : IUnknown {
    static constexpr IID iid = MakeGuid("{9CBD626B-238C-58AF-B16C-A90B7B47864E}");
    // The text of the first child of that name as VT_BSTR; S_FALSE and
    // VT_EMPTY when there is none.
    virtual HRESULT GetValue(BSTR name, VARIANT* value) = 0;

protected:
    ~IGPHistoryContent() = default;
};

struct IGPHistoryFileReader : IUnknown {
    static constexpr IID iid = MakeGuid("{2933BF81-7B36-11D2-B20E-00C04F983E60}");
    // Whether the file opened and read as a history file.
    virtual HRESULT Open(BSTR path, VARIANT_BOOL* opened) = 0;
    // The content of the file opened last; null before one opened.
    virtual HRESULT get_Content(IGPHistoryContent** content) = 0;

protected:
    ~IGPHistoryFileReader() = default;
};

namespace toolrunner {

// The content of a history file's text (UTF-8); E_FAIL for a text that is
// no history file, has a document type or declares entities.
HRESULT ReadHistoryText(std::string_view bytes, IGPHistoryContent** content);

} // namespace toolrunner
