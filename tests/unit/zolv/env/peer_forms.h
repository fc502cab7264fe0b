// Integer formulas and texts in the forms a peer decides: over to_int (and
// the comparisons of mixed terms it brings) z3 may take minutes where the
// same question with each floor defined by its bounds takes it
// milliseconds, and z3 4.8 reads no (_ divisible k).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zolv/terms/symboltag.h"
#include "zolv/terms/termmanager.h"

namespace zolv_test {

// The formulas with every floor term replaced by a fresh integer k and the
// constraints k <= t < k + 1 of its argument t (as l k <= e < l k + l over
// the integers for t = e / l), every congruence by an equation over the
// floor of its quotient, every comparison of integer terms rebuilt as an
// integer one: z3 decides these at once.
inline std::vector<const zolv::Term*> without_floors_or_congruences(zolv::TermManager& m,
                                                                 const std::vector<const zolv::Term*>& fs)
{
  std::map<const zolv::Term*, const zolv::Term*> image;
  std::vector<const zolv::Term*> bounds;
  for (const zolv::Term* f : fs) {
    std::vector<std::pair<const zolv::Term*, bool>> stack{{f, false}};
    while (!stack.empty()) {
      auto [t, done] = stack.back();
      stack.pop_back();
      if (image.count(t)) continue;
      if (!done) {
        stack.emplace_back(t, true);
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.emplace_back(t->get_child(i), false);
        continue;
      }
      std::vector<const zolv::Term*> kids;
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) kids.push_back(image.at(t->get_child(i)));
      const zolv::Term* r = t;
      zolv::QNumber q;
      switch (m.get_tag(t->symbol)) {
        case zolv::SymbolTag::FLOOR: {
          r = m.make_constant(m.make_symbol("floor.k" + std::to_string(t->get_id()), m.get_int_type()));
          const zolv::Term* arg = kids[0];
          const zolv::Term* lo = r;
          // e / l: l k <= e < l k + l.
          if (m.get_tag(arg->symbol) == zolv::SymbolTag::TIMES && m.is_number(arg->get_child(0)->symbol, &q) &&
              zolv::QNumber(0l) < q && image.count(t->get_child(0)) &&
              arg->get_child(1)->symbol->get_output_type() == m.get_int_type() && q.inv().is_integer()) {
            lo = m.make_times(m.make_number(q.inv()), r);
            q = q.inv();
            arg = arg->get_child(1);
          } else {
            q = zolv::QNumber(1l);
          }
          bounds.push_back(m.make_leq(lo, arg));
          bounds.push_back(m.make_not(m.make_leq(m.make_plus(lo, m.make_number(q)), arg)));
          break;
        }
        case zolv::SymbolTag::INT_MOD_CONGR: {
          // a = b mod k: a - b = k q for the fresh q with k q <= a - b < k q + k
          // (the floor of (a - b) / k), so the rewrite holds under a negation too.
          m.is_int_modular_congruence(t->symbol, &q);
          const zolv::Term* quot =
              m.make_constant(m.make_symbol("congr.q" + std::to_string(t->get_id()), m.get_int_type()));
          const zolv::Term* d = m.make_plus(kids[0], m.make_times(m.make_number(zolv::QNumber(-1l)), kids[1]));
          const zolv::Term* kq = m.make_times(m.make_number(q), quot);
          bounds.push_back(m.make_leq(kq, d));
          bounds.push_back(m.make_not(m.make_leq(m.make_plus(kq, m.make_number(q)), d)));
          r = m.make_equal(d, kq);
          break;
        }
        case zolv::SymbolTag::PLUS: r = m.make_plus(kids[0], kids[1]); break;
        case zolv::SymbolTag::TIMES: r = m.make_times(kids[0], kids[1]); break;
        case zolv::SymbolTag::LEQ: r = m.make_leq(kids[0], kids[1]); break;
        case zolv::SymbolTag::NOT: r = m.make_not(kids[0]); break;
        case zolv::SymbolTag::AND: r = m.make_and(kids[0], kids[1]); break;
        case zolv::SymbolTag::OR: r = m.make_or(kids[0], kids[1]); break;
        default:
          if (!kids.empty()) r = m.make_term(t->symbol, kids);
      }
      image[t] = r;
    }
  }
  std::vector<const zolv::Term*> out = bounds;
  for (const zolv::Term* f : fs) out.push_back(image.at(f));
  return out;
}

// z3 4.8 has no (_ divisible k): ((_ divisible k) x) becomes (= (mod x k) 0).
inline std::string without_divisible(const std::string& text)
{
  const std::string head = "((_ divisible ";
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t at = text.find(head, i);
    if (at == std::string::npos) {
      out += text.substr(i);
      break;
    }
    out += text.substr(i, at - i);
    std::size_t k_end = text.find(')', at + head.size());
    std::string k = text.substr(at + head.size(), k_end - at - head.size());
    std::size_t x = k_end + 1;
    while (x < text.size() && text[x] == ' ') ++x;
    std::size_t e = x;
    int depth = 0;
    do {
      if (text[e] == '(') ++depth;
      if (text[e] == ')') --depth;
      ++e;
    } while (e < text.size() && (depth > 0 || (text[e] != ' ' && text[e] != ')' && depth == 0 && text[x] != '(')));
    std::string arg = without_divisible(text.substr(x, e - x));
    out += "(= (mod " + arg + " " + k + ") 0)";
    i = e + 1;  // the application's closing parenthesis
  }
  return out;
}

}  // namespace zolv_test
