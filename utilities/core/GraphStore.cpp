/*
 * Turns a chart into bytes in a VARIANT and back, with a memory blob object behind the stream in
 * both directions. Saving works on a stream copy, so the caller's chart just lends its series data
 * for the time of the copy. Loading fills the blob from the VARIANT and lets the object stream
 * build the chart.
 */
#include "utilities/core/GraphStore.h"

#include "charting/GraphObjects.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/MemoryBlob.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "tables/CopyObjectThroughStream.h"

#include <vector>

namespace kavo {

HRESULT SaveGraphObject(IUnknown* graph, VARIANT* stored)
{
    RETURN_IF_NULL_OUT(stored);
    VariantInit(stored);
    auto content = QueryAs<IGraphContent>(graph);
    auto data = QueryAs<IGraphSeriesData>(graph);
    if (!content)
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        LONG count = 0;
        RETURN_IF_FAILED(content->get_SeriesCount(&count));
        std::vector<Variant> kept(static_cast<std::size_t>(count));
        // An empty Variant takes the place of the data, so the stream copy does not carry it; kept
        // holds entry i for series i until the data goes back.
        if (data)
            for (LONG i = 0; i < count; ++i) {
                data->get_SeriesData(i, kept[static_cast<std::size_t>(i)].put());
                data->put_SeriesData(i, Variant().get());
            }
        ComPtr<IUnknown> copy;
        const HRESULT copied = CopyObjectThroughStream(graph, copy.put());
        // Runs before the outcome of the copy is looked at, so a failed copy still gives the chart
        // its data back.
        if (data)
            for (LONG i = 0; i < count; ++i)
                data->put_SeriesData(i, kept[static_cast<std::size_t>(i)].get());
        // A success code without a copy becomes E_FAIL.
        if (!copy)
            return FAILED(copied) ? copied : E_FAIL;
        if (auto copyData = QueryAs<IGraphSeriesData>(copy.get()))
            RETURN_IF_FAILED(copyData->ExecuteCommand(BString(kGraphClearDataCommand).get()));
        ComPtr<IMemoryBlobVariant> blob;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_MemoryBlob, blob)) || !blob);
        auto stream = QueryAs<IStream>(blob.get());
        RETURN_HR_IF_NULL(E_FAIL, stream);
        RETURN_IF_FAILED(SaveObject(stream.get(), copy.get()));
        return blob->ExportToVariant(stored);
    });
}

HRESULT LoadGraphObject(const VARIANT& stored, IUnknown** graph)
{
    CLEAR_OUT_OR_RETURN(graph);
    ComPtr<IMemoryBlobVariant> blob;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_MemoryBlob, blob)) || !blob);
    RETURN_IF_FAILED(blob->ImportFromVariant(stored));
    auto stream = QueryAs<IStream>(blob.get());
    RETURN_HR_IF_NULL(E_FAIL, stream);
    static constexpr CLSID kChartClasses[] = {CLSID_GraphObject, CLSID_SpmGraphObject};
    ComPtr<IGraphContent> content;
    RETURN_IF_FAILED(LoadObject(stream.get(), std::span<const CLSID>(kChartClasses), content));
    return QueryTo<IUnknown>(content, graph);
}

} // namespace kavo
