// What the SMT-LIB 2 scanner and grammar share with the reader during one
// parse: the input, the line counter and the pool that owns every semantic
// value of the command being read (so an error thrown by an action leaks
// nothing, and no rule frees anything itself).
#pragma once

#include <cstdint>
#include <deque>
#include <istream>
#include <string>
#include <utility>
#include <vector>

#include "zolv/parser/smtlib2abstractparser.h"

namespace zolv::smtlib2 {

struct Identifier {
  const char* name = nullptr;
  const std::vector<QNumber>* indices = nullptr;
  const DataType* sort = nullptr;
};

struct Pool {
  std::deque<std::string> strings;
  std::deque<std::vector<const Term*>> terms;
  std::deque<std::vector<const DataType*>> sorts;
  std::deque<std::vector<QNumber>> nums;
  std::deque<std::vector<std::uint64_t>> ints;
  std::deque<std::vector<std::string>> texts;
  std::deque<SmtLib2AbstractParser::Attributes> attrs;
  std::deque<std::vector<std::pair<const char*, const Term*>>> lets;
  std::deque<Identifier> ids;
  // The parser's grown stacks, released here if an action throws.
  std::vector<void*> stacks;

  char* str(const char* text, std::size_t n)
  {
    strings.emplace_back(text, n);
    return strings.back().data();
  }
  char* str(std::string&& s)
  {
    strings.push_back(std::move(s));
    return strings.back().data();
  }
  template <class T>
  static T* add(std::deque<T>& d)
  {
    d.emplace_back();
    return &d.back();
  }
  void clear();
  ~Pool() { clear(); }
};

struct ScanInput {
  std::istream* in = nullptr;
  long line = 1;
  Pool* pool = nullptr;
};

struct ParseState {
  SmtLib2AbstractParser* actions = nullptr;
  void* scanner = nullptr;
  Pool* pool = nullptr;
  bool at_start = true;
  bool eof = false;
};

}  // namespace zolv::smtlib2

// The scanner (flex, reentrant) and the grammar (bison), prefix
// zolv_smtlib2_parser_.
union ZOLV_SMTLIB2_PARSER_STYPE;
int zolv_smtlib2_parser_lex_init_extra(zolv::smtlib2::ScanInput* extra, void** scanner);
int zolv_smtlib2_parser_lex_destroy(void* scanner);
int zolv_smtlib2_parser_parse(void* scanner, zolv::smtlib2::ParseState* st);
