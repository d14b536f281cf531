#pragma once

#include <cstddef>
#include <string>

namespace vantrel::bench {

// A page of 2^stages distinct picture addresses of one length, built to collide in a duplicate
// table whose hash mixes each 8-byte word into its state by xor, an odd multiply and a right
// shift: each stage of 16 bytes comes in two forms that differ only in the top bits the multiply
// carries out of the word and in their shifted copy, so every choice leaves the state alike
// whatever its seed. A keyed hash must make this page no slower than makeRandomPage's.
std::string makeFloodPage(int stages);

// The same number of addresses of the same length, their bytes random: the ordinary case.
std::string makeRandomPage(int stages);

}  // namespace vantrel::bench
