// Display paths of map members: the walk through nested layer containers
// selects nothing and leaves both outs null.
#include "oxbase/BString.h"
#include "server/Unknown.h"
#include "storefound/ITable.h"
#include "support/UtilitiesObjectFixture.h"
#include "viewfound/MapEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// A group of layers that counts how often its children are asked for.
class Group final : public Unknown, public IMELayerContainer, public IDataset {
    KAVO_INTERFACES(Group, IMELayerContainer, IDataset)

public:
    Group() : Unknown(nullptr) {}
    HRESULT get_LayerCount(LONG* count) override
    {
        *count = static_cast<LONG>(children.size());
        return S_OK;
    }
    HRESULT get_Layer(LONG index, IUnknown** layer) override
    {
        ++asked;
        children.at(static_cast<size_t>(index))->AddRef();
        *layer = children[static_cast<size_t>(index)]->NonDelegatingUnknown();
        return S_OK;
    }
    HRESULT get_Name(BSTR* name) override { return BString(L"Group").copy_to(name); }
    HRESULT get_FullName(IName** name) override
    {
        *name = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }
    std::vector<ComPtr<Group>> children;
    int asked = 0;

private:
    ~Group() override = default;
};

TEST_F(UtilitiesObjectTest, DisplayInfoForPathsWalksNestedGroupsAndSelectsNothing)
{
    auto object = Object();
    auto top = ComPtr<Group>::attach(new Group);
    auto inner = ComPtr<Group>::attach(new Group);
    inner->children.push_back(ComPtr<Group>::attach(new Group));
    top->children.push_back(inner);
    IUnknown* result = reinterpret_cast<IUnknown*>(1);
    IUnknown* second = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(S_FALSE, object->GetDisplayInfoForPaths(BString(L"Roads").get(), BString(L"Map").get(),
                                                      top->NonDelegatingUnknown(), &result, &second));
    EXPECT_EQ(nullptr, result);
    EXPECT_EQ(nullptr, second);
    EXPECT_EQ(1, top->asked);
    EXPECT_EQ(1, inner->asked);
    EXPECT_EQ(S_FALSE, object->GetDisplayInfoForPaths(nullptr, nullptr, nullptr, &result, nullptr));
    EXPECT_EQ(E_POINTER, object->GetDisplayInfoForPaths(nullptr, nullptr, top->NonDelegatingUnknown(), nullptr,
                                                        &second));
}

} // namespace
