// The independent check of an inductive invariant: the clauses (AIGER
// literals) are checked against the AIGER record itself, encoded here into
// clauses of its own (one copy of the gates per time frame) and solved by
// the built-in solver's flat interface, never through the library's model.
// Three questions must be unsatisfiable: Init & C & !Inv,
// Inv & C & T & C' & !Inv' and Inv & C & Bad (C the invariant constraints).
#ifndef QORVY_TESTS_SUPPORT_AIGER_INVARIANT_H
#define QORVY_TESTS_SUPPORT_AIGER_INVARIANT_H

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "aiger/aiger.h"
#include "rimsat/rimsat.h"
#include "support/aiger_vars.h"

namespace qorvy_test {

class AigerFrames {
 public:
  explicit AigerFrames(const aiger *r) : r_(r), vars_(r), s_(RimSat_Create()) {}
  ~AigerFrames() { RimSat_Delete(s_); }
  AigerFrames(const AigerFrames &) = delete;
  AigerFrames &operator=(const AigerFrames &) = delete;

  // A new copy of every defined variable and gate; returns its index.
  size_t add_frame()
  {
    const int base = RimSat_Nof_Variables(s_);
    for (size_t v = 0; v < vars_.size(); v++) RimSat_New_Variable(s_);
    bases_.push_back(base);
    add({-(base + 1)});  // variable 0 is the constant false
    for (unsigned i = 0; i < r_->num_ands; i++) {
      const aiger_and &a = r_->ands[i];
      const int x = lit(bases_.size() - 1, a.lit), y = lit(bases_.size() - 1, a.in0),
                z = lit(bases_.size() - 1, a.in1);
      add({-x, y});
      add({-x, z});
      add({x, -y, -z});
    }
    return bases_.size() - 1;
  }
  int lit(size_t frame, unsigned l) const
  {
    const int v = bases_[frame] + 1 + static_cast<int>(vars_.slot(l >> 1));
    return (l & 1) ? -v : v;
  }
  int new_var() { return RimSat_New_Variable(s_); }
  void add(const std::vector<int> &c) { RimSat_Add_Clause(s_, c.data(), static_cast<int>(c.size())); }
  void constraints(size_t f)
  {
    for (unsigned i = 0; i < r_->num_constraints; i++) add({lit(f, r_->constraints[i].literal)});
  }
  // 1 sat, 0 unsat, -1 failure.
  int solve() { return RimSat_Solve(s_); }
  int solve(const std::vector<int> &assumptions)
  {
    return RimSat_Solve_Assume(s_, static_cast<int>(assumptions.size()), assumptions.data());
  }

 private:
  const aiger *r_;
  AigerVars vars_;
  RimSat_ptr s_;
  std::vector<int> bases_;
};

// The literal whose truth in a state is a violation: the bad literal, or a
// single justice literal without fairness (a k-liveness invariant with no
// counter proves it never holds). False when there is none.
inline bool aiger_bad_literal(const aiger *r, size_t prop, unsigned *bad)
{
  if (r->num_outputs == 1 && r->num_bad == 0 && r->num_justice == 0) {
    if (prop != 0) return false;
    *bad = r->outputs[0].literal;
    return true;
  }
  if (prop < r->num_bad) {
    *bad = r->bad[prop].literal;
    return true;
  }
  const size_t j = prop - r->num_bad;
  if (j >= r->num_justice || r->justice[j].num_lits != 1 || r->num_fairness != 0) return false;
  *bad = r->justice[j].lits[0];
  return true;
}

// Reads an invariant witness array: clauses ended by 0, a final 0; the
// literal 1 alone stands for the empty clause.
inline bool parse_invariant(const int *w, std::vector<std::vector<unsigned>> *clauses, std::string *why)
{
  clauses->clear();
  if (w == nullptr) {
    *why = "no invariant";
    return false;
  }
  const size_t limit = 1u << 28;
  size_t k = 0;
  while (k < limit && w[k] != 0) {
    clauses->emplace_back();
    while (k < limit && w[k] != 0) {
      if (w[k] < 0) {
        *why = "negative literal in the invariant";
        return false;
      }
      if (w[k] != 1) clauses->back().push_back(static_cast<unsigned>(w[k]));
      k++;
    }
    k++;
  }
  if (k >= limit) {
    *why = "unterminated invariant";
    return false;
  }
  return true;
}

inline bool check_invariant(const aiger *r, size_t prop, const std::vector<std::vector<unsigned>> &inv,
                            std::string *why)
{
  unsigned bad = 0;
  if (!aiger_bad_literal(r, prop, &bad)) {
    *why = "no single bad literal to check an invariant against";
    return false;
  }
  const AigerVars vars(r);
  for (const auto &c : inv)
    for (unsigned l : c) {
      if ((l >> 1) > r->max_var) {
        *why = "invariant literal above the largest variable";
        return false;
      }
      if (vars.slot(l >> 1) >= vars.size()) {
        *why = "invariant literal of a variable the record does not define";
        return false;
      }
    }
  // !Inv in frame f: one selector per clause, each falsifying its clause.
  auto assert_clauses = [&](AigerFrames &fr, size_t f) {
    for (const auto &c : inv) {
      std::vector<int> cl;
      for (unsigned l : c) cl.push_back(fr.lit(f, l));
      fr.add(cl);
    }
  };
  auto assert_negation = [&](AigerFrames &fr, size_t f) {
    std::vector<int> some;
    for (const auto &c : inv) {
      const int s = fr.new_var();
      some.push_back(s);
      for (unsigned l : c) fr.add({-s, -fr.lit(f, l)});
    }
    fr.add(some);  // no clause at all: !Inv is false
  };
  auto expect_unsat = [&](AigerFrames &fr, const char *what) {
    const int res = fr.solve();
    if (res == 0) return true;
    *why = std::string(what) + (res == 1 ? " is satisfiable" : ": the solver failed");
    return false;
  };
  {
    AigerFrames fr(r);
    const size_t f = fr.add_frame();
    for (unsigned i = 0; i < r->num_latches; i++) {
      const aiger_symbol &l = r->latches[i];
      if (l.reset_value == 0) fr.add({-fr.lit(f, l.literal)});
      if (l.reset_value == 1) fr.add({fr.lit(f, l.literal)});
    }
    fr.constraints(f);
    assert_negation(fr, f);
    if (!expect_unsat(fr, "Init & C & !Inv")) return false;
  }
  {
    AigerFrames fr(r);
    const size_t f0 = fr.add_frame(), f1 = fr.add_frame();
    for (unsigned i = 0; i < r->num_latches; i++) {
      const aiger_symbol &l = r->latches[i];
      const int a = fr.lit(f1, l.literal), b = fr.lit(f0, l.next_state);
      fr.add({-a, b});
      fr.add({a, -b});
    }
    fr.constraints(f0);
    fr.constraints(f1);
    assert_clauses(fr, f0);
    // !Inv' clause by clause: one small question each instead of one
    // disjunction over thousands of clauses, which the solver finds hard.
    std::vector<int> falsified;
    for (const auto &c : inv) {
      falsified.clear();
      for (unsigned l : c) falsified.push_back(-fr.lit(f1, l));
      const int res = fr.solve(falsified);
      if (res == 0) continue;
      *why = std::string("Inv & C & T & C' & !Inv'") + (res == 1 ? " is satisfiable" : ": the solver failed");
      return false;
    }
  }
  {
    AigerFrames fr(r);
    const size_t f = fr.add_frame();
    fr.constraints(f);
    assert_clauses(fr, f);
    fr.add({fr.lit(f, bad)});
    if (!expect_unsat(fr, "Inv & C & Bad")) return false;
  }
  return true;
}

// The k-liveness proof of justice property j (index prop) is checked on an
// extension of the record built here from the record alone: for a justice
// with g != 1 conditions (the fairness literals, then the justice
// literals) a monitor of g flags from 0, flag i' = !(r | acc) & (cond_i |
// flag i) with r a free input and acc = AND_i (cond_i | flag i), else acc =
// the one condition; then k counter stages from p = !acc: latch v_j from 1,
// v_j' = s_{j-1} & v_j, s_j = s_{j-1} | v_j. An inductive Inv (over the
// record's and these variables) with Inv & C & T^u & s_k@0..u-1 -> s_k@u
// and no violation of s_k within u steps of Init proves s_k always holds:
// acc holds at most k times whatever r does, so no path meets every
// condition infinitely often (with r kept 0 the flags gather the conditions
// and acc recurs). The witness only names the extension's variables; a
// wrong naming makes the check fail, never pass.
struct LiveExtension {
  std::vector<unsigned> flags;  // variable index of monitor flag i
  unsigned reset_input = 0;     // variable index of r (g != 1)
  std::vector<unsigned> counters;
  int unroll = 0;  // u
};

inline bool check_live_invariant(const aiger *r, size_t prop, const LiveExtension &ext,
                                 const std::vector<std::vector<unsigned>> &inv, std::string *why)
{
  if (prop < r->num_bad || prop - r->num_bad >= r->num_justice) {
    *why = "not a justice property";
    return false;
  }
  const aiger_symbol &just = r->justice[prop - r->num_bad];
  std::vector<unsigned> conds;
  for (unsigned i = 0; i < r->num_fairness; i++) conds.push_back(r->fairness[i].literal);
  for (unsigned i = 0; i < just.num_lits; i++) conds.push_back(just.lits[i]);
  const size_t g = conds.size();
  if (g == 0 || (g != 1 && ext.flags.size() != g) || (g == 1 && !ext.flags.empty()) || ext.unroll < 0) {
    *why = "extension does not fit the justice property";
    return false;
  }
  // Extension variables: above the record's, pairwise distinct.
  std::vector<unsigned> extv = ext.flags;
  if (g != 1) extv.push_back(ext.reset_input);
  extv.insert(extv.end(), ext.counters.begin(), ext.counters.end());
  unsigned top = r->max_var;
  for (size_t i = 0; i < extv.size(); i++) {
    if (extv[i] <= r->max_var) {
      *why = "extension variable inside the record";
      return false;
    }
    for (size_t j = 0; j < i; j++)
      if (extv[j] == extv[i]) {
        *why = "extension variable named twice";
        return false;
      }
    top = std::max(top, extv[i]);
  }
  std::unordered_map<unsigned, size_t> slot;
  for (size_t i = 0; i < extv.size(); i++) slot[extv[i]] = i;
  const AigerVars vars(r);
  for (const auto &c : inv)
    for (unsigned l : c)
      if ((l >> 1) > top || ((l >> 1) > r->max_var && slot.count(l >> 1) == 0) ||
          ((l >> 1) <= r->max_var && vars.slot(l >> 1) >= vars.size())) {
        *why = "invariant literal outside the record and its extension";
        return false;
      }

  // One solver per question; frames hold the record's copy plus the
  // extension's variables and the signals defined over them.
  struct Frames {
    AigerFrames fr;
    std::vector<std::vector<int>> extvar;  // per frame
    std::vector<int> acc, sig;             // per frame: acc and s_k
    std::vector<std::vector<int>> cnt_sig;  // per frame: s_0..s_k
    explicit Frames(const aiger *rec) : fr(rec) {}
  };
  auto and2 = [](AigerFrames &fr, int a, int b) {
    const int x = fr.new_var();
    fr.add({-x, a});
    fr.add({-x, b});
    fr.add({x, -a, -b});
    return x;
  };
  auto lit_of = [&](Frames &F, size_t f, unsigned l) {
    const unsigned v = l >> 1;
    if (v <= r->max_var) return F.fr.lit(f, l);
    const int x = F.extvar[f][slot.at(v)];
    return (l & 1) ? -x : x;
  };
  auto add_frame = [&](Frames &F) {
    const size_t f = F.fr.add_frame();
    F.extvar.emplace_back();
    for (size_t i = 0; i < extv.size(); i++) F.extvar.back().push_back(F.fr.new_var());
    int acc;
    if (g == 1) {
      acc = F.fr.lit(f, conds[0]);
    } else {
      acc = F.fr.new_var();  // acc <-> AND_i (cond_i | flag_i)
      std::vector<int> big{acc};
      for (size_t i = 0; i < g; i++) {
        const int w = -and2(F.fr, -F.fr.lit(f, conds[i]), -F.extvar[f][i]);
        F.fr.add({-acc, w});
        big.push_back(-w);
      }
      F.fr.add(big);
    }
    F.acc.push_back(acc);
    std::vector<int> s{-acc};
    const size_t c0 = g == 1 ? 0 : g + 1;
    for (size_t j = 0; j < ext.counters.size(); j++) s.push_back(-and2(F.fr, -s.back(), -F.extvar[f][c0 + j]));
    F.cnt_sig.push_back(s);
    F.sig.push_back(s.back());
    F.fr.constraints(f);
    return f;
  };
  auto init = [&](Frames &F, size_t f) {
    for (unsigned i = 0; i < r->num_latches; i++) {
      const aiger_symbol &l = r->latches[i];
      if (l.reset_value == 0) F.fr.add({-F.fr.lit(f, l.literal)});
      if (l.reset_value == 1) F.fr.add({F.fr.lit(f, l.literal)});
    }
    if (g != 1)
      for (size_t i = 0; i < g; i++) F.fr.add({-F.extvar[f][i]});
    const size_t c0 = g == 1 ? 0 : g + 1;
    for (size_t j = 0; j < ext.counters.size(); j++) F.fr.add({F.extvar[f][c0 + j]});
  };
  auto trans = [&](Frames &F, size_t f0, size_t f1) {
    auto same = [&](int a, int b) {
      F.fr.add({-a, b});
      F.fr.add({a, -b});
    };
    for (unsigned i = 0; i < r->num_latches; i++)
      same(F.fr.lit(f1, r->latches[i].literal), F.fr.lit(f0, r->latches[i].next_state));
    if (g != 1) {
      const int rv = F.extvar[f0][g];
      const int nz = and2(F.fr, -rv, -F.acc[f0]);
      for (size_t i = 0; i < g; i++) {
        const int w = -and2(F.fr, -F.fr.lit(f0, conds[i]), -F.extvar[f0][i]);
        same(F.extvar[f1][i], and2(F.fr, nz, w));
      }
    }
    const size_t c0 = g == 1 ? 0 : g + 1;
    for (size_t j = 0; j < ext.counters.size(); j++)
      same(F.extvar[f1][c0 + j], and2(F.fr, F.cnt_sig[f0][j], F.extvar[f0][c0 + j]));
  };
  auto assert_inv = [&](Frames &F, size_t f) {
    for (const auto &c : inv) {
      std::vector<int> cl;
      for (unsigned l : c) cl.push_back(lit_of(F, f, l));
      F.fr.add(cl);
    }
  };
  auto assert_not_inv = [&](Frames &F, size_t f) {
    std::vector<int> some;
    for (const auto &c : inv) {
      const int s = F.fr.new_var();
      some.push_back(s);
      for (unsigned l : c) F.fr.add({-s, -lit_of(F, f, l)});
    }
    F.fr.add(some);
  };
  auto expect_unsat = [&](Frames &F, const std::string &what) {
    const int res = F.fr.solve();
    if (res == 0) return true;
    *why = what + (res == 1 ? " is satisfiable" : ": the solver failed");
    return false;
  };
  {
    Frames F(r);
    const size_t f = add_frame(F);
    init(F, f);
    assert_not_inv(F, f);
    if (!expect_unsat(F, "Init & C & !Inv")) return false;
  }
  {
    Frames F(r);
    const size_t f0 = add_frame(F), f1 = add_frame(F);
    trans(F, f0, f1);
    assert_inv(F, f0);
    assert_not_inv(F, f1);
    if (!expect_unsat(F, "Inv & C & T & C' & !Inv'")) return false;
  }
  {
    Frames F(r);
    size_t f = add_frame(F);
    assert_inv(F, f);
    for (int t = 0; t < ext.unroll; t++) {
      F.fr.add({F.sig[f]});
      const size_t n = add_frame(F);
      trans(F, f, n);
      f = n;
    }
    F.fr.add({-F.sig[f]});
    if (!expect_unsat(F, "Inv & C & T^u & !s_k@u")) return false;
  }
  for (int t = 0; t < ext.unroll; t++) {
    Frames F(r);
    size_t f = add_frame(F);
    init(F, f);
    for (int i = 0; i < t; i++) {
      const size_t n = add_frame(F);
      trans(F, f, n);
      f = n;
    }
    F.fr.add({-F.sig[f]});
    if (!expect_unsat(F, "Init & C & T^" + std::to_string(t) + " & !s_k")) return false;
  }
  return true;
}

inline bool check_invariant_witness(const aiger *r, size_t prop, const int *w, std::string *why)
{
  std::vector<std::vector<unsigned>> inv;
  if (!parse_invariant(w, &inv, why)) return false;
  return check_invariant(r, prop, inv, why);
}

}  // namespace qorvy_test

#endif
