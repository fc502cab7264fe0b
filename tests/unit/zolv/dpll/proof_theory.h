// A small theory for the tests of theory proofs: integer variables over
// 0..D-1 with atoms x <= c and x = c. It reports conflicts, implies atoms
// whose value is fixed by the assumed ones (explaining at once or only when
// asked again), and offers lemmas linking x = c to x <= c. Every clause it
// hands out is checked by enumeration of the domain in the tests.
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/theorymanager.h"
#include "zolv/theory/theorysolver.h"

namespace dpll_test {

constexpr int kDomain = 4;

struct AtomInfo {
  int var;    // index of the integer variable
  bool leq;   // x <= c, else x = c
  int c;
  bool holds(int value) const { return leq ? value <= c : value == c; }
};

class ProofIntTheory : public zolv::TheorySolver {
 public:
  explicit ProofIntTheory(zolv::TermManager* tm) : TheorySolver(tm) {}

  std::map<const zolv::Term*, AtomInfo> atoms;
  bool lazy = false;
  bool with_lemmas = false;
  // Finds no conflict and implies nothing: only its lemmas refute.
  bool blind = false;

  const char* get_name() const override { return "SMALLINT"; }
  std::pair<bool, bool> tell_atom(const zolv::Term* atom) override
  {
    auto it = atoms.find(atom);
    if (it == atoms.end()) return {false, false};
    if (with_lemmas && !it->second.leq) pending_lemma_atoms.push_back(atom);
    return {true, true};
  }
  void new_decision_level() override { marks.push_back(trail.size()); }
  void cancel_until(int level) override
  {
    if (static_cast<std::size_t>(level) >= marks.size()) return;
    trail.resize(marks[static_cast<std::size_t>(level)]);
    marks.resize(static_cast<std::size_t>(level));
    implied.clear();
    conflict_var = -1;
  }
  bool assume(zolv::TheoryLit l) override
  {
    trail.push_back(l);
    return blind || consistent();
  }
  using TheorySolver::assume;
  bool check(bool) override
  {
    if (blind) return true;
    if (!consistent()) return false;
    find_implied();
    return true;
  }
  void get_conflict(std::vector<zolv::TheoryLit>& out) override
  {
    for (zolv::TheoryLit l : trail)
      if (atoms.at(l.atom()).var == conflict_var) out.push_back(l);
  }
  zolv::proof::Proof* get_conflict_proof() override { return nullptr; }
  zolv::TheoryLit get_next_implied() override
  {
    if (implied.empty()) return zolv::tlit_Undef;
    zolv::TheoryLit l = implied.back();
    implied.pop_back();
    return l;
  }
  bool get_explanation(zolv::TheoryLit l, bool now, std::vector<zolv::TheoryLit>& out) override
  {
    if (lazy && !now) return false;
    // The literals it was implied from, as when it was implied.
    auto it = reasons.find(l.word());
    if (it == reasons.end()) return false;
    out = it->second;
    return true;
  }
  zolv::proof::Proof* get_implied_proof(zolv::TheoryLit) override { return nullptr; }
  bool has_lemmas() override { return !pending_lemma_atoms.empty(); }
  LemmaInfo get_lemma(std::vector<zolv::TheoryLit>& out) override
  {
    // x = c -> x <= c, with x <= c possibly new.
    const zolv::Term* eq = pending_lemma_atoms.back();
    pending_lemma_atoms.pop_back();
    const AtomInfo& a = atoms.at(eq);
    const zolv::Term* le = leq_atom(a.var, a.c);
    out.push_back(zolv::TheoryLit(eq, true));
    out.push_back(zolv::TheoryLit(le, false));
    return LemmaInfo();
  }
  zolv::proof::Proof* get_lemma_proof(void*) override { return nullptr; }
  void retract_lemma(void*) override {}
  void retract_atom(const zolv::Term*) override {}

  // The variables' terms and the atom makers (registering each atom).
  std::vector<const zolv::Term*> vars;
  const zolv::Term* leq_atom(int v, int c)
  {
    const zolv::Term* t = d_mgr->make_leq(vars[static_cast<std::size_t>(v)], d_mgr->make_number(c));
    if (atoms.emplace(t, AtomInfo{v, true, c}).second) order.push_back(t);
    return t;
  }
  const zolv::Term* eq_atom(int v, int c)
  {
    const zolv::Term* t = d_mgr->make_equal(vars[static_cast<std::size_t>(v)], d_mgr->make_number(c));
    if (atoms.emplace(t, AtomInfo{v, false, c}).second) order.push_back(t);
    return t;
  }

  // Whether a clause over this theory's literals holds for every value of
  // its variables.
  bool valid(const std::vector<zolv::TheoryLit>& clause) const
  {
    std::vector<int> vs;
    for (zolv::TheoryLit l : clause) {
      int v = atoms.at(l.atom()).var;
      if (std::find(vs.begin(), vs.end(), v) == vs.end()) vs.push_back(v);
    }
    std::vector<int> value(vs.size(), 0);
    for (;;) {
      bool sat = false;
      for (zolv::TheoryLit l : clause) {
        const AtomInfo& a = atoms.at(l.atom());
        int x = value[static_cast<std::size_t>(std::find(vs.begin(), vs.end(), a.var) - vs.begin())];
        sat |= a.holds(x) != l.is_negated();
      }
      if (!sat) return false;
      std::size_t i = 0;
      while (i < value.size() && ++value[i] == kDomain) value[i++] = 0;
      if (i == value.size()) return true;
    }
  }

 private:
  unsigned allowed(int v) const
  {
    unsigned mask = (1u << kDomain) - 1;
    for (zolv::TheoryLit l : trail) {
      const AtomInfo& a = atoms.at(l.atom());
      if (a.var != v) continue;
      unsigned m = 0;
      for (int x = 0; x < kDomain; ++x)
        if (a.holds(x) != l.is_negated()) m |= 1u << x;
      mask &= m;
    }
    return mask;
  }
  bool consistent()
  {
    if (conflict_var != -1) return false;
    for (zolv::TheoryLit l : trail) {
      int v = atoms.at(l.atom()).var;
      if (allowed(v) == 0) {
        conflict_var = v;
        return false;
      }
    }
    return true;
  }
  void find_implied()
  {
    implied.clear();
    for (const zolv::Term* t : order) {
      const AtomInfo& a = atoms.at(t);
      bool assigned = false;
      for (zolv::TheoryLit l : trail) assigned |= l.atom() == t;
      if (assigned) continue;
      unsigned m = allowed(a.var);
      bool all = true, none = true;
      bool constrained = false;
      for (zolv::TheoryLit l : trail) constrained |= atoms.at(l.atom()).var == a.var;
      if (!constrained) continue;
      for (int x = 0; x < kDomain; ++x)
        if (m >> x & 1) (a.holds(x) ? none : all) = false;
      if (!all && !none) continue;
      zolv::TheoryLit l(t, none);
      implied.push_back(l);
      std::vector<zolv::TheoryLit>& r = reasons[l.word()];
      r.clear();
      for (zolv::TheoryLit x : trail)
        if (atoms.at(x.atom()).var == a.var) r.push_back(x);
    }
  }

  std::vector<const zolv::Term*> order;
  std::map<std::uintptr_t, std::vector<zolv::TheoryLit>> reasons;
  std::vector<zolv::TheoryLit> trail, implied;
  std::vector<std::size_t> marks;
  std::vector<const zolv::Term*> pending_lemma_atoms;
  int conflict_var = -1;
};

// Puts the test theory in the linear-arithmetic slot.
struct ProofIntFactory : zolv::TheoryManager::SolverFactory {
  mutable ProofIntTheory* made = nullptr;
  zolv::TheorySolver* make(int slot, zolv::Configuration::Theory* config, zolv::TermManager* manager,
                           zolv::DpllSolver* dpll, zolv::TheorySolver* euf) const override
  {
    if (slot != zolv::TheoryManager::LA) return SolverFactory::make(slot, config, manager, dpll, euf);
    made = new ProofIntTheory(manager);
    return made;
  }
};

}  // namespace dpll_test
