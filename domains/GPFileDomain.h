// The file domain: the file extensions a file parameter allows, the allowed
// files among a data element's children, and the browse-dialog filters of
// those extensions.
#pragma once

#include "domains/BrowseFilters.h"
#include "domains/DomainPattern.h"
#include "domains/TextList.h"
#include "elemfound/Forward.h"
#include "veltraxis/IGPFileDomain.h"

namespace kavo {

// The messages of a file whose extension is not allowed and of a value that
// is not a file.
inline constexpr LONG kExtensionNotAllowedMessage = 814;
inline constexpr LONG kNotAFileMessage = 815;

// The browse filters by extension (keys without regard to case), in the
// order the table was first filled.
std::span<const BrowseExtensionRow> FileBrowseFilterRows() noexcept;

class GPFileDomain final : public Domain, public IGPFileDomain, public SaveFiltersAsOpen {
    // Its own interface first, and the filters right after IGPDomain.
    KAVO_INTERFACES(GPFileDomain, IGPFileDomain, IGPDomain, IGxFilterInfo, IXMLSerialize, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>)

    // The extensions in order, each as it was added.
    TextList extensions_;

public:
    static constexpr ClassIdentity Identity{&CLSID_GPFileDomain, L"GPFileDomain"};
    explicit GPFileDomain(IUnknown* outer) noexcept : Domain(outer, CLSID_GPFileDomain) {}

    // IGPFileDomain
    HRESULT get_ExtensionCount(LONG* count) override;
    HRESULT get_Extension(LONG index, BSTR* extension) override;
    HRESULT AddExtension(BSTR extension) override;
    HRESULT RemoveExtension(BSTR extension) override;
    HRESULT GetAllowedChildren(IGPValue* value, IArray** children) override;

    // IGPDomain: S_FALSE with 814 for a file whose extension is not allowed,
    // 815 for a value that is not a file; an empty file value passes.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    // IGxFilterInfo: the filter of each extension that has one, in list
    // order; no array when none has.
    HRESULT get_OpenGxObjectFilters(IArray** filters) override;

    // Stream form, version 1: the count, then the extensions.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: type "GPFileDomain"; with extensions, the string array
    // "TypeArray".
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: the extensions entry by entry as they stand; equal when both
    // hold the same extensions as often, in any order and case.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPFileDomain() override = default;

    // Whether the list allows the extension: an empty list, or the list
    // "rawfilemode" alone, allows every one; otherwise the first entry that
    // equals it without regard to case, is "*", or matches it as a pattern.
    bool ExtensionAllowed(std::wstring_view extension) const;
    // The extension of a file element, when it allows it.
    bool FileAllowed(IDataElement* file) const;
};

} // namespace kavo
