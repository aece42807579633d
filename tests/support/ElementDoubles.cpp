/*
 * Implements the test doubles for elements, layers and data types. Every element is one
 * ElementDouble driven by an ElementSpec: the spec's faces decide what QueryInterface hands out,
 * and its other fields supply the getters' answers. The builders at the end fill a spec for a
 * common kind and pass it to MakeElement. After that only the held layer can change, through
 * putref_Layer or SetHeldLayer. Data types have two smaller doubles, one answering a single name
 * and one answering marker interfaces.
 */
#include "support/ElementDoubles.h"

#include "com/errors.h"
#include "oxbase/Clone.h"
#include "elemfound/CoverageElements.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IDENamedChild.h"
#include "elemfound/IDETable.h"
#include "elemfound/IDEWorkspace.h"
#include "server/ClassFactory.h"
#include "server/Unknown.h"
#include "support/ScopedClass.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "elemfound/GPLayer.h"

#include <algorithm>
#include <atomic>

namespace kavo::testing {
namespace {

// The array is handed out only once every element is in it; if an Add fails, the half-filled one
// is released. An empty list gives an array with no entries, not a null pointer.
HRESULT ArrayOf(const std::vector<ComPtr<IUnknown>>& elements, IArray** array)
{
    CLEAR_OUT_OR_RETURN(array);
    ComPtr<IArray> made;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, made));
    for (const auto& element : elements)
        RETURN_IF_FAILED(made->Add(element.get()));
    *array = made.detach();
    return S_OK;
}

// VARIANT_TRUE is -1, so a bool must be mapped and not just cast.
VARIANT_BOOL Flag(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// Inherits every interface it may be asked for, whether or not the spec enables it. A method that
// several bases declare with the same signature has a single override, so get_Name answers for an
// INFO item and for a named child alike.
class ElementDouble final : public IGPValue,
                            public IClone,
                            public IDataElement,
                            public IDECoverage,
                            public IDECoverageFeatureClass,
                            public IDEInfoTable,
                            public IDEInfoItem,
                            public IDEFeatureClass,
                            public IDEDataset4,
                            public IDERasterCatalog,
                            public IDELayer,
                            public IGPLayer,
                            public IGPFeatureLayer,
                            public IDETable,
                            public IDEWorkspace,
                            public IDENamedChild {
public:
    explicit ElementDouble(ElementSpec spec) : spec_(std::move(spec)) {}

    // IUnknown is answered with the IGPValue part whichever face the caller asks through, which
    // keeps COM's identity comparison working. The faces are fixed when the element is made, so an
    // interface once refused stays refused.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        CLEAR_OUT_OR_RETURN(ppv);
        IUnknown* found = nullptr;
        const unsigned faces = spec_.faces;
        if (riid == IUnknown::iid || riid == IGPValue::iid)
            found = static_cast<IGPValue*>(this);
        else if (riid == IClone::iid)
            found = static_cast<IClone*>(this);
        else if (riid == IDataElement::iid && (faces & kDataElementFace))
            found = static_cast<IDataElement*>(this);
        else if (riid == IDECoverage::iid && (faces & kCoverageFace))
            found = static_cast<IDECoverage*>(this);
        else if (riid == IDECoverageFeatureClass::iid && (faces & kCoverageFeatureClassFace))
            found = static_cast<IDECoverageFeatureClass*>(this);
        else if (riid == IDEInfoTable::iid && (faces & kInfoTableFace))
            found = static_cast<IDEInfoTable*>(this);
        else if (riid == IDEInfoItem::iid && (faces & kInfoItemFace))
            found = static_cast<IDEInfoItem*>(this);
        else if (riid == IDEFeatureClass::iid && (faces & kFeatureClassFace))
            found = static_cast<IDEFeatureClass*>(this);
        else if (riid == IDEDataset4::iid && (faces & kDatasetFace))
            found = static_cast<IDEDataset4*>(this);
        else if (riid == IDERasterCatalog::iid && (faces & kRasterCatalogFace))
            found = static_cast<IDERasterCatalog*>(this);
        else if (riid == IDELayer::iid && (faces & kLayerHolderFace))
            found = static_cast<IDELayer*>(this);
        else if (riid == IGPLayer::iid && (faces & kLayerFace))
            found = static_cast<IGPLayer*>(this);
        else if (riid == IGPFeatureLayer::iid && (faces & kFeatureLayerFace))
            found = static_cast<IGPFeatureLayer*>(this);
        else if (riid == IDETable::iid && (faces & kTableFace))
            found = static_cast<IDETable*>(this);
        else if (riid == IDEWorkspace::iid && (faces & kWorkspaceFace))
            found = static_cast<IDEWorkspace*>(this);
        else if (riid == IDENamedChild::iid && (faces & kNamedChildFace))
            found = static_cast<IDENamedChild*>(this);
        else if (std::find(spec_.markers.begin(), spec_.markers.end(), riid) != spec_.markers.end())
            found = static_cast<IGPValue*>(this);
        // Markers are tried last and get the IGPValue part, which suffices only because they add
        // no methods to IUnknown. Leave the identifier of a real face out of the markers: without
        // its face bit it would be answered with the wrong vtable.
        if (!found)
            return E_NOINTERFACE;
        found->AddRef();
        *ppv = found;
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override
    {
        // The count is kept in a local because refs_ is gone once the object has deleted itself.
        const LONG left = --refs_;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    // IGPValue: its text is its type or name.
    HRESULT get_DataType(IGPDataType**) override { return E_NOTIMPL; }
    HRESULT IsEmpty(VARIANT_BOOL* empty) override
    {
        RETURN_IF_NULL_OUT(empty);
        *empty = VARIANT_FALSE;
        return S_OK;
    }
    // Accepts the call but changes nothing, so IsEmpty still answers VARIANT_FALSE afterwards.
    HRESULT Empty() override { return S_OK; }
    // The name wins over the type: InfoItem(L"AREA", 0) reads "AREA", while a nameless InfoTable
    // reads "DEInfoTable".
    HRESULT GetAsText(BSTR* text) override { return CopyToBstr(spec_.name.empty() ? spec_.type : spec_.name, text); }
    HRESULT SetAsText(BSTR, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT SerializeJSONObject(BSTR*) override { return E_NOTIMPL; }
    HRESULT DeserializeJSONObject(BSTR) override { return E_NOTIMPL; }

    // IClone: equal only to itself.
    HRESULT Clone(IClone**) override { return E_NOTIMPL; }
    HRESULT Assign(IClone*) override { return E_NOTIMPL; }
    // Two elements built from equal specs are therefore unequal.
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override { return IsIdentical(other, equal); }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        // The cast picks one base, since the many interfaces make a direct conversion to IUnknown
        // ambiguous.
        RETURN_IF_NULL_OUT(identical);
        *identical = Flag(IsSameObject(other, static_cast<IGPValue*>(this)));
        return S_OK;
    }

    // IDataElement
    HRESULT get_Type(BSTR* type) override { return CopyToBstr(spec_.type, type); }
    HRESULT get_CatalogPath(BSTR* path) override { return CopyToBstr(spec_.catalogPath, path); }
    HRESULT get_Children(IArray** children) override
    {
        CLEAR_OUT_OR_RETURN(children);
        // Without hasChildren the call succeeds with a null array; with it, an empty list gives an
        // empty array, so a test can set up either case. Each call builds a new array, and a
        // caller that adds to it leaves the spec untouched.
        return spec_.hasChildren ? ArrayOf(spec_.children, children) : S_OK;
    }
    HRESULT put_CatalogPath(BSTR) override { return E_NOTIMPL; }
    HRESULT putref_Children(IArray*) override { return E_NOTIMPL; }
    HRESULT GetExtension(BSTR*) override { return E_NOTIMPL; }

    // IDECoverageFeatureClass
    HRESULT get_FeatureClassType(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = spec_.featureClassType;
        return S_OK;
    }
    HRESULT get_Topology(LONG* topology) override
    {
        RETURN_IF_NULL_OUT(topology);
        *topology = spec_.topology;
        return S_OK;
    }

    // IDEInfoTable
    HRESULT get_Items(IArray** items) override
    {
        CLEAR_OUT_OR_RETURN(items);
        // The same distinction as for the children: success with no array, or an array that may be
        // empty.
        return spec_.hasItems ? ArrayOf(spec_.items, items) : S_OK;
    }

    // IDEInfoItem and IDENamedChild
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(spec_.name, name); }
    HRESULT get_AliasName(BSTR* name) override { return CopyToBstr(spec_.aliasName, name); }
    HRESULT get_ItemType(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = spec_.itemType;
        return S_OK;
    }
    HRESULT get_Indexed(VARIANT_BOOL* indexed) override { return Out(spec_.indexed, indexed); }
    HRESULT get_Redefined(VARIANT_BOOL* redefined) override { return Out(spec_.redefined, redefined); }
    HRESULT get_Pseudo(VARIANT_BOOL* pseudo) override { return Out(spec_.pseudo, pseudo); }

    // IDEFeatureClass
    HRESULT get_ShapeType(LONG* type) override { return Out(spec_.shapeType, type); }
    HRESULT get_FeatureType(LONG* type) override { return Out(spec_.featureType, type); }
    HRESULT get_HasSpatialIndex(VARIANT_BOOL* hasIndex) override { return Out(spec_.spatialIndex, hasIndex); }
    HRESULT get_HasZ(VARIANT_BOOL* hasZ) override { return Out(spec_.hasZ, hasZ); }
    HRESULT get_HasM(VARIANT_BOOL* hasM) override { return Out(spec_.hasM, hasM); }

    // IDEDataset4
    HRESULT get_DatasetType(LONG* type) override { return Out(spec_.datasetType, type); }
    HRESULT get_Versioned(VARIANT_BOOL* versioned) override { return Out(spec_.versioned, versioned); }
    HRESULT get_CanVersion(VARIANT_BOOL* canVersion) override { return Out(spec_.canVersion, canVersion); }

    // IDETable
    HRESULT get_Fields(IFields** fields) override
    {
        // detach passes the reference on to the caller, who must release it.
        RETURN_IF_NULL_OUT(fields);
        *fields = QueryAs<IFields>(spec_.fields.get()).detach();
        return S_OK;
    }

    // IDEWorkspace
    HRESULT get_WorkspaceType(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = spec_.workspaceType;
        return S_OK;
    }

    // IDELayer
    HRESULT get_Layer(IGPLayer** layer) override
    {
        CLEAR_OUT_OR_RETURN(layer);
        // The out pointer is already cleared here, so a failing status hands out no layer even
        // when the spec holds one.
        if (FAILED(spec_.layerStatus))
            return spec_.layerStatus;
        *layer = QueryAs<IGPLayer>(spec_.layer.get()).detach();
        return S_OK;
    }
    HRESULT putref_Layer(IGPLayer* layer) override
    {
        // Shares its setter with SetHeldLayer. A failing layerStatus is not reset, so get_Layer
        // goes on failing after a new layer is set.
        SetLayer(layer);
        return S_OK;
    }
    HRESULT get_TableView(IGPTableView** tableView) override
    {
        // Succeeds with a null pointer, so a reader sees a holder that has no table view rather
        // than one that fails.
        CLEAR_OUT_OR_RETURN(tableView);
        return S_OK;
    }
    HRESULT putref_TableView(IGPTableView*) override { return E_NOTIMPL; }

    // IGPLayer
    HRESULT get_DataElement(IDataElement** element) override
    {
        RETURN_IF_NULL_OUT(element);
        *element = QueryAs<IDataElement>(spec_.dataElement.get()).detach();
        return S_OK;
    }
    HRESULT get_LayerDefinition(ICIMDefinition**) override { return E_NOTIMPL; }
    HRESULT get_LayerID(LONG*) override { return E_NOTIMPL; }
    HRESULT get_LayerDataConnection(IUnknown**) override { return E_NOTIMPL; }

    void SetLayer(IUnknown* layer) { spec_.layer = ComPtr<IUnknown>(layer); }

private:
    // Private, so that an element can end only through Release and cannot be made on the stack.
    virtual ~ElementDouble() = default;

    // The two overloads let the getters pass a spec field straight on: a bool is mapped to a
    // VARIANT_BOOL, a LONG is copied as it is.
    static HRESULT Out(bool value, VARIANT_BOOL* out)
    {
        RETURN_IF_NULL_OUT(out);
        *out = Flag(value);
        return S_OK;
    }
    static HRESULT Out(LONG value, LONG* out)
    {
        RETURN_IF_NULL_OUT(out);
        *out = value;
        return S_OK;
    }

    // The count starts at one for the creator; MakeElement attaches that reference instead of
    // adding another.
    std::atomic<LONG> refs_{1};
    ElementSpec spec_;
};

// Stores each value as its IUnknown, the form ArrayOf adds to an IArray. The vector's references
// keep the items alive as long as the spec that takes them.
std::vector<ComPtr<IUnknown>> Unknowns(std::initializer_list<ComPtr<IGPValue>> values)
{
    std::vector<ComPtr<IUnknown>> unknowns;
    for (const auto& value : values)
        unknowns.push_back(QueryAs<IUnknown>(value.get()));
    return unknowns;
}

// A data type that has a name or a display name (an empty one answers
// E_NOTIMPL) and nothing else.
class NamedTypeDouble final : public Unknown, public IGPDataType {
    KAVO_INTERFACES(NamedTypeDouble, IGPDataType)

public:
    NamedTypeDouble(std::wstring name, std::wstring displayName)
        : Unknown(nullptr), name_(std::move(name)), displayName_(std::move(displayName))
    {
    }

    // TypeNamed leaves the display name empty and DataTypeNamed leaves this one empty, so each
    // makes a type with exactly one of the two, and a test can see which one its reader uses.
    HRESULT get_Name(BSTR* name) override { return name_.empty() ? E_NOTIMPL : CopyToBstr(name_, name); }
    HRESULT get_DisplayName(BSTR* name) override
    {
        return displayName_.empty() ? E_NOTIMPL : CopyToBstr(displayName_, name);
    }
    HRESULT get_ControlCLSID(IUID**) override { return E_NOTIMPL; }
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_HelpFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_HelpContext(LONG*) override { return E_NOTIMPL; }
    HRESULT get_MetadataFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT CreateValue(BSTR, IGPValue**) override { return E_NOTIMPL; }
    HRESULT ValidateDataType(IGPDataType*, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT ValidateValue(IGPValue*, IGPDomain*, IGPMessage**) override { return E_NOTIMPL; }

private:
    ~NamedTypeDouble() override = default;
    std::wstring name_;
    std::wstring displayName_;
};

// A data type that answers marker interfaces besides its own.
class MarkedTypeDouble final : public IGPDataType {
public:
    explicit MarkedTypeDouble(std::vector<IID> markers) : markers_(std::move(markers)) {}

    // With a single interface base, one pointer serves IUnknown, IGPDataType and the markers. An
    // empty marker list leaves a type that answers just the first two.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        CLEAR_OUT_OR_RETURN(ppv);
        // A marker has IUnknown's slots only, so this object stands for it.
        if (riid != IUnknown::iid && riid != IGPDataType::iid &&
            std::find(markers_.begin(), markers_.end(), riid) == markers_.end())
            return E_NOINTERFACE;
        *ppv = static_cast<IGPDataType*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        // Kept in a local for the return, as members may not be read after the delete.
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_DisplayName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_ControlCLSID(IUID**) override { return E_NOTIMPL; }
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_HelpFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_HelpContext(LONG*) override { return E_NOTIMPL; }
    HRESULT get_MetadataFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT CreateValue(BSTR, IGPValue**) override { return E_NOTIMPL; }
    HRESULT ValidateDataType(IGPDataType*, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT ValidateValue(IGPValue*, IGPDomain*, IGPMessage**) override { return E_NOTIMPL; }

private:
    virtual ~MarkedTypeDouble() = default;
    std::vector<IID> markers_;
    // The creator's reference, which TypeAnswering attaches.
    std::atomic<ULONG> references_{1};
};


} // namespace

IClassFactory* DataTypeNamed(const wchar_t* displayName)
{
    // The lambda keeps its own copy of the text, so the caller's pointer need not outlive this
    // call. Each object it makes is a separate type with the same display name.
    return ScopedClass::Making([name = std::wstring(displayName)] {
        return ComPtr<IGPDataType>::attach(new NamedTypeDouble(L"", name));
    });
}

ComPtr<IGPDataType> TypeNamed(const std::wstring& name)
{
    return ComPtr<IGPDataType>::attach(new NamedTypeDouble(name, L""));
}

ComPtr<IGPDataType> TypeAnswering(std::vector<IID> markers)
{
    return ComPtr<IGPDataType>::attach(new MarkedTypeDouble(std::move(markers)));
}

ComPtr<IGPValue> MakeElement(ElementSpec spec)
{
    // The new element already counts one reference, so it is attached; taking a further one would
    // keep it from ever being deleted.
    auto* element = new ElementDouble(std::move(spec));
    return ComPtr<IGPValue>::attach(static_cast<IGPValue*>(element));
}

void SetHeldLayer(IUnknown* holder, IUnknown* layer)
{
    // Every element is an ElementDouble; its IGPValue part is its start.
    auto value = QueryAs<IGPValue>(holder);
    // The cast is unchecked: the holder must come from MakeElement or one of the builders. The
    // layer shows only through IDELayer, so the holder also needs kLayerHolderFace for a reader to
    // see it.
    static_cast<ElementDouble*>(value.get())->SetLayer(layer);
}

ComPtr<IGPValue> InfoItem(std::wstring name, LONG type, bool indexed, bool redefined, bool pseudo)
{
    ElementSpec spec;
    // An item has no data element face, so a query for IDataElement fails on it.
    spec.faces = kInfoItemFace;
    spec.name = std::move(name);
    spec.itemType = type;
    spec.indexed = indexed;
    spec.redefined = redefined;
    spec.pseudo = pseudo;
    return MakeElement(std::move(spec));
}

ComPtr<IGPValue> InfoTable(std::initializer_list<ComPtr<IGPValue>> items)
{
    ElementSpec spec;
    spec.faces = kDataElementFace | kInfoTableFace;
    spec.type = L"DEInfoTable";
    // Set even for an empty list, so a table without items still hands out an array.
    spec.hasItems = true;
    spec.items = Unknowns(items);
    return MakeElement(std::move(spec));
}

ComPtr<IGPValue> CoverageFeatureClass(LONG type, LONG topology, std::initializer_list<ComPtr<IGPValue>> items)
{
    ElementSpec spec;
    // One object carries both faces, so a reader queries the feature class itself for IDEInfoTable
    // and finds the items there.
    spec.faces = kDataElementFace | kCoverageFeatureClassFace | kInfoTableFace;
    spec.type = L"DECoverageFeatureClass";
    spec.featureClassType = type;
    spec.topology = topology;
    spec.hasItems = true;
    spec.items = Unknowns(items);
    return MakeElement(std::move(spec));
}

ComPtr<IGPValue> Coverage(std::initializer_list<ComPtr<IGPValue>> children)
{
    ElementSpec spec;
    spec.faces = kDataElementFace | kCoverageFace;
    spec.type = L"DECoverage";
    // The children are reached through IDataElement's get_Children, which is why the coverage
    // needs that face too.
    spec.hasChildren = true;
    spec.children = Unknowns(children);
    return MakeElement(std::move(spec));
}

ComPtr<IGPValue> FeatureClassElement(LONG featureType, unsigned moreFaces)
{
    ElementSpec spec;
    // Extra faces only make further interfaces answer; their getters give the spec's defaults.
    // With kDatasetFace, for example, the dataset type is 0 and Versioned is VARIANT_FALSE. Other
    // values need a spec of their own passed to MakeElement.
    spec.faces = kDataElementFace | kFeatureClassFace | moreFaces;
    spec.type = L"DEFeatureClass";
    spec.featureType = featureType;
    return MakeElement(std::move(spec));
}

ComPtr<IGPValue> PlainValue()
{
    // No face is set, so only IGPValue, IClone and IUnknown are answered; the type text serves
    // solely as the value's text.
    ElementSpec spec;
    spec.type = L"plain";
    return MakeElement(std::move(spec));
}

} // namespace kavo::testing
