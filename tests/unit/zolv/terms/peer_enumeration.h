// A second way to decide a linear arithmetic problem a peer leaves
// undecided: explicit enumeration with exact rational arithmetic. It works
// on the problem's text (declarations and assertions) as the peer got it,
// and only where the text itself bounds the search: every integer
// variable it enumerates is bounded by a top-level literal, the product
// of their ranges is small, and every other variable is fixed by a
// top-level equation once the enumerated ones are known. Elsewhere it
// gives no answer rather than a guess.
#pragma once

#include <gmpxx.h>

#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zolv_test {

namespace enumeration_detail {

struct Sx {
  std::string atom;
  std::vector<Sx> kids;
  bool list = false;
  std::size_t nodes = 1;
};

// Anything the enumeration does not handle: the text stays undecided.
struct Unsupported {};

// Iterative: a printed problem nests its lets thousands deep.
inline Sx parse_sx(const std::string& s, std::size_t& at)
{
  std::vector<Sx> open;
  for (;;) {
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
    if (at >= s.size() || s[at] == '"' || s[at] == ';') throw Unsupported{};
    Sx x;
    if (s[at] == '(') {
      ++at;
      open.emplace_back();
      open.back().list = true;
      continue;
    }
    if (s[at] == ')') {
      if (open.empty()) throw Unsupported{};
      ++at;
      x = std::move(open.back());
      open.pop_back();
    } else if (s[at] == '|') {
      std::size_t end = s.find('|', at + 1);
      if (end == std::string::npos) throw Unsupported{};
      x.atom = s.substr(at + 1, end - at - 1);
      at = end + 1;
    } else {
      std::size_t start = at;
      while (at < s.size() && !std::isspace(static_cast<unsigned char>(s[at])) && s[at] != '(' && s[at] != ')') ++at;
      x.atom = s.substr(start, at - start);
    }
    if (open.empty()) return x;
    open.back().kids.push_back(std::move(x));
  }
}

// The term with its lets replaced by what they name; a chain of lets is
// walked without recursion. Throws past budget nodes.
inline Sx expand(Sx x, std::map<std::string, Sx>& names, std::size_t& budget)
{
  std::vector<std::pair<std::string, std::optional<Sx>>> saved;
  while (x.list && x.kids.size() == 3 && !x.kids[0].list && x.kids[0].atom == "let") {
    std::vector<std::pair<std::string, Sx>> bound;
    for (Sx& b : x.kids[1].kids) {
      if (!b.list || b.kids.size() != 2 || b.kids[0].list) throw Unsupported{};
      bound.emplace_back(b.kids[0].atom, expand(std::move(b.kids[1]), names, budget));
    }
    for (auto& [n, v] : bound) {
      auto it = names.find(n);
      saved.emplace_back(n, it == names.end() ? std::nullopt : std::optional<Sx>(std::move(it->second)));
      names[n] = std::move(v);
    }
    Sx body = std::move(x.kids[2]);
    x = std::move(body);
  }
  Sx out;
  if (!x.list) {
    auto it = names.find(x.atom);
    out = it == names.end() ? x : it->second;
    if (out.nodes > budget) throw Unsupported{};
    budget -= out.nodes;
  } else {
    out.list = true;
    for (Sx& k : x.kids) {
      out.kids.push_back(expand(std::move(k), names, budget));
      out.nodes += out.kids.back().nodes;
    }
  }
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    if (it->second)
      names[it->first] = std::move(*it->second);
    else
      names.erase(it->first);
  }
  return out;
}

inline bool numeral(const std::string& a, mpq_class* q)
{
  if (a.empty() || !std::isdigit(static_cast<unsigned char>(a[0]))) return false;
  std::size_t dot = a.find('.');
  for (std::size_t i = 0; i < a.size(); ++i)
    if (i != dot && !std::isdigit(static_cast<unsigned char>(a[i]))) return false;
  if (dot == std::string::npos) {
    *q = mpq_class(mpz_class(a));
    return true;
  }
  std::string frac = a.substr(dot + 1);
  mpz_class den;
  mpz_ui_pow_ui(den.get_mpz_t(), 10, frac.size());
  *q = mpq_class(mpz_class(a.substr(0, dot) + frac), den);
  q->canonicalize();
  return true;
}

// A linear sum: coefficients per variable and a constant.
struct Linear {
  std::map<std::string, mpq_class> coeff;
  mpq_class constant;

  void add(const Linear& o, const mpq_class& factor)
  {
    for (const auto& [v, c] : o.coeff) {
      mpq_class& mine = coeff[v];
      mine += factor * c;
      if (mine == 0) coeff.erase(v);
    }
    constant += factor * o.constant;
  }
};

// A literal the assertions imply: d < 0, d <= 0, d = 0 or d != 0 (op '<',
// 'l', '=', '!').
struct Implied {
  Linear d;
  char op;
};

class Problem {
 public:
  explicit Problem(const std::string& text)
  {
    std::size_t at = 0;
    for (;;) {
      while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
      if (at >= text.size()) break;
      Sx c = parse_sx(text, at);
      if (!c.list || c.kids.empty()) throw Unsupported{};
      const std::string& head = c.kids[0].atom;
      if (head == "declare-fun" || head == "declare-const") {
        const Sx& sort = c.kids.back();
        bool fun = head == "declare-fun";
        if (c.kids.size() != (fun ? 4u : 3u) || (fun && !c.kids[2].kids.empty()) || sort.list ||
            (sort.atom != "Int" && sort.atom != "Real"))
          throw Unsupported{};
        is_int[c.kids[1].atom] = sort.atom == "Int";
      } else if (head == "assert" && c.kids.size() == 2) {
        std::map<std::string, Sx> names;
        std::size_t budget = 2000000;
        asserts.push_back(expand(std::move(c.kids[1]), names, budget));
      } else if (head != "set-info" && head != "set-option" && head != "set-logic" && head != "check-sat" &&
                 head != "exit") {
        throw Unsupported{};
      }
    }
  }

  // "sat", "unsat", or "" when the enumeration does not apply.
  std::string decide(unsigned long limit)
  {
    for (const Sx& a : asserts) conjuncts(a, true);
    std::set<std::string> used;
    for (const Sx& a : asserts) occurring(a, used);
    std::vector<const Linear*> all;
    for (const Linear& e : equations) all.push_back(&e);
    std::string whole = search(used, all, limit, [&](const std::map<std::string, mpq_class>& value) {
      for (const Sx& a : asserts)
        if (!truth(a, value)) return false;
      return true;
    });
    if (!whole.empty()) return whole;
    // Too many points, or a variable left open: the literals the assertions
    // imply over one equation's variables may still have no point in common.
    for (const Linear& e : equations) {
      std::set<std::string> vars;
      for (const auto& [v, c] : e.coeff) vars.insert(v);
      auto inside = [&](const Linear& l) {
        for (const auto& [v, c] : l.coeff)
          if (!vars.count(v)) return false;
        return true;
      };
      std::vector<const Linear*> eqs;
      for (const Linear& f : equations)
        if (inside(f)) eqs.push_back(&f);
      std::vector<const Implied*> lits;
      for (const Implied& l : implied)
        if (inside(l.d)) lits.push_back(&l);
      std::string part = search(vars, eqs, limit, [&](const std::map<std::string, mpq_class>& value) {
        for (const Implied* l : lits) {
          mpq_class x = l->d.constant;
          for (const auto& [v, c] : l->d.coeff) x += c * value.at(v);
          if (!(l->op == '<' ? x < 0 : l->op == 'l' ? x <= 0 : l->op == '=' ? x == 0 : x != 0)) return false;
        }
        return true;
      });
      if (part == "unsat") return part;
    }
    return "";
  }

 private:
  // Enumerates the bounded integer variables among vars, fixes the others
  // by equations, and asks holds of each point: "sat" at the first it
  // accepts, "unsat" when it accepts none, "" when vars are not all bounded
  // or fixed or the points are more than limit.
  template <class Holds>
  std::string search(const std::set<std::string>& vars, const std::vector<const Linear*>& eqs, unsigned long limit,
                     const Holds& holds) const
  {
    std::vector<std::string> enumerated;
    mpz_class product = 1;
    for (const std::string& v : vars) {
      auto l = lo.find(v), h = hi.find(v);
      if (!is_int.at(v) || l == lo.end() || h == hi.end()) continue;
      if (l->second > h->second) return "unsat";
      product *= h->second - l->second + 1;
      enumerated.push_back(v);
    }
    if (product > limit) return "";
    // The others, in turn, by an equation whose other variables are known.
    std::set<std::string> known(enumerated.begin(), enumerated.end());
    std::vector<std::pair<std::string, const Linear*>> fixed;
    for (bool progress = true; progress;) {
      progress = false;
      for (const Linear* e : eqs) {
        std::string open;
        int count = 0;
        for (const auto& [v, c] : e->coeff)
          if (!known.count(v)) {
            open = v;
            ++count;
          }
        if (count != 1) continue;
        known.insert(open);
        fixed.emplace_back(open, e);
        progress = true;
      }
    }
    for (const std::string& v : vars)
      if (!known.count(v)) return "";
    std::map<std::string, mpq_class> value;
    std::vector<mpz_class> at;
    for (const std::string& v : enumerated) {
      value[v] = lo.at(v);
      at.push_back(lo.at(v));
    }
    for (;;) {
      if (extend(fixed, value) && holds(value)) return "sat";
      std::size_t i = 0;
      for (; i < enumerated.size(); ++i) {
        if (at[i] < hi.at(enumerated[i])) {
          ++at[i];
          value[enumerated[i]] = at[i];
          break;
        }
        at[i] = lo.at(enumerated[i]);
        value[enumerated[i]] = at[i];
      }
      if (i == enumerated.size()) return "unsat";
    }
  }

  // Values of the fixed variables; false when an integer one has none.
  bool extend(const std::vector<std::pair<std::string, const Linear*>>& fixed,
              std::map<std::string, mpq_class>& value) const
  {
    for (const auto& [v, e] : fixed) {
      mpq_class rest = e->constant;
      for (const auto& [w, c] : e->coeff)
        if (w != v) rest += c * value.at(w);
      mpq_class x = -rest / e->coeff.at(v);
      if (is_int.at(v) && x.get_den() != 1) return false;
      value[v] = x;
    }
    return true;
  }

  void occurring(const Sx& x, std::set<std::string>& out) const
  {
    if (!x.list) {
      if (is_int.count(x.atom)) out.insert(x.atom);
      return;
    }
    for (const Sx& k : x.kids) occurring(k, out);
  }

  static bool comparison(const std::string& op)
  {
    return op == "<=" || op == "<" || op == ">=" || op == ">" || op == "=";
  }

  // Gathers bounds and equations from the literals the assertions imply.
  void conjuncts(const Sx& x, bool positive)
  {
    if (!x.list || x.kids.empty()) return;
    const std::string& op = x.kids[0].atom;
    if (op == "not" && x.kids.size() == 2) return conjuncts(x.kids[1], !positive);
    if ((op == "and" && positive) || (op == "or" && !positive)) {
      for (std::size_t i = 1; i < x.kids.size(); ++i) conjuncts(x.kids[i], positive);
      return;
    }
    if (op == "distinct" && x.kids.size() == 3) return literal("=", x.kids[1], x.kids[2], !positive);
    if (!comparison(op) || x.kids.size() < 3) return;
    if (x.kids.size() == 3) return literal(op, x.kids[1], x.kids[2], positive);
    if (positive)
      for (std::size_t i = 1; i + 1 < x.kids.size(); ++i) literal(op, x.kids[i], x.kids[i + 1], true);
  }

  void literal(const std::string& op, const Sx& l, const Sx& r, bool positive)
  {
    Linear d;
    try {
      d = linear(l);
      d.add(linear(r), -1);
    } catch (const Unsupported&) {
      return;
    }
    Linear minus;
    minus.add(d, -1);
    if (op == "=")
      implied.push_back({d, positive ? '=' : '!'});
    else if (op == "<=" || op == ">")
      implied.push_back(positive == (op == "<=") ? Implied{d, 'l'} : Implied{minus, '<'});
    else
      implied.push_back(positive == (op == "<") ? Implied{d, '<'} : Implied{minus, 'l'});
    if (op == "=") {
      if (!positive || d.coeff.empty()) return;
      if (d.coeff.size() > 1) {
        equations.push_back(d);
        return;
      }
    }
    if (d.coeff.size() != 1) return;
    const auto& [v, c] = *d.coeff.begin();
    if (!is_int.at(v)) return;
    // c v + k op 0, that is v op' -k / c.
    mpq_class bound = -d.constant / c;
    std::string o = op;
    if (!positive) o = o == "<=" ? ">" : o == "<" ? ">=" : o == ">=" ? "<" : "<=";
    if (c < 0 && o != "=") o = o == "<=" ? ">=" : o == "<" ? ">" : o == ">=" ? "<=" : "<";
    mpz_class floor_b, ceil_b;
    mpz_fdiv_q(floor_b.get_mpz_t(), bound.get_num_mpz_t(), bound.get_den_mpz_t());
    mpz_cdiv_q(ceil_b.get_mpz_t(), bound.get_num_mpz_t(), bound.get_den_mpz_t());
    auto upper = [&](const mpz_class& b) {
      auto it = hi.find(v);
      if (it == hi.end() || b < it->second) hi[v] = b;
    };
    auto lower = [&](const mpz_class& b) {
      auto it = lo.find(v);
      if (it == lo.end() || b > it->second) lo[v] = b;
    };
    if (o == "<=" || o == "=") upper(floor_b);
    if (o == ">=" || o == "=") lower(ceil_b);
    if (o == "<") upper(ceil_b - 1);
    if (o == ">") lower(floor_b + 1);
  }

  Linear linear(const Sx& x) const
  {
    Linear out;
    mpq_class q;
    if (!x.list) {
      if (numeral(x.atom, &q))
        out.constant = q;
      else if (is_int.count(x.atom))
        out.coeff[x.atom] = 1;
      else
        throw Unsupported{};
      return out;
    }
    if (x.kids.size() < 2 || x.kids[0].list) throw Unsupported{};
    const std::string& op = x.kids[0].atom;
    if (op == "+") {
      for (std::size_t i = 1; i < x.kids.size(); ++i) out.add(linear(x.kids[i]), 1);
    } else if (op == "-") {
      out.add(linear(x.kids[1]), x.kids.size() == 2 ? -1 : 1);
      for (std::size_t i = 2; i < x.kids.size(); ++i) out.add(linear(x.kids[i]), -1);
    } else if (op == "*") {
      out.constant = 1;
      for (std::size_t i = 1; i < x.kids.size(); ++i) {
        Linear f = linear(x.kids[i]);
        if (!f.coeff.empty() && !out.coeff.empty()) throw Unsupported{};
        Linear p;
        if (f.coeff.empty())
          p.add(out, f.constant);
        else
          p.add(f, out.constant);
        out = p;
      }
    } else if (op == "/" && x.kids.size() == 3) {
      Linear n = linear(x.kids[1]), d = linear(x.kids[2]);
      if (!d.coeff.empty() || d.constant == 0) throw Unsupported{};
      out.add(n, 1 / d.constant);
    } else if (op == "to_real" && x.kids.size() == 2) {
      out = linear(x.kids[1]);
    } else {
      throw Unsupported{};
    }
    return out;
  }

  mpq_class number(const Sx& x, const std::map<std::string, mpq_class>& value) const
  {
    Linear l = linear(x);
    mpq_class s = l.constant;
    for (const auto& [v, c] : l.coeff) s += c * value.at(v);
    return s;
  }

  bool truth(const Sx& x, const std::map<std::string, mpq_class>& value) const
  {
    if (!x.list) {
      if (x.atom == "true") return true;
      if (x.atom == "false") return false;
      throw Unsupported{};
    }
    if (x.kids.empty() || x.kids[0].list) throw Unsupported{};
    const std::string& op = x.kids[0].atom;
    std::size_t n = x.kids.size();
    if (op == "not" && n == 2) return !truth(x.kids[1], value);
    if (op == "and") {
      for (std::size_t i = 1; i < n; ++i)
        if (!truth(x.kids[i], value)) return false;
      return true;
    }
    if (op == "or") {
      for (std::size_t i = 1; i < n; ++i)
        if (truth(x.kids[i], value)) return true;
      return false;
    }
    if (op == "=>" && n == 3) return !truth(x.kids[1], value) || truth(x.kids[2], value);
    if (op == "ite" && n == 4) return truth(x.kids[1], value) ? truth(x.kids[2], value) : truth(x.kids[3], value);
    if (op == "distinct" && n == 3) return number(x.kids[1], value) != number(x.kids[2], value);
    if (comparison(op) && n >= 3) {
      for (std::size_t i = 1; i + 1 < n; ++i) {
        mpq_class a = number(x.kids[i], value), b = number(x.kids[i + 1], value);
        bool holds = op == "<=" ? a <= b : op == "<" ? a < b : op == ">=" ? a >= b : op == ">" ? a > b : a == b;
        if (!holds) return false;
      }
      return true;
    }
    throw Unsupported{};
  }

  std::map<std::string, bool> is_int;
  std::vector<Sx> asserts;
  std::map<std::string, mpz_class> lo, hi;
  std::vector<Linear> equations;
  std::vector<Implied> implied;
};

}  // namespace enumeration_detail

// The answer of explicit enumeration to a problem's text ("sat" or
// "unsat"), or "" when it does not apply: a construct it does not know, a
// variable neither bounded nor fixed by an equation, or more than limit
// points to visit.
inline std::string enumeration_answer(const std::string& text, unsigned long limit = 1000000)
{
  try {
    enumeration_detail::Problem p(text);
    return p.decide(limit);
  } catch (const enumeration_detail::Unsupported&) {
    return "";
  }
}

}  // namespace zolv_test
