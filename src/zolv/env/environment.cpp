// The solver environment: construction and re-initialisation of its parts,
// declarations, the assertion stack with its backtrack points (real engine
// points, or labels and assumptions in shallow mode) and the checks.
#include "zolv/env/environment.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <utility>

#include "zolv/dpll/externaldpll.h"
#include "zolv/preprocessing/constraintencoder.h"
#include "zolv/preprocessing/freecoder.h"
#include "zolv/preprocessing/normalizer.h"
#include "zolv/proof/proofsimplifier.h"
#include "zolv/proof/unsatcore.h"
#include "zolv/itp/classifier.h"
#include "zolv/itp/eqsubstinterpolator.h"
#include "zolv/itp/eufinterpolator.h"
#include "zolv/itp/ielocalproofbuilder.h"
#include "zolv/itp/interpolator.h"
#include "zolv/itp/lainterpolator.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/rewriting/aigsimplifier.h"
#include "zolv/preprocessing/rewritestack.h"
#include "zolv/preprocessing/toplevelpropagator.h"
#include "zolv/preprocessing/tpsubstitutions.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/rewriting/termnormalizer.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/arr/arrsolverinterface.h"
#include "zolv/theory/bv/bvsolverinterface.h"
#include "zolv/theory/fp/fpsolverinterface.h"
#include "zolv/theory/euf/eufsolverinterface.h"
#include "zolv/theory/la/lasolverinterface.h"
#include "zolv/theory/polaritychecker.h"

namespace zolv {

namespace {

// Adds the time of its scope to a phase's figure.
struct PhaseTimer {
  double& total;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  explicit PhaseTimer(double& t) : total(t) {}
  ~PhaseTimer() { total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
};

}  // namespace

namespace {

// Standard output behind an 8192-byte buffer, emptied at every flush.
class StdoutBuf : public std::streambuf {
 public:
  StdoutBuf() { setp(d_buf, d_buf + sizeof d_buf); }
  ~StdoutBuf() override { drain(); }

 protected:
  int overflow(int c) override
  {
    drain();
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    *pptr() = static_cast<char>(c);
    pbump(1);
    return c;
  }
  int sync() override
  {
    drain();
    return 0;
  }

 private:
  void drain()
  {
    std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    if (n) {
      std::fwrite(pbase(), 1, n, stdout);
      std::fflush(stdout);
    }
    setp(d_buf, d_buf + sizeof d_buf);
  }
  char d_buf[8192];
};

class StdoutStream : public std::ostream {
 public:
  StdoutStream() : std::ostream(nullptr) { rdbuf(&d_buf); }

 private:
  StdoutBuf d_buf;
};

// Type checking is off for the length of a check, restored on every way out.
struct TypecheckOff {
  TermManager* mgr;
  bool saved;
  explicit TypecheckOff(TermManager* m) : mgr(m), saved(m->typechecking_enabled()) { m->enable_typechecking(false); }
  ~TypecheckOff() { mgr->enable_typechecking(saved); }
};

}  // namespace

Environment::Environment(const Configuration* given)
{
  term_manager = new TermManager();
  owns_term_manager = true;
  try {
    construct(given);
  } catch (...) {
    delete_parts();
    delete term_manager;
    delete simplifier;
    throw;
  }
}

Environment::Environment(const Configuration* given, TermManager* manager)
{
  term_manager = manager;
  owns_term_manager = false;
  try {
    construct(given);
  } catch (...) {
    delete_parts();
    throw;
  }
}

void Environment::construct(const Configuration* given)
{
  log_stream = std::make_unique<StdoutStream>();
  config = *given;
  logger.set_out(log_stream.get());
  if (owns_term_manager) {
    simplifier = new StdTermSimplifier(term_manager);
    term_manager->set_simplifier(simplifier);
    term_manager->enable_simplifications(true);
    simplifier->set_logger(&logger);
  }
  logger.set_verbosity(static_cast<int>(config.verbosity));
  if (config.debug.log_sections.empty())
    logger.enable_all_sections(true);
  else
    for (const std::string& s : config.debug.log_sections) logger.enable_section(s.c_str());
  init();
  if (config.debug.api_call_trace != 0) open_api_trace();
}

namespace {
ApiTracerFactory s_tracer_factory = nullptr;
}

void set_api_tracer_factory(ApiTracerFactory factory) { s_tracer_factory = factory; }
ApiTracerFactory get_api_tracer_factory() { return s_tracer_factory; }

void Environment::open_api_trace()
{
  const std::string& name = config.debug.api_call_trace_filename;
  if (name.empty()) {
    trace_stream = std::make_unique<StdoutStream>();
  } else {
    auto f = std::make_unique<std::ofstream>(name, std::ios::out | std::ios::trunc);
    if (!*f) {
      // Written directly: a message left open by a part may still hold the
      // logger's level.
      if (logger.verbosity() >= 1 && logger.section_enabled("ENV")) {
        logger.out() << "WARNING: can't open file `" << name << "' for writing, tracing of API calls disabled\n";
        logger.out().flush();
      }
      return;
    }
    trace_stream = std::move(f);
  }
  if (s_tracer_factory)
    api_tracer = s_tracer_factory(config.debug.api_call_trace, &config, term_manager, *trace_stream,
                                  config.debug.api_call_trace_dump_config);
}

Environment::~Environment()
{
  reset_aux();
  // The tracer writes its last lines before its stream goes.
  delete api_tracer;
  api_tracer = nullptr;
  trace_stream.reset();
  delete_parts();
  if (owns_term_manager) {
    delete term_manager;
    delete simplifier;
  }
}

void Environment::install_api_tracer(ApiTracer* tracer)
{
  delete api_tracer;
  api_tracer = tracer;
}

// ---------------------------------------------------------------------------
// Building and rebuilding

// The integer route of bit-vector interpolation: A and B, integer formulas
// of the caller's private manager, interpolated by a private environment.
const Term* bv_lia_interpolant(TermManager* tm, const Term* a, const Term* b)
{
  Configuration c;
  c.interpolation = true;
  c.proof_generation = true;
  c.theory.bv.enabled = false;
  c.theory.arr.enabled = false;
  c.theory.fp.enabled = false;
  c.theory.la.interpolation_laz_use_floor = true;
  c.preprocessor.toplevel_propagation = false;
  Environment env(&c, tm);
  const int ga = env.new_interpolation_group();
  const int gb = env.new_interpolation_group();
  env.set_interpolation_group(ga);
  if (a != tm->make_true()) env.assert_formula(a);
  env.set_interpolation_group(gb);
  if (b != tm->make_true()) env.assert_formula(b);
  if (env.check() != 0) return nullptr;
  return env.get_interpolant({ga});
}

void Environment::init()
{
  proof::install_proof_simplifier();
  false_level = false_group = last_result = -1;
  interrupted = false;
  bottom_point_rebuilds = false;
  processed_count = 0;
  if (external_engine) {
    auto* hook = new ExternalDpllEngineHook(&config.dpll, term_manager);
    dpll = hook;
    hook->set_dpll_engine_interface(external_engine);
  } else {
    dpll = new DpllSolver(&config.dpll, term_manager);
  }
  EufSolverFactory euf_solvers(&euf::make_itp_backend);
  LaSolverFactory la_solvers(&euf_solvers, &la::make_itp_backend);
  BvSolverFactory bv_solvers(&la_solvers, &itp::eqsubst_interpolant, &bv_lia_interpolant);
  FpSolverFactory fp_solvers(&bv_solvers, &itp::eqsubst_interpolant);
  ArrSolverFactory solvers(&fp_solvers);
  theory_manager = new TheoryManager(&config.theory, term_manager, dpll,
                                     theory_factory ? theory_factory : &solvers);
  dpll->set_theory_manager(theory_manager);
  dpll->set_logger(&logger, config.verbosity > 2 ? "DPLL" : "", "");
  theory_manager->set_logger(&logger);
  rewrite_stack = new RewriteStack();
  if (config.preprocessor.toplevel_propagation) {
    toplevel_propagator = new ToplevelPropagator(term_manager, rewrite_stack, config.model_generation);
    toplevel_propagator->set_logger(&logger);
    tpsubst::register_standard_substitutions(toplevel_propagator);
    toplevel_propagator->set_termination_test(termination_test);
    toplevel_propagator->set_keep_known_variables(config.shallow_incrementality);
  }
  if (config.preprocessor.simplification & 6) {
    normalizer = new TermNormalizer(term_manager);
    normalizer->set_logger(&logger);
    register_preprocessing_normalizations(normalizer, (config.preprocessor.simplification & 2) != 0,
                                          (config.preprocessor.simplification & 4) != 0, rewrite_stack);
  }
  if (config.preprocessor.free_input_propagation) {
    free_coder = new FreeCoder(term_manager, rewrite_stack);
    free_coder->set_logger(&logger);
  }
  init_aux();
  polarity_checker = new PolarityChecker(term_manager);
  theory_manager->set_polarity_checker(polarity_checker);
  dpll_sink = new DpllClauseSink(term_manager, dpll, polarity_checker);
  dpll_sink->always_return_clause = config.unsat_core_generation == 2;
  dpll_sink->initial_phase = config.dpll.branching_initial_phase;
  dpll_sink->fp_phase_from_polarity = config.theory.fp.mode == 2;
  dpll_sink->track_depths = config.shallow_incrementality;
  if (config.interpolation) {
    classifier = new itp::AtomClassifier();
    classifier->solver = dpll;
    for (int g = 0; g < itp_group_count; ++g) classifier->new_group_index();
    classifier->current_group = itp_current_group;
    theory_manager->set_classifier(classifier);
  }
  if (config.unsat_core_generation != 0) core_store = new UnsatCoreStore(dpll);
  classifier_sink = new ClassifierSink(term_manager, classifier, core_store, dpll_sink);
  auto* tseitin = new TseitinCNFGenerator<ClassifierSink>(term_manager, classifier_sink);
  tseitin->set_negated_chains(!config.interpolation);
  cnf_generator = tseitin;
  label_counter = 1;
  // A test installed before this rebuild keeps stopping every part.
  dpll->set_termination_test(termination_test);
  theory_manager->set_termination_test(termination_test);
  cnf_generator->set_termination_test(termination_test);
}

void Environment::init_aux()
{
  if (constraint_encoder) return;
  ConstraintEncoder::config c;
  c.ite_removal = false;
  c.term_ite_simplifications = (config.preprocessor.simplification & 1) != 0;
  c.ite_minimization = config.preprocessor.ite_minimization;
  c.ite_minimization_call_limit = static_cast<std::uint64_t>(config.preprocessor.ite_minimization_call_limit);
  if (!encoder_marks) encoder_marks = new EncoderTermMarks();
  constraint_encoder = new ConstraintEncoder(term_manager, c, encoder_marks);
  constraint_encoder->set_termination_test(termination_test);
}

void Environment::reset_aux()
{
  delete constraint_encoder;
  constraint_encoder = nullptr;
}

void Environment::delete_parts()
{
  reset_aux();
  delete encoder_marks;
  encoder_marks = nullptr;
  release_itp_proof();
  delete toplevel_propagator;
  toplevel_propagator = nullptr;
  delete free_coder;
  free_coder = nullptr;
  delete classifier;
  classifier = nullptr;
  delete normalizer;
  normalizer = nullptr;
  delete cnf_generator;
  cnf_generator = nullptr;
  delete classifier_sink;
  classifier_sink = nullptr;
  delete dpll_sink;
  dpll_sink = nullptr;
  delete core_store;
  core_store = nullptr;
  delete_model_store();
  delete rewrite_stack;
  rewrite_stack = nullptr;
  delete polarity_checker;
  polarity_checker = nullptr;
  delete theory_manager;
  theory_manager = nullptr;
  delete dpll;
  dpll = nullptr;
}

void Environment::do_reset()
{
  delete_parts();
  assertion_stack.clear();
  group_stack.clear();
  shallow_labels.clear();
  unsat_assumptions.clear();
  marker_count = 0;
}

void Environment::recount_markers()
{
  marker_count = 0;
  for (const Term* t : assertion_stack) marker_count += t == nullptr;
}

void Environment::reset_assertions()
{
  if (api_tracer) api_tracer->trace_reset_assertions();
  do_reset();
  if (external_engine) external_engine->reset_interface();
  init();
}

void Environment::reset_after_interrupted()
{
  interrupted = false;
  std::vector<const Term*> saved = std::move(assertion_stack);
  std::vector<int> saved_groups = std::move(group_stack);
  // Not a reset of the caller's: a tracer would replay it as one and lose
  // the stack.
  do_reset();
  if (external_engine) external_engine->reset_interface();
  init();
  assertion_stack = std::move(saved);
  group_stack = std::move(saved_groups);
  recount_markers();
  // The labels are not restored: the re-queued markers make them again,
  // one per open point, in the new engine.
}

void Environment::set_termination_test(const TerminationTest* test)
{
  termination_test = test;
  if (dpll) dpll->set_termination_test(test);
  if (theory_manager) theory_manager->set_termination_test(test);
  if (cnf_generator) cnf_generator->set_termination_test(test);
  if (constraint_encoder) constraint_encoder->set_termination_test(test);
  if (toplevel_propagator) toplevel_propagator->set_termination_test(test);
  if (model_store) model_store->set_termination_test(test);
}

void Environment::set_external_solver(dpll::ExternalDpllInterface* engine)
{
  if (!assertion_stack.empty()) throw error("can't set external solver, assertion stack is not empty");
  // Refused before the parts are torn down: a failed rebuild would leave
  // the environment without an engine.
  if (engine && config.proof_generation) throw error("proof generation is not compatible with external SAT solvers");
  dpll::ExternalDpllInterface* previous = external_engine;
  external_engine = engine;
  do_reset();
  try {
    init();
  } catch (...) {
    external_engine = previous;
    do_reset();
    init();
    throw;
  }
}

// ---------------------------------------------------------------------------
// Declarations

const Symbol* Environment::declare_function(const std::string& name, const DataType* type)
{
  const Symbol* s = term_manager->make_symbol(name, type);
  if (api_tracer) api_tracer->trace_symbol_declaration(s);
  return s;
}

const Symbol* Environment::get_symbol(const std::string& name) const
{
  return term_manager->get_signature()->get_symbol(name);
}

const DataType* Environment::get_compound_type(const std::vector<const DataType*>& components)
{
  return term_manager->get_compound_type(components);
}

const DataType* Environment::get_simple_type(const std::string& name)
{
  const DataType* t = term_manager->get_simple_type(name, true);
  if (!t) throw error("Undeclared type: ") << name;
  return t;
}

void Environment::declare_simple_type(const std::string& name)
{
  if (term_manager->get_simple_type(name, true)) throw error("Already-declared type: ") << name;
  const DataType* t = term_manager->get_simple_type(name, false);
  if (api_tracer) api_tracer->trace_type_declaration(t);
}

// ---------------------------------------------------------------------------
// The assertion stack

void Environment::assert_formula(const Term* f)
{
  // Each term manager has types of its own: a Boolean term whose Bool is
  // not this manager's comes from another environment's manager.
  if (f && f->symbol->get_output_type() != term_manager->get_bool_type() &&
      f->symbol->get_output_type()->to_str() == term_manager->get_bool_type()->to_str())
    throw error("can't assert a term of another environment (made by another term manager): ")
        << f->to_shallow_str();
  if (!f || f->symbol->get_output_type() != term_manager->get_bool_type())
    throw error("can't assert a term that is not a Boolean formula: ") << (f ? f->to_shallow_str() : "null");
  if (config.interpolation && itp_current_group < 0) throw error("Interpolation enabled, but no interpolation group set");
  assertion_stack.push_back(f);
  group_stack.push_back(itp_current_group);
  if (api_tracer) api_tracer->trace_assert_formula(f);
}

void Environment::push_backtrack_point()
{
  if (api_tracer) api_tracer->trace_push_backtrack_point();
  assertion_stack.push_back(nullptr);
  group_stack.push_back(-1);
  ++marker_count;
}

void Environment::pop_backtrack_point()
{
  if (api_tracer) api_tracer->trace_pop_backtrack_point();
  while (processed_count < assertion_stack.size()) {
    const Term* e = assertion_stack.back();
    assertion_stack.pop_back();
    group_stack.pop_back();
    if (!e) {
      // A queued point vanishes without any part having seen it.
      --marker_count;
      return;
    }
  }
  do_pop_backtrack_point();
}

void Environment::get_asserted_formulas(std::vector<const Term*>& out) const
{
  out.clear();
  out.reserve(assertion_stack.size() - marker_count);
  for (const Term* t : assertion_stack)
    if (t) out.push_back(t);
}

int Environment::backtrack_level() const
{
  if (config.shallow_incrementality) return static_cast<int>(shallow_labels.size());
  return static_cast<int>(dpll->get_backtrack_point_lits().size()) + (bottom_point_rebuilds ? 1 : 0);
}

// A problem solved inside one point over an empty stack (a bound of an
// unrolling, pushed and popped in turn) would carry the point's selector
// in every clause: no binary clause stays binary, and propagation pays for
// the extra literal on each visit, about a third of the search time on
// hardware models. Nothing outlives such a point but terms and heuristic
// state, so its pop may as well start the parts afresh. Kept for the
// configurations whose parts record the points themselves (groups,
// proofs, cores, labels) or hand them to an outside engine.
bool Environment::bottom_point_may_rebuild() const
{
  return !config.shallow_incrementality && !config.interpolation && !config.proof_generation &&
         config.unsat_core_generation == 0 && classifier == nullptr && core_store == nullptr &&
         external_engine == nullptr;
}

void Environment::rebuild_parts()
{
  // The stack is empty: the bottom point and all above it are gone.
  do_reset();
  init();
}

void Environment::log_line(int level, const char* text)
{
  logger("") << loglevel(level) << text << endlog;
}

void Environment::log_start(int level, const char* text)
{
  logger("") << loglevel(level) << text << flushlog;
}

void Environment::do_assert_stack()
{
  // Consecutive formulas go over as one conjunction, a marker ends it; the
  // core store needs them one by one.
  const bool one_by_one = core_store != nullptr || classifier != nullptr;
  const Term* pending = nullptr;
  while (processed_count < assertion_stack.size()) {
    const Term* e = assertion_stack[processed_count++];
    if (e && one_by_one) {
      if (classifier) {
        asserting_group = group_stack[processed_count - 1];
        classifier->current_group = asserting_group;
      }
      do_assert_formula(e);
      continue;
    }
    if (e) {
      pending = pending ? term_manager->make_and(pending, e) : e;
      continue;
    }
    if (pending) do_assert_formula(pending);
    pending = nullptr;
    if (processed_count == 1 && bottom_point_may_rebuild()) {
      bottom_point_rebuilds = true;
      // The point keeps a variable, never decided: the engine numbers and
      // counts its variables as under a real point (an enumeration over an
      // engine without variables would not run).
      dpll->set_decision_var(dpll->new_var(), false);
    } else {
      do_push_backtrack_point();
    }
  }
  if (pending) do_assert_formula(pending);
}

void Environment::do_assert_formula(const Term* f)
{
  init_aux();
  if (core_store) core_store->add_formula(f);
  if (false_level >= 0) return;
  log_line(1, "preprocessing...");
  auto prep = std::make_unique<PhaseTimer>(preprocessing_seconds);
  if (free_coder) free_coder->open_session();
  const std::size_t substitutions_from = rewrite_stack->size();
  if (toplevel_propagator) {
    log_start(2, " propagating top-level information...");
    f = (*toplevel_propagator)(f, static_cast<std::int32_t>(config.preprocessor.toplevel_propagation_limit));
    log_line(2, "done");
  }
  if (free_coder) {
    log_start(2, " propagating free inputs...");
    // A substitution takes its atom out of the formula, and with it the
    // occurrences of the inputs on both sides: the coder sees them there
    // first, or an input it freed before would keep its calculator while
    // the substitution's replay gives it a value too.
    const Term* by_substitution = restore_free_inputs_of_substitutions(substitutions_from);
    f = (*free_coder)(f);
    const Term* restored = term_manager->make_true();
    free_coder->close_session(restored);
    log_line(2, "done");
    // A term manager that does not simplify keeps (and f true).
    if (restored != term_manager->make_true()) f = term_manager->make_and(f, restored);
    if (by_substitution != term_manager->make_true()) f = term_manager->make_and(f, by_substitution);
  }
  if (normalizer) {
    log_start(2, " simplifying...");
    f = (*normalizer)(f);
    log_line(2, "done");
  }
  log_start(2, " constraint encoding...");
  f = (*constraint_encoder)(f);
  log_line(2, "done");
  polarity_checker->add_formula(f);
  log_line(2, "done");
  if (f == term_manager->make_false()) {
    delete_model_store();
    false_level = backtrack_level();
    if (core_store) core_store->set_trivial_unsat_core();
    if (classifier) false_group = asserting_group;
    return;
  }
  if (f == term_manager->make_true()) return;
  delete_model_store();
  if (config.shallow_incrementality && !shallow_labels.empty())
    f = term_manager->make_or(shallow_labels.back(), f);
  prep.reset();
  PhaseTimer timer(clause_seconds);
  log_start(2, " converting to cnf...");
  (*cnf_generator)(f);
  log_line(2, "done");
}

const Term* Environment::restore_free_inputs_of_substitutions(std::size_t from)
{
  const Term* T = term_manager->make_true();
  if (!toplevel_propagator) return T;
  const Term* sides = T;
  for (std::size_t k = from, n = rewrite_stack->size(); k < n; ++k) {
    const RewriteStep* s = rewrite_stack->at(k);
    if (!s || s->is_adhoc() || !s->is_active()) continue;
    const Term* x = s->src();
    const Term* e = x->get_symbol()->get_output_type() == term_manager->get_bool_type()
                        ? term_manager->make_iff(x, s->dst())
                        : term_manager->make_equal(x, s->dst());
    sides = sides == T ? e : term_manager->make_and(sides, e);
  }
  // The model replays the substitutions over the terms they name, not over
  // proxies. The definitions restored need no substitution: their
  // constants were in formulas the propagator saw (it keeps the equality of
  // such a constant when it substitutes one) or are proxies, which it never
  // sees.
  return sides == T ? T : free_coder->restore_for(sides, false);
}

void Environment::do_push_backtrack_point()
{
  log_line(1, "push");
  rewrite_stack->push_backtrack_point();
  if (!config.shallow_incrementality && toplevel_propagator) toplevel_propagator->push_backtrack_point();
  // Also in shallow mode: the coder's state, its rewrite steps and the
  // clauses of a label go together, so a pop undoes all three at once.
  if (free_coder) free_coder->push_backtrack_point();
  polarity_checker->push_backtrack_point();
  cnf_generator->push_backtrack_point();
  int v;
  if (config.shallow_incrementality)
    v = do_push_shallow_backtrack_point();
  else
    v = dpll->push_backtrack_point();
  if (classifier) {
    classifier->add_btpoint_atom(v);
    classifier->push_level();
  }
  if (core_store) core_store->push_backtrack_point();
}

int Environment::do_push_shallow_backtrack_point()
{
  std::string name = ".btlabel" + std::to_string(label_counter++);
  const Term* label = term_manager->make_constant(term_manager->make_symbol(name, term_manager->get_bool_type()));
  shallow_labels.push_back(label);
  dpll_sink->set_depth(static_cast<int>(shallow_labels.size()));
  int v = -1;
  dpll->make_proxy(label, &v);
  if (classifier && config.proof_generation) classifier_sink->guard = label;
  return v;
}

void Environment::do_pop_backtrack_point()
{
  log_line(1, "pop");
  if (marker_count == 0) throw error("no backtrack points to pop");
  auto drop_to_marker = [this]() {
    while (!assertion_stack.empty()) {
      const Term* e = assertion_stack.back();
      assertion_stack.pop_back();
      // The popped formulas' atoms and clauses leave their groups with the
      // classifier's level, so a group that also holds formulas from
      // before the point keeps those.
      group_stack.pop_back();
      if (processed_count > 0) --processed_count;
      if (!e) break;
    }
    --marker_count;
  };
  delete_model_store();
  if (interrupted) {
    // The parts are left as the interruption found them; the next check
    // rebuilds them from the stack.
    drop_to_marker();
    return;
  }
  if (bottom_point_rebuilds && marker_count == 1) {
    drop_to_marker();
    rebuild_parts();
    return;
  }
  if (config.shallow_incrementality) {
    // The popped level's clauses carry its label, true from now on, so no
    // later proof uses them: they leave their groups with their atoms. The
    // theory's atoms stay with the engine, and its lemmas with them: they
    // go back by their symbols or with the atom they were made for.
    if (classifier) classifier->pop_level(true);
    do_pop_shallow_backtrack_point();
  } else {
    // Before the engine drops the variables whose terms name the symbols.
    if (classifier) classifier->pop_level();
    int n = dpll->num_vars();
    int v = dpll->pop_backtrack_point();
    if (classifier)
      for (int w = n - 1; w >= v && w >= 0; --w) classifier->remove_atom(w);
    if (false_level >= 0 && backtrack_level() < false_level) false_level = false_group = -1;
  }
  drop_to_marker();
  reset_aux();
  rewrite_stack->pop_backtrack_point();
  cnf_generator->pop_backtrack_point();
  if (!config.shallow_incrementality && toplevel_propagator) toplevel_propagator->pop_backtrack_point();
  if (free_coder) free_coder->pop_backtrack_point();
  polarity_checker->pop_backtrack_point();
  if (core_store) core_store->pop_backtrack_point();
}

int Environment::do_pop_shallow_backtrack_point()
{
  const Term* label = shallow_labels.back();
  shallow_labels.pop_back();
  if (classifier && config.proof_generation) classifier_sink->guard = shallow_labels.empty() ? nullptr : shallow_labels.back();
  // The closed point's atoms stay in the engine, decided freely: the
  // definitions of their terms went with the point.
  dpll_sink->set_depth(static_cast<int>(shallow_labels.size()));
  // The closed point's formulas are switched off for good.
  dpll_sink->begin_clause(true);
  dpll_sink->add_literal(label, false);
  if (dpll::Clause* c = dpll_sink->end_clause(); c && dpll_sink->last_detached) dpll::Clause::release(c);
  if (false_level >= 0 && static_cast<int>(shallow_labels.size()) < false_level) false_level = false_group = -1;
  return dpll->proxy_for_term(label);
}

Environment::UnrecordedClauses::UnrecordedClauses(ClassifierSink* s) : sink(s), saved(s ? s->core_store : nullptr)
{
  if (sink) sink->core_store = nullptr;
}

Environment::UnrecordedClauses::~UnrecordedClauses()
{
  if (sink) sink->core_store = saved;
}

Environment::unsat_core_iterator Environment::unsat_core_begin()
{
  if (api_tracer) api_tracer->trace_get_unsat_core();
  if (!core_store) throw error("unsat core generation not enabled");
  return core_store->begin();
}

Environment::unsat_core_iterator Environment::unsat_core_end()
{
  if (!core_store) throw error("unsat core generation not enabled");
  return core_store->end();
}

void Environment::set_external_core_extractor(BooleanUnsatCoreExtractor* extractor)
{
  if (!core_store) throw error("unsat core generation not enabled");
  core_store->set_external_core_extractor(extractor);
}

void Environment::release_itp_proof()
{
  dpll::proof::release(itp_proof);
  itp_proof = nullptr;
}

// In shallow mode the proof resolves on the labels as on backtrack-point
// atoms and the interpolant may mention them: each open label has the
// value false its assumption gives it, a closed one the value true of its
// unit clause.
const Term* Environment::substitute_labels(const Term* itp)
{
  hsh::HashSet<const Term*> open;
  for (const Term* l : shallow_labels) open.insert(l);
  hsh::HashMap<const Term*, const Term*> done;
  std::vector<std::pair<const Term*, bool>> stack{{itp, false}};
  std::vector<const Term*> args;
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    if (done.find(t) != done.end()) {
      stack.pop_back();
      continue;
    }
    if (t->get_arity() == 0) {
      stack.pop_back();
      const Term* v = t;
      int var = dpll->proxy_for_term(t);
      if (var >= 0 && classifier->atom_is_btpoint(var))
        v = open.find(t) != open.end() ? term_manager->make_false() : term_manager->make_true();
      done[t] = v;
      continue;
    }
    if (!expanded) {
      stack.back().second = true;
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.emplace_back(t->get_child(i), false);
      continue;
    }
    stack.pop_back();
    args.clear();
    bool same = true;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
      args.push_back((*done.find(t->get_child(i))).second);
      same = same && args.back() == t->get_child(i);
    }
    done[t] = same ? t : term_manager->make_term(t->symbol, args);
  }
  return (*done.find(itp)).second;
}

int Environment::new_interpolation_group()
{
  if (api_tracer) api_tracer->trace_new_interpolation_group();
  if (!config.interpolation) throw error("Interpolation not enabled in this environment");
  ++itp_group_count;
  return classifier->new_group_index();
}

void Environment::set_interpolation_group(int g)
{
  if (api_tracer) api_tracer->trace_set_interpolation_group(g);
  if (!config.interpolation) throw error("Interpolation not enabled in this environment");
  if (g < 0 || g >= itp_group_count) throw error("Invalid interpolation group");
  itp_current_group = g;
}

const Term* Environment::get_interpolant(const std::vector<int>& a_groups)
{
  if (api_tracer) api_tracer->trace_get_interpolant(a_groups);
  if (!config.interpolation) throw error("Interpolation not enabled in this environment");
  if (last_result != 0) throw error("the environment status is not UNSAT");
  // The classifier sizes its tables by the ids it is given.
  for (int g : a_groups)
    if (g < 0 || g >= itp_group_count) throw error("Invalid interpolation group");
  if (false_group >= 0) {
    bool in_a = std::find(a_groups.begin(), a_groups.end(), false_group) != a_groups.end();
    return in_a ? term_manager->make_false() : term_manager->make_true();
  }
  if (!itp_proof) {
    proof::Proof* p = dpll->get_unsat_proof();
    if (!p) throw error("no unsat proof for computing the interpolant");
    // Mixedness does not depend on the A groups: rewrite once per check,
    // over the groups' symbols of now.
    classifier->place_strays();
    if (auto* chain = dynamic_cast<dpll::proof::BooleanResolutionChain*>(p)) {
      itp::IeLocalProofBuilder builder(classifier);
      itp_proof = builder.make_ie_local(chain);
    } else {
      p->incr_ref();
      itp_proof = p;
    }
  }
  classifier->set_A_groups(a_groups);
  int mode = static_cast<int>(config.dpll.interpolation_mode);
  auto algorithm = mode == 1 ? itp::Interpolator::SYMMETRIC
                   : mode == 2 ? itp::Interpolator::MCMILLAN_PRIME
                               : itp::Interpolator::MCMILLAN;
  itp::Interpolator interpolator(dpll, theory_manager, classifier);
  // The partial interpolants live in the simplifier's graph, so the result
  // comes simplified; the substitution of shallow labels needs one more
  // pass.
  TermAigSimplifier simplify(term_manager, nullptr);
  simplify.set_plain_terms(true);
  interpolator.set_simplifier(&simplify);
  const Term* itp = interpolator.get_interpolant(itp_proof, algorithm);
  if (!config.shallow_incrementality) return itp;
  TermAigSimplifier again(term_manager, nullptr);
  return again(substitute_labels(itp));
}

int Environment::check()
{
  try {
    return do_check();
  } catch (...) {
    // Stopped by the termination test or by an error of a part: the parts
    // may hold half a formula, so the next check starts from scratch.
    interrupted = true;
    last_result = -1;
    delete_model_store();
    throw;
  }
}

int Environment::do_check()
{
  TypecheckOff typecheck_off(term_manager);
  if (api_tracer) api_tracer->trace_check();
  assumption_labels.clear();
  assumed_literals.clear();
  release_itp_proof();
  if (!config.debug.solver_enabled) return -1;
  if (interrupted) reset_after_interrupted();
  do_assert_stack();
  delete_model_store();
  unsat_assumptions.clear();
  if (core_store) core_store->invalidate();
  last_result = -1;
  if (false_level >= 0) {
    last_result = 0;
    return 0;
  }
  log_line(1, "searching...");
  bool sat;
  PhaseTimer timer(search_seconds);
  if (config.shallow_incrementality) {
    std::vector<dpll::Lit> assumptions;
    assumptions.reserve(shallow_labels.size());
    for (const Term* label : shallow_labels) assumptions.push_back(dpll::make_lit(dpll->proxy_for_term(label), true));
    sat = dpll->solve(assumptions);
  } else {
    sat = dpll->solve();
  }
  if (sat) {
    last_result = 1;
    make_model_store();
    return 1;
  }
  false_level = backtrack_level();
  last_result = 0;
  return 0;
}

}  // namespace zolv
