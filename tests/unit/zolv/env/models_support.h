// An environment whose arithmetic slot holds the small-domain test theory
// (with model values for its variables), random clauses over its atoms, and
// validity of a term over those atoms by enumeration of the domain.
#pragma once

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "unit/zolv/dpll/theory_support.h"
#include "zolv/env/environment.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/euf/eufsolverinterface.h"

namespace models_test {

using zolv::Term;
using zolv::TermManager;

// The test theory's variables are "x<i>"; their values come from its model.
class ValuedSmallInt : public zolv_test::SmallIntTheory {
 public:
  // The manager is kept here too, because get_model_value has to build its numerals.
  ValuedSmallInt(TermManager* m, int domain, Options o) : SmallIntTheory(m, domain, o), d_m(m) {}
  const Term* get_model_value(const Term* t) override
  {
    // Answers for a nullary symbol named x plus a digit and gives null for the rest. n[1] is read
    // only once n[0] is known to be x, so a name of length zero is not read past its end.
    const char* n = t->symbol->name;
    if (t->get_arity() != 0 || n[0] != 'x' || !std::isdigit(static_cast<unsigned char>(n[1]))) return nullptr;
    // The index is parsed from the name: x12 asks model_value for variable 12.
    return d_m->make_number(model_value(std::stoi(n + 1)));
  }

 private:
  TermManager* d_m;
};

// Puts the test theory in slot 1 and leaves the other slots to the base factory. It keeps no
// pointer to the solvers it makes.
class SmallIntFactory : public zolv::EufSolverFactory {
 public:
  SmallIntFactory(int domain, bool lemmas) : d_domain(domain) { d_opts.lemmas = lemmas; }
  zolv::TheorySolver* make(int slot, zolv::Configuration::Theory* c, TermManager* m, zolv::DpllSolver* d,
                           zolv::TheorySolver* euf) const override
  {
    if (slot == 1) return new ValuedSmallInt(m, d_domain, d_opts);
    return EufSolverFactory::make(slot, c, m, d, euf);
  }

 private:
  int d_domain;
  zolv_test::SmallIntTheory::Options d_opts;
};

class SmallIntEnv : public zolv::Environment {
 public:
  // The base is constructed before d_factory exists, so the factory is installed in the body and
  // the assertions are reset after that. The variables are made last, from the manager in use
  // after the reset.
  SmallIntEnv(const zolv::Configuration* c, int nvars, int domain, bool lemmas)
      : Environment(c), d_factory(domain, lemmas), nvars(nvars), domain(domain)
  {
    theory_factory = &d_factory;
    reset_assertions();
    TermManager* m = get_term_manager();
    for (int i = 0; i < nvars; ++i)
      vars.push_back(m->make_constant(m->make_symbol(zolv_test::numbered("x", i), m->get_int_type())));
  }

 private:
  SmallIntFactory d_factory;

 public:
  int nvars, domain;
  std::vector<const Term*> vars;
};

// Random clauses over (<= x c) and (= x c), and validity by enumeration.
class SmallIntProblem {
 public:
  SmallIntProblem(SmallIntEnv& env, unsigned seed) : env(env), m(env.get_term_manager()), rng(seed) {}

  // Bounds are drawn from the domain itself, so some atoms are trivial: with domain 4, (<= x 3)
  // holds for each value 0..3.
  const Term* atom()
  {
    const Term* x = env.vars[std::uniform_int_distribution<std::size_t>(0, env.vars.size() - 1)(rng)];
    const Term* c = m->make_number(std::uniform_int_distribution<int>(0, env.domain - 1)(rng));
    return std::bernoulli_distribution(0.5)(rng) ? m->make_leq(x, c) : m->make_equal(x, c);
  }
  const Term* literal()
  {
    const Term* a = atom();
    return std::bernoulli_distribution(0.4)(rng) ? m->make_not(a) : a;
  }
  // Two or three literals, drawn independently, so a clause may repeat a literal or hold both
  // signs of one atom.
  const Term* clause()
  {
    const Term* c = literal();
    int n = std::uniform_int_distribution<int>(1, 2)(rng);
    for (int i = 0; i < n; ++i) c = m->make_or(c, literal());
    return c;
  }

  // The value of a Boolean term over the theory's atoms, values[i] for x<i>.
  bool eval(const Term* t, const std::vector<int>& values) const
  {
    // Post-order walk without recursion: a connective is pushed back marked expanded beneath its
    // children, and finds their values on top of results when it comes up again.
    std::vector<std::pair<const Term*, bool>> stack{{t, false}};
    std::vector<bool> results;
    while (!stack.empty()) {
      auto [u, expanded] = stack.back();
      stack.pop_back();
      zolv::SymbolTag::tag tag = m->get_tag(u->symbol);
      bool connective = tag == zolv::SymbolTag::AND || tag == zolv::SymbolTag::OR || tag == zolv::SymbolTag::NOT;
      if (connective && !expanded) {
        stack.push_back({u, true});
        for (std::uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back({u->get_child(i), false});
        continue;
      }
      if (connective) {
        std::uint64_t n = u->get_arity();
        // The last n results belong to this term's children, in reverse child order, which does
        // not matter for AND, OR and NOT.
        std::vector<bool> args(results.end() - static_cast<long>(n), results.end());
        results.resize(results.size() - n);
        bool r = tag == zolv::SymbolTag::AND;
        for (bool a : args) r = tag == zolv::SymbolTag::AND ? r && a : r || a;
        if (tag == zolv::SymbolTag::NOT) r = !args[0];
        results.push_back(r);
        continue;
      }
      if (tag == zolv::SymbolTag::TRUE || tag == zolv::SymbolTag::FALSE) {
        results.push_back(tag == zolv::SymbolTag::TRUE);
        continue;
      }
      // Whatever is left is taken for an atom with two integer sides, and a tag other than LEQ is
      // read as equality.
      long a = side(u->get_child(0), values), b = side(u->get_child(1), values);
      results.push_back(tag == zolv::SymbolTag::LEQ ? a <= b : a == b);
    }
    return results.back();
  }
  // Counts through the assignments like an odometer, x0 fastest: with domain 4, (3,0,0) is
  // followed by (0,1,0). The carry runs off the end after (3,3,3), when all 64 have passed.
  bool valid(const Term* t) const
  {
    std::vector<int> values(static_cast<std::size_t>(env.nvars), 0);
    for (;;) {
      if (!eval(t, values)) return false;
      std::size_t i = 0;
      while (i < values.size() && ++values[i] == env.domain) values[i++] = 0;
      if (i == values.size()) return true;
    }
  }
  // Same enumeration as valid, but one assignment must satisfy all formulas together. An empty
  // list is satisfied at once.
  bool satisfiable(const std::vector<const Term*>& formulas) const
  {
    std::vector<int> values(static_cast<std::size_t>(env.nvars), 0);
    for (;;) {
      bool all = true;
      for (const Term* f : formulas) all = all && eval(f, values);
      if (all) return true;
      std::size_t i = 0;
      while (i < values.size() && ++values[i] == env.domain) values[i++] = 0;
      if (i == values.size()) return false;
    }
  }

 private:
  long side(const Term* t, const std::vector<int>& values) const
  {
    zolv::QNumber q;
    if (m->is_number(t->symbol, &q)) return std::stol(q.to_str());
    // The variable's index comes from its name, so values needs an entry for it.
    return values[static_cast<std::size_t>(std::stoi(t->symbol->name + 1))];
  }

  SmallIntEnv& env;
  TermManager* m;
  std::mt19937 rng;
};

}  // namespace models_test
