// Encoding of a rewritten Horn problem into the term-level model.
#include "zolv/ic3/hornmanager.h"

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

void HornManager::parse(std::istream& in)
{
  TermManager local;
  StdTermSimplifier simplifier(&local);
  local.set_simplifier(&simplifier);
  local.enable_simplifications(true);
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

void HornManager::init(TermManager* tm, const std::vector<HornClause>& clauses)
{
  (*d_logger)("IC3") << loglevel(3) << "initializing from " << clauses.size() << " horn clauses" << endlog;
  HornRewriter::Options ro;
  ro.binary = ro.collapse = ro.single = true;
  ro.optimization_level = d_options->horn.optimization_level;
  HornRewriter rw(d_logger, tm, ro);
  rw(clauses);
  const std::vector<HornClause>& R = rw.result;

  const Symbol* rel = nullptr;
  for (const HornClause& c : R) {
    if (c.body.size() > 1) throw Exception("non-unary clause found");
    for (const Term* app : {c.body.empty() ? nullptr : c.body[0], c.head}) {
      if (!app) continue;
      if (!rel) rel = app->get_symbol();
      if (app->get_symbol() != rel) throw Exception("multiple relations found");
    }
  }
  const HornClause *ini = nullptr, *facts_c = nullptr, *tr = nullptr, *bad_c = nullptr;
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
  if (bad_c && bad_c->body.empty()) {
    (*d_logger)("IC3") << loglevel(3) << "combinational problem detected "
                       << "(bad state does not involve unknown relations)" << endlog;
    combinational = true;
  }
  if (!tr && !combinational) throw Exception("transition relation not found");
  if (combinational) {
    bad = M->copy_term(*tm, bad_c->constraint);
  } else {
    const Term* cur = tr->body[0];
    std::vector<const Term*> X;
    for (std::size_t i = 0; i < cur->get_arity(); ++i) {
      X.push_back(cur->get_child(i));
      next_map[M->copy_term(*tm, cur->get_child(i))] = M->copy_term(*tm, tr->head->get_child(i));
    }
    trans = M->copy_term(*tm, tr->constraint);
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
  const Term* facts = facts_c ? M->make_not(M->copy_term(*tm, facts_c->constraint)) : nullptr;
  encode_constraints(M, facts, init, trans, bad);
  std::vector<TermProperty> props{TermProperty{M->make_not(bad), Property::INVARIANT}};
  add_extra_state_vars(M, next_map, init, bad);
  d_model->init_from_smt2(next_map, init, trans, props);
}

void HornManager::encode_constraints(TermManager* tm, const Term* facts, const Term*& init, const Term*& trans,
                                     const Term*& bad)
{
  if (facts && d_options->horn.optimization_level > 1) {
    RewriteStack stack;
    ToplevelPropagator tp(tm, &stack, false);
    tp.set_logger(d_logger);
    tpsubst::register_standard_substitutions(&tp);
    const Term* r = tp(facts, -1);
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
  trans = enc(trans);
  if (L.empty()) return;
  const Term* a = tm->make_true();
  for (const Term* t : L) a = tm->make_and(a, t);
  init = tm->make_and(init, a);
  trans = tm->make_and(trans, a);
  bad = tm->make_and(bad, a);
}

void HornManager::add_extra_state_vars(TermManager* tm, TermMap& next_map, const Term* init, const Term* bad)
{
  std::vector<const Term*> found;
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
      for (std::size_t i = t->get_arity(); i-- > 0;) stack.push_back(t->get_child(i));
    }
  }
  VarCache cache(tm, "xsv");
  for (const Term* v : found)
    if (next_map.find(v) == next_map.end()) next_map[v] = cache.mkvar(v->get_symbol()->get_output_type());
}

}  // namespace zolv::ic3
