/*
 * Holds the parts of the unit values that do not depend on the kind: printing the number, reading
 * number-and-unit text, and choosing the XML namespace and unit spelling. ReadUnitText only fills
 * a record and sets message codes; the value changes when its caller applies that record.
 */
#include "values/UnitValue.h"

#include "elemfound/XmlConstants.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "oxbase/XmlNamespaceUtil.h"
#include "veltraxis/IGPParseString.h"

namespace kavo {

HRESULT UnitNumberText(double value, std::wstring& text)
{
    Variant number = Variant::FromR8(value);
    RETURN_IF_FAILED(number.ChangeType(VT_BSTR));
    text = BstrView(number.get().bstrVal);
    return S_OK;
}

HRESULT ReadUnitText(BSTR text, const UnitNameIndex& names, LONG numberMessage, LONG unitMessage,
                     IGPMessage* message, UnitTextRead& read)
{
    ComPtr<IGPParseString2> parser;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPParseString, parser));
    RETURN_IF_FAILED(parser->SetString(text, BString(L" ").get()));

    BString first;
    if (FAILED(parser->NextToken(first.put())) || first.empty()) {
        SetMessageError(message, numberMessage);
        return S_FALSE;
    }
    // A leading "#" stands for a number left as it is.
    if (first.view().front() != L'#') {
        // Names are tried before numbers, so "Feet" never reaches StringToDouble.
        bool found = false;
        const LONG code = names.FindCode(first.view(), found);
        if (found) {
            // A unit name alone: an empty value that carries the unit.
            read.empties = true;
            read.hasUnits = true;
            read.units = code;
            return S_FALSE;
        }
        double number = 0;
        if (FAILED(parser->StringToDouble(first.get(), &number))) {
            SetMessageError(message, numberMessage);
            return S_FALSE;
        }
        read.hasNumber = true;
        read.number = number;
    }

    BString second;
    // Without a second token, a number already read still stands and the units stay as they were.
    if (FAILED(parser->NextToken(second.put())))
        return S_FALSE;
    bool found = false;
    read.units = names.FindCode(second.view(), found);
    read.hasUnits = true;
    // An unknown unit still counts as read: "5 foo" yields the number 5, units 0, the unit message
    // and S_OK.
    if (!found)
        SetMessageError(message, unitMessage);
    return S_OK;
}

std::wstring UnitXmlNamespace(IXMLSerializeData* data, bool documentNamespace)
{
    return documentNamespace ? XmlNamespaceUtil::GetDocumentNamespace(data) : std::wstring(c_xml_ns_kavo);
}

bool WritesTableName(const std::wstring& documentNamespace, bool readsTableNames)
{
    // A kind that does not read table names never writes them, whatever the namespace.
    return readsTableNames && String(documentNamespace).EqualsNoCase(c_xml_ns_kavo_90);
}

} // namespace kavo
