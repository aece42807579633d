// The JSON writer on Boost.JSON: strings are quoted and escaped by it, raw
// texts pass its parser as exactly one value before they are put in.
#include "oxbase/JSONWriter.h"

#include "oxbase/JSONTokens.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/JSONObject.h"

#include <string>
#include <vector>

namespace {

namespace jsontext = platform::jsontext;

// The text grows in out_, and open_ holds the containers not yet ended, innermost last. A value
// goes through Place, then adds its own text, then calls Written; a start leaves Written out
// because it finishes nothing. Once complete_ is true, no further value is taken until
// BeginTextOutput.
class JSONWriterObject final : public platform::PlatformObject<IJSONWriter> {
public:
    HRESULT BeginTextOutput() override
    {
        out_.clear();
        open_.clear();
        complete_ = false;
        return S_OK;
    }
    HRESULT StartObject(BSTR name) override { return Start(name, '{', true); }
    HRESULT EndObject() override { return End('}', true); }
    HRESULT StartArray(BSTR name) override { return Start(name, '[', false); }
    HRESULT EndArray() override { return End(']', false); }
    HRESULT WriteStringMember(BSTR name, BSTR text) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(Place(name));
            jsontext::AppendQuoted(Utf8FromWide(BstrView(text)), out_);
            return Written();
        });
    }
    HRESULT WriteString(BSTR text) override { return WriteStringMember(nullptr, text); }
    HRESULT WriteRawMember(BSTR name, BSTR text) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            // The raw text is parsed before Place adds a comma or a name, so a text that does not
            // parse leaves out_ as it was.
            RETURN_IF_FAILED(jsontext::Tokenize(Utf8FromWide(BstrView(text)), raw_));
            RETURN_IF_FAILED(Place(name));
            jsontext::AppendCompact(raw_, 0, out_);
            return Written();
        });
    }
    HRESULT WriteRaw(BSTR text) override { return WriteRawMember(nullptr, text); }
    HRESULT GetText(BSTR* text) override
    {
        CLEAR_OUT_OR_RETURN(text);
        // A text with containers still open, or with no value yet, is refused. Reading changes
        // nothing, so the finished text can be fetched repeatedly.
        RETURN_HR_IF(E_UNEXPECTED, !complete_);
        return kavo::Boundary([&] { return CopyToBstr(WideFromUtf8(out_), text); });
    }

private:
    ~JSONWriterObject() override = default;

    struct Open {
        bool object;
        bool empty = true;
    };

    // Puts the separator and the member's name before a value that fits
    // where the text stands, or answers why it does not fit.
    HRESULT Place(BSTR name)
    {
        const bool named = SysStringLen(name) > 0;
        if (open_.empty()) {
            RETURN_HR_IF(E_UNEXPECTED, complete_);
            RETURN_HR_IF(E_INVALIDARG, named);
            return S_OK;
        }
        Open& container = open_.back();
        // Inside an object a null name is refused, but an empty one that is not null is a valid
        // key. In an array, as at the top, null and empty both mean no name.
        RETURN_HR_IF(E_INVALIDARG, container.object ? name == nullptr : named);
        // For members a and b of one object, the first adds "a": and clears empty, and the second
        // adds ,"b": with the comma in front.
        if (!container.empty)
            out_ += ',';
        container.empty = false;
        if (container.object) {
            jsontext::AppendQuoted(Utf8FromWide(BstrView(name)), out_);
            out_ += ':';
        }
        return S_OK;
    }
    HRESULT Written()
    {
        // After StartObject, StartArray and EndArray the object is still open, so the text is not
        // complete; EndObject empties open_ and completes it.
        complete_ = open_.empty();
        return S_OK;
    }
    HRESULT Start(BSTR name, char bracket, bool object)
    {
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(Place(name));
            out_ += bracket;
            open_.push_back({object});
            return S_OK;
        });
    }
    HRESULT End(char bracket, bool object)
    {
        // The bracket has to match the innermost container: EndArray inside an object, or an end
        // with nothing open, fails before out_ changes.
        RETURN_HR_IF(E_UNEXPECTED, open_.empty() || open_.back().object != object);
        return kavo::Boundary([&]() -> HRESULT {
            out_ += bracket;
            open_.pop_back();
            return Written();
        });
    }

    std::string out_;
    std::vector<Open> open_;
    bool complete_ = false;
    jsontext::TokenList raw_;
};

const bool g_registered = SUCCEEDED(
    CoRegisterPlatformFunction(CLSID_JSONWriterObject, &platform::CreatePlatformObject<JSONWriterObject>));

} // namespace
