// The description of an expression's input data for the dialog that edits
// the expression: for each dependency (a layer, a table view, a dataset, a
// multi-value or value table of them, or a plain text) an item naming its
// data type and either the map layer it stands for, its catalog path, or
// its fields.
//
//   <source>
//     <item empty='true'/>
//     <item datatype='GPFeatureLayer' layer_id='3'/>
//     <item datatype='DETable'>/data/parcels.gdb/owners</item>
//     <item datatype='GPTableView'><Fields xsi:type='typens:Fields' ...>...</Fields></item>
//   </source>
//
// (no white space between elements). Texts are escaped, data type names
// included; a fields document enters only when the platform's XML reader
// takes it as one element. Nothing that a utilities or repository call
// answers is reported: a source that cannot be described becomes an empty
// item or an item holding its text.
#include "values/ExpressionValue.h"

#include "com/casefold.h"
#include "docmodel/DataConnection.h"
#include "docmodel/VirtualRepository.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPLayer.h"
#include "elemfound/RasterKinds.h"
#include "elemfound/TableElements.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "toolrunner/ElementFlag.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/IGPValueTable.h"
#include "toolrunner/StandardizeCatalogPath.h"
#include "values/XmlMembers.h"
#include "veltraxis/IGPMultiValue.h"
#include "veltraxis/IGPUtilities.h"

#include <string>

namespace kavo {
namespace {

// How deep multi-values may hold one another before a member is described
// as an empty item.
constexpr int kMaxNesting = 64;

// The fields of a raster that has none of its own: its one band of values.
std::wstring OneFieldDocument()
{
    std::wstring text = L"<Fields xsi:type='typens:Fields' xmlns:xsi='";
    text += c_xml_ns_xsi;
    text += L"' xmlns:xs='";
    text += c_xml_ns_xs;
    text += L"' xmlns:typens='";
    text += c_xml_ns_kavo;
    text += L"'><FieldArray xsi:type='typens:ArrayOfField'><Field xsi:type='typens:Field'>"
            L"<Name>VALUE</Name><Type>kavoFieldTypeDouble</Type><IsNullable>true</IsNullable>"
            L"<Length>8</Length><Precision>0</Precision><Scale>0</Scale><AliasName>VALUE</AliasName>"
            L"<ModelName>VALUE</ModelName></Field></FieldArray></Fields>";
    return text;
}

// Whether needle stands in the text anywhere after its first character.
bool ContainsNoCaseAfterFirst(std::wstring_view text, std::wstring_view needle)
{
    for (std::size_t i = 1; i + needle.size() <= text.size(); ++i)
        if (StartsWithNoCase(text.substr(i), needle))
            return true;
    return false;
}

// What one call gathers: the text, and the thread's utilities object.
class SourceWriter {
public:
    explicit SourceWriter(ComPtr<IGPUtilities4> utilities) : utilities_(std::move(utilities)) {}

    std::wstring& Text() { return text_; }

    void EmptyItem() { text_ += L"<item empty='true'/>"; }

    void LayerItem(const std::wstring& type, LONG layerId)
    {
        text_ += L"<item datatype='" + EscapeXmlText(type.c_str()) + L"' layer_id='" + std::to_wstring(layerId) +
                 L"'/>";
    }

    // content is XML already: escaped text or a fields document.
    void ContentItem(const std::wstring& type, const std::wstring& content)
    {
        text_ += L"<item datatype='" + EscapeXmlText(type.c_str()) + L"'>" + content + L"</item>";
    }

    // One dependency, E, as the element itself.
    void Describe(IUnknown* element, int depth);

private:
    // The value's data source; null when there is none.
    ComPtr<IUnknown> DataSourceOf(IGPValue* value)
    {
        ComPtr<IUnknown> source;
        if (FAILED(utilities_->GetReportDataSource(value, source.put())))
            source.reset();
        return source;
    }

    // Whether the catalog path names a data element that can be made.
    bool NamesElement(const std::wstring& path)
    {
        BString text(path);
        ComPtr<IName> element;
        return utilities_->GetDataElementFromPath(text.get(), element.put()) == S_OK && element;
    }

    // Whether the current repository knows the map layer of that
    // identifier.
    bool RepositoryKnowsLayer(LONG layerId)
    {
        auto impl = QueryAs<IGPUtilitiesImpl>(utilities_.get());
        ComPtr<IUnknown> repository;
        LONG index = 0;
        if (!impl || FAILED(impl->GetRepository(repository.put(), &index)))
            return false;
        auto known = QueryAs<IVirtualCIMRepository>(repository.get());
        BString text;
        return known && known->GetLayerText(layerId, text.put()) == S_OK && !text.empty();
    }

    void DescribeValue(IUnknown* element, ComPtr<IGPValue> value);
    void DescribeDataElement(const std::wstring& type, IGPValue* value, const std::wstring& path, bool layerOrView);
    std::wstring FieldsDocument(IUnknown* fields, IUnknown* source);

    ComPtr<IGPUtilities4> utilities_;
    std::wstring text_;
};

void SourceWriter::Describe(IUnknown* element, int depth)
{
    auto asValue = QueryAs<IGPValue>(element);
    ComPtr<IGPValue> value;
    if (!utilities_ || FAILED(utilities_->UnpackGPValue(asValue.get(), value.put())))
        value.reset();
    VARIANT_BOOL empty = VARIANT_TRUE;
    if (!value || depth > kMaxNesting || FAILED(value->IsEmpty(&empty)) || empty)
        return EmptyItem();

    if (auto list = QueryAs<IGPMultiValue>(value.get())) {
        LONG count = 0;
        if (FAILED(list->get_Count(&count)))
            count = 0;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IGPValue> member;
            if (FAILED(list->get_Value(i, member.put())))
                member.reset();
            Describe(member.get(), depth + 1);
        }
        return;
    }
    if (auto table = QueryAs<IGPValueTable>(value.get())) {
        LONG records = 0;
        if (FAILED(table->get_RecordCount(&records)))
            records = 0;
        for (LONG row = 0; row < records; ++row) {
            ComPtr<IArray> record;
            LONG count = 0;
            if (FAILED(table->GetRecord(row, record.put())) || !record || FAILED(record->get_Count(&count)))
                continue;
            for (LONG column = 0; column < count; ++column) {
                ComPtr<IUnknown> cell;
                if (FAILED(record->get_Element(column, cell.put())) || !QueryAs<IGPValue>(cell.get()))
                    continue;
                if (QueryAs<IGPLayer>(cell.get()) || QueryAs<IDEGdbTable7>(cell.get()) ||
                    QueryAs<IGPTableView>(cell.get()))
                    Describe(cell.get(), depth + 1);
            }
        }
        return;
    }
    DescribeValue(element, std::move(value));
}

// A value that is neither a multi-value nor a value table: by the map
// layer it stands for, by its path, by its fields or by its text.
void SourceWriter::DescribeValue(IUnknown* element, ComPtr<IGPValue> value)
{
    ComPtr<IGPDataType> dataType;
    BString typeName;
    if (FAILED(value->get_DataType(dataType.put())) || !dataType || FAILED(dataType->get_Name(typeName.put())))
        return EmptyItem();
    const std::wstring type = typeName.str();

    auto layer = QueryAs<IGPLayer>(value.get());
    auto view = layer ? ComPtr<IGPTableView>() : QueryAs<IGPTableView>(value.get());
    const bool layerOrView = layer || view;
    auto layerId = [&] {
        LONG id = -1;
        if ((layer && FAILED(layer->get_LayerID(&id))) || (view && FAILED(view->get_LayerID(&id))))
            id = -1;
        return id;
    };
    const LONG id = layerOrView ? layerId() : -1;

    // A layer or view whose data source has a path is named by its map
    // layer, unless its connection is of the kind whose layers outside a
    // map are described by their data.
    bool layerStep = true;
    if (layerOrView) {
        if (ComPtr<IUnknown> source = DataSourceOf(value.get())) {
            BString path;
            auto sourceElement = QueryAs<IDataElement>(source.get());
            if (!sourceElement || FAILED(sourceElement->get_CatalogPath(path.put())))
                path.reset();
            if (path.empty()) {
                layerStep = false;
            } else {
                ComPtr<IUnknown> connection;
                const HRESULT got = layer ? layer->get_LayerDataConnection(connection.put())
                                          : view->get_TableDataConnection(connection.put());
                if (SUCCEEDED(got) && QueryAs<ICIMSourceDataConnection>(connection.get()) && layerId() < 1)
                    layerStep = false;
            }
        }
    }

    bool stillLayerOrView = layerOrView;
    if (layerStep) {
        if (id < 1) {
            // Outside a map: the data source stands in for the layer or view.
            if (layerOrView) {
                auto sourceValue = QueryAs<IGPValue>(DataSourceOf(value.get()).get());
                if (sourceValue) {
                    value = std::move(sourceValue);
                    layer.reset();
                    view.reset();
                    stillLayerOrView = false;
                }
            }
        } else if (RepositoryKnowsLayer(id)) {
            return LayerItem(type, id);
        }
    }

    // The general step: a dataset that can be opened by its path is named
    // by its standard path, when the element's flag allows it.
    BString text;
    if (FAILED(value->GetAsText(text.put())))
        text.reset();
    const std::wstring path = text.str();
    if (auto flagged = QueryAs<IGPElementFlag>(element)) {
        SHORT flag = 0;
        if (FAILED(flagged->get_Flag(&flag)))
            flag = 0;
        const bool dataset = static_cast<bool>(QueryAs<IDEDataset4>(value.get()));
        const bool resolvable = dataset && NamesElement(path);
        if (flag != 0 && layerOrView && resolvable)
            flag = 0;
        if (flag == 0 && !stillLayerOrView && resolvable) {
            BString standard;
            if (FAILED(GeoprocessingUtil::StandardizeCatalogPath(text.get(), standard.put(), true)))
                standard = text;
            return ContentItem(type, EscapeXmlText(standard.c_str()));
        }
    }
    DescribeDataElement(type, value.get(), path, stillLayerOrView);
}

// The data element step: the fields of the value's table inline where the
// path cannot name it, else the path as text.
void SourceWriter::DescribeDataElement(const std::wstring& type, IGPValue* value, const std::wstring& path,
                                       bool layerOrView)
{
    ComPtr<IUnknown> source;
    if (QueryAs<IDEGdbTable7>(value))
        source = ComPtr<IUnknown>(static_cast<IUnknown*>(value));
    else if (!QueryAs<IGPString>(value) && !QueryAs<IField>(value))
        source = DataSourceOf(value);
    if (!source)
        return ContentItem(type, EscapeXmlText(path.c_str()));

    bool takeFields = layerOrView || StartsWithNoCase(path, L"in_memory") || ContainsNoCaseAfterFirst(path, L".lyr");
    if (!takeFields) {
        // A source whose data has no name and whose path names nothing can
        // only be told by its fields.
        if (auto impl = QueryAs<IDataElementImpl>(source.get())) {
            ComPtr<IName> fullName;
            const bool named = SUCCEEDED(impl->get_FullName(fullName.put())) && fullName;
            takeFields = !named && !NamesElement(path);
        }
    }
    ComPtr<IFields> fields;
    auto table = QueryAs<IDEGdbTable7>(source.get());
    if (!takeFields || !table || FAILED(table->get_Fields(fields.put())) || !fields)
        return ContentItem(type, EscapeXmlText(path.c_str()));
    ContentItem(type, FieldsDocument(fields.get(), source.get()));
}

// The fields as XML: the one-field document for a raster without fields,
// else what the XML text serializer writes, when the platform's reader
// takes it as one element.
std::wstring SourceWriter::FieldsDocument(IUnknown* fields, IUnknown* source)
{
    auto serializable = QueryAs<IXMLSerialize>(fields);
    if (!serializable)
        return {};
    LONG count = -1;
    auto list = QueryAs<IFields>(fields);
    if (list && SUCCEEDED(list->get_FieldCount(&count)) && count == 0 && QueryAs<IDERasterBand>(source))
        return OneFieldDocument();
    ComPtr<IXmlTextSerializer> serializer;
    BString written;
    if (FAILED(OxCreateInstance(CLSID_XmlTextSerializer, serializer)) ||
        FAILED(serializer->WriteToText(serializable.get(), nullptr, nullptr, written.put())) || written.empty())
        return {};
    ComPtr<IXMLSerializeData> parsed;
    if (written.view().starts_with(L"<?") || FAILED(CreateXmlReader(written.c_str(), parsed.put())))
        return {};
    return written.str();
}

} // namespace

HRESULT DescribeExpressionSources(IUnknown* dependencies, BSTR* xml)
{
    CLEAR_OUT_OR_RETURN(xml);
    auto values = QueryAs<IArray>(dependencies);
    RETURN_HR_IF_NULL(E_FAIL, values);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPUtilities4> utilities;
        if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)))
            utilities.reset();
        SourceWriter writer(std::move(utilities));
        writer.Text() = L"<source>";
        LONG count = 0;
        if (FAILED(values->get_Count(&count)))
            count = 0;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> element;
            if (FAILED(values->get_Element(i, element.put())))
                element.reset();
            writer.Describe(element.get(), 0);
        }
        if (count <= 0)
            writer.EmptyItem();
        writer.Text() += L"</source>";
        return CopyToBstr(writer.Text(), xml);
    });
}

} // namespace kavo
