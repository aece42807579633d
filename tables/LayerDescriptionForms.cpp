/*
 * Converts a drawing description between the live object, its serialized text and the nested form
 * that older readers load. Saving goes from object to text to wrapping, and UnwrapOlderForm runs
 * the same path backwards. IsDocumentModelObject decides the route for saving and copying: objects
 * that pass it are wrapped or cloned, others go through a stream as they are. The lookups and
 * reads answer a failure with a null pointer, while the writing functions return an HRESULT.
 */
#include "tables/LayerDescriptionForms.h"

#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "oxbase/IXMLSerialize.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "tables/CopyObjectThroughStream.h"
#include "toolrunner/CIMClone.h"
#include "viewfound/MapEngine.h"

namespace kavo {

bool IsDocumentModelObject(IUnknown* object) { return static_cast<bool>(QueryAs<ICIMObject>(object)); }

ComPtr<IUnknown> DescribedObject(IUnknown* description)
{
    if (const auto layer = QueryAs<IMELayer>(description)) {
        ComPtr<ICIMDefinition> definition;
        // A layer that fails to give its definition is treated like one that has none.
        if (FAILED(layer->get_Definition(definition.put())))
            definition.reset();
        return QueryAs<IUnknown>(definition.get());
    }
    return ComPtr<IUnknown>(description);
}

HRESULT DescriptionText(IUnknown* description, BString& text)
{
    text = BString();
    const ComPtr<IUnknown> described = DescribedObject(description);
    // Nothing to describe is a success with an empty text, which DescriptionFromText in turn reads
    // as no object.
    if (!described)
        return S_OK;
    const auto serialize = QueryAs<IXMLSerialize>(described.get());
    RETURN_HR_IF_NULL(E_FAIL, serialize);
    ComPtr<IXmlTextSerializer> serializer;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_XmlTextSerializer, serializer));
    return serializer->WriteToText(serialize.get(), nullptr, nullptr, text.put());
}

ComPtr<IUnknown> DescriptionFromText(BSTR text)
{
    ComPtr<IUnknown> object;
    ComPtr<IXmlTextSerializer> serializer;
    // A null BSTR has length 0, so it ends here like an empty text, before a serializer is
    // created.
    if (SysStringLen(text) == 0 || FAILED(OxCreateInstance(CLSID_XmlTextSerializer, serializer)) ||
        FAILED(serializer->ReadFromText(text, 0, 0, object.put())))
        object.reset();
    // Only a description kind is kept: any other object the text names
    // would be stored for the older line as an object no reader loads.
    if (!IsDocumentModelObject(object.get()) && !QueryAs<ILegacyDrawingDescription>(object.get()))
        object.reset();
    return object;
}

// Built from the inside out: text holder, list, part, description. The description is created
// last, so an earlier failure leaves the caller's pointer untouched.
HRESULT WrapForOlderReaders(BSTR text, ComPtr<ILegacyDrawingDescription>& description)
{
    ComPtr<ILegacyTextHolder> holder;
    ComPtr<ILegacyPartList> list;
    ComPtr<ILegacyDrawingPart> part;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_LegacyTextHolder, holder));
    RETURN_IF_FAILED(holder->put_Text(text));
    RETURN_IF_FAILED(OxCreateInstance(CLSID_LegacyPartList, list));
    RETURN_IF_FAILED(list->Add(holder.get()));
    RETURN_IF_FAILED(OxCreateInstance(CLSID_LegacyDrawingPart, part));
    RETURN_IF_FAILED(part->putref_List(list.get()));
    RETURN_IF_FAILED(OxCreateInstance(CLSID_LegacyDrawingDescription, description));
    return description->putref_Part(part.get());
}

ComPtr<IUnknown> UnwrapOlderForm(IUnknown* loaded)
{
    const auto description = QueryAs<ILegacyDrawingDescription>(loaded);
    ComPtr<ILegacyDrawingPart> part;
    ComPtr<ILegacyPartList> list;
    LONG count = 0;
    // Demands exactly the shape WrapForOlderReaders builds. A list with two entries, or none, is
    // not taken for a wrapped text.
    if (!description || FAILED(description->get_Part(part.put())) || !part || FAILED(part->get_List(list.put())) ||
        !list || FAILED(list->get_Count(&count)) || count != 1)
        return {};
    ComPtr<IUnknown> item;
    if (FAILED(list->get_Element(0, item.put())))
        return {};
    const auto holder = QueryAs<ILegacyTextHolder>(item.get());
    BString text;
    if (!holder || FAILED(holder->get_Text(text.put())))
        return {};
    ComPtr<IUnknown> object = DescriptionFromText(text.get());
    // Stricter than DescriptionFromText, which also accepts an older drawing description: one
    // found inside the wrapping is dropped here.
    return IsDocumentModelObject(object.get()) ? object : ComPtr<IUnknown>();
}

HRESULT SaveOlderDescription(IStream* stream, IUnknown* description)
{
    // Wrapping needs a text, and just the document-model objects are turned into one here; a null
    // description also goes straight to SaveObject.
    if (!IsDocumentModelObject(description))
        return SaveObject(stream, description);
    BString text;
    RETURN_IF_FAILED(DescriptionText(description, text));
    ComPtr<ILegacyDrawingDescription> wrapped;
    RETURN_IF_FAILED(WrapForOlderReaders(text.get(), wrapped));
    return SaveObject(stream, wrapped.get());
}

ComPtr<IUnknown> CopyOfDescription(IUnknown* description)
{
    ComPtr<IUnknown> copy;
    if (!description)
        return copy;
    const HRESULT copied = IsDocumentModelObject(description)
                               ? GeoprocessingUtil::CIMClone(description, copy.put())
                               : CopyObjectThroughStream(description, copy.put());
    // Clears whatever a failed copy may have left behind, so that callers get a complete copy or
    // null.
    if (FAILED(copied))
        copy.reset();
    return copy;
}

} // namespace kavo
