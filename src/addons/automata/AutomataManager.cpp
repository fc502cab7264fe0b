// The manager of the automata add-on (options captured at creation), the
// chooser between letter and transition enumeration, the label factories and
// the library's error reports.
#include "addons/automata/AutomataManager.h"

#include <cmath>
#include <string>

#include "addons/automata/AutomataHybrid.h"
#include "addons/automata/AutomataLabel.h"
#include "addons/automata/AutomataLoc.h"
#include "addons/automata/automata_private.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

// Holds the add-on's options and encoders in one manager object, picks an enumeration algorithm
// for each construction step, creates labels by type and reports the library's errors. The option
// accessors go through function pointers installed by AutomataManager_create, whose defaults read
// and write plain fields. A chooser gathers the variables a step depends on and, under the
// heuristic algorithm, compares the number of letters over them with a bound taken from transition
// counts. That support stays stored in the chooser, so it can be fetched after the choice. A
// permanent location has to be set before the choices it should influence.
AutomataAlgoType get_algorithm_type(AutomataManager_ptr m) { return m->algorithm_type; }
void set_algorithm_type(AutomataManager_ptr m, AutomataAlgoType v) { m->algorithm_type = v; }
AutomataLabelType get_label_type(AutomataManager_ptr m) { return m->label_type; }
void set_label_type(AutomataManager_ptr m, AutomataLabelType v) { m->label_type = v; }
AutomataReductionAlgoType get_reduction(AutomataManager_ptr m) { return m->reduction_algo_type; }
void set_reduction(AutomataManager_ptr m, AutomataReductionAlgoType v) { m->reduction_algo_type = v; }

// Generates a getter and setter pair for each flag; the generated names are the ones
// AutomataManager_create stores in the function pointers. The setter takes an int but looks at its
// low byte only: 1 and 0x101 set the flag, while 0x100 clears it.
#define AUTOMATA_MANAGER_FLAG(name)                                        \
  bool is_##name(AutomataManager_ptr m) { return m->name; }                \
  void set_##name(AutomataManager_ptr m, int v) { m->name = (v & 0xff) != 0; }
AUTOMATA_MANAGER_FLAG(keep_automaton_type)
AUTOMATA_MANAGER_FLAG(keep_complete)
AUTOMATA_MANAGER_FLAG(keep_support_set_in_location)
AUTOMATA_MANAGER_FLAG(use_length_abstraction)
AUTOMATA_MANAGER_FLAG(minimize_automaton)
AUTOMATA_MANAGER_FLAG(use_sim_reduction)
#undef AUTOMATA_MANAGER_FLAG

ExprMgr_ptr expr_mgr(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }

// Letters over the members of support from position `from` on; the first
// variable varies fastest. Iterative over the variables, so a long support
// needs no deep recursion.
Set_t get_alphabet(AutomataManager_ptr m, Set_t support)
{
  ExprMgr_ptr exprs = expr_mgr(m->parent.environment);
  std::vector<node_ptr> vars;
  SET_FOREACH(support, it) vars.push_back(Set_GetMember(support, it));
  // This seed survives only when the support is empty, in which case the alphabet is the single
  // letter TRUE.
  std::vector<node_ptr> letters{ExprMgr_true(exprs)};
  // Built from the last variable to the first: the alphabet of the variables
  // after x, each letter extended by x and then by NOT x.
  for (size_t i = vars.size(); i-- > 0;) {
    // For variables a, b the first round handles b and leaves {b, !b}; the second handles a and
    // leaves {b&a, b&!a, !b&a, !b&!a}. The list doubles each round, so n variables give 2^n
    // letters, and both time and memory grow with that.
    node_ptr x = vars[i];
    std::vector<node_ptr> next;
    next.reserve(letters.size() * 2);
    // The last variable replaces the TRUE seed instead of being conjoined with it, so no letter
    // carries a redundant TRUE.
    if (i + 1 == vars.size()) {
      next.push_back(x);
      next.push_back(ExprMgr_not(exprs, x));
    } else {
      for (node_ptr l : letters) {
        next.push_back(ExprMgr_and(exprs, l, x));
        next.push_back(ExprMgr_and(exprs, l, ExprMgr_not(exprs, x)));
      }
    }
    letters.swap(next);
  }
  Set_t result = Set_MakeEmpty();
  for (node_ptr l : letters) result = Set_AddMember(result, l);
  return result;
}

// The support of the step with the permanent support added; stored as the
// chooser's last support.
void store_support(AutomataAlgoChooser_ptr c, Set_t support)
{
  // Takes over the set passed in: the result is released by the next call or by the chooser's
  // destroy. The permanent support is only read here, as the second operand of the union.
  if (c->permanent_support != nullptr) support = Set_Union(support, c->permanent_support);
  // The flag, not the value of last_support, tells whether an earlier set exists, so the first
  // call releases nothing.
  if (c->has_last_support) Set_ReleaseSet(c->last_support);
  c->last_support = support;
  c->has_last_support = true;
}

// A fixed algorithm is returned as its own enum value. Under the heuristic the result is 1 when
// the letters outnumber the bound and 0 otherwise, equality included. With a bound of 9, three
// variables (8 letters) give 0 and four (16 letters) give 1.
int decide(AutomataManager_ptr m, Set_t support, double bound)
{
  if (m->algorithm_type != AUTOMATA_ALGO_HEURISTIC) return (int)m->algorithm_type;
  // Computed in double because 2^n would overflow an integer type for a large support; even an
  // infinite result still compares correctly with the bound.
  const double letters = std::pow(2.0, (double)Set_GiveCardinality(support));
  return letters > bound ? 1 : 0;
}

// True for the fixed alphabet algorithm too: its choice needs no counting, but its support is
// still recorded for the caller. When this is false, the choose functions return early and leave
// the previously stored support as it was.
bool wants_support(AutomataManager_ptr m)
{
  return m->algorithm_type == AUTOMATA_ALGO_ALPHABET || m->algorithm_type == AUTOMATA_ALGO_HEURISTIC;
}

// Callers rely on this never returning, for instance in the default branches of the factories,
// which have no value to return. The message is passed as an argument of "%s" so that a percent
// sign in it is not read as a format.
[[noreturn]] void report(ErrorMgr_ptr errmgr, const std::string &message)
{
  ErrorMgr_internal_error(errmgr, "%s", message.c_str());
}

// Reached from AutomataManager_destroy through the object's finalize pointer. The base part is
// torn down before the memory is freed; the two encoders are borrowed from the environment and are
// left alone.
void manager_finalize(Object_ptr object, void *arg)
{
  (void)arg;
  AutomataManager_ptr m = (AutomataManager_ptr)object;
  env_object_deinit(ENV_OBJECT(m));
  delete m;
}

}  // namespace

AutomataManager_ptr AutomataManager_create(TamrixEnv_ptr env)
{
  AutomataManager_ptr m = new AutomataManager();
  env_object_init(ENV_OBJECT(m), env);
  OBJECT(m)->finalize = manager_finalize;
  // The encoders are looked up once, here. An environment without one leaves the pointer null, and
  // an encoder registered later is not picked up by this manager.
  m->bool_enc = TamrixEnv_has_value(env, ENV_BOOL_ENCODER) ? BOOL_ENC(TamrixEnv_get_value(env, ENV_BOOL_ENCODER))
                                                           : nullptr;
  m->bdd_enc = TamrixEnv_has_value(env, ENV_BDD_ENCODER) ? BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER))
                                                         : nullptr;
  // With this default, wants_support is false, so choosers record no support and ignore permanent
  // locations until another algorithm type is set.
  m->algorithm_type = AUTOMATA_ALGO_TRANSITIONS;
  m->label_type = AUTOMATA_LABEL_BDD;
  m->reduction_algo_type = AUTOMATA_REDUCTION_BISIMULATION;
  m->keep_automaton_type = false;
  m->keep_complete = false;
  m->keep_support_set_in_location = false;
  m->minimize_automaton = false;
  m->use_sim_reduction = true;
  m->use_length_abstraction = false;
  // The public functions call through these pointers without a null check, so a newly added option
  // needs its pair assigned here as well.
  m->get_algorithm_type = get_algorithm_type;
  m->set_algorithm_type = set_algorithm_type;
  m->get_label_type = get_label_type;
  m->set_label_type = set_label_type;
  m->get_reduction_algo_type = get_reduction;
  m->set_reduction_algo_type = set_reduction;
  m->is_keep_automaton_type = is_keep_automaton_type;
  m->set_keep_automaton_type = set_keep_automaton_type;
  m->is_keep_complete = is_keep_complete;
  m->set_keep_complete = set_keep_complete;
  m->is_keep_support_set_in_location = is_keep_support_set_in_location;
  m->set_keep_support_set_in_location = set_keep_support_set_in_location;
  m->is_use_length_abstraction = is_use_length_abstraction;
  m->set_use_length_abstraction = set_use_length_abstraction;
  m->is_minimize_automaton = is_minimize_automaton;
  m->set_minimize_automaton = set_minimize_automaton;
  m->is_use_sim_reduction = is_use_sim_reduction;
  m->set_use_sim_reduction = set_use_sim_reduction;
  m->get_alphabet = get_alphabet;
  return m;
}

void AutomataManager_destroy(AutomataManager_ptr self) { Object_destroy(OBJECT(self), nullptr); }
TamrixEnv_ptr AutomataManager_get_environment(AutomataManager_ptr self) { return self->parent.environment; }
BoolEnc_ptr AutomataManager_get_bool_enc(AutomataManager_ptr self) { return self->bool_enc; }
BddEnc_ptr AutomataManager_get_bdd_enc(AutomataManager_ptr self) { return self->bdd_enc; }

ErrorMgr_ptr automata_error_manager(AutomataManager_ptr manager)
{
  return (ErrorMgr_ptr)TamrixEnv_get_value(manager->parent.environment, ENV_ERROR_MANAGER);
}

// Dispatches through the pointer, whereas wants_support, decide and the choose functions read the
// algorithm_type field directly. A replacement getter would therefore not affect the chooser.
AutomataAlgoType AutomataManager_get_algorithm_type(AutomataManager_ptr s) { return s->get_algorithm_type(s); }
void AutomataManager_set_algorithm_type(AutomataManager_ptr s, AutomataAlgoType v) { s->set_algorithm_type(s, v); }
AutomataLabelType AutomataManager_get_label_type(AutomataManager_ptr s) { return s->get_label_type(s); }
void AutomataManager_set_label_type(AutomataManager_ptr s, AutomataLabelType v) { s->set_label_type(s, v); }
AutomataReductionAlgoType AutomataManager_get_reduction_algo_type(AutomataManager_ptr s)
{
  return s->get_reduction_algo_type(s);
}
void AutomataManager_set_reduction_algo_type(AutomataManager_ptr s, AutomataReductionAlgoType v)
{
  s->set_reduction_algo_type(s, v);
}
bool AutomataManager_is_keep_automaton_type(AutomataManager_ptr s) { return s->is_keep_automaton_type(s); }
void AutomataManager_set_keep_automaton_type(AutomataManager_ptr s, int v) { s->set_keep_automaton_type(s, v); }
bool AutomataManager_is_keep_complete(AutomataManager_ptr s) { return s->is_keep_complete(s); }
void AutomataManager_set_keep_complete(AutomataManager_ptr s, int v) { s->set_keep_complete(s, v); }
bool AutomataManager_is_keep_support_set_in_location(AutomataManager_ptr s)
{
  return s->is_keep_support_set_in_location(s);
}
void AutomataManager_set_keep_support_set_in_location(AutomataManager_ptr s, int v)
{
  s->set_keep_support_set_in_location(s, v);
}
bool AutomataManager_is_use_length_abstraction(AutomataManager_ptr s) { return s->is_use_length_abstraction(s); }
void AutomataManager_set_use_length_abstraction(AutomataManager_ptr s, int v) { s->set_use_length_abstraction(s, v); }
bool AutomataManager_is_minimize_automaton(AutomataManager_ptr s) { return s->is_minimize_automaton(s); }
void AutomataManager_set_minimize_automaton(AutomataManager_ptr s, int v) { s->set_minimize_automaton(s, v); }
bool AutomataManager_is_use_sim_reduction(AutomataManager_ptr s) { return s->is_use_sim_reduction(s); }
void AutomataManager_set_use_sim_reduction(AutomataManager_ptr s, int v) { s->set_use_sim_reduction(s, v); }
Set_t AutomataManager_get_alphabet(AutomataManager_ptr s, Set_t support) { return s->get_alphabet(s, support); }

// ---- Chooser ---------------------------------------------------------------

AutomataAlgoChooser_ptr AutomataAlgoChooser_create(void) { return new AutomataAlgoChooser(); }

// Releases the stored support only; the permanent support still belongs to its location.
void AutomataAlgoChooser_destroy(AutomataAlgoChooser_ptr self)
{
  if (self->has_last_support) Set_ReleaseSet(self->last_support);
  delete self;
}

// Does nothing unless the algorithm type already calls for supports, so the type must be set
// first. The support set is borrowed, so the location must stay alive while the chooser is used.
// The transition count is a snapshot: transitions added later do not change the bound.
void AutomataAlgoChooser_set_permanent_location(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager,
                                                AutomataLoc_ptr location)
{
  if (!wants_support(manager)) return;
  self->has_permanent = true;
  self->permanent_support = AutomataLoc_get_support_set(location);
  self->permanent_transitions = AutomataLoc_get_transitions_count(location);
}

int AutomataAlgoChooser_choose_from_trans(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager,
                                          AutomataTransition_ptr transition)
{
  if (!wants_support(manager)) return (int)manager->algorithm_type;
  store_support(self, AutomataLabel_get_support(AutomataTransition_get_label(transition)));
  // Without a permanent location the bound is 1, so under the heuristic a label with any variable
  // (at least 2 letters) gives 1 and a label without variables (1 letter) gives 0.
  double bound = 1.0;
  // With two permanent transitions the bound is (2 + 1) * (2 + 1) = 9. The cast applies to the
  // first factor, so the multiplication is done in double.
  if (self->has_permanent) bound = (double)(self->permanent_transitions + 1) * (self->permanent_transitions + 1);
  return decide(manager, self->last_support, bound);
}

int AutomataAlgoChooser_choose_from_location_set(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager,
                                                 AutomataLocSet_ptr set)
{
  if (!wants_support(manager)) return (int)manager->algorithm_type;
  // The union grows from a fresh set, since the members' support sets are owned by their locations
  // and the chooser will release what it stores.
  Set_t support = Set_MakeEmpty();
  double n = 0;
  for (int i = 0; i < AutomataLocSet_get_size(set); ++i) {
    AutomataLoc_ptr l = AutomataLocSet_get_member(set, i);
    support = Set_Union(support, AutomataLoc_get_support_set(l));
    n += AutomataLoc_get_transitions_count(l);
  }
  store_support(self, support);
  if (self->has_permanent) n = self->permanent_transitions + 1;
  // Without a permanent location, members with 2 and 1 transitions give n = 3 and a bound of 9. An
  // empty set gives one letter against a bound of 0, hence 1 under the heuristic.
  return decide(manager, self->last_support, n * n);
}

int AutomataAlgoChooser_choose_from_location_couple(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager,
                                                    AutomataLoc_ptr first, AutomataLoc_ptr second)
{
  if (!wants_support(manager)) return (int)manager->algorithm_type;
  // The copy is needed because the first location owns its support set, while the result of the
  // union is handed to the chooser, which releases it later.
  Set_t support = Set_Union(Set_Copy(AutomataLoc_get_support_set(first)), AutomataLoc_get_support_set(second));
  store_support(self, support);
  double n = AutomataLoc_get_transitions_count(first) + AutomataLoc_get_transitions_count(second);
  if (self->has_permanent) n = self->permanent_transitions + 1;
  return decide(manager, self->last_support, n * n);
}

// Borrowed from the chooser and valid until the next choice that stores a support or until
// destroy. Check has_last_support first: a fixed algorithm other than the alphabet one never
// stores a set.
Set_t AutomataAlgoChooser_get_last_support(AutomataAlgoChooser_ptr self) { return self->last_support; }
bool AutomataAlgoChooser_has_last_support(AutomataAlgoChooser_ptr self) { return self->has_last_support; }

// ---- Factories -------------------------------------------------------------

static ErrorMgr_ptr enc_errors(BddEnc_ptr bdd_enc)
{
  // The factories receive no manager, so the error manager is found through the encoder's
  // environment.
  return (ErrorMgr_ptr)TamrixEnv_get_value(EnvObject_get_environment(ENV_OBJECT(bdd_enc)), ENV_ERROR_MANAGER);
}

// The encoder is used for BDD labels and for reporting an unknown type; creating a hybrid label
// does not touch it.
AutomataLabel_ptr automata_create_label(AutomataLabelType type, BddEnc_ptr bdd_enc)
{
  switch (type) {
    case AUTOMATA_LABEL_BDD: return AUTOMATA_LABEL(AutomataBddLabel_create(bdd_enc));
    case AUTOMATA_LABEL_HYBRID: return AUTOMATA_LABEL(AutomataHybridLabel_create());
    default: automata_error_unknown_label_type(enc_errors(bdd_enc), (int)type);
  }
}

AutomataLabel_ptr automata_create_label_from_expr(AutomataLabelType type, BddEnc_ptr bdd_enc, node_ptr expr)
{
  AutomataLabel_ptr l = automata_create_label(type, bdd_enc);
  // The label is not yet owned by anyone else here, so if setting the expression throws, it is
  // destroyed before the exception travels on.
  try {
    AutomataLabel_set_expr(l, expr);
  } catch (...) {
    AutomataLabel_destroy(l);
    throw;
  }
  return l;
}

// Unlike the label factory, this one passes the BDD combinator the encoder's environment, not the
// encoder itself.
AutomataLabelCombinator_ptr automata_create_combinator(AutomataLabelType type, BddEnc_ptr bdd_enc)
{
  switch (type) {
    case AUTOMATA_LABEL_BDD:
      return AutomataBddLabelCombinator_create(EnvObject_get_environment(ENV_OBJECT(bdd_enc)));
    case AUTOMATA_LABEL_HYBRID:
      fprintf(stdout, "Feature not available.\n");
      error_unreachable_code();
    default: automata_error_unknown_label_type(enc_errors(bdd_enc), (int)type);
  }
}

// ---- Error reports ---------------------------------------------------------

void automata_error_unknown_sere_operator(ErrorMgr_ptr errmgr, int op)
{
  // The operator is narrowed to 16 bits before printing, so a value outside that range shows up
  // changed: 65537 is reported as 1.
  report(errmgr, "Unknown operator in sere: " + std::to_string((int16_t)op) + " ");
}
void automata_error_unknown_reduction_algo_type(ErrorMgr_ptr errmgr, int value)
{
  report(errmgr, "Unknown type of reduction algorithm: " + std::to_string(value) + " ");
}
void automata_error_unknown_algorithm_type(ErrorMgr_ptr errmgr, int value)
{
  report(errmgr, "Unknown type of algorithm: " + std::to_string(value) + " ");
}
void automata_error_wrong_label_type(ErrorMgr_ptr errmgr, int old_type, int new_type)
{
  report(errmgr, "Different label types used in an operation- old " + std::to_string(old_type) + " and new " +
                     std::to_string(new_type));
}
void automata_error_unknown_label_type(ErrorMgr_ptr errmgr, int value)
{
  report(errmgr, "Unknown type of label: " + std::to_string(value) + " ");
}
// Uses the ordinary error report instead of the internal error used by the other reports. The
// operation name is printed with "%s" and must be a valid string.
void automata_error_not_supported(ErrorMgr_ptr errmgr, const char *operation)
{
  ErrorMgr_rpterr(errmgr, "%s is not supported", operation);
}
