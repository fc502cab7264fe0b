// The solver's three-valued truth byte: the value of a literal is its
// variable's byte XOR the literal's sign bit.
#pragma once

#include <cstdint>

namespace zolv {

typedef std::uint8_t lbool;
constexpr lbool l_True = 0;
constexpr lbool l_False = 1;
constexpr lbool l_Undef = 2;

}  // namespace zolv
