// Encoding of a rewritten Horn problem into the term-level model.
#include "zolv/ic3/hornmanager.h"

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "zolv/preprocessing/constraintencoder.h"
#include "zolv/preprocessing/rewritestack.h"
#include "zolv/preprocessing/toplevelpropagator.h"
#include "zolv/preprocessing/tpsubstitutions.h"
#include "zolv/rewriting/stdtermsimplifier.h"

namespace zolv::ic3 {

HornManager::HornManager(Logger* logger, SmtModelManager* model, OptionsManager* options)
    : d_logger(logger), d_model(model), d_options(options)
{
}

// Reads the script into a term manager of its own and encodes it from there. The clauses point
// into that manager, so init has to run before this method returns; what the model keeps is copied
// over by init.
void HornManager::parse(std::istream& in)
{
  TermManager local;
  StdTermSimplifier simplifier(&local);
  local.set_simplifier(&simplifier);
  local.enable_simplifications(true);
  // Detaches the simplifier on every way out, including an exception from the reader or from init.
  // Being declared after the simplifier, it is destroyed before it, so the manager does not keep a
  // pointer to a dead object.
  struct Unhook {
    TermManager& m;
    ~Unhook()
    {
      m.enable_simplifications(false);
      m.set_simplifier(nullptr);
    }
  } unhook{local};
  Smt2HornParser reader(&local);
  reader.parse(in);
  init(&local, reader.clauses);
}

namespace {

// Whether the rewriting is bound to end with a clause of two or more body
// applications, told from the clauses' relations alone, before any term is
// built (resolution over a deep non-recursive problem can take long to get
// there). It follows the rewriter: clauses of equal signature are one; a
// relation with one definition that does not read itself is resolved away
// once every such relation its definition reads is; the others stay. A
// relation no clause derives is empty (the clauses that read it go), which
// can only make fewer problems refused. A rule left over makes the one
// relation of the final form recursive, so no later resolution removes it.
bool stays_nonlinear(TermManager* tm, const std::vector<HornClause>& clauses)
{
  typedef const Symbol* Rel;
  auto live = [&](const HornClause& c) { return c.constraint != tm->make_false(); };
  // The derivable relations, by a least fixpoint.
  std::unordered_set<Rel> derivable;
  // Clauses without a body seed the set in the first pass, and passes repeat until one adds
  // nothing. With p a fact and q derived from p, both get in; a relation whose clauses all read
  // itself does not.
  for (bool changed = true; changed;) {
    changed = false;
    for (const HornClause& c : clauses) {
      if (!c.head || !live(c) || derivable.count(c.head->get_symbol())) continue;
      bool all = true;
      for (const Term* b : c.body) all = all && derivable.count(b->get_symbol());
      if (all) {
        derivable.insert(c.head->get_symbol());
        changed = true;
      }
    }
  }
  // One clause per signature (head and body relations) among those kept.
  std::vector<const HornClause*> kept;
  {
    std::set<std::vector<std::uint64_t>> seen;
    for (const HornClause& c : clauses) {
      if (!live(c)) continue;
      bool gone = false;
      // Adding 1 to the head's id reserves 0 for clauses without a head. Only the first clause of
      // a signature is kept, which suffices because the rest of the function looks at symbols, not
      // at constraints.
      std::vector<std::uint64_t> sig{c.head ? c.head->get_symbol()->id + 1 : 0};
      for (const Term* b : c.body) {
        gone = gone || !derivable.count(b->get_symbol());
        sig.push_back(b->get_symbol()->id);
      }
      if (!gone && seen.insert(sig).second) kept.push_back(&c);
    }
  }
  std::unordered_map<Rel, std::vector<const HornClause*>> defs;
  for (const HornClause* c : kept)
    if (c->head) defs[c->head->get_symbol()].push_back(c);
  // The one kept definition of r, or null when r has none, has several, or reads itself.
  auto single = [&](Rel r) -> const HornClause* {
    auto it = defs.find(r);
    if (it == defs.end() || it->second.size() != 1) return nullptr;
    for (const Term* b : it->second[0]->body)
      if (b->get_symbol() == r) return nullptr;
    return it->second[0];
  };
  // Resolved away: one definition, and every relation with one definition
  // that it reads is resolved away first (never on a cycle).
  std::unordered_map<Rel, int> state;  // 1 being decided, 2 resolved, 3 stays
  // Decided once per relation by depth-first search. Meeting a relation still in state 1 answers
  // false, so a cycle ends the recursion and its relations stay: if p reads q and q reads p, q
  // gets 3 and then p gets 3. A relation without a single definition does not block its reader; it
  // just remains in the body after unfolding.
  std::function<bool(Rel)> resolved = [&](Rel r) -> bool {
    auto it = state.find(r);
    if (it != state.end()) return it->second == 2;
    const HornClause* d = single(r);
    if (!d) {
      state[r] = 3;
      return false;
    }
    state[r] = 1;
    bool ok = true;
    for (const Term* b : d->body)
      if (single(b->get_symbol()) && !resolved(b->get_symbol())) ok = false;
    state[r] = ok ? 2 : 3;
    return ok;
  };
  // The applications a body application becomes (saturated).
  const long cap = 1L << 20;
  std::unordered_map<Rel, long> weight;
  // A relation that stays counts as one application; a resolved one counts as the sum over its
  // definition's body, so a fact counts as 0. If r is defined by p twice and p stays, r weighs 2.
  // Such doubling repeated level by level grows exponentially, hence the memo and the cap. The
  // recursion ends because resolved relations are not on a cycle.
  std::function<long(Rel)> weigh = [&](Rel r) -> long {
    if (!resolved(r)) return 1;
    auto w = weight.find(r);
    if (w != weight.end()) return w->second;
    long sum = 0;
    for (const Term* b : single(r)->body) sum = std::min(cap, sum + weigh(b->get_symbol()));
    weight[r] = sum;
    return sum;
  };
  // Both signs are needed. Take p with a fact and a clause reading q, where q is a fact, and a
  // query reading p twice: the query is wide, but the clause for p has weight 0, so no rule is
  // left and merging may still resolve p away.
  bool wide = false, rule = false;
  for (const HornClause* c : kept) {
    if (c->head && resolved(c->head->get_symbol())) continue;
    long sum = 0;
    for (const Term* b : c->body) sum = std::min(cap, sum + weigh(b->get_symbol()));
    if (sum >= 2) wide = true;
    if (c->head && sum >= 1) rule = true;
  }
  return wide && rule;
}

}  // namespace

void HornManager::init(TermManager* tm, const std::vector<HornClause>& clauses)
{
  (*d_logger)("IC3") << loglevel(3) << "initializing from " << clauses.size() << " horn clauses" << endlog;
  if (stays_nonlinear(tm, clauses)) throw Exception("non-unary clause found");
  HornRewriter::Options ro;
  // Collapsing and combining are needed for the classification further down, which accepts one
  // relation and at most one clause of each role.
  ro.binary = ro.collapse = ro.single = true;
  ro.optimization_level = d_options->horn.optimization_level;
  HornRewriter rw(d_logger, tm, ro);
  rw(clauses);
  const std::vector<HornClause>& R = rw.result;

  const Symbol* rel = nullptr;
  // What follows reads body[0] alone and matches arguments by position, so a longer body or a
  // second relation has to be refused here.
  for (const HornClause& c : R) {
    if (c.body.size() > 1) throw Exception("non-unary clause found");
    for (const Term* app : {c.body.empty() ? nullptr : c.body[0], c.head}) {
      if (!app) continue;
      if (!rel) rel = app->get_symbol();
      if (app->get_symbol() != rel) throw Exception("multiple relations found");
    }
  }
  const HornClause *ini = nullptr, *facts_c = nullptr, *tr = nullptr, *bad_c = nullptr;
  // Sorts the clauses by shape: a head without a body gives the initial states, head and body give
  // the transition, and neither head, body nor locals gives a fact. The rest are bad states,
  // including a clause with locals but no head or body. A second clause in one role is an error,
  // since the encoding takes one formula for each.
  for (const HornClause& c : R) {
    const HornClause** slot;
    const char* msg;
    if (c.body.empty() && c.head) {
      slot = &ini;
      msg = "multiple init not collapsed";
    } else if (c.body.empty() && c.locals.empty()) {
      slot = &facts_c;
      msg = "multiple facts not collapsed";
    } else if (c.head) {
      slot = &tr;
      msg = "multiple trans not collapsed";
    } else {
      slot = &bad_c;
      msg = "multiple bad not collapsed";
    }
    if (*slot) throw Exception(msg);
    *slot = &c;
  }

  TermManager* M = d_model->get_term_manager();
  TermMap next_map;
  const Term* init = M->make_true();
  const Term* trans = M->make_true();
  const Term* bad = M->make_false();
  bool combinational = false;
  // A bad clause without a body does not depend on any state reached, so init and trans stay true
  // and the other clauses for the relation are not encoded.
  if (bad_c && bad_c->body.empty()) {
    (*d_logger)("IC3") << loglevel(3) << "combinational problem detected "
                       << "(bad state does not involve unknown relations)" << endlog;
    combinational = true;
  }
  if (!tr && !combinational) throw Exception("transition relation not found");
  if (combinational) {
    bad = M->copy_term(*tm, bad_c->constraint);
  } else {
    // The arguments of the transition's body become the current-state variables, and the head's
    // arguments at the same positions their next-state versions: rel(x, l) implying rel(y, m) maps
    // x to y and l to m.
    const Term* cur = tr->body[0];
    std::vector<const Term*> X;
    for (std::size_t i = 0; i < cur->get_arity(); ++i) {
      X.push_back(cur->get_child(i));
      next_map[M->copy_term(*tm, cur->get_child(i))] = M->copy_term(*tm, tr->head->get_child(i));
    }
    trans = M->copy_term(*tm, tr->constraint);
    // The init and bad clauses have variables of their own. This renames the arguments of app to
    // the transition's current-state variables by position: an init head rel(a, b) turns a into x
    // and b into l. The substitution happens in tm, where both sides live, and only the outcome is
    // copied to the model's manager.
    auto onto_state = [&](const Term* app, const Term* f) {
      std::vector<const Term*> from, to;
      for (std::size_t i = 0; i < app->get_arity(); ++i)
        if (app->get_child(i) != X[i]) {
          from.push_back(app->get_child(i));
          to.push_back(X[i]);
        }
      return M->copy_term(*tm, from.empty() ? f : tm->substitute(f, from, to));
    };
    if (ini) init = onto_state(ini->head, ini->constraint);
    if (bad_c) bad = onto_state(bad_c->body[0], bad_c->constraint);
  }
  // A fact clause says its constraint implies false, so the negation is what holds throughout.
  const Term* facts = facts_c ? M->make_not(M->copy_term(*tm, facts_c->constraint)) : nullptr;
  // This has to come before the property is built and before the extra state variables are
  // collected, because it replaces init, trans and bad, and may bring in new constants.
  encode_constraints(M, facts, init, trans, bad);
  std::vector<TermProperty> props{TermProperty{M->make_not(bad), Property::INVARIANT}};
  add_extra_state_vars(M, next_map, init, bad);
  d_model->init_from_smt2(next_map, init, trans, props);
}

// Simplifies the facts, encodes the formulas through one shared encoder, and conjoins the facts
// and collected side conditions to init, trans and bad, which are updated in place.
void HornManager::encode_constraints(TermManager* tm, const Term* facts, const Term*& init, const Term*& trans,
                                     const Term*& bad)
{
  if (facts && d_options->horn.optimization_level > 1) {
    RewriteStack stack;
    ToplevelPropagator tp(tm, &stack, false);
    tp.set_logger(d_logger);
    tpsubst::register_standard_substitutions(&tp);
    const Term* r = tp(facts, -1);
    // Propagation can drop an equation from the facts once it has been used as a substitution, so
    // the same replacements must reach the other formulas or the equation would be lost. With c =
    // 5 and d > c, the facts may shrink to d > 5, and c then has to become 5 in init, trans and
    // bad as well.
    if (stack.begin() != stack.end()) {
      facts = r;
      std::vector<const Term*> from, to;
      for (RewriteStep* s : stack) {
        const Term* v = tp.get_substitution(s->src());
        if (!v) continue;
        from.push_back(s->src());
        to.push_back(v);
      }
      if (!from.empty()) {
        // One memo serves the three calls, which is valid because from and to are the same in
        // each.
        TermManager::TermMap memo;
        init = tm->substitute(init, from, to, memo, true);
        trans = tm->substitute(trans, from, to, memo, true);
        bad = tm->substitute(bad, from, to, memo, true);
      }
    }
  }
  ConstraintEncoder::config cfg;
  cfg.ite_removal = true;
  cfg.term_ite_simplifications = true;
  cfg.ite_minimization = false;
  cfg.ite_minimization_call_limit = 0;
  ConstraintEncoder enc(tm, cfg);
  std::vector<const Term*> L, side;
  bad = enc.encode(bad, &side);
  L.insert(L.end(), side.begin(), side.end());
  init = enc.encode(init, &side);
  L.insert(L.end(), side.begin(), side.end());
  if (facts) {
    facts = enc.encode(facts, &side);
    L.insert(L.end(), side.begin(), side.end());
    L.push_back(facts);
  }
  // Encoded without a side list, so L holds conditions from bad, init and the facts alone.
  trans = enc(trans);
  if (L.empty()) return;
  // The conditions go into all three formulas: a state that breaks them is neither initial nor
  // bad, and no transition is taken from it.
  const Term* a = tm->make_true();
  for (const Term* t : L) a = tm->make_and(a, t);
  init = tm->make_and(init, a);
  trans = tm->make_and(trans, a);
  bad = tm->make_and(bad, a);
}

// Constants of init and bad that are not yet state variables, such as the locals of the bad
// clause, get a fresh next version and so become state variables. In the combinational case
// next_map starts empty, so this supplies all of them. Constants found only in trans are left out.
void HornManager::add_extra_state_vars(TermManager* tm, TermMap& next_map, const Term* init, const Term* bad)
{
  std::vector<const Term*> found;
  // Shared by both roots, so a constant occurring in init and bad is collected once.
  HornTermSet seen;
  for (const Term* root : {init, bad}) {
    std::vector<const Term*> stack{root};
    while (!stack.empty()) {
      const Term* t = stack.back();
      stack.pop_back();
      if (!seen.insert(t).second) continue;
      if (t->get_arity() == 0) {
        if (tm->is_constant(t->get_symbol())) found.push_back(t);
        continue;
      }
      // Pushing the children in reverse visits them left to right, which fixes the order of found
      // and thereby the numbering of the fresh names.
      for (std::size_t i = t->get_arity(); i-- > 0;) stack.push_back(t->get_child(i));
    }
  }
  VarCache cache(tm, "xsv");
  for (const Term* v : found)
    if (next_map.find(v) == next_map.end()) next_map[v] = cache.mkvar(v->get_symbol()->get_output_type());
}

}  // namespace zolv::ic3
