// The parser of qualified table names: "db.owner.t" in its three parts,
// split at the dots from the right.
#include "storefound/DatasetOperations.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "oxbase/BString.h"

#include <string>

namespace storefound {
namespace {

class TableNameParser final : public platform::PlatformObject<ITableNameParser> {
public:
    HRESULT ParseTableName(BSTR qualified, BSTR* database, BSTR* owner, BSTR* table) override
    {
        RETURN_HR_IF(E_POINTER, !database || !owner || !table);
        *database = *owner = *table = nullptr;
        return kavo::Boundary([&]() -> HRESULT {
            std::wstring_view rest = BstrView(qualified);
            std::wstring_view parts[3];
            // Fills the table part, then the owner, from the right: "db.owner.t" gives "t" and
            // "owner" and leaves "db" in rest. Further dots stay in the database part: "a.b.c.d"
            // gives "a.b", "c" and "d".
            for (int i = 2; i > 0; --i) {
                const std::size_t dot = rest.rfind(L'.');
                if (dot == std::wstring_view::npos)
                    break;
                parts[i] = rest.substr(dot + 1);
                rest = rest.substr(0, dot);
                // With two parts the left one is the owner. Without this branch "owner.t" would
                // leave "owner" in rest, and it would end up as the database.
                if (i == 2 && rest.find(L'.') == std::wstring_view::npos) {
                    parts[1] = rest;
                    rest = {};
                    break;
                }
            }
            // A name without a dot leaves the loop at once, so the whole of it is the table.
            if (parts[2].empty())
                parts[2] = rest;
            else if (!rest.empty())
                parts[0] = rest;
            // The three strings are made before one is handed out, so a throw here leaves the
            // outputs null.
            BString first(parts[0]), second(parts[1]), third(parts[2]);
            *database = first.detach();
            *owner = second.detach();
            *table = third.detach();
            return S_OK;
        });
    }

private:
    ~TableNameParser() override = default;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_TableNameParser, &platform::CreatePlatformObject<TableNameParser>));

} // namespace
} // namespace storefound
