// Transaction objects of the tables of this core: one transaction of the
// dataset behind a table at a time.
#include "StorefoundObjects.h"

#include "com/PlatformObject.h"
#include "com/errors.h"
#include "storefound/ITransactions.h"

namespace storefound {
namespace {

// Remembers in one flag whether this object has a transaction running, and hands the work itself
// to the table helpers. Commit, abort and the destructor all go through End, so each started
// transaction is ended at most once.
class TransactionObject final : public platform::PlatformObject<ITransactionsObject> {
public:
    void Init(ComPtr<ITable> table) { table_ = std::move(table); }

    HRESULT StartTransaction() override
    {
        RETURN_HR_IF(E_FAIL, open_);
        const HRESULT started = BeginTableTransaction(table_.get());
        RETURN_IF_FAILED(started);
        // Another success code, such as S_FALSE, reaches the caller with open_ still false, so a
        // later commit returns S_FALSE without touching the table.
        open_ = started == S_OK;
        return started;
    }
    HRESULT CommitTransaction() override { return End(true); }
    HRESULT AbortTransaction() override { return End(false); }
    HRESULT get_InTransaction(VARIANT_BOOL* open) override
    {
        RETURN_IF_NULL_OUT(open);
        *open = open_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    // A transaction left open is rolled back.
    ~TransactionObject() override { (void)End(false); }

    HRESULT End(bool commit)
    {
        if (!open_)
            return S_FALSE;
        // Cleared before the call, so even if ending fails the destructor does not try again and
        // StartTransaction is accepted.
        open_ = false;
        return EndTableTransaction(table_.get(), commit);
    }

    ComPtr<ITable> table_;
    bool open_ = false;
};

} // namespace

HRESULT CreateTransactionObject(ITable* table, ITransactionsObject** transaction)
{
    CLEAR_OUT_OR_RETURN(transaction);
    RETURN_HR_IF_NULL(E_INVALIDARG, table);
    return kavo::Boundary([&] {
        ComPtr<TransactionObject> made = ComPtr<TransactionObject>::attach(new TransactionObject);
        // The object holds its own reference to the table, which the destructor's rollback still
        // needs.
        made->Init(ComPtr<ITable>(table));
        *transaction = made.detach();
        return S_OK;
    });
}

} // namespace storefound
