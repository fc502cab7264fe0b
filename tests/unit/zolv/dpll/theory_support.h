// A small theory for driving the DPLL(T) engine in tests: integer variables
// of small domains [0, D) with the atoms (<= x c) and (= x c). It reports
// conflicts, implies atoms whose value every remaining domain value agrees
// on, explains eagerly or only when asked again, and hands out lemmas
// between the atoms of one variable (permanent, learnt or unit ones, some
// naming atoms the engine has not seen). Everything it answers is checked
// by the tests through other means (enumeration, z3).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/theorymanager.h"
#include "zolv/theory/theorysolver.h"
#include "zolv/utils/configuration.h"

namespace zolv_test {

using zolv::Term;
using zolv::TheoryLit;

// "<prefix><n>", built without operator+ on a temporary (which GCC 12
// misreads as an overlapping copy at -O2).
inline std::string numbered(const char* prefix, int n)
{
  std::string s(prefix);
  s += std::to_string(n);
  return s;
}

// The atoms of the test theory, built without simplification.
struct SmallIntTerms {
  zolv::TermManager& m;
  int domain;
  std::vector<const Term*> vars;

  SmallIntTerms(zolv::TermManager& m, int nvars, int domain) : m(m), domain(domain)
  {
    for (int i = 0; i < nvars; ++i)
      vars.push_back(m.make_constant(m.make_symbol(numbered("x", i), m.get_int_type())));
  }
  const Term* le(int x, int c) { return m.make_leq(vars[static_cast<std::size_t>(x)], m.make_number(c)); }
  const Term* eq(int x, int c) { return m.make_equal(vars[static_cast<std::size_t>(x)], m.make_number(c)); }
};

class SmallIntTheory : public zolv::TheorySolver {
 public:
  struct Options {
    bool eager = true;          // explain at enqueue time, else only when asked again
    bool implications = true;   // hand out implied atoms
    bool lemmas = false;        // lemmas between the atoms of a variable
    unsigned char lemma_flags = zolv::TheorySolver::LemmaInfo::PERMANENT;
    bool unit_lemmas = false;   // (<= x D-1) as a one-literal lemma
    bool new_atom_lemmas = false;  // (= x c) -> (<= x c), atom maybe new
    bool keeps_open_levels = false;  // lets a pop leave the lower point levels open
  };

  SmallIntTheory(zolv::TermManager* m, int domain, Options o) : TheorySolver(m), domain(domain), opt(o) {}

  const char* get_name() const override { return "SmallInt"; }

  std::pair<bool, bool> tell_atom(const Term* atom) override
  {
    Atom a;
    if (!decode(atom, a)) return {false, false};
    ++told_count;
    atoms.push_back(atom);
    if (opt.lemmas) queue_lemmas(atom, a);
    return {true, true};
  }

  // Theory combination: its own atoms, their arguments and numerals are
  // this theory's terms; it shares none, so it never finds two terms equal.
  bool is_alien(const Term* t) override
  {
    Atom a;
    if (t->get_arity() == 0) return !d_mgr->is_number(t->get_symbol(), nullptr) && t->get_symbol()->name[0] != 'x';
    return !decode(t, a);
  }
  void build_abstract_model() override {}
  bool equal_in_model(const Term* x, const Term* y) override { return x == y; }

  void retract_atom(const Term* atom) override
  {
    // The engine retracts only atoms it has unassigned: none may still be
    // held on an open level.
    if (!level_marks.empty())
      for (std::size_t i = level_marks[0]; i < assumed.size(); ++i)
        if (assumed[i].atom() == atom) ++bad_open_pops;
    atoms.erase(std::remove(atoms.begin(), atoms.end(), atom), atoms.end());
    retracted.push_back(atom);
    auto mentions = [atom](const std::vector<TheoryLit>& l) {
      for (TheoryLit x : l)
        if (x.atom() == atom) return true;
      return false;
    };
    pending.erase(std::remove_if(pending.begin(), pending.end(), mentions), pending.end());
  }

  void new_decision_level() override { level_marks.push_back(assumed.size()); }

  void cancel_until(int level) override
  {
    ++cancels;
    if (static_cast<std::size_t>(level) < level_marks.size()) {
      assumed.resize(level_marks[static_cast<std::size_t>(level)]);
      level_marks.resize(static_cast<std::size_t>(level));
    }
    implied_queue.clear();
    // Implications made on undone assumptions are undone with them.
    implied_prefix.erase(std::remove_if(implied_prefix.begin(), implied_prefix.end(),
                                        [this](const auto& e) { return e.second > assumed.size(); }),
                         implied_prefix.end());
    in_conflict = false;
  }

  bool assume(TheoryLit lit) override
  {
    ++assume_count;
    assumed.push_back(lit);
    if (!feasible(var_of(lit.atom()), assumed.size())) in_conflict = true;
    return !in_conflict;
  }

  bool check(bool approx) override
  {
    (void)approx;
    ++check_count;
    implied_queue.clear();
    if (in_conflict) return false;
    if (!opt.implications) return true;
    // Every told atom whose value the remaining domain fixes.
    for (const Term* atom : atoms) {
      Atom a;
      decode(atom, a);
      if (is_assumed(atom)) continue;
      bool can_true = false, can_false = false;
      for (int v = 0; v < domain; ++v)
        if (allowed(a.x, v, assumed.size())) (holds(a, v) ? can_true : can_false) = true;
      if (can_true != can_false) implied_queue.push_back({TheoryLit(atom, !can_true), assumed.size()});
    }
    return true;
  }

  void get_conflict(std::vector<TheoryLit>& out) override
  {
    // The assumed literals of the variable that ran out of values.
    int x = var_of(assumed.back().atom());
    for (TheoryLit l : assumed)
      if (var_of(l.atom()) == x) out.push_back(l);
  }

  TheoryLit get_next_implied() override
  {
    if (implied_queue.empty()) return zolv::tlit_Undef;
    auto [l, prefix] = implied_queue.front();
    implied_queue.erase(implied_queue.begin());
    implied_prefix.emplace_back(l, prefix);
    return l;
  }

  bool get_explanation(TheoryLit lit, bool now, std::vector<TheoryLit>& out) override
  {
    if (!now && !opt.eager) {
      ++declined;
      return false;
    }
    // The literals of lit's variable assumed before lit was implied.
    std::size_t prefix = 0;
    for (auto it = implied_prefix.rbegin(); it != implied_prefix.rend(); ++it)
      if (it->first == lit) {
        prefix = it->second;
        break;
      }
    int x = var_of(lit.atom());
    for (std::size_t i = 0; i < prefix && i < assumed.size(); ++i)
      if (var_of(assumed[i].atom()) == x) out.push_back(assumed[i]);
    return true;
  }

  bool has_lemmas() override { return !pending.empty(); }

  LemmaInfo get_lemma(std::vector<TheoryLit>& out) override
  {
    out = pending.front();
    pending.erase(pending.begin());
    LemmaInfo info;
    info.id = reinterpret_cast<void*>(static_cast<std::uintptr_t>(++lemma_serial));
    const unsigned char permanent = zolv::TheorySolver::LemmaInfo::PERMANENT;
    info.flags = out.size() == 1 ? permanent : opt.lemma_flags;
    alive_lemmas.push_back(info.id);
    given_lemmas.push_back(out);
    return info;
  }

  void retract_lemma(void* id) override
  {
    alive_lemmas.erase(std::remove(alive_lemmas.begin(), alive_lemmas.end(), id), alive_lemmas.end());
    ++retracted_lemmas;
  }

  // A scope keeps what was assumed at level 0 when it opened; its pop
  // drops the level-0 assumptions made inside it. Above level 0 (only when
  // keeps_open_levels) the open levels stay as they are, and there must be
  // no such assumption to drop: each one is counted in bad_open_pops.
  void push_backtrack_point() override
  {
    if (throw_on_push) throw error("no room for another scope");
    ++pushes;
    scope_marks.push_back(level_marks.empty() ? assumed.size() : level_marks[0]);
  }
  void pop_backtrack_point() override
  {
    ++pops;
    if (scope_marks.empty()) return;
    const std::size_t mark = scope_marks.back();
    scope_marks.pop_back();
    if (level_marks.empty()) {
      assumed.resize(std::min(assumed.size(), mark));
      cancel_until(0);
      return;
    }
    if (!opt.keeps_open_levels || level_marks[0] > mark) ++bad_open_pops;
    cancel_until(static_cast<int>(level_marks.size()));
  }
  bool pop_keeps_open_levels() const override { return opt.keeps_open_levels; }

  void build_model() override
  {
    model.assign(static_cast<std::size_t>(max_var + 1), -1);
    for (int x = 0; x <= max_var; ++x)
      for (int v = 0; v < domain; ++v)
        if (allowed(x, v, assumed.size())) {
          model[static_cast<std::size_t>(x)] = v;
          break;
        }
  }
  int model_value(int x) const
  {
    return static_cast<std::size_t>(x) < model.size() ? model[static_cast<std::size_t>(x)] : 0;
  }

  // Queues a lemma by hand (atoms must be atoms of this theory).
  void add_lemma(std::vector<TheoryLit> l) { pending.push_back(std::move(l)); }

  int domain;
  Options opt;
  std::vector<const Term*> atoms, retracted;
  std::vector<TheoryLit> assumed;
  std::vector<std::size_t> level_marks, scope_marks;
  std::vector<std::pair<TheoryLit, std::size_t>> implied_queue, implied_prefix;
  std::vector<std::vector<TheoryLit>> pending, given_lemmas;
  std::vector<void*> alive_lemmas;
  std::vector<int> model;
  mutable int max_var = -1;
  bool in_conflict = false;
  std::uint64_t told_count = 0, assume_count = 0, check_count = 0, declined = 0, retracted_lemmas = 0;
  int pushes = 0, pops = 0, lemma_serial = 0, cancels = 0, bad_open_pops = 0;
  bool throw_on_push = false;

 private:
  struct Atom {
    int x = 0;
    bool is_eq = false;
    int c = 0;
  };

  int var_of(const Term* atom) const
  {
    Atom a;
    decode(atom, a);
    return a.x;
  }

  // (<= xi c) or (= xi c) over a variable named "x<i>".
  bool decode(const Term* atom, Atom& a) const
  {
    if (!atom || atom->get_arity() != 2) return false;
    zolv::SymbolTag::tag t = d_mgr->get_tag(atom->get_symbol());
    const Term* l = atom->get_child(0);
    const Term* r = atom->get_child(1);
    zolv::QNumber q;
    if (l->get_arity() != 0 || !d_mgr->is_number(r->get_symbol(), &q)) return false;
    const char* name = l->get_symbol()->name;
    if (name[0] != 'x') return false;
    if (t == zolv::SymbolTag::LEQ)
      a.is_eq = false;
    else if (d_mgr->is_equality(atom->get_symbol(), nullptr))
      a.is_eq = true;
    else
      return false;
    a.x = std::stoi(name + 1);
    a.c = std::stoi(q.to_str());
    max_var = std::max(max_var, a.x);
    return true;
  }

  static bool holds(const Atom& a, int v) { return a.is_eq ? v == a.c : v <= a.c; }

  bool is_assumed(const Term* atom) const
  {
    for (TheoryLit l : assumed)
      if (l.atom() == atom) return true;
    return false;
  }

  // Whether value v of variable x satisfies the first n assumed literals.
  bool allowed(int x, int v, std::size_t n) const
  {
    for (std::size_t i = 0; i < n; ++i) {
      Atom a;
      decode(assumed[i].atom(), a);
      if (a.x == x && holds(a, v) == assumed[i].is_negated()) return false;
    }
    return true;
  }

  bool feasible(int x, std::size_t n) const
  {
    for (int v = 0; v < domain; ++v)
      if (allowed(x, v, n)) return true;
    return false;
  }

  void queue_lemmas(const Term* atom, const Atom& a)
  {
    // Implications between told atoms of the variable: valid clauses.
    for (const Term* other : atoms) {
      if (other == atom) continue;
      Atom b;
      decode(other, b);
      if (b.x != a.x) continue;
      bool a_implies_b = true, b_implies_a = true;
      for (int v = 0; v < domain; ++v) {
        if (holds(a, v) && !holds(b, v)) a_implies_b = false;
        if (holds(b, v) && !holds(a, v)) b_implies_a = false;
      }
      if (a_implies_b) pending.push_back({TheoryLit(atom, true), TheoryLit(other)});
      if (b_implies_a) pending.push_back({TheoryLit(other, true), TheoryLit(atom)});
    }
    if (opt.unit_lemmas && !a.is_eq && a.c >= domain - 1) pending.push_back({TheoryLit(atom)});
    if (opt.new_atom_lemmas && a.is_eq) {
      const Term* x = atom->get_child(0);
      const Term* le = d_mgr->make_leq(x, d_mgr->make_number(a.c));
      pending.push_back({TheoryLit(atom, true), TheoryLit(le)});
    }
  }
};

// Puts the given solvers into their slots; the rest come from the default.
class SlotFactory : public zolv::TheoryManager::SolverFactory {
 public:
  zolv::TheorySolver* slots[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  zolv::TheorySolver* make(int slot, zolv::Configuration::Theory* c, zolv::TermManager* m, zolv::DpllSolver* d,
                           zolv::TheorySolver* euf) const override
  {
    if (slots[slot]) return slots[slot];
    return SolverFactory::make(slot, c, m, d, euf);
  }
};

// The engine with its internal steps opened, for tests that set up the
// trail by hand.
struct OpenDpll : zolv::DpllSolver {
  using DpllSolver::DpllSolver;
  using DpllSolver::analyze_final;
  using DpllSolver::check_theory;
  using DpllSolver::get_theory_conflict;
  using DpllSolver::get_theory_reason;
  using DpllSolver::new_decision_level;
  using DpllSolver::propagate;
  using DpllSolver::unchecked_enqueue;
};

// An engine with a theory manager whose slot 1 holds a SmallIntTheory.
template <class Dpll>
struct SmallIntEngineT {
  zolv::Configuration config;
  zolv::TermManager m;
  SmallIntTerms terms;
  SmallIntTheory* theory;
  std::unique_ptr<Dpll> dpll;
  std::unique_ptr<zolv::TheoryManager> tm;

  SmallIntEngineT(int nvars, int domain, SmallIntTheory::Options o,
                 void (*setup)(zolv::Configuration&) = nullptr)
      : terms(m, nvars, domain)
  {
    if (setup) setup(config);
    dpll = std::make_unique<Dpll>(&config.dpll, &m);
    SlotFactory f;
    theory = new SmallIntTheory(&m, domain, o);
    f.slots[1] = theory;
    tm = std::make_unique<zolv::TheoryManager>(&config.theory, &m, dpll.get(), &f);
    dpll->set_theory_manager(tm.get());
  }
  ~SmallIntEngineT()
  {
    tm.reset();
    dpll.reset();
  }
  int var_of(const Term* atom)
  {
    int v;
    dpll->make_proxy(atom, &v);
    return v;
  }
  zolv::dpll::Lit lit(const Term* atom, bool negated = false) { return zolv::dpll::make_lit(var_of(atom), negated); }
};

typedef SmallIntEngineT<zolv::DpllSolver> SmallIntEngine;
typedef SmallIntEngineT<OpenDpll> OpenSmallIntEngine;

}  // namespace zolv_test
