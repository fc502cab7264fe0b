// The quantifier-elimination driver: optional top-level propagation,
// equality splitting, then all-SMT enumeration with Fourier-Motzkin
// projection of each model (the projection, negated, blocks the next
// models) or virtual term substitution, then optional removal of redundant
// constraints.
#include "zolv/qelim/existelim.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/env/environment.h"
#include "zolv/preprocessing/toplevelpropagator.h"
#include "zolv/qelim/fmelim.h"
#include "zolv/qelim/formulasimplifier.h"
#include "zolv/qelim/prepare.h"
#include "zolv/qelim/vts.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"
#include "zolv/utils/configuration.h"

namespace zolv::existelim {

namespace {
const char* const SECTION = "EXISTELIM";
}

BoolSimplifier::TermDisjunction::TermDisjunction(TermManager* mgr, BoolSimplifier* simplifier)
    : mgr(mgr), simplifier(simplifier), result(mgr->make_false())
{
}

bool BoolSimplifier::TermDisjunction::add(const Term* cube)
{
  result = mgr->make_or(result, cube);
  if (simplifier) result = (*simplifier)(result);
  return result == mgr->make_true();
}

ExistElimCallback::ExistElimCallback(TermManager* mgr, Logger* logger, Projection& proj, BoolSimplifier* simplifier,
                                     int max_models)
    : mgr(mgr),
      logger(logger),
      proj(proj),
      result(simplifier ? simplifier->disjunction(mgr) : std::make_unique<BoolSimplifier::TermDisjunction>(mgr, nullptr)),
      max_models(max_models)
{
}

bool ExistElimCallback::operator()(const std::vector<TheoryLit>& model) const
{
  ++counter;
  (*logger)(SECTION) << loglevel(4) << "; projecting model: " << counter << "..." << endlog;
  pending.emplace_back();
  std::vector<TheoryLit>& clause = pending.back();
  proj(model, clause);
  const Term* cube = mgr->make_true();
  for (TheoryLit& l : clause) {
    cube = mgr->make_and(cube, l.is_negated() ? mgr->make_not(l.atom()) : l.atom());
    l = l.negate();
  }
  if (result->add(cube)) return false;
  if (max_models > 0 && counter == max_models) {
    limit_hit = true;
    (*logger)(SECTION) << loglevel(4) << "; model limit " << max_models
                       << " reached: the result is an under-approximation" << endlog;
    return false;
  }
  return true;
}

void ExistElimCallback::get_new_clause(std::vector<TheoryLit>& out) const
{
  out = std::move(pending.front());
  pending.pop_front();
}

void ExistElimCallback::dump_proj(const std::vector<TheoryLit>& model, const Term* projection) const
{
  std::ofstream out("proj_model_" + std::to_string(counter - 1) + ".txt", std::ios::trunc);
  SmtLib2TermPrinter printer(mgr, nullptr, "", "", true, nullptr);
  out << ";; original model\n(and\n";
  for (TheoryLit l : model) {
    std::ostringstream term;
    printer.print_term(term, l.is_negated() ? mgr->make_not(l.atom()) : l.atom(), false);
    std::string s = term.str();
    while (!s.empty() && s.back() == '\n') s.pop_back();
    out << s << "\n";
  }
  out << ")\n\n;; projection\n";
  printer.print_formula(out, projection);
}

const Term* exist_elim(TermManager* mgr, Logger* logger, const Term* formula, const std::vector<const Term*>& vars,
                       ExistElimAlgorithm algorithm, ExistElimOptions options, bool* exact,
                       const TerminationTest* termination)
{
  if (exact) *exact = true;
  Configuration config;
  config.theory.la.split_rat_eq = true;
  if (options.allsat_minimize_model) config.dpll.allsat_minimize_model = true;
  config.preprocessor.toplevel_propagation = false;
  config.theory.euf.enabled = false;
  config.theory.arr.enabled = false;
  config.theory.bv.enabled = false;
  config.theory.fp.enabled = false;
  config.dpll.clause_simplification = false;
  auto env = std::make_unique<Environment>(&config, mgr);
  if (termination) env->set_termination_test(termination);
  auto aig = std::make_unique<AigBoolSimplifier>(mgr);
  BoolSimplifier* simplifier = options.aig_simplification ? aig.get() : nullptr;

  if (options.toplevel_propagation) {
    hsh::HashSet<const Term*> keep;
    {
      VarsCollector cb(mgr, keep);
      TermVisitor<VarsCollector> walk(&cb);
      walk.visit(formula, false);
    }
    for (const Term* v : vars) keep.erase(v);
    ToplevelPropagator tp(mgr, nullptr, false);
    for (const Term* v : keep) tp.set_protected(v);
    formula = tp(formula, -1);
  }
  // The implicants of the projection loop are taken in formula with only
  // the lemmas of equalities over eliminated variables (see
  // ImplicantProjection); the solver is given every lemma.
  const Term* implicant_formula = formula;
  {
    EqSplitter cb(mgr, nullptr);
    TermVisitor<EqSplitter> walk(&cb);
    walk.visit(formula, false);
    hsh::HashSet<const Term*> eliminated;
    for (const Term* v : vars) eliminated.insert(v);
    for (std::size_t i = 0; i < cb.get_result().size(); ++i) {
      const Term* l = cb.get_result()[i];
      formula = mgr->make_and(formula, l);
      const bool found = mentions_any(cb.get_equalities()[i], eliminated);
      if (found) implicant_formula = mgr->make_and(implicant_formula, l);
    }
  }

  // A constant has no atoms, so the enumeration would meet no model of
  // true and answer false.
  if (formula == mgr->make_true() || formula == mgr->make_false()) {
    if (algorithm != EXISTELIM_VTS && algorithm != EXISTELIM_FM_ALLSMT) throw Exception("unknown algorithm!");
    return formula;
  }
  const Term* result = nullptr;
  if (algorithm == EXISTELIM_VTS) {
    VtsExistElim vts(env.get(), logger, formula, vars, simplifier);
    vts.set_termination_test(termination);
    result = vts();
  } else if (algorithm == EXISTELIM_FM_ALLSMT) {
    FMElim fm(mgr, logger, formula, vars, false, options.fm_split_equalities);
    fm.set_termination_test(termination);
    env->assert_formula(formula);
    // Each model is cut down to an implicant of the formula before its
    // projection: the projection of the whole model is the region of that
    // one Boolean assignment, and the enumeration would visit them all.
    ImplicantProjection implicant(mgr, implicant_formula, vars, fm);
    ExistElimCallback cb(mgr, logger, implicant, simplifier, options.max_models);
    try {
      env->allsat(cb, {});
    } catch (const DpllSolver::interrupted&) {
      // The callback stopped the enumeration: true reached, or the limit.
    }
    result = cb.get_result();
    if (exact && cb.limit_reached()) *exact = false;
  } else {
    throw Exception("unknown algorithm!");
  }
  if (options.final_simplification) result = FormulaSimplifier(mgr, logger, simplifier)(result);
  return result;
}

}  // namespace zolv::existelim
