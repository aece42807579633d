/*
 * Builds the XML text that lists the tables feeding a field mapping. GetValueSupportXML gathers
 * Source entries from the dependency array, or from the mapping's own table copies when the
 * dependencies gave no entry. SourceList flattens nested containers and notes layer ids, but
 * leaves many entries without a table. A second pass then looks up the missing tables, borrows
 * fields for tables that report none, and appends each entry to one growing string. The text is
 * copied out only after the last source is written, so a failure on the way yields no partial
 * text.
 */
#include "fields/GPFieldMappingType.h"

#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "toolrunner/GPCoreUtility.h"
#include "elemfound/GPLayer.h"
#include "toolrunner/GPLayerBase.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/IGPValueTable.h"
#include "elemfound/IGPVariable.h"
#include "toolrunner/RasterSupport.h"
#include "values/XmlMembers.h"
#include "veltraxis/IGPMultiValue.h"
#include "veltraxis/RasterLayerInterfaces.h"

#include <string>
#include <vector>

namespace kavo {

namespace {

// One table that feeds the mapping: the map layer it stands for (0 for
// none), its table element and the value it came from, either may be none.
struct Source {
    LONG layerId = 0;
    ComPtr<IDETable> table;
    ComPtr<IGPValue> value;
};

// A failed call gives 0, the same value that stands for no layer, so callers need no separate
// error path.
LONG LayerIdOf(IGPLayer* layer)
{
    LONG id = 0;
    return SUCCEEDED(layer->get_LayerID(&id)) ? id : 0;
}

LONG LayerIdOf(IGPTableView* view)
{
    LONG id = 0;
    return SUCCEEDED(view->get_LayerID(&id)) ? id : 0;
}

// Turns values into a flat list of sources. The utilities pointer is borrowed, not owned, so the
// object behind it must outlive the list.
class SourceList {
public:
    explicit SourceList(IGPUtilities4* utilities) : utilities_(utilities) {}

    std::vector<Source>& entries() noexcept { return entries_; }

    // A multi-value's values and a value table's first column, each in
    // order; any other value is one source.
    HRESULT Collect(IGPValue* value)
    {
        // Containers are opened by recursion, so nesting disappears and order is kept: a
        // multi-value holding A and a value table with rows B and C gives A, B, C. The first item
        // that fails ends the collection, and entries added before it stay in the list.
        if (auto list = QueryAs<IGPMultiValue>(value)) {
            LONG count = 0;
            RETURN_IF_FAILED(list->get_Count(&count));
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IGPValue> item;
                RETURN_IF_FAILED(list->get_Value(i, item.put()));
                RETURN_IF_FAILED(Collect(item.get()));
            }
            return S_OK;
        }
        if (auto table = QueryAs<IGPValueTable>(value)) {
            LONG count = 0;
            RETURN_IF_FAILED(table->get_RecordCount(&count));
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IGPValue> item;
                RETURN_IF_FAILED(table->GetValue(i, 0, item.put()));
                RETURN_IF_FAILED(Collect(item.get()));
            }
            return S_OK;
        }
        Source source;
        source.value = ComPtr<IGPValue>(value);
        // The kinds are tried in this order and the first match decides. A value that matches none
        // keeps only itself in the entry, and its table is looked up later from that value.
        if (auto layer = QueryAs<IGPLayer>(value)) {
            source.layerId = LayerIdOf(layer.get());
        } else if (auto variable = QueryAs<IGPVariable>(value)) {
            ComPtr<IGPValue> unpacked;
            // A variable that cannot be unpacked is no error here: its entry is still added, with
            // layer id 0 and no table.
            if (utilities_ && SUCCEEDED(utilities_->UnpackGPValue(value, unpacked.put())) && unpacked) {
                if (auto table = QueryAs<IDETable>(unpacked.get()))
                    source.table = std::move(table);
                else if (auto view = QueryAs<IGPTableView>(unpacked.get()))
                    source.layerId = LayerIdOf(view.get());
            }
        } else if (auto view = QueryAs<IGPTableView>(value)) {
            source.layerId = LayerIdOf(view.get());
        }
        // The entry is added even when neither a table nor a layer id was found, so that the later
        // lookup gets its chance and the value still shows in the XML.
        entries_.push_back(std::move(source));
        return S_OK;
    }

private:
    IGPUtilities4* utilities_;
    std::vector<Source> entries_;
};

// The table element behind a value, through the utilities object.
ComPtr<IDETable> ReportTableOf(IGPUtilities4* utilities, IUnknown* value)
{
    ComPtr<IUnknown> found;
    if (!utilities || !value || FAILED(utilities->GetReportDataSource(value, found.put())))
        return {};
    return QueryAs<IDETable>(found.get());
}

// The table element of the open map's layer or table for a path or name:
// its member's, else its dataset's.
ComPtr<IDETable> MapTableOf(IGPUtilities4* utilities, const std::wstring& text)
{
    if (!utilities || text.empty())
        return {};
    ComPtr<IDataset> member;
    ComPtr<IGPValue> dataset;
    BString asked(text);
    if (FAILED(utilities->GetMapMemberAndDatasetFromPath(asked.get(), member.put(), dataset.put())))
        return {};
    if (auto table = ReportTableOf(utilities, member.get()))
        return table;
    return ReportTableOf(utilities, dataset.get());
}

// No collection, a failed count and a true zero all give 0, so a caller can treat each of them as
// a table without usable fields.
LONG FieldCountOf(IFields* fields)
{
    LONG count = 0;
    return fields && SUCCEEDED(fields->get_FieldCount(&count)) ? count : 0;
}

ComPtr<IFields> FieldsOf(IDETable* table)
{
    ComPtr<IFields> fields;
    if (!table || FAILED(table->get_Fields(fields.put())))
        fields.reset();
    return fields;
}

// The last name of a catalog path, without its extension.
std::wstring BaseNameOf(std::wstring_view path)
{
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // kept. For C:\data\roads.shp the last backslash is at 7, the name is roads.shp, and cutting
    // at the point leaves roads.
    std::wstring_view name = path.substr(path.find_last_of(L"\\/") + 1);
    // Only the last point counts, so a.b.c becomes a.b. A point at position 0 is not taken as the
    // start of an extension, otherwise such a name would end up empty.
    if (const std::size_t point = name.find_last_of(L'.'); point != std::wstring_view::npos && point > 0)
        name = name.substr(0, point);
    return std::wstring(name);
}

std::wstring Escaped(std::wstring_view text)
{
    // The copy supplies the terminating null that c_str promises; a view alone need not end in
    // one.
    return EscapeXmlText(std::wstring(text).c_str());
}

// The source element of one entry, with its table's fields.
HRESULT WriteSource(const Source& source, std::wstring& text)
{
    BString valueText;
    // A value that cannot give its text is written with an empty value attribute instead of ending
    // the request.
    if (source.value && FAILED(source.value->GetAsText(valueText.put())))
        valueText = BString();
    // The start tag is left open here because the path attribute may still follow; each branch
    // below closes it.
    text += L"<source value='" + Escaped(valueText.view()) + L"' layer_id='" + std::to_wstring(source.layerId) +
            L"'";
    if (!source.table) {
        text += L"></source>";
        return S_OK;
    }
    if (auto element = QueryAs<IDataElement>(source.table.get())) {
        BString path;
        RETURN_IF_FAILED(element->get_CatalogPath(path.put()));
        text += L" path='" + Escaped(path.view()) + L"'";
    }
    text += L">";
    ComPtr<IFields> fields = FieldsOf(source.table.get());
    const LONG count = FieldCountOf(fields.get());
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        RETURN_IF_FAILED(fields->get_Field(i, field.put()));
        BString name;
        LONG type = 0;
        LONG length = -1;
        // A missing field still gets its element, with an empty name, type 0 and length -1. For a
        // field that exists, a failed name is tolerated, but a failed type or length ends the
        // request.
        if (field) {
            if (FAILED(field->get_Name(name.put())))
                name = BString();
            RETURN_IF_FAILED(field->get_Type(&type));
            if (type == 4)
                RETURN_IF_FAILED(field->get_Length(&length));
        }
        // Only type 4 carries its real length: a type 4 field of length 50 gives length='50',
        // while a field of another type gives length='-1'.
        text += L"<field name='" + Escaped(name.view()) + L"' type='" + std::to_wstring(type) + L"' length='" +
                std::to_wstring(type == 4 ? length : -1) + L"'/>";
    }
    text += L"</source>";
    return S_OK;
}

} // namespace

GPFieldMappingType::GPFieldMappingType(IUnknown* outer) : DataType(outer), utilities_(ThreadUtilities()) {}

HRESULT GPFieldMappingType::GetValueSupportXML(IGPValue* value, IUnknown* context, BSTR* xml)
{
    CLEAR_OUT_OR_RETURN(xml);
    auto mapping = QueryAs<IGPFieldMappingImpl>(value);
    RETURN_HR_IF_NULL(E_FAIL, mapping);
    return Boundary([&]() -> HRESULT {
        VARIANT_BOOL fixed = VARIANT_FALSE;
        RETURN_IF_FAILED(mapping->get_FixedFieldMaps(&fixed));
        ComPtr<IArray> copies;
        RETURN_IF_FAILED(mapping->GetTableCopies(copies.put()));
        std::wstring text = L"<value-support schema_locked='";
        text += fixed ? L"1" : L"0";
        text += L"'>";

        SourceList sources(utilities_.get());
        // A context that is not an array counts as having no dependencies, so the mapping's own
        // tables are used further down.
        auto dependencies = QueryAs<IArray>(context);
        LONG dependencyCount = 0;
        if (dependencies)
            RETURN_IF_FAILED(dependencies->get_Count(&dependencyCount));
        for (LONG i = 0; i < dependencyCount; ++i) {
            ComPtr<IUnknown> item;
            RETURN_IF_FAILED(dependencies->get_Element(i, item.put()));
            ComPtr<IGPValue> unpacked;
            RETURN_IF_FAILED(UnpackValue(QueryAs<IGPValue>(item.get()).get(), unpacked.put()));
            if (!unpacked)
                continue;
            // These kinds go through Collect and are listed even if no table is ever found for
            // them. Other values are listed only when a table turns up right here.
            if (QueryAs<IDataElement>(unpacked.get()) || QueryAs<IGPMultiValue>(unpacked.get()) ||
                QueryAs<IGPValueTable>(unpacked.get())) {
                RETURN_IF_FAILED(sources.Collect(unpacked.get()));
                continue;
            }
            ComPtr<IDETable> table;
            auto raster = QueryAs<IGPRasterLayer2>(unpacked.get());
            LONG bands = 0;
            // The else belongs to the whole band test. Once a raster reports at least one band,
            // only the raster service is asked, and if that gives no table the value is left out.
            if (raster && SUCCEEDED(raster->get_BandCount(&bands)) && bands >= 1) {
                ComPtr<IRasterService> service;
                ComPtr<IUnknown> found;
                if (SUCCEEDED(OxCreateInstance(CLSID_RasterService, service)) && service &&
                    SUCCEEDED(service->GetTableDataElement(unpacked.get(), found.put())))
                    table = QueryAs<IDETable>(found.get());
            } else {
                table = ReportTableOf(utilities_.get(), unpacked.get());
            }
            if (table)
                sources.entries().push_back({0, std::move(table), unpacked});
        }

        // The test is on the entries, not on the dependency count, so dependencies that produced
        // no source also lead to the table copies.
        if (sources.entries().empty()) {
            LONG count = 0;
            if (copies)
                RETURN_IF_FAILED(copies->get_Count(&count));
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IUnknown> copy;
                RETURN_IF_FAILED(copies->get_Element(i, copy.put()));
                RETURN_IF_FAILED(sources.Collect(QueryAs<IGPValue>(copy.get()).get()));
            }
        }

        // The loop works by reference because it fills in the entry's table before writing it.
        for (Source& source : sources.entries()) {
            if (!source.table && source.value) {
                // The value itself is asked first. Only if that gives no table is its text tried
                // as a path or name in the open map.
                source.table = ReportTableOf(utilities_.get(), source.value.get());
                BString valueText;
                if (!source.table && SUCCEEDED(source.value->GetAsText(valueText.put())) && !valueText.empty())
                    source.table = MapTableOf(utilities_.get(), std::wstring(valueText.view()));
            }
            // A table without fields borrows them from elsewhere: first from the map member named
            // like its path, so C:\data\roads.shp asks for roads, then from the decoded table view
            // of the value. Without a path the name is empty and MapTableOf gives nothing.
            if (source.table && FieldCountOf(FieldsOf(source.table.get()).get()) == 0) {
                BString path;
                auto element = QueryAs<IDataElement>(source.table.get());
                if (element && FAILED(element->get_CatalogPath(path.put())))
                    path = BString();
                ComPtr<IFields> found = FieldsOf(MapTableOf(utilities_.get(), BaseNameOf(path.view())).get());
                if (FieldCountOf(found.get()) == 0 && source.value) {
                    ComPtr<IUnknown> decoded;
                    if (SUCCEEDED(GPCoreUtils::DecodeTableView(utilities_.get(), source.value.get(), decoded.put())))
                        found = FieldsOf(QueryAs<IDETable>(decoded.get()).get());
                }
                // The borrowed fields are put on the table element the entry holds, because
                // WriteSource reads the fields from there. If the put fails, the source is written
                // with whatever fields the element reports.
                if (FieldCountOf(found.get()) != 0)
                    (void)source.table->putref_Fields(found.get());
            }
            RETURN_IF_FAILED(WriteSource(source, text));
        }
        text += L"</value-support>";
        return CopyToBstr(text, xml);
    });
}

} // namespace kavo
