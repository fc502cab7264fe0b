// Shared helpers of the equality-solver tests: random QF_UF formulas over a
// few uninterpreted sorts, a printer of them (independent of the solver's
// own printer), model evaluation from the equality solver's classes, z3
// scripts that re-check a model as define-fun values, and the directory the
// theory-lemma dumps are written to.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "unit/zolv/env/env_support.h"
#include "unit/zolv/terms/peer_run.h"
#include "zolv/env/environment.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/euf/eufsolverinterface.h"

namespace uf_test {

using zolv::Symbol;
using zolv::Term;
using zolv::TermManager;
using zolv::SymbolTag;

inline std::string z3_path()
{
  // The search runs on the first call only; later calls return the same string for the rest of the
  // process.
  static const std::string z3 = zolv_test::find_program("z3");
  return z3;
}

// The signature and the generator of one random problem.
struct Signature {
  std::vector<const zolv::DataType*> sorts;
  // Parallel to sorts: sort_names[i] is the name of sorts[i], and sort_text looks names up by that
  // index.
  std::vector<std::string> sort_names;
  // Can still grow while formulas are generated, because Generator::term adds a constant for a
  // sort that has none. Print declarations only after the last formula is built.
  std::vector<const Term*> constants;
  std::vector<const Term*> bools;
  std::vector<const Symbol*> functions;  // unary and binary, some predicates
  std::map<const zolv::DataType*, std::vector<const Term*>> by_sort;
};

// One seed drives every choice, so adding, removing or reordering a draw changes all problems that
// follow it. The generator does not own the term manager, which must outlive it.
class Generator {
 public:
  Generator(TermManager* m, unsigned seed) : m(m), rng(seed)
  {
    int nsorts = pick(2, 4);
    for (int i = 0; i < nsorts; ++i) {
      std::string n = "U" + std::to_string(i);
      sig.sorts.push_back(m->get_simple_type(n, false));
      sig.sort_names.push_back(n);
    }
    int nconst = pick(3, 12);
    for (int i = 0; i < nconst; ++i) {
      // The first constants go one to each sort and the rest to random sorts. With 4 sorts and 3
      // constants, U3 starts with none and term() makes its first one on demand.
      const zolv::DataType* s = i < nsorts ? sig.sorts[static_cast<std::size_t>(i)] : any_sort();
      const Term* c = m->make_constant(m->make_symbol("c" + std::to_string(i), s));
      sig.constants.push_back(c);
      sig.by_sort[s].push_back(c);
    }
    for (int i = 0; i < 2; ++i) sig.bools.push_back(m->make_constant(m->make_symbol("b" + std::to_string(i), m->get_bool_type())));
    int nfun = pick(2, 6);
    for (int i = 0; i < nfun; ++i) {
      int arity = pick(1, 2);
      std::vector<const zolv::DataType*> args;
      for (int k = 0; k < arity; ++k) args.push_back(any_sort());
      // One function in four on average is a predicate. The index i is shared by both prefixes, so
      // names such as p0 and f1 never collide.
      bool pred = pick(0, 3) == 0;
      const zolv::DataType* out = pred ? m->get_bool_type() : any_sort();
      sig.functions.push_back(m->make_symbol((pred ? "p" : "f") + std::to_string(i), m->get_function_type(args, out)));
    }
  }

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  const zolv::DataType* any_sort() { return sig.sorts[static_cast<std::size_t>(pick(0, static_cast<int>(sig.sorts.size()) - 1))]; }

  // A term of sort s: constants, applications nested to depth, if-then-else.
  const Term* term(const zolv::DataType* s, int depth)
  {
    // At depth 0 the result is a constant. Above that, 0 to 4 asks for an application, 5 for an
    // if-then-else and 6 to 9 for a constant; an application falls back to a constant when no
    // function returns s.
    int k = pick(0, 9);
    std::vector<const Symbol*> fs;
    for (const Symbol* f : sig.functions)
      if (f->get_output_type() == s) fs.push_back(f);
    if (depth > 0 && k < 5 && !fs.empty()) {
      const Symbol* f = fs[static_cast<std::size_t>(pick(0, static_cast<int>(fs.size()) - 1))];
      return apply(f, depth - 1);
    }
    if (depth > 0 && k == 5) return m->make_term_ite(formula(depth - 1), term(s, depth - 1), term(s, depth - 1));
    auto& cs = sig.by_sort[s];
    if (cs.empty()) {
      // Numbering continues from the constants made so far: after c0 to c2 the next is c3. It must
      // also enter sig.constants, or the printed scripts would use an undeclared name.
      const Term* c = m->make_constant(m->make_symbol("c" + std::to_string(sig.constants.size()), s));
      sig.constants.push_back(c);
      cs.push_back(c);
    }
    return cs[static_cast<std::size_t>(pick(0, static_cast<int>(cs.size()) - 1))];
  }

  const Term* apply(const Symbol* f, int depth)
  {
    std::vector<const Term*> args;
    const zolv::DataType* t = f->type;
    // Argument types sit at components 1 to arity of the function type, hence i + 1.
    for (std::uint64_t i = 0; i < f->arity; ++i) args.push_back(term(t->get_component(i + 1), depth));
    return m->make_term(f, args);
  }

  const Term* atom(int depth)
  {
    // Half the draws give an equality, 5 and 6 a predicate, 7 a three-way distinct, 8 a chain and
    // 9 a Boolean constant. Without any predicate, 5 and 6 match no later test and also end in a
    // Boolean constant.
    int k = pick(0, 9);
    if (k < 5) {
      const zolv::DataType* s = any_sort();
      return m->make_equal(term(s, depth), term(s, depth));
    }
    if (k < 7) {
      std::vector<const Symbol*> ps;
      for (const Symbol* f : sig.functions)
        if (f->get_output_type() == m->get_bool_type()) ps.push_back(f);
      if (!ps.empty()) return apply(ps[static_cast<std::size_t>(pick(0, static_cast<int>(ps.size()) - 1))], depth);
    }
    if (k == 7) {
      // distinct over three terms of one sort
      const zolv::DataType* s = any_sort();
      const Term* a = term(s, depth);
      const Term* b = term(s, depth);
      const Term* c = term(s, depth);
      return m->make_and(m->make_not(m->make_equal(a, b)),
                         m->make_and(m->make_not(m->make_equal(a, c)), m->make_not(m->make_equal(b, c))));
    }
    if (k == 8) return chain();
    return sig.bools[static_cast<std::size_t>(pick(0, 1))];
  }

  // c_i = c_j steps under one unary function applied n times: equal only
  // through a congruence path as long as the chain.
  const Term* chain()
  {
    std::vector<const Symbol*> us;
    // The function must map a sort to itself, since each step of the chain feeds the result back
    // in as the argument.
    for (const Symbol* f : sig.functions)
      if (f->arity == 1 && f->get_output_type() == f->type->get_component(1)) us.push_back(f);
    if (us.empty()) return m->make_true();
    const Symbol* f = us[static_cast<std::size_t>(pick(0, static_cast<int>(us.size()) - 1))];
    const zolv::DataType* s = f->get_output_type();
    const Term* a = term(s, 0);
    const Term* b = term(s, 0);
    int n = pick(2, 8);
    const Term* fa = a;
    const Term* fb = b;
    for (int i = 0; i < n; ++i) {
      fa = m->make_term(f, {fa});
      fb = m->make_term(f, {fb});
    }
    // Holds in every model: if a = b, congruence gives equal results after n steps. For n = 2 it
    // reads a != b or f(f(a)) = f(f(b)). Its negation is therefore unsatisfiable, and refuting it
    // takes the equality through every level.
    return m->make_or(m->make_not(m->make_equal(a, b)), m->make_equal(fa, fb));
  }

  const Term* formula(int depth)
  {
    int k = pick(0, 9);
    // Atoms get a depth of at least 1, so terms still nest at the bottom of a formula. Depth alone
    // does not end the recursion: a term at depth 1 may draw an if-then-else, whose condition
    // formula(0) is again an atom at depth 1. It ends because that draw comes up once in ten.
    if (depth <= 0 || k < 3) return pick(0, 3) == 0 ? m->make_not(atom(std::max(depth, 1))) : atom(std::max(depth, 1));
    // Here k is 3 to 9, so the cases are not equally likely: 4 and 8 give and, 5 and 9 or, 3 and 7
    // iff, but only 6 gives not.
    switch (k % 4) {
      case 0: return m->make_and(formula(depth - 1), formula(depth - 1));
      case 1: return m->make_or(formula(depth - 1), formula(depth - 1));
      case 2: return m->make_not(formula(depth - 1));
      default: return m->make_iff(formula(depth - 1), formula(depth - 1));
    }
  }

  TermManager* m;
  std::mt19937 rng;
  Signature sig;
};

// The sort name of a type of the signature (or Bool).
inline std::string sort_text(TermManager* m, const Signature& sig, const zolv::DataType* t)
{
  if (t == m->get_bool_type()) return "Bool";
  for (std::size_t i = 0; i < sig.sorts.size(); ++i)
    if (sig.sorts[i] == t) return sig.sort_names[i];
  // No declare-sort introduces this name, so a type from outside the signature shows up as an
  // error in z3 instead of passing unnoticed.
  return "?";
}

// SMT-LIB text of a term built from the signature: every compound subterm
// becomes a define-fun, so the text is linear in the DAG.
class Printer {
 public:
  Printer(TermManager* m, const Signature& sig) : m(m), sig(sig) {}
  std::string name(const Term* t)
  {
    auto it = names.find(t);
    if (it != names.end()) return it->second;
    // Children first, iteratively.
    std::vector<std::pair<const Term*, bool>> stack{{t, false}};
    while (!stack.empty()) {
      // A copy of the entry, because emplace_back below may reallocate the stack. That is why the
      // expanded flag is set through stack.back().
      auto [x, expanded] = stack.back();
      // A subterm shared by several parents can be on the stack more than once; the later entries
      // are dropped here, so it gets one definition.
      if (names.count(x)) {
        stack.pop_back();
        continue;
      }
      if (x->get_arity() == 0) {
        stack.pop_back();
        SymbolTag::tag tag = m->get_tag(x->get_symbol());
        names[x] = tag == SymbolTag::TRUE ? "true" : tag == SymbolTag::FALSE ? "false" : x->get_symbol()->name;
        continue;
      }
      if (!expanded) {
        stack.back().second = true;
        for (std::uint64_t i = 0; i < x->get_arity(); ++i) stack.emplace_back(x->get_child(i), false);
        continue;
      }
      stack.pop_back();
      std::string op;
      switch (m->get_tag(x->get_symbol())) {
        case SymbolTag::AND: op = "and"; break;
        case SymbolTag::OR: op = "or"; break;
        case SymbolTag::NOT: op = "not"; break;
        case SymbolTag::IFF:
        case SymbolTag::EQ: op = "="; break;
        case SymbolTag::ITE: op = "ite"; break;
        default: op = x->get_symbol()->name;
      }
      // Equalities and if-then-else over terms may carry a tag the switch does not list; these two
      // tests replace the symbol's own name with the SMT-LIB operator.
      if (m->is_equality(x->get_symbol(), nullptr)) op = "=";
      if (m->is_term_ite(x->get_symbol(), nullptr)) op = "ite";
      std::string text = "(" + op;
      for (std::uint64_t i = 0; i < x->get_arity(); ++i) text += " " + names[x->get_child(i)];
      text += ")";
      // The count includes leaves, so numbers can skip but never repeat, as names only grows. For
      // f0(c0) the leaf c0 is the first entry and the application becomes _t1.
      std::string n = "_t" + std::to_string(names.size());
      // Children were named before their parent, so each definition refers only to earlier ones,
      // as SMT-LIB requires.
      defs += "(define-fun " + n + " () " + sort_text(m, sig, x->get_symbol()->get_output_type()) + " " + text + ")\n";
      names[x] = n;
    }
    return names[t];
  }
  // Covers every term passed to name() so far, so fetch it after the last of those calls.
  const std::string& definitions() const { return defs; }

 private:
  TermManager* m;
  const Signature& sig;
  std::map<const Term*, std::string> names;
  std::string defs;
};

inline std::string declarations(TermManager* m, const Signature& sig)
{
  std::string out;
  for (const std::string& s : sig.sort_names) out += "(declare-sort " + s + " 0)\n";
  for (const Term* c : sig.constants)
    out += "(declare-fun " + std::string(c->get_symbol()->name) + " () " + sort_text(m, sig, c->get_symbol()->type) + ")\n";
  for (const Term* b : sig.bools) out += "(declare-fun " + std::string(b->get_symbol()->name) + " () Bool)\n";
  // A binary function comes out as (declare-fun f1 (U0 U2) U1), so the sorts above have to be
  // declared first.
  for (const Symbol* f : sig.functions) {
    out += "(declare-fun " + std::string(f->name) + " (";
    for (std::uint64_t i = 0; i < f->arity; ++i) out += (i ? " " : "") + sort_text(m, sig, f->type->get_component(i + 1));
    out += ") " + sort_text(m, sig, f->get_output_type()) + ")\n";
  }
  return out;
}

// A model read from the equality solver: each E-graph class is one value;
// function tables from the applications the E-graph holds; terms it does
// not hold take fresh values (any completion satisfies a sound model).
class Model {
 public:
  Model(zolv::Environment& env, const Signature& sig) : env(env), m(env.get_term_manager()), sig(sig)
  {
    // Built by the engine at the satisfying assignment ("model_generation"
    // on); the engine backtracks afterwards.
    tm = env.get_theory_manager();
    // Null if the solver does not offer this interface; class_value then knows no term and the
    // model consists of completions only.
    euf = dynamic_cast<zolv::EufSolverInterface*>(tm->get_solver(zolv::TheoryManager::EUF));
  }

  // Value ids: 0 false, 1 true, then one id per class or fresh value.
  int value(const Term* t)
  {
    auto known = cache.find(t);
    if (known != cache.end()) return known->second;
    std::vector<std::pair<const Term*, bool>> stack{{t, false}};
    while (!stack.empty()) {
      auto [x, expanded] = stack.back();
      if (cache.count(x)) {
        stack.pop_back();
        continue;
      }
      if (!expanded && x->get_arity() > 0) {
        stack.back().second = true;
        for (std::uint64_t i = 0; i < x->get_arity(); ++i) stack.emplace_back(x->get_child(i), false);
        continue;
      }
      stack.pop_back();
      cache[x] = compute(x);
    }
    return cache[t];
  }

  // The z3 script that re-checks the model: values as distinct elements,
  // every symbol a define-fun over them, then the formula.
  std::string z3_check(const Term* formula)
  {
    // Evaluating the formula first fills the function tables that the definitions below are
    // printed from.
    value(formula);
    std::string out;
    for (const std::string& s : sig.sort_names) out += "(declare-sort " + s + " 0)\n";
    std::map<std::string, std::vector<int>> elems;
    // Besides naming a value, this records it under its sort. The definitions are therefore built
    // in a separate string, and the value declarations, which must precede them, are written once
    // all values are known.
    auto elem = [&](int v, const std::string& sort) {
      if (sort == "Bool") return std::string(v ? "true" : "false");
      auto& e = elems[sort];
      if (std::find(e.begin(), e.end(), v) == e.end()) e.push_back(v);
      return "v" + std::to_string(v);
    };
    std::string defs;
    for (const Term* c : sig.constants)
      defs += "(define-fun " + std::string(c->get_symbol()->name) + " () " + sort_text(m, sig, c->get_symbol()->type) +
              " " + elem(value(c), sort_text(m, sig, c->get_symbol()->type)) + ")\n";
    for (const Term* b : sig.bools) defs += "(define-fun " + std::string(b->get_symbol()->name) + " () Bool " + elem(value(b), "Bool") + ")\n";
    for (const Symbol* f : sig.functions) {
      std::string res = sort_text(m, sig, f->get_output_type());
      std::string head = "(define-fun " + std::string(f->name) + " (";
      for (std::uint64_t i = 0; i < f->arity; ++i)
        head += "(x" + std::to_string(i) + " " + sort_text(m, sig, f->type->get_component(i + 1)) + ")";
      std::string body = res == "Bool" ? "false" : "";
      std::vector<std::pair<std::vector<int>, int>> rows(tables[f].begin(), tables[f].end());
      // The default for arguments without a row: false for predicates, otherwise the first row's
      // result, or a new element if the function was never applied.
      if (body.empty()) body = rows.empty() ? elem(next_fresh++, res) : elem(rows[0].second, res);
      // Rows have distinct argument tuples, so at most one condition holds and their nesting order
      // does not matter. Rows 2 to 3 and 3 to 4 give (ite (and true (= x0 v3)) v4 (ite (and true
      // (= x0 v2)) v3 v3)).
      for (auto& [args, v] : rows) {
        std::string cond = "(and true";
        for (std::size_t i = 0; i < args.size(); ++i)
          cond += " (= x" + std::to_string(i) + " " + elem(args[i], sort_text(m, sig, f->type->get_component(i + 1))) + ")";
        body = "(ite " + cond + ") " + elem(v, res) + " " + body + ")";
      }
      defs += head + ") " + res + " " + body + ")\n";
    }
    for (auto& [sort, vs] : elems) {
      for (int v : vs) out += "(declare-fun v" + std::to_string(v) + " () " + sort + ")\n";
      // SMT-LIB's distinct needs at least two arguments.
      if (vs.size() > 1) {
        out += "(assert (distinct";
        for (int v : vs) out += " v" + std::to_string(v);
        out += "))\n";
      }
    }
    // Every symbol now has a fixed definition, so z3 answers sat exactly when these values make
    // the formula true. It works out the connectives itself, independently of compute().
    Printer p(m, sig);
    std::string top = p.name(formula);
    return out + defs + p.definitions() + "(assert " + top + ")\n(check-sat)\n";
  }

  // For each function, argument values mapped to the result value; filled by compute() as terms
  // are evaluated.
  std::map<const Symbol*, std::map<std::vector<int>, int>> tables;

 private:
  // Returns -1 when the equality solver has no value for t. Otherwise terms with the same
  // representative share an id, handed out on first sight.
  int class_value(const Term* t)
  {
    const Term* r = euf ? euf->get_model_value(t) : nullptr;
    if (!r) return -1;
    if (r == m->make_true()) return 1;
    if (r == m->make_false()) return 0;
    auto it = class_ids.find(r);
    if (it != class_ids.end()) return it->second;
    int id = next_fresh++;
    class_ids[r] = id;
    return id;
  }

  int compute(const Term* x)
  {
    const Symbol* s = x->get_symbol();
    // Children must be cached already, as value() ensures; a missing one would silently read as 0,
    // that is false.
    auto v = [this](const Term* c) { return cache[c]; };
    switch (m->get_tag(s)) {
      case SymbolTag::TRUE: return 1;
      case SymbolTag::FALSE: return 0;
      case SymbolTag::AND: return v(x->get_child(0)) && v(x->get_child(1));
      case SymbolTag::OR: return v(x->get_child(0)) || v(x->get_child(1));
      case SymbolTag::NOT: return !v(x->get_child(0));
      case SymbolTag::IFF: return v(x->get_child(0)) == v(x->get_child(1));
      default: break;
    }
    if (m->is_equality(s, nullptr)) return v(x->get_child(0)) == v(x->get_child(1));
    if (m->is_term_ite(s, nullptr)) return v(x->get_child(0)) ? v(x->get_child(1)) : v(x->get_child(2));
    if (s->arity == 0 && s->get_output_type() == m->get_bool_type()) {
      // Boolean constants are read from the SAT solver's model; one without a proxy variable, or
      // not assigned true, counts as false.
      int var = env.get_dpll_solver()->proxy_for_term(x);
      return var >= 0 && env.get_dpll_solver()->get_model_value(var) == zolv::l_True;
    }
    std::vector<int> args;
    for (std::uint64_t i = 0; i < x->get_arity(); ++i) args.push_back(v(x->get_child(i)));
    int own = class_value(x);
    if (s->get_output_type() == m->get_bool_type() && own > 1) own = -1;  // a class without true or false
    auto& table = tables[s];
    auto row = table.find(args);
    // An existing row wins, so equal arguments give equal results. If f(c0) is in class 4 and
    // f(c1) in class 5 while c0 and c1 both have value 2, the second call records a conflict and
    // returns 4.
    if (row != table.end()) {
      if (own >= 0 && own != row->second) conflicts.push_back(x);
      return row->second;
    }
    // Terms without a class value are completed here: predicates become false, others get a value
    // used nowhere else.
    if (own < 0) own = s->get_output_type() == m->get_bool_type() ? 0 : next_fresh++;
    if (x->get_arity() > 0) table[args] = own;
    return own;
  }

 public:
  // Applications whose class disagreed with the table row of their
  // argument values: the E-graph missed a congruence.
  std::vector<const Term*> conflicts;

 private:
  zolv::Environment& env;
  TermManager* m;
  const Signature& sig;
  zolv::TheoryManager* tm;
  zolv::EufSolverInterface* euf;
  std::map<const Term*, int> cache;
  std::map<const Term*, int> class_ids;
  // 0 and 1 stand for false and true. Classes, completions and the defaults in z3_check all draw
  // from this one counter, so their ids never clash.
  int next_fresh = 2;
};

// The theory-lemma dumps go to the working directory: a fresh one, removed
// afterwards.
struct TempDir {
  std::string path, old;
  // Changes the working directory of the whole process, so objects of this type must be nested,
  // not interleaved. An empty path means the directory could not be made or entered.
  TempDir()
  {
    // A writable array, because mkdtemp replaces the X characters in place.
    char name[] = "/tmp/qorvy_euf_XXXXXX";
    if (mkdtemp(name)) path = name;
    char buf[4096];
    if (getcwd(buf, sizeof buf)) old = buf;
    if (!path.empty() && chdir(path.c_str()) != 0) path.clear();
  }
  ~TempDir()
  {
    // Step out before deleting; if the old directory cannot be entered again, nothing is removed.
    if (!old.empty() && chdir(old.c_str()) != 0) return;
    // rmdir takes only an empty directory, so the files go first.
    for (const std::string& f : files()) unlink((path + "/" + f).c_str());
    rmdir(path.c_str());
  }
  std::vector<std::string> files() const
  {
    std::vector<std::string> out;
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') out.push_back(e->d_name);
      closedir(d);
    }
    // readdir promises no order; sorting gives callers a stable one.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string read(const std::string& f) const
  {
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(path + "/" + f);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void clear() const
  {
    // The directory itself stays, since it is still the working directory for the next dumps.
    for (const std::string& f : files()) unlink((path + "/" + f).c_str());
  }
};

}  // namespace uf_test
