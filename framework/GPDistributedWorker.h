// The two values that carry the data of distributed workers, the arguments
// a worker is started with and the result it hands back, and their data
// types, which only name the kinds. A value is exactly its property set:
// every item lives there under a fixed key.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/DocumentVersionSupport.h"
#include "elemfound/GPValue.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "server/ClassIdentity.h"
#include "server/Unknown.h"
#include "values/DataType.h"
#include "veltraxis/IGPDistributedWorker.h"

namespace kavo {

inline constexpr CLSID CLSID_GPDistributedWorkerArguments = MakeGuid("{60DDC175-5503-48FC-B308-985374C79B8A}");
inline constexpr CLSID CLSID_GPDistributedWorkerArgumentsType = MakeGuid("{0852D7A4-CB56-4F2D-883F-C3CAEDC0A8B2}");
inline constexpr CLSID CLSID_GPDistributedWorkerResult = MakeGuid("{D0984592-9F6B-4B94-9611-34BDC2C5ABEE}");
inline constexpr CLSID CLSID_GPDistributedWorkerResultType = MakeGuid("{E839CB47-F2F9-4EDB-9179-F2EFC7059044}");

// The items of a property set as the worker values read and write them. A
// setter answers the property set's status (E_FAIL when there is no set);
// a getter the lookup's, or the conversion's for an item of another kind;
// a key the set does not hold reads as 0, an empty text or no object.
namespace worker {

HRESULT SetItem(IPropertySet* items, const wchar_t* key, const Variant& value);
HRESULT GetLong(IPropertySet* items, const wchar_t* key, LONG* value);
HRESULT GetText(IPropertySet* items, const wchar_t* key, BSTR* text);
HRESULT GetFlag(IPropertySet* items, const wchar_t* key, VARIANT_BOOL* flag);
// The object under the key asked for iid; null when there is none or it
// does not answer.
HRESULT GetObject(IPropertySet* items, const wchar_t* key, REFIID iid, void** object);
HRESULT SetObject(IPropertySet* items, const wchar_t* key, IUnknown* object);

// A new, empty property set; null when none can be made.
ComPtr<IPropertySet> NewItems() noexcept;

} // namespace worker

// What the two value classes differ in.
struct WorkerArgumentsTraits {
    using Own = IGPDistributedWorkerArguments;
    using Impl = IGPDistributedWorkerArgumentsImpl;
    static constexpr ClassIdentity identity{.clsid = &CLSID_GPDistributedWorkerArguments,
                                            .name = L"GPDistributedWorkerArguments",
                                            .dataTypeClass = &CLSID_GPDistributedWorkerArgumentsType};
    // The arguments have no text form to read; the result reads none.
    static constexpr HRESULT setAsTextAnswer = E_NOTIMPL;
    // A failed base part in Load: E_FAIL, or the base's own status.
    static constexpr bool baseLoadFailsWithEFail = true;
};

struct WorkerResultTraits {
    using Own = IGPDistributedWorkerResult;
    using Impl = IGPDistributedWorkerResultImpl;
    static constexpr ClassIdentity identity{.clsid = &CLSID_GPDistributedWorkerResult,
                                            .name = L"GPDistributedWorkerResult",
                                            .dataTypeClass = &CLSID_GPDistributedWorkerResultType};
    static constexpr HRESULT setAsTextAnswer = S_OK;
    static constexpr bool baseLoadFailsWithEFail = false;
};

// What both value classes share: the property set, emptiness (no item),
// the text form "placeholder", supported from document version 7 with
// nothing standing in below it, and the stored forms. Stream form version
// 1: the base's part, then the property set's own stream form. XML form:
// the class's name as type, the base's part and, unless the base's part
// says empty, the property set as the object child "Value". Every item
// setter marks the value changed.
template <class T>
class DistributedWorkerValue : public Unknown,
                               public GPValue,
                               public T::Own,
                               public T::Impl,
                               public IDocumentVersionSupport {
    KAVO_INTERFACES(DistributedWorkerValue, IGPValue, typename T::Own, typename T::Impl, IXMLSerialize, IClone,
                    IPersistStream, AnswerAs<IPersist, IPersistStream>, IDocumentVersionSupport)
    KAVO_IDENTITY(T::identity)

public:
    explicit DistributedWorkerValue(IUnknown* outer)
        : Unknown(outer), GPValue(*T::identity.clsid, *T::identity.dataTypeClass), items_(worker::NewItems())
    {
    }

    // IGPValue
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // The grid identifiers, the same three items in both classes.
    HRESULT get_GridId1(LONG* id) override;
    HRESULT put_GridId1(LONG id) override;
    HRESULT get_GridId2(LONG* id) override;
    HRESULT put_GridId2(LONG id) override;
    HRESULT get_GridId3(LONG* id) override;
    HRESULT put_GridId3(LONG id) override;

    // The implementation interface: the held set itself.
    HRESULT get_PropertySet(IPropertySet** properties) override;

    // IDocumentVersionSupport
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

    // IPersistStream: a version of 2 or more gives E_FAIL; Load starts
    // from an empty set.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // IXMLSerialize: a "Value" child of another XML type than
    // "PropertySet" gives E_FAIL, the set left empty.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: only a value of the same class is a source; a copy holds a
    // deep copy of the set (streams copied byte for byte).
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

protected:
    ~DistributedWorkerValue() override = default;

    // An item setter's end: the set's status, and the value marked changed
    // when the set took the item.
    HRESULT Changed(HRESULT stored) noexcept
    {
        if (SUCCEEDED(stored))
            SetModified();
        return stored;
    }

    ComPtr<IPropertySet> items_;
};

class GPDistributedWorkerArguments final : public DistributedWorkerValue<WorkerArgumentsTraits> {
public:
    using DistributedWorkerValue::DistributedWorkerValue;

    // The worker class is kept as its braced text and parsed back.
    HRESULT put_WorkerCLSID(GUID clsid) override;
    HRESULT get_WorkerCLSID(GUID* clsid) override;
    HRESULT get_GridDim1(LONG* dimension) override;
    HRESULT put_GridDim1(LONG dimension) override;
    HRESULT get_GridDim2(LONG* dimension) override;
    HRESULT put_GridDim2(LONG dimension) override;
    HRESULT get_GridDim3(LONG* dimension) override;
    HRESULT put_GridDim3(LONG dimension) override;
    HRESULT get_CouchDBName(BSTR* name) override;
    HRESULT put_CouchDBName(BSTR name) override;
    // Kept as a 16-bit integer holding the VARIANT_BOOL.
    HRESULT get_TryGetColocatedDataset(VARIANT_BOOL* tryIt) override;
    HRESULT put_TryGetColocatedDataset(VARIANT_BOOL tryIt) override;

private:
    ~GPDistributedWorkerArguments() override = default;
};

class GPDistributedWorkerResult final : public DistributedWorkerValue<WorkerResultTraits> {
public:
    using DistributedWorkerValue::DistributedWorkerValue;

    HRESULT get_UNCPath(BSTR* path) override;
    HRESULT put_UNCPath(BSTR path) override;
    HRESULT get_Stream(IStream** stream) override;
    HRESULT put_Stream(IStream* stream) override;
    HRESULT get_CouchDBDocName(BSTR* name) override;
    HRESULT put_CouchDBDocName(BSTR name) override;
    HRESULT get_PartialStatsHisto(IStatisticsHistogram** statistics) override;
    HRESULT put_PartialStatsHisto(IStatisticsHistogram* statistics) override;

private:
    ~GPDistributedWorkerResult() override = default;
};

// The data types: the arguments type's name is "GPDistributedWorkerArguemnts",
// as stored documents name it. Neither is in the data type factory's table.
inline constexpr CLSID kWorkerControlClass = MakeGuid("{DA8EA072-AD53-11D5-A685-0008C711C8C1}");

inline constexpr DataTypeKind kGPDistributedWorkerArgumentsTypeKind{
    {&CLSID_GPDistributedWorkerArgumentsType, L"GPDistributedWorkerArgumentsType", nullptr, nullptr, 4827},
    &GPDistributedWorkerArguments::Identity, 4827, 4827, 4502,
    kWorkerControlClass, IGPDataType::iid, IGPDistributedWorkerArguments::iid, L"GPDistributedWorkerArguemnts"};
using GPDistributedWorkerArgumentsType = DataType<kGPDistributedWorkerArgumentsTypeKind>;

inline constexpr DataTypeKind kGPDistributedWorkerResultTypeKind{
    {&CLSID_GPDistributedWorkerResultType, L"GPDistributedWorkerResultType", nullptr, nullptr, 4828},
    &GPDistributedWorkerResult::Identity, 4828, 4828, 4502,
    kWorkerControlClass, IGPDataType::iid, IGPDistributedWorkerResult::iid};
using GPDistributedWorkerResultType = DataType<kGPDistributedWorkerResultTypeKind>;

} // namespace kavo
