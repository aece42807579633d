// The older form of a layer's drawing description, as documents of the
// older product line hold it: a description holds a drawing part, the part
// a list, the list its items; an item holding a text holds the layer's
// definition in the text serializer's form. Only the slots the callers
// use are named; the others are reserved.
//
// Stream forms, each after a 16-bit version (1): the text holder its text
// (the foundation string's form); the list a 32-bit count and each item in
// the foundation object form; the part its list and the description its
// part, in the foundation object form. Each reads back only the class it
// holds (the list: text holders). XML forms: the description type
// "LayerDrawingDescription" with an object child "Part"; the part type
// "LayerDrawingPart" with an object child "List"; the list type
// "LayerPartList" with one object child "Item" per item; the holder type
// "LegacyTextHolder" with a text child "Text".
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

inline constexpr CLSID CLSID_LegacyTextHolder = MakeGuid("{602631A1-C111-4AA1-8063-7699C003792C}");
inline constexpr CLSID CLSID_LegacyPartList = MakeGuid("{5F177B9E-0D5E-4502-AE3D-A393895DC1F5}");
inline constexpr CLSID CLSID_LegacyDrawingPart = MakeGuid("{9D5143D0-9737-40EB-9C9B-AC134831C6E0}");
inline constexpr CLSID CLSID_LegacyDrawingDescription = MakeGuid("{AA66C2BA-55BF-4EAA-80AF-648B80228103}");
inline constexpr wchar_t kLegacyDrawingDescriptionXmlType[] = L"LayerDrawingDescription";

// The most items a list holds.
inline constexpr LONG kLegacyPartListMaxItems = 4096;

struct ILegacyTextHolder : IUnknown {
    static constexpr IID iid = MakeGuid("{63882C74-6B36-497B-9E27-EFD67226E583}");
    VELTRAXIS_RESERVED_SLOT(TextHolder3)
    VELTRAXIS_RESERVED_SLOT(TextHolder4)
    virtual HRESULT get_Text(BSTR* text) = 0;
    virtual HRESULT put_Text(BSTR text) = 0;

protected:
    ~ILegacyTextHolder() = default;
};

struct ILegacyPartList : IUnknown {
    static constexpr IID iid = MakeGuid("{F0552A97-F4C8-4765-AB22-2FA4BFAD4B3E}");
    virtual HRESULT get_Count(LONG* count) = 0;
    // E_INVALIDARG outside the items.
    virtual HRESULT get_Element(LONG index, IUnknown** item) = 0;
    VELTRAXIS_RESERVED_SLOT(PartList5)
    VELTRAXIS_RESERVED_SLOT(PartList6)
    // Appends a text holder (E_INVALIDARG for anything else, or past
    // kLegacyPartListMaxItems).
    virtual HRESULT Add(IUnknown* item) = 0;

protected:
    ~ILegacyPartList() = default;
};

struct ILegacyDrawingPart : IUnknown {
    static constexpr IID iid = MakeGuid("{AF0D718F-52B0-4916-AAD6-C88E43B3E1F1}");
    virtual HRESULT get_List(ILegacyPartList** list) = 0;
    virtual HRESULT putref_List(ILegacyPartList* list) = 0;

protected:
    ~ILegacyDrawingPart() = default;
};

struct ILegacyDrawingDescription : IUnknown {
    static constexpr IID iid = MakeGuid("{AD0A78F4-F5F0-4AA3-B4B0-EE7801DF5D59}");
    VELTRAXIS_RESERVED_SLOT(DrawingDescription3)
    VELTRAXIS_RESERVED_SLOT(DrawingDescription4)
    virtual HRESULT get_Part(ILegacyDrawingPart** part) = 0;
    virtual HRESULT putref_Part(ILegacyDrawingPart* part) = 0;

protected:
    ~ILegacyDrawingDescription() = default;
};
