// What the page's compiler lacks of the C++ library the machine is written
// for, given to every file of the page's build.  Debian's emscripten (3.1.6)
// ships a library without std::bit_cast, which its compiler can do itself.
#pragma once

#include <bit>

#ifndef __cpp_lib_bit_cast
namespace std {
template <class To, class From>
constexpr To bit_cast(const From &from) noexcept
{
    static_assert(sizeof(To) == sizeof(From), "bit_cast between types of one size");
    return __builtin_bit_cast(To, from);
}
} // namespace std
#endif
