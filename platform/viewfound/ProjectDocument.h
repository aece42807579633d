// A project file's JSON document as the map reader walks it: a small tree
// built from the platform's JSON tokens, its nodes in blocks of the
// document's own, its strings views of the tokens' text.
#pragma once

#include "com/types.h"
#include "oxbase/JSONTokens.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace viewfound {

struct ProjectMember;

class ProjectNode {
public:
    // Numbers keep the kind the parser gave them: a whole number that fits
    // 64 signed bits, a larger one, or any other.
    enum class Kind : std::uint8_t { Null, Flag, Whole, LargeWhole, Real, String, Array, Object };

    Kind kind = Kind::Null;
    // A string's length, an array's items or an object's members.
    std::uint32_t size = 0;
    union {
        bool flag;
        std::int64_t whole;
        const char* text;
        const ProjectNode* items;
        const ProjectMember* members;
    };

    ProjectNode() : whole(0) {}

    bool IsNull() const noexcept { return kind == Kind::Null; }
    bool IsFlag() const noexcept { return kind == Kind::Flag; }
    bool IsWhole() const noexcept { return kind == Kind::Whole; }
    bool IsString() const noexcept { return kind == Kind::String; }
    bool IsArray() const noexcept { return kind == Kind::Array; }
    bool IsObject() const noexcept { return kind == Kind::Object; }

    // A string's text (UTF-8); empty for any other node.
    std::string_view Text() const noexcept { return IsString() ? std::string_view(text, size) : std::string_view(); }
    // An array's items; none for any other node.
    std::span<const ProjectNode> Items() const noexcept
    {
        return IsArray() ? std::span<const ProjectNode>(items, size) : std::span<const ProjectNode>();
    }
    // An object's members in the order of the text; none for any other node.
    std::span<const ProjectMember> Members() const noexcept;
    // The member of that key; of a key the text repeats, the last, as a
    // document that keeps one member a key holds it. Null when none.
    const ProjectNode* Find(std::string_view key) const noexcept;
};

struct ProjectMember {
    std::string_view key;
    ProjectNode value;
};

inline std::span<const ProjectMember> ProjectNode::Members() const noexcept
{
    return IsObject() ? std::span<const ProjectMember>(members, size) : std::span<const ProjectMember>();
}

// A document's buffers for its text's tokens and its tree's first block.
// A thread keeps those of its last document for the next one it reads, so
// that reading project after project takes no fresh memory for them; it
// lets go of buffers above kKeptBytes, and of its own at its exit.
struct ProjectBuffers {
    static constexpr std::size_t kKeptBytes = std::size_t{4} << 20;

    platform::jsontext::TokenList tokens;
    std::unique_ptr<std::byte[]> block;
    std::size_t blockSize = 0;

    // The bytes the buffers hold room for.
    std::size_t Bytes() const noexcept
    {
        return tokens.tokens.capacity() * sizeof(platform::jsontext::Token) + tokens.arena.capacity() + blockSize;
    }
};

class ProjectDocument {
public:
    ProjectDocument();
    ~ProjectDocument();
    ProjectDocument(const ProjectDocument&) = delete;
    ProjectDocument& operator=(const ProjectDocument&) = delete;

    // Reads the text: E_INVALIDARG for one that is no JSON (the parser's
    // usual limits, a depth of 32 among them) or whose value is no object.
    HRESULT Read(std::wstring_view text);
    // The document's object; a null node before a successful read.
    const ProjectNode& Root() const noexcept { return root_; }

private:
    ProjectBuffers buffers_;
    std::optional<std::pmr::monotonic_buffer_resource> memory_;
    ProjectNode root_;
};

} // namespace viewfound
