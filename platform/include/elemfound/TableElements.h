// The data element core library's table and dataset elements, as the
// expression types read them: a table element's fields, a dataset
// element's kind and an element's full name. Only the operations callers in
// this tree use are declared; they bind by name until the data element
// values settle their places.
#pragma once

#include "com/unknown.h"
#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "veltraxis/ValueInterfaces.h"

struct IFields;
struct IName;

// The element's own side.
struct IDataElementImpl : IUnknown {
    static constexpr IID iid = MakeGuid("{8A0EDD7A-516E-4615-A613-8A36C65145E8}");
    // The name object of the element's data; null when it has none.
    virtual HRESULT get_FullName(IName** name) = 0;

protected:
    ~IDataElementImpl() = default;
};
