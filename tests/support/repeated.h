#pragma once

#include <cstddef>
#include <string>

namespace qor::test {

// The piece so many times over: the long runs of marks, lines and words that the tests feed the text code.
inline std::string repeated(const std::string& piece, std::size_t count)
{
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

}  // namespace qor::test
