// What the SMT-LIB 1.2 scanner and grammar share with the reader during one
// parse: the input, the line counter and the pool that owns every semantic
// value.
#pragma once

#include <deque>
#include <istream>
#include <string>
#include <vector>

#include "zolv/parser/smtlib1parser.h"

namespace zolv::smtlib1 {

struct Pool {
  std::deque<std::string> strings;
  std::deque<std::vector<const Term*>> terms;
  std::deque<std::vector<const DataType*>> sorts;
  std::vector<void*> stacks;
  char* str(const char* text, std::size_t n)
  {
    strings.emplace_back(text, n);
    return strings.back().data();
  }
  template <class T>
  static T* add(std::deque<T>& d)
  {
    d.emplace_back();
    return &d.back();
  }
  ~Pool();
};

struct ScanInput {
  std::istream* in = nullptr;
  long line = 1;
  Pool* pool = nullptr;
};

struct ParseState {
  SmtLib1Parser* reader = nullptr;
  Pool* pool = nullptr;
};

}  // namespace zolv::smtlib1

int zolv_smtlib1_parser_lex_init_extra(zolv::smtlib1::ScanInput* extra, void** scanner);
int zolv_smtlib1_parser_lex_destroy(void* scanner);
int zolv_smtlib1_parser_parse(void* scanner, zolv::smtlib1::ParseState* st);
