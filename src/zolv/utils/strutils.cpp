// Text tools and C-stream streams of the solver.
#include "zolv/utils/strutils.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>

#include "zolv/utils/exception.h"

namespace zolv {

namespace str {

bool Tokenizer::IsSpace::operator()(char c) const
{
  // Where char is signed, a byte from 0x80 up would be negative, which isspace does not accept.
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string replace(char c, const char* with, const std::string& s)
{
  std::ostringstream out;
  for (char x : s) {
    // Only characters of s are tested, so inserted text is not replaced again: 'a' with "aa" turns
    // "ba" into "baa".
    if (x == c)
      out << with;
    else
      out << x;
  }
  return out.str();
}

char* cstrdup(const char* s, unsigned long n)
{
  if (n == 0) n = std::strlen(s);
  // For this n, the n + 1 below would wrap to 0.
  if (n == static_cast<unsigned long>(-1)) throw std::bad_alloc();
  char* r = xmalloc<char>(n + 1);
  std::strncpy(r, s, n);  // zero-fills past an earlier terminator
  // strncpy adds no terminator when s has n or more characters: "abc" with n = 2 fills only r[0]
  // and r[1].
  r[n] = '\0';
  return r;
}

}  // namespace str

file_istream::file_istream(std::FILE* f) : std::istream(nullptr), d_buf(f, std::ios::in, 8192)
{
  // The base is built before d_buf, so it starts with a null buffer; rdbuf attaches the real one
  // and clears the badbit that null set.
  rdbuf(&d_buf);
}

file_istream::~file_istream() = default;

file_ostream::file_ostream(std::FILE* f) : std::ostream(nullptr), d_buf(f, std::ios::out, 8192)
{
  rdbuf(&d_buf);
}

file_ostream::~file_ostream()
{
  d_buf.pubsync();
}

}  // namespace zolv
