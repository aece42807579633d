/*
 * Carries a graph value between text, XML and COM callers, and validates values and types for its
 * parameter type. Text goes to the graph utilities first, and a graph they return is copied in
 * through Assign. Otherwise the text itself is kept as the name. The XML reader picks the table
 * and the element out of children that share one element name, judging each by its type before any
 * object is created.
 */
#include "tables/GPGraph.h"

#include "com/errors.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/BString.h"
#include "oxbase/IXMLSerialize.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPDomain.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"
#include "veltraxis/IGPUtilities.h"

#include <algorithm>
#include <iterator>

namespace kavo {
namespace {

// Agrees with kOlderLineVersions in the class, where entries 0 to 3 are -1 and entry 4 is the
// first with a stream version. Change the two together.
constexpr kavoTerrixVersion kSupportedFrom = 4;
// This name and the table type below must match the ones in Members(), or a table in the written
// form would be passed over here.
constexpr wchar_t kObjectElement[] = L"GPValue";
constexpr wchar_t kTableXmlType[] = L"GPDataTableBase";

bool IsElementClass(const CLSID& clsid)
{
    return std::find(std::begin(kPlatformElementClasses), std::end(kPlatformElementClasses), clsid) !=
           std::end(kPlatformElementClasses);
}

} // namespace

// --- IGPValue ------------------------------------------------------------------------

HRESULT GPGraph::IsEmpty(VARIANT_BOOL* empty)
{
    RETURN_IF_NULL_OUT(empty);
    *empty = name_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The value then counts as empty even while element_ is still held, because IsEmpty looks at the
// name alone.
HRESULT GPGraph::Empty()
{
    name_.Empty();
    table_.reset();
    return GPValue::Empty();
}

HRESULT GPGraph::GetAsText(BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    return CopyToBstr(name_.view(), text);
}

HRESULT GPGraph::SetAsText(BSTR text, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    Empty();
    ComPtr<IGPGraphUtilities> utilities;
    ComPtr<IGPGraph> made;
    if (SUCCEEDED(OxCreateInstance(CLSID_GPUtilities, utilities)) && utilities &&
        SUCCEEDED(utilities->CreateGraphFromFile(text, made.put())) && made) {
        // Assign shares the table and element of the made graph, so they outlive it when it is
        // released on return.
        if (auto clone = QueryAs<IClone>(made.get()); clone && SUCCEEDED(Assign(clone.get())))
            return S_OK;
    }
    // Assign may have failed partway, so the name and table are cleared again before the text is
    // stored.
    Empty();
    RETURN_IF_FAILED(put_NameString(text));
    return S_FALSE;
}

HRESULT GPGraph::putref_DataTable(IGPGraphDataTable* table)
{
    // Setting the table already held returns before Put, so the value is not marked changed.
    if (IsSameObject(table, table_.get()))
        return S_OK;
    return Put(table_, table);
}

// --- IXMLSerialize ----------------------------------------------------------------------

HRESULT GPGraph::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    // An empty value's form holds no members: none stay from before.
    if (EmptyFlag()) {
        ClearMembers();
        return S_OK;
    }
    RETURN_IF_FAILED(XmlReadString(data, L"Namestring", name_));
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPGraphDataTable> table;
        ComPtr<IDataElement> element;
        LONG count = 0;
        RETURN_IF_FAILED(data->GetElementCount(&count));
        for (LONG i = 0; i < count && !(table && element); ++i) {
            BString name;
            BString typeNamespace;
            BString typeName;
            RETURN_IF_FAILED(data->GetElementName(i, name.put()));
            // A child without a readable type is skipped, while a name that cannot be read ends
            // the whole call.
            if (name.view() != kObjectElement ||
                FAILED(data->GetElementType(i, typeNamespace.put(), typeName.put())) || typeName.empty())
                continue;
            CLSID clsid = GUID_NULL;
            if (FAILED(XmlTypeToClassID(typeName.c_str(), &clsid)))
                continue;
            // Type name and class must both match. Once a table is found, a second one no longer
            // qualifies here and is passed over unless its class is among the element classes.
            const bool isTable = !table && typeName.view() == kTableXmlType && clsid == CLSID_GPGraphDataTable;
            const bool isElement = !element && !isTable && IsElementClass(clsid);
            if (!isTable && !isElement)
                continue;
            ComPtr<IUnknown> object;
            // From here the child is known to be wanted, so failing to read it fails the call
            // instead of skipping it.
            RETURN_FAIL_IF_FAILED(data->ReadObject(i, BString(c_xml_ns_kavo).get(), typeName.get(), object.put()));
            if (isTable) {
                table = QueryAs<IGPGraphDataTable>(object.get());
                RETURN_HR_IF_NULL(E_FAIL, table);
            } else {
                element = QueryAs<IDataElement>(object.get());
                RETURN_HR_IF_NULL(E_FAIL, element);
            }
        }
        // Assigned only after the loop, so a failed read leaves the former table and element in
        // place. After a good read, whichever was not found becomes null.
        table_ = std::move(table);
        element_ = std::move(element);
        return S_OK;
    });
}

// --- IDocumentVersionSupport -------------------------------------------------------------

HRESULT GPGraph::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(kSupportedFrom, version, supported);
}

// Succeeds with a null replacement, so callers must test the pointer and not just the result.
HRESULT GPGraph::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    CLEAR_OUT_OR_RETURN(replacement);
    return S_OK;
}

// --- GPGraphType ---------------------------------------------------------------------------

HRESULT GPGraphType::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    RETURN_HR_IF(E_POINTER, !other || !message);
    *message = nullptr;
    return MakeDataTypeErrorMessage(QueryAs<IGPGraphType>(other) ? VARIANT_TRUE : VARIANT_FALSE, other, message);
}

HRESULT GPGraphType::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    RETURN_HR_IF(E_POINTER, !value || !message);
    *message = nullptr;
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
    // A refusal reports the value as it was passed in, while the domain and the success path get
    // the unpacked one.
    if (!unpacked || !QueryAs<IGPGraph>(unpacked.get()))
        return MakeValueErrorMessage(VARIANT_FALSE, value, message);
    if (domain)
        return domain->CheckValue(unpacked.get(), message);
    return MakeValueErrorMessage(VARIANT_TRUE, unpacked.get(), message);
}

// Compares object identity, so two separate graph types are not identical although
// ValidateDataType accepts either.
HRESULT GPGraphType::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    RETURN_IF_NULL_OUT(identical);
    *identical = IsSameObject(other, static_cast<IClone*>(this)) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

} // namespace kavo
