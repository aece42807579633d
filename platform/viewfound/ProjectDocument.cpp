#include "ProjectDocument.h"

#include "com/errors.h"
#include "com/utf8.h"

#include <boost/json/basic_parser_impl.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace viewfound {

const ProjectNode* ProjectNode::Find(std::string_view key) const noexcept
{
    const std::span<const ProjectMember> all = Members();
    for (auto member = all.rbegin(); member != all.rend(); ++member)
        if (member->key == key)
            return &member->value;
    return nullptr;
}

namespace {

using error_code = boost::system::error_code;
using boost::json::string_view;

constexpr std::size_t kMaxSize = std::numeric_limits<std::uint32_t>::max();

// The basic_parser's handler: the values of each open array or object wait
// on a stack, and move into one block of the document's memory when it
// closes. A string or key that the text holds as it stands stays a view of
// the text; one given in parts (escapes) is gathered and copied.
class TreeHandler {
public:
    static constexpr std::size_t max_object_size = kMaxSize;
    static constexpr std::size_t max_array_size = kMaxSize;
    static constexpr std::size_t max_key_size = kMaxSize;
    static constexpr std::size_t max_string_size = kMaxSize;

    TreeHandler(std::string_view text, std::pmr::memory_resource& memory) : text_(text), memory_(memory) {}

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }
    bool on_object_begin(error_code&) { return Open(); }
    bool on_object_end(std::size_t, error_code&) { return CloseObject(); }
    bool on_array_begin(error_code&) { return Open(); }
    bool on_array_end(std::size_t, error_code&) { return CloseArray(); }
    bool on_key_part(string_view s, std::size_t, error_code&) { return Part(s); }
    bool on_key(string_view s, std::size_t, error_code&)
    {
        keys_.push_back(Whole(s));
        return true;
    }
    bool on_string_part(string_view s, std::size_t, error_code&) { return Part(s); }
    bool on_string(string_view s, std::size_t, error_code&)
    {
        const std::string_view text = Whole(s);
        ProjectNode node = Of(ProjectNode::Kind::String, text.size());
        node.text = text.data();
        return Push(node);
    }
    bool on_number_part(string_view, error_code&) { return true; }
    bool on_int64(std::int64_t value, string_view, error_code&)
    {
        ProjectNode node = Of(ProjectNode::Kind::Whole);
        node.whole = value;
        return Push(node);
    }
    bool on_uint64(std::uint64_t, string_view, error_code&) { return Push(Of(ProjectNode::Kind::LargeWhole)); }
    bool on_double(double, string_view, error_code&) { return Push(Of(ProjectNode::Kind::Real)); }
    bool on_bool(bool value, error_code&)
    {
        ProjectNode node = Of(ProjectNode::Kind::Flag);
        node.flag = value;
        return Push(node);
    }
    bool on_null(error_code&) { return Push(Of(ProjectNode::Kind::Null)); }
    bool on_comment_part(string_view, error_code&) { return false; }
    bool on_comment(string_view, error_code&) { return false; }

    // The document's value, once the parser is done.
    const ProjectNode& Value() const noexcept { return values_.front(); }

private:
    struct Frame {
        std::size_t values;
        std::size_t keys;
    };

    static ProjectNode Of(ProjectNode::Kind kind, std::size_t size = 0)
    {
        ProjectNode node;
        node.kind = kind;
        node.size = static_cast<std::uint32_t>(size);
        return node;
    }
    bool Push(const ProjectNode& node)
    {
        values_.push_back(node);
        return true;
    }
    bool Open()
    {
        frames_.push_back({values_.size(), keys_.size()});
        return true;
    }
    template <class T>
    T* Block(std::size_t count)
    {
        return count ? static_cast<T*>(memory_.allocate(count * sizeof(T), alignof(T))) : nullptr;
    }
    // The innermost open array or object, closed: where its values start
    // on the stack.
    Frame Close()
    {
        const Frame frame = frames_.back();
        frames_.pop_back();
        return frame;
    }
    bool CloseArray()
    {
        const Frame frame = Close();
        const std::size_t count = values_.size() - frame.values;
        ProjectNode* items = Block<ProjectNode>(count);
        std::uninitialized_copy(values_.begin() + static_cast<std::ptrdiff_t>(frame.values), values_.end(), items);
        values_.resize(frame.values);
        ProjectNode node = Of(ProjectNode::Kind::Array, count);
        node.items = items;
        return Push(node);
    }
    bool CloseObject()
    {
        const Frame frame = Close();
        const std::size_t count = values_.size() - frame.values;
        ProjectMember* members = Block<ProjectMember>(count);
        for (std::size_t i = 0; i < count; ++i)
            new (members + i) ProjectMember{keys_[frame.keys + i], values_[frame.values + i]};
        values_.resize(frame.values);
        keys_.resize(frame.keys);
        ProjectNode node = Of(ProjectNode::Kind::Object, count);
        node.members = members;
        return Push(node);
    }
    bool Part(string_view s)
    {
        pending_.append(s.data(), s.size());
        parted_ = true;
        return true;
    }
    // The whole of a string or key whose last part is s.
    std::string_view Whole(string_view s)
    {
        if (!parted_ && s.data() >= text_.data() && s.data() + s.size() <= text_.data() + text_.size())
            return {s.data(), s.size()};
        pending_.append(s.data(), s.size());
        char* copy = Block<char>(pending_.size());
        if (copy)
            std::memcpy(copy, pending_.data(), pending_.size());
        const std::string_view whole(copy ? copy : "", pending_.size());
        pending_.clear();
        parted_ = false;
        return whole;
    }

    std::string_view text_;
    std::pmr::memory_resource& memory_;
    std::vector<ProjectNode> values_;
    std::vector<std::string_view> keys_;
    std::vector<Frame> frames_;
    std::string pending_;
    bool parted_ = false;
};

// The size of the first block of a document's memory: about what the tree
// of a text of that length takes, so that one block mostly holds it.
std::size_t BlockSize(std::size_t textSize)
{
    return std::clamp(textSize * 2, std::size_t{1024}, std::size_t{32} << 20);
}

} // namespace

HRESULT ProjectDocument::Read(std::wstring_view text)
{
    root_ = ProjectNode();
    utf8_ = Utf8FromWide(text);
    memory_.emplace(BlockSize(utf8_.size()));
    boost::json::basic_parser<TreeHandler> parser(boost::json::parse_options(), std::string_view(utf8_), *memory_);
    error_code error;
    const std::size_t used = parser.write_some(false, utf8_.data(), utf8_.size(), error);
    RETURN_HR_IF(E_INVALIDARG, error || used != utf8_.size() || !parser.done());
    const ProjectNode& value = parser.handler().Value();
    RETURN_HR_IF(E_INVALIDARG, !value.IsObject());
    root_ = value;
    return S_OK;
}

} // namespace viewfound
