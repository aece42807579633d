// The document model's data connection as a standard connection: the
// standard face and the parts face share two method names but answer
// apart; a copy answers the same.
#include "com/unknown.h"
#include "com/variant.h"
#include "docmodel/DataConnection.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "storefound/WorkspaceVersioning.h"
#include "viewfound/Tavrin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct StandardAnswers {
    std::wstring text;
    LONG factory = 0;
    std::wstring dataset;
    LONG type = 0;
    HRESULT typeStatus = E_FAIL;
};

StandardAnswers AnswersOf(IUnknown* object)
{
    StandardAnswers answers;
    auto standard = QueryAs<IStandardDataConnection>(object);
    EXPECT_TRUE(standard);
    if (!standard)
        return answers;
    BString text, dataset;
    EXPECT_EQ(S_OK, standard->get_WorkspaceConnectionString(text.put()));
    EXPECT_EQ(S_OK, standard->get_WorkspaceFactory(&answers.factory));
    EXPECT_EQ(S_OK, standard->get_DatasetName(dataset.put()));
    answers.typeStatus = standard->get_DatasetType(&answers.type);
    answers.text = text.str();
    answers.dataset = dataset.str();
    return answers;
}

ComPtr<ICIMDataConnection> NewConnection()
{
    ComPtr<ICIMDataConnection> connection;
    EXPECT_EQ(S_OK, CreateDataConnection(BString(L"/data/city.gpkg").get(), BString(L"roads").get(),
                                         connection.put()));
    return connection;
}

// Without parts the workspace path stands for the connection text, and the
// factory and type are none (the type S_FALSE); the parts face still gives
// its own empty text and -1 as a value. Given parts, both faces tell them.
TEST(StandardDataConnectionTest, TheConnectionAnswersItselfAndItsFacesAnswerApart)
{
    auto connection = NewConnection();
    StandardAnswers answers = AnswersOf(connection.get());
    EXPECT_EQ(L"/data/city.gpkg", answers.text);
    EXPECT_EQ(-1, answers.factory);
    EXPECT_EQ(L"roads", answers.dataset);
    EXPECT_EQ(S_FALSE, answers.typeStatus);
    EXPECT_EQ(-1, answers.type);

    auto parts = QueryAs<ICIMDataConnectionParts>(connection.get());
    ASSERT_TRUE(parts);
    BString own;
    LONG type = 0;
    EXPECT_EQ(S_OK, parts->get_WorkspaceConnectionString(own.put()));
    EXPECT_TRUE(own.empty());
    EXPECT_EQ(S_OK, parts->get_DatasetType(&type));
    EXPECT_EQ(-1, type);

    // The source face hands out the connection itself.
    ComPtr<IUnknown> viaSource;
    ASSERT_EQ(S_OK, QueryAs<ICIMStandardConnectionSource>(connection.get())->get_StandardConnection(viaSource.put()));
    EXPECT_TRUE(IsSameObject(connection.get(), viaSource.get()));
    EXPECT_EQ(E_POINTER, QueryAs<IStandardDataConnection>(connection.get())->get_DatasetType(nullptr));

    ASSERT_EQ(S_OK, parts->put_WorkspaceConnectionString(BString(L"DATABASE=/data/city.gpkg").get()));
    ASSERT_EQ(S_OK, parts->put_DatasetType(5));
    ASSERT_EQ(S_OK, parts->put_WorkspaceFactoryType(BString(L"filegdb").get(), nullptr));
    answers = AnswersOf(connection.get());
    EXPECT_EQ(L"DATABASE=/data/city.gpkg", answers.text);
    EXPECT_EQ(1, answers.factory);
    EXPECT_EQ(S_OK, answers.typeStatus);
    EXPECT_EQ(5, answers.type);
    // The platform reads the same text through the parts.
    BString read;
    EXPECT_EQ(S_OK, Tavrin::GetWorkspaceConnectionFromDataConnection(connection.get(), read.put()));
    EXPECT_EQ(L"DATABASE=/data/city.gpkg", read.str());

    // A copy answers the same, and changing the copy leaves the original.
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(connection.get())->Clone(copy.put()));
    answers = AnswersOf(copy.get());
    EXPECT_EQ(L"DATABASE=/data/city.gpkg", answers.text);
    EXPECT_EQ(5, answers.type);
    EXPECT_EQ(1, answers.factory);
    ASSERT_EQ(S_OK, QueryAs<ICIMDataConnectionParts>(copy.get())->put_DatasetType(-1));
    EXPECT_EQ(S_FALSE, AnswersOf(copy.get()).typeStatus);
    EXPECT_EQ(5, AnswersOf(connection.get()).type);
}

} // namespace
