// What the graph and graph data table tests share: the graph family's
// classes with the table view, layer and composite types, the thread's
// data type factory over the utilities doubles (whose MakeDataElement makes
// the platform's table element of a path), and a folder with a CSV table
// and a GeoPackage table written with GDAL under awkward names.
#pragma once

#include "charting/GraphObjects.h"
#include "com/com_ptr.h"
#include "oxbase/IGPValue.h"
#include "support/ScopedClass.h"
#include "support/ScopedClassList.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "toolrunner/IGPDataTable.h"
#include "veltraxis/IGPGraph.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kavo::testing {

class GraphTest : public ::testing::Test {
protected:
    GraphTest();
    void SetUp() override;
    void TearDown() override;

    // "<folder>/Straßen Süd.csv" (name, lanes; a name beyond ASCII) and
    // "<folder>/city & co.gpkg/parcels" (owner, area; one row).
    std::wstring CsvPath() const;
    std::wstring GeoPackagePath() const;

    // A new graph data table read from the text; the status and a message
    // are checked by the caller through Read.
    static ComPtr<IGPValue> NewTable();
    static HRESULT Read(IGPValue* value, const std::wstring& text);
    static std::wstring Text(IGPValue* value);
    // The chart the table keeps in its metadata, read back.
    static ComPtr<IGraphContent> StoredChart(IGPDataTable* table);
    static bool Equal(IUnknown* a, IUnknown* b);

    ScopedValueClasses values_;
    ScopedUtilitiesDoubles doubles_;

private:
    std::filesystem::path folder_;
    ScopedClassList classes_;
    ScopedClass factory_;
};

} // namespace kavo::testing
