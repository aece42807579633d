// Chains of model variables, element references, parameters and
// environments, cycles among them included, built from bytes; one of the
// utilities object's element operations runs over one element of them. No
// crash, no leak, no endless walk: only the documented statuses, an
// unpacked value that is one of the chain's, and nothing written by a
// walk that failed.
#include "FuzzTarget.h"
#include "RowFuzzing.h"

#include "elemfound/IGPVariable.h"
#include "framework/GPEnvironment.h"
#include "framework/GPParameter.h"
#include "oxbase/IGPValue.h"
#include "toolrunner/ElementFlag.h"
#include "toolrunner/IGPParameter.h"
#include "values/GPString.h"
#include "veltraxis/IGPEnvironment.h"
#include "veltraxis/IGPUtilities.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace {

// A node of a chain: a value, and also a variable and an element reference
// when its kind says so. It holds another node, or nothing, or itself.
class Node final : public IGPVariable, public IGPValue, public IGPElementFlag {
public:
    Node(bool variable, bool reference) : variable_(variable), reference_(reference) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IUnknown::iid || iid == IGPValue::iid)
            *object = static_cast<IGPValue*>(this);
        else if (iid == IGPVariable::iid && variable_)
            *object = static_cast<IGPVariable*>(this);
        else if (iid == IGPElementFlag::iid && reference_)
            *object = static_cast<IGPElementFlag*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT get_Name(BSTR* name) override { return CopyToBstr(L"n", name); }
    HRESULT put_Name(BSTR) override { return S_OK; }
    HRESULT get_Value(IGPValue** value) override { return held_.copy_to(value); }
    HRESULT putref_Value(IGPValue* value) override
    {
        held_ = ComPtr<IGPValue>(value);
        ++writes;
        return S_OK;
    }
    HRESULT get_DataType(IGPDataType**) override { return E_NOTIMPL; }
    HRESULT putref_DataType(IGPDataType*) override { return S_OK; }
    HRESULT get_Derived(VARIANT_BOOL* derived) override
    {
        if (!derived)
            return E_POINTER;
        *derived = derivedFlag;
        return S_OK;
    }
    HRESULT put_Derived(VARIANT_BOOL) override { return S_OK; }
    HRESULT IsEmpty(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT Empty() override { return E_NOTIMPL; }
    HRESULT GetAsText(BSTR* text) override { return CopyToBstr(inlineText ? L"%x%" : L"n", text); }
    HRESULT SetAsText(BSTR, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT SerializeJSONObject(BSTR*) override { return E_NOTIMPL; }
    HRESULT DeserializeJSONObject(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Flag(SHORT* flag) override
    {
        if (!flag)
            return E_POINTER;
        *flag = 0;
        return S_OK;
    }

    void Hold(IGPValue* value) { held_ = ComPtr<IGPValue>(value); }
    // Breaks the links, cycles too, so that every node can go.
    void Drop() { held_ = nullptr; }

    VARIANT_BOOL derivedFlag = VARIANT_FALSE;
    bool inlineText = false;
    int writes = 0;

private:
    virtual ~Node() = default;

    std::atomic<ULONG> refs_{1};
    bool variable_;
    bool reference_;
    ComPtr<IGPValue> held_;
};

template <class I, class T>
ComPtr<I> NewOf()
{
    auto* made = new T(nullptr);
    auto face = QueryAs<I>(made->NonDelegatingUnknown());
    made->Release();
    return face;
}

} // namespace

// Input: a count byte, then per node a kind byte (bit 0 variable, bit 1
// reference, bit 2 derived, bit 3 inline text) and a link byte (the node it
// holds, past the count: nothing, or at the count: itself); then the
// carrier byte (0 the node, 1 a parameter, 2 an environment holding it),
// the operation byte (unpack, write, derived) and the node it starts at.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    seeds.Add(Bytes{1, 0, 9, 0, 0, 0});            // a plain value
    seeds.Add(Bytes{2, 3, 1, 0, 9, 1, 0, 0});      // a reference to a value, through a parameter
    seeds.Add(Bytes{2, 3, 1, 3, 0, 0, 0, 0});      // two references holding each other
    seeds.Add(Bytes{2, 1, 1, 1, 9, 2, 1, 0});      // a variable of a variable in an environment, written
    seeds.Add(Bytes{2, 5, 1, 9, 9, 0, 2, 0});      // a derived variable of a value
    seeds.Add(Bytes{1, 1, 0, 1, 1, 0});            // a variable of itself, written through a parameter
    seeds.Add(Bytes{3, 11, 1, 1, 2, 0, 0, 0, 2, 0}); // an inline text down a chain
    // The kind bits of a node: variable, parameter, derived, inline text.
    for (std::uint8_t kind : {1, 2, 3, 4, 5, 8, 9, 11, 15})
        seeds.Word(Bytes{kind});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzztarget::ByteReader bytes(data, size);
    const std::size_t count = 1 + bytes.Byte() % 8;
    std::vector<ComPtr<Node>> nodes;
    std::vector<std::uint8_t> links;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t kind = bytes.Byte();
        auto node = ComPtr<Node>::attach(new Node((kind & 1) != 0, (kind & 2) != 0));
        node->derivedFlag = (kind & 4) ? VARIANT_TRUE : VARIANT_FALSE;
        node->inlineText = (kind & 8) != 0;
        nodes.push_back(std::move(node));
        links.push_back(bytes.Byte());
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t link = links[i];
        if (link < count)
            nodes[i]->Hold(static_cast<IGPValue*>(nodes[link].get()));
        else if (link == count)
            nodes[i]->Hold(static_cast<IGPValue*>(nodes[i].get()));
    }
    const std::uint8_t carrier = bytes.Byte() % 3;
    const std::uint8_t operation = bytes.Byte() % 3;
    Node* start = nodes[bytes.Byte() % count].get();

    ComPtr<IUnknown> element(static_cast<IGPValue*>(start));
    if (carrier == 1) {
        auto parameter = NewOf<IGPParameterEdit, kavo::GPParameter>();
        FUZZ_CHECK(parameter && parameter->putref_Value(static_cast<IGPValue*>(start)) == S_OK);
        element = ComPtr<IUnknown>(parameter.get());
    } else if (carrier == 2) {
        auto environment = NewOf<IGPEnvironment, kavo::GPEnvironment>();
        FUZZ_CHECK(environment && environment->putref_Value(static_cast<IGPValue*>(start)) == S_OK);
        element = ComPtr<IUnknown>(environment.get());
    }

    // The utilities object for the process, as the row targets make it.
    IGPUtilities4* utilities = rowfuzzing::Utilities();
    if (operation == 0) {
        ComPtr<IGPValue> value;
        const HRESULT status = utilities->UnpackGPValue(element.get(), value.put());
        FUZZ_CHECK(status == S_OK || status == E_FAIL);
        FUZZ_CHECK(SUCCEEDED(status) || !value);
        bool known = !value;
        for (const auto& node : nodes)
            known = known || IsSameObject(value.get(), static_cast<IGPValue*>(node.get()));
        FUZZ_CHECK(known);
    } else if (operation == 1) {
        auto written = NewOf<IGPValue, kavo::GPString>();
        const HRESULT status = utilities->SetValueOfElement(written.get(), element.get());
        FUZZ_CHECK(status == S_OK || status == E_FAIL);
        int writes = 0;
        for (const auto& node : nodes)
            writes += node->writes;
        FUZZ_CHECK(writes <= 1);
        FUZZ_CHECK(SUCCEEDED(status) || writes == 0);
    } else {
        VARIANT_BOOL derived = 7;
        const HRESULT status = utilities->IsElementValueDerived(element.get(), &derived);
        FUZZ_CHECK(status == S_OK || status == E_FAIL);
        FUZZ_CHECK(derived == VARIANT_TRUE || derived == VARIANT_FALSE);
    }
    for (const auto& node : nodes)
        node->Drop();
    return 0;
}
