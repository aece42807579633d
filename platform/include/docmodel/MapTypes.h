// The document model's map types and viewing modes, with the words that the
// XML forms and the project file write for them.
#pragma once

#include "com/casefold.h"
#include "com/types.h"

#include <array>
#include <string_view>

enum kavoCIMMapType : LONG {
    kavoCIMMapTypeMap = 0,
    kavoCIMMapTypeScene = 1,
    kavoCIMMapTypeBasemap = 2,
    kavoCIMMapTypeNetworkDiagram = 3,
    kavoCIMMapTypeContainmentMap = 4,
};

enum kavoCIMMapViewingMode : LONG {
    kavoCIMMapViewingModeMap = 0,
    kavoCIMMapViewingModeSceneLocal = 1,
    kavoCIMMapViewingModeSceneGlobal = 2,
    kavoCIMMapViewingModeMapStereo = 3,
};

namespace docmodel {

// The words, indexed by the code.
inline constexpr std::array<std::wstring_view, 5> kMapTypeWords{L"Map", L"Scene", L"Basemap", L"NetworkDiagram",
                                                                 L"ContainmentMap"};
inline constexpr std::array<std::wstring_view, 4> kViewingModeWords{L"Map", L"SceneLocal", L"SceneGlobal",
                                                                     L"MapStereo"};

// The word of a code; a code outside the table is written as the first word.
template <std::size_t N>
constexpr std::wstring_view WordOf(const std::array<std::wstring_view, N>& words, LONG code) noexcept
{
    return code >= 0 && static_cast<std::size_t>(code) < N ? words[static_cast<std::size_t>(code)] : words[0];
}

// The code of a word, without regard to case; an unknown word is 0.
template <std::size_t N>
LONG CodeOf(const std::array<std::wstring_view, N>& words, std::wstring_view word) noexcept
{
    for (std::size_t i = 0; i < N; ++i)
        if (kavo::EqualsNoCase(words[i], word))
            return static_cast<LONG>(i);
    return 0;
}

// Whether the word is one of the table's, without regard to case.
template <std::size_t N>
bool IsWordOf(const std::array<std::wstring_view, N>& words, std::wstring_view word) noexcept
{
    for (const std::wstring_view known : words)
        if (kavo::EqualsNoCase(known, word))
            return true;
    return false;
}

inline std::wstring_view MapTypeWord(LONG type) noexcept { return WordOf(kMapTypeWords, type); }
inline std::wstring_view ViewingModeWord(LONG mode) noexcept { return WordOf(kViewingModeWords, mode); }
inline LONG MapTypeOfWord(std::wstring_view word) noexcept { return CodeOf(kMapTypeWords, word); }
inline LONG ViewingModeOfWord(std::wstring_view word) noexcept { return CodeOf(kViewingModeWords, word); }

} // namespace docmodel
