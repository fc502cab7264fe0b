// The independent check of an inductive invariant: the clauses (AIGER
// literals) are checked against the AIGER record itself, encoded here into
// clauses of its own (one copy of the gates per time frame) and solved by
// the built-in solver's flat interface, never through the library's model.
// Three questions must be unsatisfiable: Init & C & !Inv,
// Inv & C & T & C' & !Inv' and Inv & C & Bad (C the invariant constraints).
#ifndef QORVY_TESTS_SUPPORT_AIGER_INVARIANT_H
#define QORVY_TESTS_SUPPORT_AIGER_INVARIANT_H

#include <string>
#include <vector>

#include "aiger/aiger.h"
#include "rimsat/rimsat.h"

namespace qorvy_test {

class AigerFrames {
 public:
  explicit AigerFrames(const aiger *r) : r_(r), s_(RimSat_Create()) {}
  ~AigerFrames() { RimSat_Delete(s_); }
  AigerFrames(const AigerFrames &) = delete;
  AigerFrames &operator=(const AigerFrames &) = delete;

  // A new copy of every variable and gate; returns its index.
  size_t add_frame()
  {
    const int base = RimSat_Nof_Variables(s_);
    for (unsigned v = 0; v <= r_->max_var; v++) RimSat_New_Variable(s_);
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
    const int v = bases_[frame] + 1 + static_cast<int>(l >> 1);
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

 private:
  const aiger *r_;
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
  for (const auto &c : inv)
    for (unsigned l : c)
      if ((l >> 1) > r->max_var) {
        *why = "invariant literal above the largest variable";
        return false;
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
    assert_negation(fr, f1);
    if (!expect_unsat(fr, "Inv & C & T & C' & !Inv'")) return false;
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

inline bool check_invariant_witness(const aiger *r, size_t prop, const int *w, std::string *why)
{
  std::vector<std::vector<unsigned>> inv;
  if (!parse_invariant(w, &inv, why)) return false;
  return check_invariant(r, prop, inv, why);
}

}  // namespace qorvy_test

#endif
