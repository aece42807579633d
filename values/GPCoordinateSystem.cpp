/*
 * Writes a coordinate system as text and reads one back by trying, in turn, a factory code, the
 * text itself, a named object and a catalog path.
 */
#include "values/GPCoordinateSystem.h"


namespace kavo {

GPCoordinateSystem::GPCoordinateSystem(IUnknown* outer)
    : SpatialReferenceValue(outer, Identity, 1)
{
}

HRESULT GPCoordinateSystem::GetAsText(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    // A reference that cannot export text leaves the result null, and the call still succeeds.
    const auto exported = QueryAs<ISpatialReferenceText>(spatialReference_.get());
    if (!exported)
        return S_OK;
    if (QueryAs<IUnknownCoordinateSystem>(spatialReference_.get()))
        return spatialReference_->get_Name(text);
    LONG count = 0;
    if (const auto second = QueryAs<ISpatialReferenceText2>(spatialReference_.get()))
        second->ExportToTextEx(0, -1, text, &count);
    else
        exported->ExportToText(text, &count);
    return S_OK;
}

HRESULT GPCoordinateSystem::SetAsText(BSTR text, IGPMessage** message)
{
    std::wstring stripped;
    RETURN_IF_FAILED(BeginReading(text, message, stripped));
    return Boundary([&]() -> HRESULT {
        SpatialReferenceFound found;
        LONG code = 0;
        // A text that is a code is settled here: even if the code finds nothing, the later
        // readings are not tried.
        if (srtext::AsFactoryCode(text, code)) {
            srtext::FromCode(code, found);
            return FinishReading(found, *message);
        }
        srtext::FromText(stripped, true, found);
        if (found.spatialReference)
            return FinishReading(found, *message);
        HRESULT decided = S_OK;
        // True means this reading has settled the outcome, held in decided; false lets the catalog
        // path have the last try.
        if (ReadNamedObject(text, *message, found, decided))
            return decided;
        srtext::FromCatalogPath(stripped, text, found);
        return FinishReading(found, *message);
    });
}

} // namespace kavo
