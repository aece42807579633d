/*
 * Turns a stored function name back into its function and saves and restores that name with its
 * help. Open goes through the factory held by the name base; the help file and help context are
 * the state added here. Both the stream and the XML form put the base's part first and the help
 * after it, so the reading and writing methods must change together. The loading methods read the
 * help into temporary storage and take it over only when its reads have succeeded.
 */
#include "framework/GPFunctionName.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/UID.h"
#include "toolrunner/GPFunctionFactory.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

#include <new>

namespace kavo {
namespace {

// Save writes this number first and Load passes it to ReadStreamVersion, so a new layout needs a
// new number here and a branch in Load for the older ones.
constexpr SHORT kStreamVersion = 4;
// The newest version that carries the factory's identifier after the base's
// part, and the first that carries the help.
constexpr SHORT kLastVersionWithFactoryClass = 1;
constexpr SHORT kFirstVersionWithHelp = 3;

constexpr wchar_t kHelpFileElement[] = L"HelpFile";
constexpr wchar_t kHelpContextElement[] = L"HelpContext";

} // namespace

HRESULT GPFunctionName::Open(IUnknown** function)
{
    CLEAR_OUT_OR_RETURN(function);
    ResolveFactory();
    // The factory is held under a general interface, so it has to prove here that it can make
    // functions; a factory of another kind ends like a missing one.
    auto factory = QueryAs<IGPFunctionFactory>(factory_.get());
    RETURN_HR_IF_NULL(E_UNEXPECTED, factory);
    ComPtr<IUnknown> made;
    RETURN_IF_FAILED(Boundary([&] {
        BString name(name_.view());
        return factory->GetFunction(name.get(), made.put());
    }));
    // A factory that reports success but hands out nothing gives E_FAIL, so a caller never gets
    // success with a null function.
    RETURN_HR_IF_NULL(E_FAIL, made);
    return QueryTo<IUnknown>(made, function);
}

HRESULT GPFunctionName::RecordFactoryClass()
{
    auto factory = QueryAs<IGPFunctionFactory>(factory_.get());
    // Without a function factory there is nothing to ask; the identifier already recorded stays
    // and this still counts as success.
    if (!factory)
        return S_OK;
    ComPtr<IUID> clsid;
    RETURN_IF_FAILED(factory->get_CLSID(clsid.put()));
    factoryClass_ = std::move(clsid);
    return S_OK;
}

HRESULT GPFunctionName::get_HelpFile(BSTR* file)
{
    RETURN_IF_NULL_OUT(file);
    return helpFile_.CopyTo(file);
}

HRESULT GPFunctionName::put_HelpFile(BSTR file)
{
    RETURN_IF_FAILED(Boundary([&] {
        helpFile_ = String::FromBSTR(file);
        return S_OK;
    }));
    // Reached only after the text is stored, so a failed copy does not mark the name changed.
    SetModified();
    return S_OK;
}

HRESULT GPFunctionName::get_HelpContext(LONG* context)
{
    RETURN_IF_NULL_OUT(context);
    *context = helpContext_;
    return S_OK;
}

HRESULT GPFunctionName::put_HelpContext(LONG context)
{
    helpContext_ = context;
    SetModified();
    return S_OK;
}

// Everything is read into a fresh name, which this one takes only once every
// read has succeeded: a failed load leaves the name as it was.
HRESULT GPFunctionName::Load(IStream* stream)
{
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kStreamVersion, version));
    auto* fresh = new (std::nothrow) GPFunctionName(nullptr);
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, fresh);
    const auto keep = ComPtr<IUnknown>::attach(fresh->NonDelegatingUnknown());
    RETURN_IF_FAILED(fresh->GPName::Load(stream));
    if (version <= kLastVersionWithFactoryClass)
        RETURN_IF_FAILED(LoadObject(stream, {CLSID_UID}, fresh->factoryClass_));
    // Version 2 fails both version tests: it has neither factory identifier nor help, so the help
    // context stays at the fresh object's 0.
    if (version >= kFirstVersionWithHelp) {
        RETURN_IF_FAILED(fresh->helpFile_.Read(stream));
        RETURN_IF_FAILED(OxStreamRead(stream, fresh->helpContext_));
    }
    name_ = std::move(fresh->name_);
    displayName_ = std::move(fresh->displayName_);
    description_ = std::move(fresh->description_);
    category_ = std::move(fresh->category_);
    factoryClass_ = std::move(fresh->factoryClass_);
    // The factory held so far belonged to the old name and must not open the loaded one.
    factory_.reset();
    helpFile_ = std::move(fresh->helpFile_);
    helpContext_ = fresh->helpContext_;
    return LoadComplete();
}

HRESULT GPFunctionName::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_FAILED(WriteStreamVersion(stream, kStreamVersion));
    RETURN_IF_FAILED(GPName::Save(stream, clearDirty));
    RETURN_IF_FAILED(helpFile_.Write(stream));
    RETURN_IF_FAILED(OxStreamWrite(stream, helpContext_));
    return SaveComplete(clearDirty);
}

HRESULT GPFunctionName::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(SetXmlType(data, Identity.name));
    RETURN_IF_FAILED(GPName::Serialize(data));
    RETURN_IF_FAILED(XmlWriteString(data, kHelpFileElement, helpFile_));
    return XmlWriteLongAsDouble(data, kHelpContextElement, helpContext_);
}

HRESULT GPFunctionName::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPName::Deserialize(data));
    String helpFile;
    LONG helpContext = 0;
    // Both reads go to locals, so if the second fails the help file is not replaced alone.
    RETURN_IF_FAILED(XmlReadString(data, kHelpFileElement, helpFile));
    RETURN_IF_FAILED(XmlReadLong(data, kHelpContextElement, helpContext));
    helpFile_ = std::move(helpFile);
    helpContext_ = helpContext;
    return S_OK;
}

} // namespace kavo
