// Doubles of what the expression types look at in their inputs: sources
// that answer the layer, table view, table element, dataset, raster and
// element faces a test asks for; data types of a given name; value tables
// of given records; the document repository; and real field collections.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "storefound/IField.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace kavo::testing {

enum SourceFace : unsigned {
    kLayerSource = 1u << 0,        // IGPLayer
    kTableViewSource = 1u << 1,    // IGPTableView
    kTableElementSource = 1u << 2, // IDEGdbTable7
    kDataElementSource = 1u << 3,  // IDataElement
    kDatasetSource = 1u << 4,      // IDEDataset4
    kRasterSource = 1u << 5,       // IDERasterBand
    kElementImplSource = 1u << 6,  // IDataElementImpl
    kFlaggedSource = 1u << 7,      // IGPElementFlag
};

struct SourceSpec {
    unsigned faces = 0;
    // IGPValue: the data type (none: get_DataType fails), text, emptiness.
    ComPtr<IGPDataType> type;
    std::wstring text;
    bool empty = false;
    // IGPLayer and IGPTableView
    LONG layerId = -1;
    ComPtr<IUnknown> connection;
    // IDEGdbTable7, IDataElement, IDataElementImpl (a full name or none),
    // IGPElementFlag
    ComPtr<IFields> fields;
    std::wstring catalogPath;
    bool hasFullName = false;
    SHORT flag = 0;
};

ComPtr<IGPValue> MakeSource(SourceSpec spec);

// A data type named name; it finds a value valid when the value answers
// valueInterface.
ComPtr<IGPDataType> TypeNamed(const wchar_t* name, REFIID valueInterface);

// A value table of the records (each a list of cells, in column order).
ComPtr<IGPValue> ValueTableOf(std::vector<std::vector<ComPtr<IUnknown>>> records);

// A document repository that knows the map layers of these identifiers.
ComPtr<IUnknown> RepositoryKnowing(std::initializer_list<LONG> layerIds);

// A data connection of the kind whose layers outside a map are described
// by their data.
ComPtr<IUnknown> SourceKindConnection();

// A real field collection with Double fields of these names.
ComPtr<IFields> FieldsNamed(std::initializer_list<const wchar_t*> names);

} // namespace kavo::testing
