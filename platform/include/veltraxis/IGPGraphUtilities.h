// The utilities object's graph face: graph values, graph files and the graph
// tables it keeps.
// Slot numbers count IUnknown's three; veltraxis/FaceSlots.h tells how a list
// is read.
#pragma once

#include "veltraxis/FaceSlots.h"
#include "veltraxis/UtilitiesTypes.h"

#define VELTRAXIS_IGPGRAPHUTILITIES_SLOTS(SLOT, ANSWER, NULL_OUT) \
    SLOT(3, CreateGraphFromFile, (BSTR path, IGPGraph** graph)) \
    SLOT(4, CreateGraphValue, (IUnknown* graphObject, IGPGraph** graph)) \
    SLOT(5, CopyGraphData, (IUnknown* source, IGPGraphDataTable** table)) \
    SLOT(6, WriteGraphData, (IUnknown* source, VARIANT* serialized)) \
    SLOT(7, LoadGraph, (VARIANT serialized, IUnknown** graphObject)) \
    SLOT(8, SaveGraph, (IUnknown* graphObject, VARIANT* serialized)) \
    SLOT(9, AddGraphTables, (IUnknown* graphObject)) \
    SLOT(10, AddGraphTablesEx, (IUnknown* graphObject, IGPGraph* graph)) \
    SLOT(11, RemoveGraphByName, (BSTR name)) \
    SLOT(12, RemoveGraph, (IUnknown* graphObject)) \
    SLOT(13, EnumGraphValues, (VARIANT_BOOL hostOnly, IEnumGPValue** graphs)) \
    SLOT(14, FindGraph, (BSTR name, IUnknown** graphObject, IGPGraph** graph)) \
    SLOT(15, MakeGraphOutputName, (IUnknown* container, BSTR suffix, LONG maxLength, IGPValue* value, IGPValue* output, BSTR* name, IGPGraph** graph))

VELTRAXIS_FACE(IGPGraphUtilities, "{7507B8E3-CBD0-4D02-B5E1-96C314D0DEE1}", VELTRAXIS_IGPGRAPHUTILITIES_SLOTS);

// The name test of the container a new graph output goes to: S_OK when the
// container already holds an item of the name.
struct IGPOutputNameTest : IUnknown {
    static constexpr IID iid = MakeGuid("{6D214B1D-D469-4EE1-8837-6427C2FFEB14}");
    virtual HRESULT TestName(BSTR name, LONG flags) = 0;

protected:
    ~IGPOutputNameTest() = default;
};
