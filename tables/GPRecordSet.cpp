/*
 * Stores, restores, copies and compares a value that holds either table records or the address of
 * a service, and defines which types and values its data type accepts. Save and Load must keep the
 * same field order, since the stream carries no field names; a leading version number tells Load
 * which fields to expect. Most of the record handling is left to the base class, which is called
 * at the end of Load and from Assign and IsEqual.
 */
#include "tables/GPRecordSet.h"

#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "docmodel/DataConnection.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/JSONObject.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/PropertySet.h"
#include "oxbase/StreamHelpers.h"
#include "storefound/INames.h"
#include "storefound/IRecordSet.h"
#include "storefound/RecordSetJSON.h"
#include "toolrunner/Download.h"
#include "toolrunner/GPServerUtil.h"
#include "toolrunner/GeoprocessingDatasets.h"
#include "toolrunner/HostedGPUtil.h"
#include "values/GPDataFile.h"
#include "values/GPString.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"
#include "viewfound/Tavrin.h"

#include <array>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace kavo {
namespace {

// The last entry selects version 3 and the other seven version 2. The chosen number is written at
// the head of the stream and also decides whether Save adds the fields from the query filter
// onwards.
constexpr std::array<SaveVersionEntry, 8> kSaveVersions{2, 2, 2, 2, 2, 2, 2, 3};
constexpr SHORT kNewestVersion = 3;

} // namespace

GPRecordSet::GPRecordSet(IUnknown* outer)
    : RecordSetBody(outer, *Identity.clsid, *Identity.dataTypeClass)
{
}

// IPersistStream

HRESULT GPRecordSet::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_NULL_OUT(stream);
    const SHORT version = OxStreamGetSaveVersion(OxStreamGetDocumentVersion(stream), kSaveVersions);
    // With no version for this document nothing at all is written, and the call still succeeds.
    if (version == -1)
        return S_OK;
    return Boundary([&]() -> HRESULT {
        RETURN_FAIL_IF_FAILED(WriteStreamVersion(stream, version));
        // The base part is saved with FALSE, so the caller's clearDirty takes effect only in
        // SaveComplete, once every field has been written.
        RETURN_FAIL_IF_FAILED(GPValue::Save(stream, FALSE));
        // A service value stores its address, not its records; an older
        // document has no place for the address.
        RETURN_FAIL_IF_FAILED(SaveObject(stream, url_.empty() ? recordSet_.get() : nullptr));
        // Works on a local copy, so saving does not alter sourcePath_. A value with neither path
        // nor address stores its name instead, unless that is empty or the default one; a value
        // named "roads" would store "roads" as its source.
        String source = sourcePath_;
        if (source.empty() && url_.empty() && !Name().empty() && !IsDefaultName())
            source = Name();
        RETURN_IF_FAILED(source.Write(stream));
        RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(exceededTransferLimit_)));
        RETURN_IF_FAILED(oidFieldName_.Write(stream));
        if (version >= 3) {
            RETURN_FAIL_IF_FAILED(SaveObject(stream, queryFilter_.get()));
            RETURN_IF_FAILED(url_.Write(stream));
            // Token and referer are never stored.
            String().Write(stream);
            String().Write(stream);
            RETURN_IF_FAILED(layerDefinition_.Write(stream));
        }
        return SaveComplete(clearDirty);
    });
}

HRESULT GPRecordSet::Load(IStream* stream)
{
    RETURN_IF_NULL_OUT(stream);
    return Boundary([&]() -> HRESULT {
        SHORT version = 0;
        RETURN_IF_FAILED(ReadStreamVersion(stream, kNewestVersion, version));
        // Comes after the version check, so a stream of a refused version leaves the value as it
        // was. A failure further on leaves the fields assigned at the end in their emptied state.
        Empty();
        RETURN_FAIL_IF_FAILED(GPValue::Load(stream));
        ComPtr<IRecordSet> records;
        RETURN_FAIL_IF_FAILED(LoadObject(stream, {CLSID_RecordSet}, records));
        String source;
        SHORT exceeded = VARIANT_FALSE;
        // Version 1 streams go straight from the records to the field name, so source and flag
        // keep their initial values.
        if (version >= 2) {
            RETURN_IF_FAILED(source.Read(stream));
            RETURN_IF_FAILED(OxStreamRead(stream, exceeded));
        }
        String oidName;
        RETURN_IF_FAILED(oidName.Read(stream));
        ComPtr<IQueryFilter> filter;
        String url, token, referer, definition;
        if (version >= 3) {
            RETURN_FAIL_IF_FAILED(LoadObject(stream, {CLSID_QueryFilter}, filter));
            RETURN_IF_FAILED(url.Read(stream));
            // Save writes two empty strings here. They have to be read, though their content is
            // dropped, or the layer definition would be taken from the wrong place.
            RETURN_IF_FAILED(token.Read(stream));
            RETURN_IF_FAILED(referer.Read(stream));
            RETURN_IF_FAILED(definition.Read(stream));
        }
        sourcePath_ = std::move(source);
        // Whatever nonzero number was stored becomes VARIANT_TRUE: a stored 1 turns into -1.
        exceededTransferLimit_ = exceeded ? VARIANT_TRUE : VARIANT_FALSE;
        oidFieldName_ = std::move(oidName);
        queryFilter_ = std::move(filter);
        url_ = std::move(url);
        layerDefinition_ = std::move(definition);
        return FinishStreamLoad(std::move(records));
    });
}


// IClone

HRESULT GPRecordSet::Assign(IClone* source)
{
    RETURN_IF_NULL_OUT(source);
    auto other = QueryAs<IGPRecordSet2>(source);
    auto otherImpl = QueryAs<IGPRecordSetImpl>(source);
    RETURN_HR_IF(E_INVALIDARG, !other || !otherImpl);
    return Boundary([&]() -> HRESULT {
        // The record part goes first, so if it fails the base part is not assigned.
        RETURN_IF_FAILED(AssignRecordSetPart(other.get(), otherImpl.get(), false));
        return GPValue::Assign(source);
    });
}

HRESULT GPRecordSet::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    RETURN_IF_NULL_OUT(other);
    auto records = QueryAs<IGPRecordSet2>(other);
    if (!records)
        return S_OK;
    return Boundary([&]() -> HRESULT {
        BString url;
        // Only the address is asked for; token and referer are passed as null and so play no part
        // in this comparison.
        RETURN_IF_FAILED(records->GetURL(url.put(), nullptr, nullptr));
        // A value with a service address never equals one without.
        if (url_.empty() != url.view().empty())
            return S_OK;
        if (!url_.empty()) {
            if (!url_.EqualsNoCase(url.view()))
                return S_OK;
            // For two service values with the same address, ignoring case, the field names and
            // records are not compared; only the base's comparison remains.
            return GPValue::IsEqual(other, equal);
        }
        BString oidName;
        RETURN_IF_FAILED(records->get_OIDFieldName(oidName.put()));
        if (!oidFieldName_.EqualsNoCase(oidName.view()))
            return S_OK;
        bool same = false;
        // Each mismatch returns S_OK with the answer still VARIANT_FALSE, so an error code means
        // the comparison itself could not be made.
        RETURN_IF_FAILED(RecordsEqual(records.get(), false, same));
        if (!same)
            return S_OK;
        return GPValue::IsEqual(other, equal);
    });
}



// The sources

// GPRecordSetType

HRESULT GPRecordSetType::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    // Besides its own type, the list names the table element type and one interface known here
    // only by its id.
    constexpr IID kKinds[] = {IGPRecordSetType::iid, MakeGuid("{8210D3A5-AB1D-4038-A5EC-4B8EC02DEFD3}"),
                              IDETableType::iid};
    return ValidateDataTypeAccepting(other, kKinds, message);
}

HRESULT GPRecordSetType::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    constexpr IID kValues[] = {IGPRecordSet::iid, MakeGuid("{54B87A95-1BD1-42B6-ADDF-6DAB68BA8F56}"),
                               IDEGdbTable7::iid};
    return ValidateValueAccepting(value, domain, kValues, message);
}

HRESULT GPRecordSetType::CreateOutputDataElement(BSTR catalogPath, BSTR name, IDataElement** element)
{
    return platform::elemfound::NewOutputDataElement(CLSID_DETable, catalogPath, name, element);
}

} // namespace kavo
