// The platform's data elements answer the parts of their catalog path and
// keep their retrieval marks.
#include "support/DataFixtures.h"

#include "elemfound/DataElement.h"
#include "oxbase/BString.h"
#include "elemfound/GPValue.h"

#include <gtest/gtest.h>

namespace {

using namespace kavo::testing;

// Opens the roads element of the sample file geodatabase and reads its folder, file and base name,
// then puts another catalog path on the same element and reads the parts again. The second round
// shows that the parts follow the current path.
TEST(ElementPathPartsTest, AnElementOfRealDataAnswersItsPathPartsAndMarks)
{
    const SampleData& samples = Samples();
    auto value = ElementOfPath(samples.fileGdb + L"/roads");
    ASSERT_TRUE(value);
    auto element = QueryAs<IDataElement>(value.get());
    ASSERT_TRUE(element);
    BString catalogPath, folder, file, base;
    ASSERT_EQ(S_OK, element->get_CatalogPath(catalogPath.put()));
    EXPECT_EQ(S_OK, element->GetPath(folder.put()));
    EXPECT_EQ(S_OK, element->GetFile(file.put()));
    EXPECT_EQ(S_OK, element->GetBaseName(base.put()));
    EXPECT_EQ(L"roads", file.view());
    EXPECT_EQ(L"roads", base.view());
    // Compared as a prefix of the catalog path, so the check holds wherever the samples lie.
    EXPECT_EQ(catalogPath.view().substr(0, folder.view().size()), folder.view());

    // A file's base name loses its extension; the marks keep what is set.
    BString shape(L"C:\\data\\wells.v2.shp");
    ASSERT_EQ(S_OK, element->put_CatalogPath(shape.get()));
    element->GetPath(folder.put());
    element->GetBaseName(base.put());
    EXPECT_EQ(L"C:\\data", folder.view());
    // Only the last extension goes; the earlier dot stays in the name.
    EXPECT_EQ(L"wells.v2", base.view());
    VARIANT_BOOL metadata = VARIANT_TRUE, full = VARIANT_TRUE;
    EXPECT_EQ(S_OK, element->put_MetadataRetrieved(VARIANT_TRUE));
    // The two marks get opposite values, so a shared store would show. As full starts out true,
    // reading false proves the getter wrote it.
    EXPECT_EQ(S_OK, element->put_FullPropsRetrieved(VARIANT_FALSE));
    EXPECT_EQ(S_OK, element->get_MetadataRetrieved(&metadata));
    EXPECT_EQ(S_OK, element->get_FullPropsRetrieved(&full));
    EXPECT_EQ(VARIANT_TRUE, metadata);
    EXPECT_EQ(VARIANT_FALSE, full);
    EXPECT_EQ(E_POINTER, element->get_MetadataRetrieved(nullptr));
}

} // namespace
