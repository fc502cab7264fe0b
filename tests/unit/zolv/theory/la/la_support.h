// Independent checks of simplex answers: a problem records every told row
// (a slack defined over structural variables) and bound, so that models are
// checked against the bounds with exact delta-rational arithmetic and
// conflict proofs are re-added as Farkas combinations, without asking the
// solver.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "zolv/theory/la/lasolver.h"

namespace la_test {

using zolv::QNumber;
using zolv::la::DNumber;
using zolv::la::Equation;
using zolv::la::RangeConstraint;
using zolv::la::Solver;

typedef std::map<int, QNumber> Form;  // structural variable -> coefficient

struct Bound {
  int var;
  int kind;  // RangeConstraint::Kind
  DNumber value;
};

struct Problem {
  std::map<int, Form> defs;  // slack -> definition; structural vars absent
  std::map<int, Bound> bounds;

  Form form_of(int var) const
  {
    auto it = defs.find(var);
    if (it != defs.end()) return it->second;
    return Form{{var, QNumber(1)}};
  }
  // The row told for slack s: -s + definition, s basic.
  static Equation row(int s, const Form& def)
  {
    Equation e;
    for (const auto& [v, c] : def) e.add_var(c, v);
    e.add_var(QNumber(-1), s);
    e.change_basic_var(s);
    return e;
  }
  // The solver's value of v; an eliminated variable's value is that of its
  // stored row, which may name variables eliminated later.
  static DNumber solver_value(int v, Solver& s)
  {
    std::vector<int> todo{v};
    std::map<int, DNumber> known;
    while (!todo.empty()) {
      int x = todo.back();
      if (known.count(x)) {
        todo.pop_back();
        continue;
      }
      if (!s.tableau().is_eliminated(x)) {
        known[x] = s.value(x);
        todo.pop_back();
        continue;
      }
      const Equation* row = s.tableau().get_eliminated_equation(x);
      bool ready = true;
      for (const auto& e : row->coeffs())
        if (e.var != x && !known.count(e.var)) {
          todo.push_back(e.var);
          ready = false;
        }
      if (!ready) continue;
      DNumber sum;
      for (const auto& e : row->coeffs())
        if (e.var != x) sum += known[e.var] * e.coeff;
      known[x] = sum;
      todo.pop_back();
    }
    return known[v];
  }
  // Every tableau row and every stored row of an eliminated variable is an
  // identity once slacks are replaced by their definitions.
  std::string broken_row(const Solver& s) const
  {
    auto identity = [&](int b, const Equation& row) {
      Form sum;
      for (const auto& e : row.coeffs()) {
        if (e.var == b) continue;
        for (const auto& [v, c] : form_of(e.var)) {
          QNumber& slot = sum[v];
          slot += c * e.coeff;
          if (slot == 0) sum.erase(v);
        }
      }
      return sum == form_of(b);
    };
    std::string bad;
    s.tableau().for_each_row([&](int b, const Equation* row) {
      if (bad.empty() && !identity(b, *row)) bad = "row of x" + std::to_string(b) + ": " + row->to_str(false);
    });
    return bad;
  }
  DNumber value_of(int var, Solver& s) const
  {
    DNumber sum;
    for (const auto& [v, c] : form_of(var)) sum += solver_value(v, s) * c;
    return sum;
  }
  // Whether the structural values of s meet the bound (exact, symbolic in
  // delta).
  bool holds(const Bound& b, Solver& s) const
  {
    int c = zolv::la::cmp(value_of(b.var, s), b.value, true);
    switch (b.kind) {
      case RangeConstraint::LOWER: return c >= 0;
      case RangeConstraint::UPPER: return c <= 0;
      case RangeConstraint::EQUAL: return c == 0;
      default: return c != 0;
    }
  }
};

// A fact "form <= q + k*delta".
struct Fact {
  Form form;
  QNumber q, k;
};

inline void add_scaled(Fact& into, const Fact& f, const QNumber& c)
{
  for (const auto& [v, a] : f.form) {
    QNumber& slot = into.form[v];
    slot += a * c;
    if (slot == 0) into.form.erase(v);
  }
  into.q += f.q * c;
  into.k += f.k * c;
}

// Re-adds a proof tree to the fact it proves; fails the test on a negative
// multiplier or an unknown node. Iterative, so chains of any length work.
// diseq_step gives the temporary bound of a disequality half.
class FarkasChecker {
 public:
  explicit FarkasChecker(const Problem& p) : p_(p) {}

  bool fact(zolv::proof::Proof* root, Fact& out, std::string& why)
  {
    std::vector<std::pair<zolv::proof::Proof*, bool>> stack{{root, false}};
    while (!stack.empty()) {
      auto [n, expanded] = stack.back();
      stack.pop_back();
      if (memo_.count(n)) continue;
      if (auto* h = dynamic_cast<zolv::la::LaHyp*>(n)) {
        Fact f;
        if (!hyp(h, f, why)) return false;
        memo_[n] = f;
      } else if (auto* c = dynamic_cast<zolv::la::LaComb*>(n)) {
        if (!expanded) {
          stack.push_back({n, true});
          stack.push_back({c->proof1_, false});
          stack.push_back({c->proof2_, false});
          continue;
        }
        if (c->get_coeff1() < QNumber(0l) || c->get_coeff2() < QNumber(0l)) {
          why = "negative multiplier";
          return false;
        }
        Fact f;
        add_scaled(f, memo_.at(c->proof1_), c->get_coeff1());
        add_scaled(f, memo_.at(c->proof2_), c->get_coeff2());
        memo_[n] = f;
      } else {
        why = "unexpected proof node";
        return false;
      }
    }
    out = memo_.at(root);
    return true;
  }

  // The proof derives 0 <= negative (0 < 0 counts through delta).
  bool contradiction(zolv::proof::Proof* root, std::string& why)
  {
    if (auto* n = dynamic_cast<zolv::la::LaNeq*>(root)) {
      auto it = p_.bounds.find(n->constraint_);
      if (it == p_.bounds.end() || it->second.kind != RangeConstraint::DISEQ) {
        why = "la-neq over a non-disequality";
        return false;
      }
      return contradiction(n->proof1_, why) && contradiction(n->proof2_, why);
    }
    Fact f;
    if (!fact(root, f, why)) return false;
    if (!f.form.empty()) {
      why = "the combination leaves variables";
      return false;
    }
    if (f.q < QNumber(0l) || (f.q == 0 && f.k < QNumber(0l))) return true;
    why = "the combination gives 0 <= " + f.q.to_str() + " + " + f.k.to_str() + "d";
    return false;
  }

  std::set<int> hyps_used(zolv::proof::Proof* root)
  {
    std::set<int> ids;
    std::vector<zolv::proof::Proof*> stack{root};
    while (!stack.empty()) {
      zolv::proof::Proof* n = stack.back();
      stack.pop_back();
      if (auto* h = dynamic_cast<zolv::la::LaHyp*>(n)) ids.insert(h->constraint_);
      if (auto* c = dynamic_cast<zolv::la::LaComb*>(n)) {
        stack.push_back(c->proof1_);
        stack.push_back(c->proof2_);
      }
      if (auto* q = dynamic_cast<zolv::la::LaNeq*>(n)) {
        stack.push_back(q->proof1_);
        stack.push_back(q->proof2_);
      }
    }
    return ids;
  }

 private:
  bool hyp(zolv::la::LaHyp* h, Fact& f, std::string& why)
  {
    auto it = p_.bounds.find(h->constraint_);
    if (it == p_.bounds.end()) {
      why = "hypothesis of an unknown constraint " + std::to_string(h->constraint_);
      return false;
    }
    const Bound& b = it->second;
    bool lower;
    DNumber v = b.value;
    switch (b.kind) {
      case RangeConstraint::LOWER: lower = true; break;
      case RangeConstraint::UPPER: lower = false; break;
      case RangeConstraint::EQUAL: lower = h->sign_ > 0; break;
      default:
        // The two sides of x != v are x <= v - d and x >= v + d.
        lower = h->sign_ > 0;
        v = lower ? v + DNumber(0, 1) : v - DNumber(0, 1);
        break;
    }
    if ((b.kind == RangeConstraint::EQUAL || b.kind == RangeConstraint::DISEQ) ? h->sign_ == 0 : h->sign_ != 0) {
      why = "hypothesis sign does not fit its constraint";
      return false;
    }
    Form fm = p_.form_of(b.var);
    if (lower) {
      for (auto& [var, c] : fm) c.self_neg();
      f.q = -v.q();
      f.k = -v.k();
    } else {
      f.q = v.q();
      f.k = v.k();
    }
    f.form = fm;
    return true;
  }

  const Problem& p_;
  std::unordered_map<zolv::proof::Proof*, Fact> memo_;
};

}  // namespace la_test
