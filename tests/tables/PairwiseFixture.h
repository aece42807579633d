// What the pairwise weights table's tests share: the classes the value and
// its type create by class identifier, a new table, its reading of a text
// and what it then holds, in short texts that compare in one line.
#pragma once

#include "com/com_ptr.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "oxbase/DoubleArray.h"
#include "oxbase/StringArrayObject.h"
#include "tables/GPPairwiseWeightsTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pairwise_test {

class PairwiseTest : public ::testing::Test {
public:
    PairwiseTest();

    // A new, empty table.
    static ComPtr<IGPPairwiseWeightsTable> NewTable();
    // A new table that has read the text; fails the test unless SetAsText
    // answers S_OK with a message of code 0.
    static ComPtr<IGPPairwiseWeightsTable> TableOf(const std::wstring& text);
    // SetAsText, then the status the table reports.
    static LONG Read(IGPPairwiseWeightsTable* table, const std::wstring& text);
    static LONG Status(IGPPairwiseWeightsTable* table);
    static std::wstring ErrorArgument(IGPPairwiseWeightsTable* table);
    // The variables as "name value weight" and the comparisons as they are
    // handed out as "first second value", each joined by "; ", numbers in
    // the shortest form that reads back.
    static std::wstring Variables(IGPPairwiseWeightsTable* table);
    static std::wstring Comparisons(IGPPairwiseWeightsTable* table);
    // The string array of the texts, the double array of the numbers.
    static ComPtr<IStringArray> Strings(const std::vector<std::wstring>& texts);
    static ComPtr<IDoubleArray> Doubles(const std::vector<double>& values);
    static std::vector<double> Numbers(IDoubleArray* array);

private:
    kavo::testing::ScopedValueClasses values_;
    kavo::testing::ScopedUtilitiesDoubles utilities_;
    kavo::testing::ScopedClass table_;
    kavo::testing::ScopedClass type_;
};

std::wstring NumberText(double value);

} // namespace pairwise_test
