#include "ProjectDocument.h"

#include "com/errors.h"
#include "oxbase/JSONTokens.h"
#include "viewfound/ProjectLayers.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <new>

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

using platform::jsontext::Token;
using platform::jsontext::TokenKind;
using platform::jsontext::TokenList;

// Projects nest no deeper than the parser's usual limit.
constexpr std::size_t kMaxDepth = 32;

// Builds the tree of the tokens' value that starts at index, its arrays and
// members in blocks of the document's memory, its strings views of the
// tokens' arena; false for one nested deeper than the limit.
class TreeBuilder {
public:
    TreeBuilder(const TokenList& list, std::pmr::memory_resource& memory) : list_(list), memory_(memory) {}

    bool Build(std::size_t index, std::size_t depth, ProjectNode& node)
    {
        switch (list_.tokens[index].kind) {
        case TokenKind::ObjectStart: return depth < kMaxDepth && BuildObject(index, depth + 1, node);
        case TokenKind::ArrayStart: return depth < kMaxDepth && BuildArray(index, depth + 1, node);
        default: Scalar(list_.tokens[index], node); return true;
        }
    }

private:
    template <class T>
    T* Block(std::size_t count)
    {
        return count ? static_cast<T*>(memory_.allocate(count * sizeof(T), alignof(T))) : nullptr;
    }
    // The value at index into the node: a scalar in place, an object or
    // array through Build, so that the many scalars take no call.
    bool Value(std::size_t index, std::size_t depth, ProjectNode& node)
    {
        const Token& token = list_.tokens[index];
        if (token.kind == TokenKind::ObjectStart || token.kind == TokenKind::ArrayStart)
            return Build(index, depth, node);
        Scalar(token, node);
        return true;
    }
    void Scalar(const Token& token, ProjectNode& node) const
    {
        switch (token.kind) {
        case TokenKind::String: {
            const std::string_view text = list_.Text(token);
            node.kind = ProjectNode::Kind::String;
            node.size = static_cast<std::uint32_t>(text.size());
            node.text = text.data();
            return;
        }
        case TokenKind::Number: Number(list_.Text(token), node); return;
        case TokenKind::True:
        case TokenKind::False:
            node.kind = ProjectNode::Kind::Flag;
            node.flag = token.kind == TokenKind::True;
            return;
        default: node.kind = ProjectNode::Kind::Null; return;
        }
    }
    bool BuildArray(std::size_t index, std::size_t depth, ProjectNode& node)
    {
        const std::size_t count = list_.tokens[index].length;
        ProjectNode* items = Block<ProjectNode>(count);
        std::size_t at = index + 1;
        for (std::size_t i = 0; i < count; ++i, at = list_.After(at))
            if (!Value(at, depth, *new (items + i) ProjectNode()))
                return false;
        node.kind = ProjectNode::Kind::Array;
        node.size = static_cast<std::uint32_t>(count);
        node.items = items;
        return true;
    }
    bool BuildObject(std::size_t index, std::size_t depth, ProjectNode& node)
    {
        const std::size_t count = list_.tokens[index].length;
        ProjectMember* members = Block<ProjectMember>(count);
        std::size_t at = index + 1;
        for (std::size_t i = 0; i < count; ++i, at = list_.After(at + 1)) {
            ProjectMember* member = new (members + i) ProjectMember{list_.Text(list_.tokens[at]), ProjectNode()};
            if (!Value(at + 1, depth, member->value))
                return false;
        }
        node.kind = ProjectNode::Kind::Object;
        node.size = static_cast<std::uint32_t>(count);
        node.members = members;
        return true;
    }
    // A number as written: a whole one that fits 64 signed bits, a larger
    // whole one, or any other.
    static void Number(std::string_view text, ProjectNode& node)
    {
        const bool whole = text.find_first_of(".eE") == std::string_view::npos;
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (whole && error == std::errc() && end == text.data() + text.size()) {
            node.kind = ProjectNode::Kind::Whole;
            node.whole = value;
            return;
        }
        node.kind = whole && !text.starts_with('-') ? ProjectNode::Kind::LargeWhole : ProjectNode::Kind::Real;
    }

    const TokenList& list_;
    std::pmr::memory_resource& memory_;
};

// The size of the block that holds any tree of the tokens: an array's item
// is a node for a token at least, an object's member a key and a node for
// two tokens at least, so that no tree takes more than a node a token.
std::size_t BlockSize(const TokenList& list)
{
    static_assert(sizeof(ProjectMember) <= 2 * sizeof(ProjectNode));
    static_assert(sizeof(ProjectNode) % alignof(ProjectMember) == 0 && sizeof(ProjectMember) % alignof(ProjectNode) == 0);
    return list.tokens.size() * sizeof(ProjectNode);
}

// The buffers the thread keeps between its documents; held tells whether
// they wait there, since a thread may read a document while another of its
// own is alive.
struct KeptBuffers {
    ProjectBuffers buffers;
    bool held = false;
};
thread_local KeptBuffers t_kept;

} // namespace

std::size_t ProjectBytesKeptByThread() noexcept
{
    return t_kept.held ? t_kept.buffers.Bytes() : 0;
}

ProjectDocument::ProjectDocument()
{
    if (t_kept.held) {
        buffers_ = std::move(t_kept.buffers);
        t_kept.held = false;
    }
}

ProjectDocument::~ProjectDocument()
{
    // The tree's memory lets go of its blocks past the first before the
    // buffers go back to the thread.
    memory_.reset();
    if (!t_kept.held && buffers_.Bytes() <= ProjectBuffers::kKeptBytes) {
        t_kept.buffers = std::move(buffers_);
        t_kept.held = true;
    }
}

HRESULT ProjectDocument::Read(std::wstring_view text)
{
    root_ = ProjectNode();
    memory_.reset();
    RETURN_IF_FAILED(platform::jsontext::TokenizeWide(text, buffers_.tokens));
    const TokenList& tokens = buffers_.tokens;
    RETURN_HR_IF(E_INVALIDARG, tokens.tokens.empty() || tokens.tokens.front().kind != TokenKind::ObjectStart);
    if (const std::size_t size = BlockSize(tokens); buffers_.blockSize < size) {
        buffers_.block.reset();
        buffers_.blockSize = 0;
        buffers_.block = std::make_unique_for_overwrite<std::byte[]>(size);
        buffers_.blockSize = size;
    }
    memory_.emplace(buffers_.block.get(), buffers_.blockSize);
    ProjectNode value;
    RETURN_HR_IF(E_INVALIDARG, !TreeBuilder(tokens, *memory_).Build(0, 0, value));
    root_ = value;
    return S_OK;
}

} // namespace viewfound
