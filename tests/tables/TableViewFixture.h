// What the table view tests share: the table view, subtype table and field
// info classes with the utilities doubles, whose MakeDataElement makes the
// platform's table element of a path; and a folder with a CSV table and a
// GeoPackage table written with GDAL.
#pragma once

#include "com/com_ptr.h"
#include "support/ScopedClassList.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "toolrunner/IGPTableView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kavo::testing {

class TableViewTest : public ::testing::Test {
protected:
    TableViewTest();
    void SetUp() override;
    void TearDown() override;

    // "<folder>/roads.csv" (name, lanes) and "<folder>/city.gpkg/parcels"
    // (fid, owner, area).
    std::wstring CsvPath() const;
    std::wstring GeoPackagePath() const;

    // A new table view set from the text.
    static ComPtr<IGPTableView> ViewOf(const std::wstring& text);

    ScopedValueClasses values_;
    ScopedUtilitiesDoubles doubles_;

private:
    std::filesystem::path folder_;
    ScopedClassList classes_;
};

} // namespace kavo::testing
