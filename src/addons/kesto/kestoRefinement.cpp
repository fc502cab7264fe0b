// Proof obligations of refinements, their satisfiability through the
// HRELTL check, the text report and the obligation files.
#include "addons/kesto/kestoRefinement.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "addons/kesto/kesto.h"
#include "addons/kesto/kestoCompile.h"
#include "addons/kesto/kestoInt.h"
#include "addons/kesto/kestoOpt.h"
#include "addons/kesto/trace_plugin/TraceKestoXml.h"
#include "addons/virelda/hreltl/hreltl.h"
#include "addons/virelda/hreltl/hreltlNodes.h"
#include "addons/zolvane/bmc/ZolvBmc.h"
#include "core/bmc/bmc.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/fsm/compileWrite.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceOpt.h"
#include "core/trace/plugins/TracePlugin.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/array.h"
#include "core/wff/ExprMgr.h"

// Decides whether contract refinements hold by turning each into formulas that describe a
// violation and asking whether such a formula can be satisfied. A traversal from the root
// component builds temporary sub-contracts for each refined contract, and its callbacks check,
// report, replay or dump the obligations made from them. The check runs in a forked child, because
// the engines replace the model state kept in the environment; a verdict, texts and an XML witness
// return through a pipe. Environment entries such as the current component and the quiet flag
// steer code further down, so they are set before a check and removed afterwards.
#define KESTO_CURRENT_COMPONENT "ekestocurrentcomponent"

// The label belongs to the refinement, not to the satisfiability answer: an unsatisfiable
// obligation reads [OK], a satisfiable one [NOT OK]. A value outside the enumeration ends the
// process with status 4, the status kesto_run_in_child passes on as an internal error.
const char *KestoCheckValue_label(int value)
{
  switch (value) {
    case KESTO_VALUE_UNKNOWN: return "[UNKNOWN]";
    case KESTO_VALUE_BOUND_OK: return "[BOUND OK]";
    case KESTO_VALUE_NOT_OK: return "[NOT OK]";
    case KESTO_VALUE_OK: return "[OK]";
    case KESTO_VALUE_INCONSISTENT: return "[INCONSISTENT]";
    case KESTO_VALUE_POSTPONED: return "[POSTPONED]";
    default: break;
  }
  std::fprintf(stderr, "%s:%d:%s: reached invalid code\n", __FILE__, __LINE__, __func__);
  std::exit(4);
}

// Same values as the text labels, but without brackets and with an underscore in place of the
// blank: the label [BOUND OK] is BOUND_OK here.
const char *KestoCheckValue_xml_name(int value)
{
  switch (value) {
    case KESTO_VALUE_UNKNOWN: return "UNKNOWN";
    case KESTO_VALUE_BOUND_OK: return "BOUND_OK";
    case KESTO_VALUE_NOT_OK: return "NOT_OK";
    case KESTO_VALUE_OK: return "OK";
    case KESTO_VALUE_INCONSISTENT: return "INCONSISTENT";
    case KESTO_VALUE_POSTPONED: return "POSTPONED";
    default: break;
  }
  std::fprintf(stderr, "%s:%d:%s: reached invalid code\n", __FILE__, __LINE__, __func__);
  std::exit(4);
}

struct CheckRefinementResult_TAG {
  // Borrowed: destroying the result leaves the specification alone, so the specification must
  // outlive it.
  KestoSpec_ptr spec;
  // Kept in the order of the traversal; CheckRefinementResult_dump relies on this order to find
  // the entries again.
  std::vector<KestoObligationResult> results;
};

void CheckRefinementResult_destroy(CheckRefinementResult_ptr self) { delete self; }

// The reference points into the result and ends with CheckRefinementResult_destroy.
const std::vector<KestoObligationResult> &CheckRefinementResult_get_results(CheckRefinementResult_ptr self)
{
  return self->results;
}

TamrixEnv_ptr CheckRefinementResult_get_env(CheckRefinementResult_ptr self)
{
  return KestoSpec_get_environment(self->spec);
}

namespace {

// Set while a report goes to XML only: the text lines are not printed.
#define KESTO_NO_TEXT "ekestonotext"

// Only the presence of the entry counts, not its value.
bool text_on(KestoSpec_ptr spec) { return !TamrixEnv_has_value(KestoSpec_get_environment(spec), KESTO_NO_TEXT); }

StreamMgr_ptr streams(KestoSpec_ptr spec) { return kesto_streams(KestoSpec_get_environment(spec)); }
MasterPrinter_ptr printer(KestoSpec_ptr spec) { return kesto_printer(KestoSpec_get_environment(spec)); }

// ---- The text report --------------------------------------------------------

void print_component(KestoSpec_ptr spec, KestoComponent_ptr c)
{
  // A component without refinements has no part in the report.
  if (!KestoComponent_is_refined(c) || !text_on(spec)) return;
  StreamMgr_ptr s = streams(spec);
  // Each component starts from the base indentation, so whatever level the previous component left
  // does not add up.
  StreamMgr_reset_indent_size(s);
  StreamMgr_nprint_output(s, printer(spec), "\nChecking refinement of component: %N\n", KestoComponent_get_name(c));
  StreamMgr_inc_indent_size(s);
}

void print_refinedby(KestoSpec_ptr spec, KestoContract_ptr contract, const std::vector<node_ptr> &entries)
{
  if (!text_on(spec)) return;
  StreamMgr_ptr s = streams(spec);
  // The opened quote is closed by the format of the last entry: two entries a.x and b.y give
  // REFINEDBY a.x, b.y;" on one line.
  StreamMgr_nprint_output(s, printer(spec), "Checking \"CONTRACT %N REFINEDBY ", KestoContract_get_id(contract));
  // The checks of this contract are printed one level deeper; print_footer takes the level back,
  // so each call here needs one there.
  StreamMgr_inc_indent_size(s);
  for (size_t i = 0; i < entries.size(); ++i)
    StreamMgr_nprint_output(s, printer(spec), i + 1 < entries.size() ? "%N, " : "%N;\"\n", entries[i]);
  StreamMgr_flush_streams(s);
}

// Leaves the line open for the label that print_value adds. The flush shows the line while a long
// check is still running.
void print_proof_type(KestoSpec_ptr spec, node_ptr id, const char *kind)
{
  if (!text_on(spec)) return;
  StreamMgr_ptr s = streams(spec);
  StreamMgr_nprint_output(s, printer(spec), "Checking the correct %s of \"%N\"... ", kind, id);
  StreamMgr_flush_streams(s);
}

// The label ends the line its check began; after a printed witness it
// starts a line of its own.
void print_value(KestoSpec_ptr spec, int value, bool after_witness = false)
{
  if (!text_on(spec)) return;
  StreamMgr_ptr s = streams(spec);
  const int indent = StreamMgr_get_indent_size(s);
  // The label continues a line already begun, where indentation would put blanks in the middle;
  // the level is put back right after.
  if (!after_witness) StreamMgr_set_indent_size(s, 0);
  StreamMgr_print_output(s, "%s\n", KestoCheckValue_label(value));
  StreamMgr_set_indent_size(s, indent);
  StreamMgr_flush_streams(s);
}

void print_footer(KestoSpec_ptr spec)
{
  if (text_on(spec)) StreamMgr_dec_indent_size(streams(spec));
}

// Used when a component ends, to decide whether the level opened by print_component is to be
// closed.
bool has_refined_contract(KestoComponent_ptr c)
{
  for (KestoContract_ptr k : KestoComponent_get_contract_list(c))
    if (KestoComponent_is_contract_refined(c, k)) return true;
  return false;
}

// ---- Obligation terms -------------------------------------------------------

struct SubContracts {
  // Owned pointers: the destructor destroys each contract, so a copy of this struct would destroy
  // them twice. The list is handed on by reference and is dead once the visit returns, which is
  // why results store identifier nodes and not contracts.
  std::vector<KestoContract_ptr> list;
  ~SubContracts()
  {
    for (KestoContract_ptr k : list) KestoContract_destroy(k);
  }
};

// The temporary sub-contracts of one refinement: identifier the entry,
// assumption and A -> G prefixed by the instance.
void build_subcontracts(KestoSpec_ptr spec, KestoComponent_ptr c, const std::vector<node_ptr> &entries,
                        SubContracts *out)
{
  TamrixEnv_ptr env = KestoSpec_get_environment(spec);
  ErrorMgr_ptr errmgr = kesto_errmgr_of(env);
  // An entry is a pair: car is the instance in c and cdr the contract name in the type of that
  // instance. Instance, type and contract are looked up in turn, and the first that is not found
  // ends the command with its own message.
  for (node_ptr entry : entries) {
    node_ptr instance = kesto_norm(env, car(entry));
    node_ptr type = KestoComponent_get_sub_type_name(c, instance);
    if (type == nullptr) {
      StreamMgr_nprint_error(streams(spec), printer(spec), "Error: sub component not defined: %N\n", instance);
      ErrorMgr_tamrix_exit(errmgr, 1);
    }
    KestoComponent_ptr sub = KestoSpec_get_component(spec, type);
    if (sub == nullptr) {
      StreamMgr_nprint_error(streams(spec), printer(spec), "Error: component type not defined: %N\n", type);
      ErrorMgr_tamrix_exit(errmgr, 1);
    }
    KestoContract_ptr d = KestoComponent_get_contract(sub, cdr(entry));
    if (d == nullptr) {
      StreamMgr_nprint_error(streams(spec), printer(spec), "Error: contract not defined: %N\n", entry);
      ErrorMgr_tamrix_exit(errmgr, 1);
    }
    // Here the assumption is folded into the guarantee, giving A -> G, while A is also kept alone:
    // implementation obligations use the first, environment obligations need the second as well.
    node_ptr n = KestoContract_nnf_guarantee(d);
    node_ptr a = KestoContract_get_assumption(d);
    // The rewriting works on the sub-component's own names, so it has to come before the prefixing
    // below.
    if (KestoComponent_is_async(c)) {
      n = kesto_rewrite_with_stuttering(c, n);
      a = kesto_rewrite_with_stuttering(c, a);
      if (kesto_verbose(env, 3)) {
        Logger_log(kesto_logger(env), "%s: ", "build_subcontracts");
        Logger_nlog(kesto_logger(env), kesto_printer(env), "Stuttered A->G:\n%N\n", n);
        Logger_log(kesto_logger(env), "%s: ", "build_subcontracts");
        Logger_nlog(kesto_logger(env), kesto_printer(env), "Stuttered A:\n%N\n", a);
      }
    }
    // Two instances of one type share the same contract formulas; the instance prefix is what
    // keeps their variables apart once they are conjoined.
    n = KestoSpec_prefix_comp_vars(spec, sub, instance, n);
    a = KestoSpec_prefix_comp_vars(spec, sub, instance, a);
    KestoContract_ptr t = KestoContract_create_from_assertions(env, a, n);
    // The identifier is the whole entry, instance included, so the same contract on two instances
    // stays distinct in the report and in KestoComponent_build_PO_environment.
    KestoContract_set_id(t, entry);
    out->list.push_back(t);
  }
}

// Adds what interleaving requires to an obligation over stuttered sub-contracts. With instances a
// and b the result is f & G(!a.stutter | !b.stutter) & frame(a) & frame(b): at each step at least
// one instance moves, and each instance's frame condition is imposed under its prefix.
node_ptr apply_async_translation(KestoSpec_ptr spec, KestoComponent_ptr c, node_ptr f)
{
  TamrixEnv_ptr env = KestoSpec_get_environment(spec);
  ExprMgr_ptr e = kesto_exprs(env);
  // A false obligation stays the plain constant, which check_obligation and dump_one recognise
  // without running an engine.
  if (ExprMgr_is_false(e, f)) return f;
  node_ptr stutter = KestoComponent_get_stutter_var(c);
  // False is the neutral start of a disjunction; each instance adds the negation of its own
  // stutter variable.
  node_ptr b = ExprMgr_false(e);
  for (node_ptr s : KestoComponent_get_sub_list(c)) {
    node_ptr instance = kesto_norm(env, car(s));
    b = ExprMgr_or(e, b, ExprMgr_not(e, kesto_find(env, DOT, instance, stutter)));
  }
  f = ExprMgr_and(e, f, kesto_find(env, G, b, nullptr));
  for (node_ptr s : KestoComponent_get_sub_list(c)) {
    KestoComponent_ptr sub = KestoSpec_get_component(spec, cdr(s));
    if (sub == nullptr) continue;
    // The frame condition is computed once for the type in its own names and then moved to the
    // instance, like the contracts in build_subcontracts.
    node_ptr frame = KestoSpec_prefix_comp_vars(spec, sub, kesto_norm(env, car(s)), Kesto_compute_frame_condition(sub));
    f = ExprMgr_and(e, f, frame);
  }
  return f;
}

// The XML form of the last witness of the check in this (child) process,
// sent back beside its text; and the form the parent received last.
std::string child_witness_xml;
// Emptied by KestoSpec_check_satisfiability before a check, so a check without a witness cannot
// hand on the XML of an earlier one.
std::string last_witness_xml;

// The witness an engine prints is kept for the XML report and shown on the
// output stream only while the report has text.
int check_obligation(KestoSpec_ptr spec, KestoComponent_ptr c, node_ptr po, int algorithm, std::string *witness,
                     std::string *witness_xml)
{
  ExprMgr_ptr e = kesto_exprs(KestoSpec_get_environment(spec));
  // The obligation describes a violation of the refinement: if it is trivially true, every
  // behaviour violates it and the answer is NOT_OK, with no witness to show. If it is trivially
  // false, no violation exists and the answer is OK.
  if (ExprMgr_is_true(e, po)) return KESTO_VALUE_NOT_OK;
  if (ExprMgr_is_false(e, po)) return KESTO_VALUE_OK;
  StreamMgr_ptr s = streams(spec);
  // A printed witness resets the indentation of the report.
  const int indent = StreamMgr_get_indent_size(s);
  // The child's output is replayed on the current output stream, so swapping that stream for a
  // temporary file collects the witness. If no file can be had, the check still runs and its text
  // goes directly to the stream in place.
  FILE *capture = std::tmpfile();
  FILE *saved = nullptr;
  if (capture != nullptr) {
    // Text still buffered belongs to the report and has to leave before the stream is swapped, or
    // it could end up out of order.
    StreamMgr_flush_streams(s);
    saved = StreamMgr_reset_output_stream(s);
    StreamMgr_set_output_stream(s, capture);
  }
  int v = 0;
  // Undoes the swap and sorts out what was captured. It reads v by reference, so it has to run
  // after the check has set it.
  auto restore = [&] {
    if (capture == nullptr) return;
    StreamMgr_flush_streams(s);
    // Swapped back without closing: the capture is read afterwards.
    (void)StreamMgr_reset_output_stream(s);
    StreamMgr_set_output_stream(s, saved);
    std::rewind(capture);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, capture)) > 0) witness->append(buf, n);
    // A file from tmpfile disappears when it is closed, so its content is read into the string
    // first.
    std::fclose(capture);
    capture = nullptr;
    // Only a witness is the report's; engines' remarks stay out of it.
    if (v != KESTO_VALUE_NOT_OK) witness->clear();
    // The XML form follows the text form: where the text was dropped as a mere remark, no XML is
    // stored either.
    if (!witness->empty()) *witness_xml = last_witness_xml;
    if (text_on(spec) && !witness->empty()) {
      std::fwrite(witness->data(), 1, witness->size(), StreamMgr_get_output_stream(s));
      std::fflush(StreamMgr_get_output_stream(s));
    }
  };
  // An error inside the check must not leave the report writing into the temporary file, so it is
  // held here until the streams and the indentation are restored, and raised again afterwards.
  const bool done = ErrorMgr_protect(kesto_errmgr_of(KestoSpec_get_environment(spec)),
                                     [&] { v = KestoSpec_check_satisfiability(spec, c, po, algorithm, true); });
  restore();
  StreamMgr_set_indent_size(s, indent);
  if (!done) ErrorMgr_tamrix_exit(kesto_errmgr_of(KestoSpec_get_environment(spec)), 1);
  return v;
}

// Visits the refinements of c (and of each sub-component type once) in the
// order of the report; visit(c, contract, entries, subs) per refined contract.
template <typename Visit>
void walk_refinements(KestoSpec_ptr spec, KestoComponent_ptr root, bool recursive,
                      const Visit &visit, const std::function<void(KestoComponent_ptr)> &begin,
                      const std::function<void(KestoComponent_ptr)> &end)
{
  TamrixEnv_ptr env = KestoSpec_get_environment(spec);
  // The set lives in the specification and serves one traversal at a time, so a visitor must not
  // start another traversal of the same specification.
  std::unordered_set<node_ptr> &checked = KestoSpec_reset_checked_components(spec);
  // Emptied again however the traversal ends.
  struct Reset {
    KestoSpec_ptr spec;
    ~Reset() { (void)KestoSpec_reset_checked_components(spec); }
  } reset{spec};
  // Explicit stack: the component tree is as deep as the file makes it.
  std::vector<KestoComponent_ptr> todo{root};
  while (!todo.empty()) {
    KestoComponent_ptr c = todo.back();
    todo.pop_back();
    // The test happens when a component is taken off the stack, since a type can be pushed twice
    // before it is visited. For sub-components x : A, y : B, z : A the stack yields A, then B, and
    // the second A is skipped.
    if (!checked.insert(KestoComponent_get_name(c)).second) continue;
    // Set before any callback, so code reached from begin, visit and end can ask which component
    // is being worked on; it is removed before the next component sets its own.
    TamrixEnv_set_value(env, KESTO_CURRENT_COMPONENT, KestoComponent_get_name(c));
    begin(c);
    for (KestoContract_ptr k : KestoComponent_get_contract_list(c)) {
      const std::vector<node_ptr> *entries = KestoComponent_get_contract_refinement(c, k);
      // A contract without a refinement has no obligations and is passed over.
      if (entries == nullptr) continue;
      // Scoped to one contract: the temporaries are destroyed as soon as visit returns.
      SubContracts subs;
      build_subcontracts(spec, c, *entries, &subs);
      visit(c, k, *entries, subs.list);
    }
    end(c);
    TamrixEnv_remove_value(env, KESTO_CURRENT_COMPONENT);
    if (!recursive) continue;
    const std::vector<node_ptr> &sl = KestoComponent_get_sub_list(c);
    // Pushed last to first, so the first declared sub-component is on top and comes next. Its own
    // sub-components are pushed above its siblings, which makes the order depth first.
    for (auto it = sl.rbegin(); it != sl.rend(); ++it) {
      KestoComponent_ptr sub = KestoSpec_get_component(spec, cdr(*it));
      if (sub != nullptr && checked.count(KestoComponent_get_name(sub)) == 0) todo.push_back(sub);
    }
  }
}

}  // namespace

// Violation of the implementation: the sub-contracts hold together and the refined contract fails.
// For P refined by a.x and b.y this is (A -> G of a.x) & (A -> G of b.y) & !(A -> G of P), plus
// the constraint of c. A solution is a counterexample to the refinement.
node_ptr KestoComponent_build_PO_implementation(KestoSpec_ptr spec, KestoComponent_ptr c, KestoContract_ptr contract,
                                                const std::vector<KestoContract_ptr> &subs)
{
  TamrixEnv_ptr env = KestoSpec_get_environment(spec);
  ExprMgr_ptr e = kesto_exprs(env);
  node_ptr b = ExprMgr_true(e);
  // The guarantee of a temporary sub-contract already is A -> G, as build_subcontracts stored it.
  // The refined contract comes straight from the specification, so its A -> G has to be asked for
  // through the nnf form.
  for (KestoContract_ptr t : subs) b = ExprMgr_and(e, b, KestoContract_get_guarantee(t));
  node_ptr r = ExprMgr_and(e, b, ExprMgr_not(e, KestoContract_nnf_guarantee(contract)));
  if (KestoComponent_is_async(c)) r = apply_async_translation(spec, c, r);
  node_ptr s = ExprMgr_and(e, r, KestoComponent_get_constraint(c));
  if (kesto_verbose(env, 2))
    StreamMgr_nprint_output(kesto_streams(env), kesto_printer(env), "\nProof obligation before applying connections:\n%N\n", s);
  // Applied last, so that the connections are substituted in the constraint and the asynchronous
  // additions too, not just in the contracts.
  return KestoComponent_apply_define(c, s);
}

// Violation of the environment of one sub-contract: the refined contract's assumption and the
// other sub-contracts hold, yet this sub-contract's assumption fails. For P refined by a.x and
// b.y, checking a.x gives (A -> G of b.y) & A of P & !(A of a.x).
node_ptr KestoComponent_build_PO_environment(KestoSpec_ptr spec, KestoComponent_ptr c, KestoContract_ptr contract,
                                             KestoContract_ptr sub, const std::vector<KestoContract_ptr> &subs)
{
  TamrixEnv_ptr env = KestoSpec_get_environment(spec);
  ExprMgr_ptr e = kesto_exprs(env);
  // The sub-contract under check is left out by identifier, because its own promise must not help
  // to prove the assumption it depends on. With a single entry nothing is conjoined and the start
  // value true remains.
  node_ptr b = ExprMgr_true(e);
  for (KestoContract_ptr t : subs)
    if (KestoContract_get_id(t) != KestoContract_get_id(sub)) b = ExprMgr_and(e, b, KestoContract_get_guarantee(t));
  node_ptr r = ExprMgr_and(e, b, KestoContract_get_assumption(contract));
  node_ptr s = ExprMgr_and(e, r, ExprMgr_not(e, KestoContract_get_assumption(sub)));
  if (KestoComponent_is_async(c)) s = apply_async_translation(spec, c, s);
  node_ptr p = ExprMgr_and(e, s, KestoComponent_get_constraint(c));
  if (kesto_verbose(env, 1))
    StreamMgr_nprint_output(kesto_streams(env), kesto_printer(env), "\nProof obligation:\n%N\n", p);
  return KestoComponent_apply_define(c, p);
}

// Over discrete time an event is a Boolean input, as in the component's
// own table; the HRELTL problem keeps the event type otherwise.
Hreltl_ptr kesto_events_as_booleans(TamrixEnv_ptr env, Hreltl_ptr h)
{
  bool any = false;
  for (node_ptr l : {Hreltl_get_state_vars(h), Hreltl_get_input_vars(h), Hreltl_get_frozen_vars(h)})
    for (; l != nullptr; l = cdr(l)) any = any || node_get_type(Hreltl_get_type(h, car(l))) == HRELTL_EVENT;
  if (!any) return nullptr;
  NodeMgr_ptr nm = kesto_nodes(env);
  node_ptr boolean = kesto_find(env, BOOLEAN, nullptr, nullptr);
  Hreltl_ptr d = Hreltl_create(env);
  // The lists are front-first: reversed so the copy keeps the order.
  for (node_ptr l = reverse_ns(nm, Hreltl_get_state_vars(h)); l != nullptr; l = cdr(l)) {
    node_ptr t = Hreltl_get_type(h, car(l));
    // An event listed among the state variables becomes an input here, so the copy can have fewer
    // state variables than h.
    if (node_get_type(t) == HRELTL_EVENT) Hreltl_add_input_var(d, car(l), boolean);
    else Hreltl_add_state_var(d, car(l), t);
  }
  for (node_ptr l = reverse_ns(nm, Hreltl_get_input_vars(h)); l != nullptr; l = cdr(l)) {
    node_ptr t = Hreltl_get_type(h, car(l));
    Hreltl_add_input_var(d, car(l), node_get_type(t) == HRELTL_EVENT ? boolean : t);
  }
  for (node_ptr l = reverse_ns(nm, Hreltl_get_frozen_vars(h)); l != nullptr; l = cdr(l))
    Hreltl_add_frozen_var(d, car(l), Hreltl_get_type(h, car(l)));
  Hreltl_copy_defines(d, h);
  // The constraints are carried over as they stand: the variables keep their names, so formulas
  // over them still refer to the right ones.
  for (node_ptr l = reverse_ns(nm, Hreltl_get_constraints(h)); l != nullptr; l = cdr(l)) Hreltl_add_constraint(d, car(l));
  return d;
}

namespace {

// Written by the contract XML plugin while the witness's model is alive.
void witness_as_xml(TamrixEnv_ptr env, Trace_ptr trace, void *) { child_witness_xml = Kesto_trace_as_xml(env, trace); }

// The check proper. The HRELTL check empties the environment's model
// state and builds its own model there: it only runs in a child process.
int check_satisfiability_here(KestoSpec_ptr spec, KestoComponent_ptr c, node_ptr formula, int algorithm,
                              bool composed)
{
  TamrixEnv_ptr env = KestoSpec_get_environment(spec);
  OptsHandler_ptr opts = kesto_opts(env);
  const bool discrete = kesto_opt(env, KESTO_DISCRETE_TIME);
  // Fairness of the stuttering concerns the composition; a single contract checked by itself
  // (composed false) goes in unchanged.
  if (composed) formula = kesto_async_add_gf_not_stutter(c, formula);
  Hreltl_ptr h = KestoSpec_build_hybrid_reltl(spec, c, formula, composed);
  if (discrete) {
    Hreltl_ptr d = nullptr;
    // At this point h has no guard yet, so an error in the conversion is caught, h is destroyed by
    // hand and the error is raised again. On success h is replaced when there is a copy and kept
    // when d is null.
    const bool ok = ErrorMgr_protect(kesto_errmgr_of(env), [&] { d = kesto_events_as_booleans(env, h); });
    if (!ok || d != nullptr) {
      Hreltl_destroy(h);
      if (!ok) ErrorMgr_tamrix_exit(kesto_errmgr_of(env), 1);
      h = d;
    }
    Hreltl_set_discrete_time(h, true);
  }
  // Created after the possible replacement, so it owns the problem that is really checked and
  // destroys it once.
  struct Guard {
    TamrixEnv_ptr env;
    Hreltl_ptr h;
    ~Guard()
    {
      // The entry points at h, so it goes before h does.
      if (TamrixEnv_has_value(env, "ekestocurrenthreltl")) TamrixEnv_remove_value(env, "ekestocurrenthreltl");
      Hreltl_destroy(h);
    }
  } guard{env, h};
  TamrixEnv_set_value(env, "ekestocurrenthreltl", h);
  // KestoSpec_validate_contracts sets the second condition in the parent; the child sees it
  // because fork copies the environment along with the rest of the memory.
  const bool quiet = !opt_counter_examples(opts) || TamrixEnv_has_value(env, "ekestoquiettraces");
  if (hreltl_check_satisfiability_witness(env, h, false, quiet, (HreltlAlgorithm)algorithm, nullptr, false,
                                          witness_as_xml, nullptr) != 0)
    Kesto_warning_or_error_message(env, false, "Error: discrete time check refinement failed\n");
  // Turns the answer about the formula into a verdict on the refinement, hence the crossing: SAT,
  // a violation was found, becomes NOT_OK and UNSAT becomes OK. BOUNDED_UNSAT, no violation up to
  // the bound, is kept apart as BOUND_OK.
  switch (Hreltl_get_status(h)) {
    case HRELTL_STATUS_UNKNOWN: return KESTO_VALUE_UNKNOWN;
    case HRELTL_STATUS_BOUNDED_UNSAT: return KESTO_VALUE_BOUND_OK;
    case HRELTL_STATUS_SAT: return KESTO_VALUE_NOT_OK;
    case HRELTL_STATUS_UNSAT: return KESTO_VALUE_OK;
    case HRELTL_STATUS_VALID: return KESTO_VALUE_INCONSISTENT;
    case HRELTL_STATUS_POSTPONED: return KESTO_VALUE_POSTPONED;
    default: break;
  }
  std::fprintf(stderr, "%s:%d:%s: reached invalid code\n", __FILE__, __LINE__, __func__);
  std::exit(4);
}

// What a child sends back: a header, then its output and error text.
struct ChildReport {
  int32_t done;  // 1 when the check came through, 0 after an error
  int32_t value;
  uint64_t out_len;
  uint64_t err_len;
  uint64_t xml_len;  // the witness's XML form
};

// A pipe may take fewer bytes than offered, so the rest is offered again until nothing is left; an
// interrupted call is simply repeated. False means that the reader got an incomplete report.
bool write_all(int fd, const char *p, size_t n)
{
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= (size_t)w;
  }
  return true;
}

// Runs body in the forked process and leaves through _exit, so control cannot fall back into the
// parent's code with a second copy of its state.
[[noreturn]] void child_run(TamrixEnv_ptr env, const std::function<int()> &body, int fd)
{
  StreamMgr_ptr s = kesto_streams(env);
  // The inherited streams are the parent's (its files, its capture); the
  // child's text goes into memory and through the pipe instead.
  char *out_buf = nullptr, *err_buf = nullptr;
  size_t out_len = 0, err_len = 0;
  FILE *out = open_memstream(&out_buf, &out_len);
  FILE *err = open_memstream(&err_buf, &err_len);
  ChildReport r{0, 0, 0, 0, 0};
  child_witness_xml.clear();
  if (out != nullptr && err != nullptr) {
    (void)StreamMgr_reset_output_stream(s);
    (void)StreamMgr_reset_error_stream(s);
    StreamMgr_set_output_stream(s, out);
    StreamMgr_set_error_stream(s, err);
    // Stays 0 when body ends with an error; the parent then goes by done and does not use the
    // value.
    int v = 0;
    const bool done = ErrorMgr_protect(kesto_errmgr_of(env), [&] {
      // The child's copy of the user's model is not the check's: dropped
      // here, so the check starts on an empty model state.
      Hreltl_reset_model_state(env);
      v = body();
    });
    r.done = done ? 1 : 0;
    r.value = v;
    // A memory stream updates its buffer pointer and length on a flush or close, so the lengths
    // may be read only after this.
    std::fflush(out);
    std::fflush(err);
    r.out_len = out_len;
    r.err_len = err_len;
    r.xml_len = child_witness_xml.size();
  } else {
    // The error takes the ordinary way: done is still 0, so the parent prints this text and then
    // fails like after any other error of the check.
    static const char msg[] = "Error: cannot capture the output of the satisfiability check\n";
    err_buf = const_cast<char *>(msg);
    r.err_len = sizeof msg - 1;
  }
  // The status tells whether the report was delivered, not whether the check succeeded: a check
  // that ended with an error still exits with 0 and carries the error in done.
  const bool ok = write_all(fd, reinterpret_cast<const char *>(&r), sizeof r) &&
                  (r.out_len == 0 || write_all(fd, out_buf, r.out_len)) &&
                  (r.err_len == 0 || write_all(fd, err_buf, r.err_len)) &&
                  (r.xml_len == 0 || write_all(fd, child_witness_xml.data(), r.xml_len));
  ::close(fd);
  // _exit does not flush stdio, so text written to other files during the check goes out here. The
  // parent emptied its buffers before the fork, so none of its text is repeated.
  std::fflush(nullptr);
  // No exit handlers: they belong to the parent's state.
  ::_exit(ok ? 0 : 1);
}

}  // namespace

// The value returned is a verdict in the sense of an obligation: KESTO_VALUE_OK means that formula
// cannot be satisfied. Callers that want a satisfiable formula, such as
// KestoSpec_validate_contracts, have to read it the other way round.
int KestoSpec_check_satisfiability(KestoSpec_ptr spec, KestoComponent_ptr c, node_ptr formula, int algorithm,
                                   bool composed)
{
  TamrixEnv_ptr env = KestoSpec_get_environment(spec);
  OptsHandler_ptr opts = kesto_opts(env);
  const bool discrete = kesto_opt(env, KESTO_DISCRETE_TIME);
  // The automatic choice is settled before the next test, so a default of BMC is also examined for
  // past operators.
  if (discrete && algorithm == HRELTL_ALG_AUTO) algorithm = KestoSpec_get_default_algorithm(spec);
  if (discrete && algorithm == HRELTL_ALG_BMC &&
      (!Zolv_Bmc_Utils_is_pure_future(formula) || opt_bmc_force_pltl_tableau(opts)))
    Kesto_warning_or_error_message(env, false,
                                   "\nError: past operators are currently unsupported by bmc algorithm with "
                                   "discrete time interpretation.\nSkipping formula %N.\n",
                                   formula);
  last_witness_xml.clear();
  // With no string for the output, the child's text is written to the current output stream; under
  // check_obligation that stream is the capture file.
  return kesto_run_in_child(env, [&] { return check_satisfiability_here(spec, c, formula, algorithm, composed); },
                            nullptr, &last_witness_xml);
}

// Changes that body makes in memory are lost with the child. What comes back is its return value,
// the text it prints and the XML left in child_witness_xml. When out_text is given, the output
// goes there and not to the stream; error text is printed in both cases.
int kesto_run_in_child(TamrixEnv_ptr env, const std::function<int()> &body, std::string *out_text,
                       std::string *xml_text)
{
  StreamMgr_ptr s = kesto_streams(env);
  ErrorMgr_ptr errmgr = kesto_errmgr_of(env);
  // The engines run on a model of their own, built where the user's model
  // is kept: a child process keeps the user's model, hierarchy, encodings
  // and properties out of their reach.
  int fds[2];
  // Created before the fork, so both processes hold both ends; each closes the one it does not
  // use. The read loop depends on that: end of file arrives once no write end is left open, the
  // parent's own included.
  if (::pipe(fds) != 0) {
    StreamMgr_print_error(s, "Error: cannot start the satisfiability check: %s\n", std::strerror(errno));
    ErrorMgr_tamrix_exit(errmgr, 1);
  }
  StreamMgr_flush_streams(s);
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t pid = ::fork();
  if (pid < 0) {
    // Saved at once, because closing the pipe may change errno before the message is made.
    const int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    StreamMgr_print_error(s, "Error: cannot start the satisfiability check: %s\n", std::strerror(e));
    ErrorMgr_tamrix_exit(errmgr, 1);
  }
  if (pid == 0) {
    ::close(fds[0]);
    child_run(env, body, fds[1]);
  }
  ::close(fds[1]);
  // Read to the end before waiting: a long witness fills the pipe.
  std::string data;
  char buf[65536];
  // Ends at end of file or on a read error; a report cut short by the latter is noticed by the
  // length test below.
  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buf, (size_t)n);
  }
  ::close(fds[0]);
  int status = 0;
  // Collects the child so that it does not remain as a zombie; the wait is repeated if a signal
  // interrupts it.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ChildReport r{};
  // The header is read only if the child exited normally with 0 and at least a whole header
  // arrived.
  bool complete = WIFEXITED(status) && WEXITSTATUS(status) == 0 && data.size() >= sizeof r;
  if (complete) {
    std::memcpy(&r, data.data(), sizeof r);
    // The lengths must add up to exactly what was received, which keeps the copies below inside
    // the data.
    complete = data.size() == sizeof r + r.out_len + r.err_len + r.xml_len;
  }
  // An internal error of the check stays one (its message is printed).
  if (WIFEXITED(status) && WEXITSTATUS(status) == 4) std::exit(4);
  if (!complete) {
    if (WIFSIGNALED(status))
      StreamMgr_print_error(s, "Error: the satisfiability check ended by signal %d\n", WTERMSIG(status));
    else
      StreamMgr_print_error(s, "Error: the satisfiability check ended abnormally\n");
    ErrorMgr_tamrix_exit(errmgr, 1);
  }
  FILE *out = StreamMgr_get_output_stream(s);
  FILE *err = StreamMgr_get_error_stream(s);
  // The XML comes last in the data, so its offset skips the header and both texts.
  if (xml_text != nullptr) xml_text->assign(data, sizeof r + r.out_len + r.err_len, r.xml_len);
  if (out_text != nullptr) out_text->assign(data, sizeof r, r.out_len);
  else if (r.out_len > 0 && out != nullptr) std::fwrite(data.data() + sizeof r, 1, r.out_len, out);
  if (r.err_len > 0 && err != nullptr) std::fwrite(data.data() + sizeof r + r.out_len, 1, r.err_len, err);
  StreamMgr_flush_streams(s);
  // Raised after the child's error text has been printed, so the user sees the reason before the
  // command fails.
  if (r.done == 0) ErrorMgr_tamrix_exit(errmgr, 1);
  return r.value;
}

// With only given, that component alone is checked and its sub-components are not entered;
// otherwise the traversal starts at the system and covers the tree. The caller owns the result
// returned.
CheckRefinementResult_ptr KestoSpec_check_refinement(KestoSpec_ptr spec, int algorithm, int bound,
                                                     KestoComponent_ptr only)
{
  TamrixEnv_ptr env = KestoSpec_get_environment(spec);
  OptsHandler_ptr opts = kesto_opts(env);
  auto *result = new CheckRefinementResult_TAG{spec, {}};
  const int saved_bound = get_bmc_pb_length(opts);
  // Puts the user's bound back however the function ends, and deletes the result unless it has
  // been handed over. It holds the address of the local pointer, so setting result to null at the
  // end is what releases ownership.
  struct Restore {
    OptsHandler_ptr opts;
    int bound;
    CheckRefinementResult_ptr *owned;
    ~Restore()
    {
      (void)set_bmc_pb_length(opts, bound);
      if (*owned != nullptr) delete *owned;
    }
  } restore{opts, saved_bound, &result};
  (void)set_bmc_pb_length(opts, bound);
  // Marks the time of the check in the environment; the destructor withdraws the mark on an error
  // as well.
  struct Explainer {
    TamrixEnv_ptr env;
    explicit Explainer(TamrixEnv_ptr e) : env(e) { TamrixEnv_set_value(env, KESTO_WITNESS_EXPLAINER, env); }
    ~Explainer() { TamrixEnv_remove_value(env, KESTO_WITNESS_EXPLAINER); }
  } explainer{env};
  KestoComponent_ptr root = only != nullptr ? only : KestoSpec_get_system(spec);
  walk_refinements(
      spec, root, only == nullptr,
      [&](KestoComponent_ptr c, KestoContract_ptr k, const std::vector<node_ptr> &entries,
          const std::vector<KestoContract_ptr> &subs) {
        print_refinedby(spec, k, entries);
        print_proof_type(spec, KestoContract_get_id(k), "implementation");
        std::string w, wx;
        int v = check_obligation(spec, c, KestoComponent_build_PO_implementation(spec, c, k, subs), algorithm, &w,
                                 &wx);
        // The null sub-contract marks an implementation entry; CheckRefinementResult_dump searches
        // with the same null.
        result->results.push_back(
            {KestoComponent_get_name(c), KestoContract_get_id(k), nullptr, "implementation", v, w, wx});
        print_value(spec, v, !w.empty());
        for (KestoContract_ptr d : subs) {
          print_proof_type(spec, KestoContract_get_id(d), "environment");
          // check_obligation appends to the text and returns early for constant obligations, so
          // without clearing, the previous witness would be stored for this sub-contract again.
          w.clear();
          wx.clear();
          v = check_obligation(spec, c, KestoComponent_build_PO_environment(spec, c, k, d, subs), algorithm, &w,
                               &wx);
          result->results.push_back(
              {KestoComponent_get_name(c), KestoContract_get_id(k), KestoContract_get_id(d), "environment", v, w, wx});
          print_value(spec, v, !w.empty());
        }
        print_footer(spec);
      },
      [&](KestoComponent_ptr c) { print_component(spec, c); },
      [&](KestoComponent_ptr c) {
        if (KestoComponent_is_refined(c) && has_refined_contract(c)) print_footer(spec);
      });
  StreamMgr_reset_indent_size(kesto_streams(env));
  CheckRefinementResult_ptr out = result;
  // Ownership passes to the caller here; the destructor of restore then finds null and deletes
  // nothing.
  result = nullptr;
  return out;
}

// Prints the report again from the stored results without running a check. It repeats the
// traversal of KestoSpec_check_refinement, so changes to the order or the printing in one have to
// be made in the other.
void CheckRefinementResult_dump(CheckRefinementResult_ptr self)
{
  KestoSpec_ptr spec = self->spec;
  // Index after the last result shown. The search goes forward from here, so if the same triple
  // was recorded twice, the two lines show the two entries in turn.
  size_t next = 0;
  // The recorded witness is shown again before its label, as in the check.
  auto show = [&](node_ptr comp, node_ptr contract, node_ptr sub) {
    for (size_t i = next; i < self->results.size(); ++i) {
      const KestoObligationResult &r = self->results[i];
      if (r.component == comp && r.contract == contract && r.subcontract == sub) {
        next = i + 1;
        if (!r.witness.empty() && text_on(spec)) {
          StreamMgr_ptr s = streams(spec);
          StreamMgr_flush_streams(s);
          FILE *out = StreamMgr_get_output_stream(s);
          std::fwrite(r.witness.data(), 1, r.witness.size(), out);
          std::fflush(out);
        }
        print_value(spec, r.value, !r.witness.empty());
        return;
      }
    }
    // An obligation without a stored result is reported as unknown; next stays where it was, so
    // later obligations can still be found.
    print_value(spec, KESTO_VALUE_UNKNOWN);
  };
  KestoComponent_ptr root = nullptr;
  // A check of one component stores its results under that component.
  if (!self->results.empty()) root = KestoSpec_get_component(spec, self->results.front().component);
  // Without results, or when the component no longer resolves, the system is taken as the root.
  if (root == nullptr || KestoSpec_is_component_system(spec, root)) root = KestoSpec_get_system(spec);
  const bool whole = KestoSpec_is_component_system(spec, root);
  walk_refinements(
      spec, root, whole,
      [&](KestoComponent_ptr c, KestoContract_ptr k, const std::vector<node_ptr> &entries,
          const std::vector<KestoContract_ptr> &subs) {
        print_refinedby(spec, k, entries);
        print_proof_type(spec, KestoContract_get_id(k), "implementation");
        show(KestoComponent_get_name(c), KestoContract_get_id(k), nullptr);
        for (KestoContract_ptr d : subs) {
          print_proof_type(spec, KestoContract_get_id(d), "environment");
          show(KestoComponent_get_name(c), KestoContract_get_id(k), KestoContract_get_id(d));
        }
        print_footer(spec);
      },
      [&](KestoComponent_ptr c) { print_component(spec, c); },
      [&](KestoComponent_ptr c) {
        if (KestoComponent_is_refined(c) && has_refined_contract(c)) print_footer(spec);
      });
  StreamMgr_reset_indent_size(kesto_streams(KestoSpec_get_environment(spec)));
}

// Returns 1 at the first assumption, guarantee or constraint found unsatisfiable, after naming it,
// and 0 if none is.
int KestoSpec_validate_contracts(KestoSpec_ptr spec)
{
  TamrixEnv_ptr env = KestoSpec_get_environment(spec);
  // Witnesses of satisfiable contracts are not of interest here.
  TamrixEnv_set_value(env, "ekestoquiettraces", env);
  // Withdraws the quiet flag on every return, so later refinement checks print their witnesses
  // again.
  struct Restore {
    TamrixEnv_ptr env;
    ~Restore() { TamrixEnv_remove_value(env, "ekestoquiettraces"); }
  } restore{env};
  ExprMgr_ptr e = kesto_exprs(env);
  // Here the wanted answer is that a formula can hold, so the verdicts that are good for an
  // obligation are bad: OK says it has no solution, BOUND_OK that none was found up to the bound.
  auto cannot_hold = [&](int v) { return v == KESTO_VALUE_BOUND_OK || v == KESTO_VALUE_OK; };
  for (KestoComponent_ptr c : KestoSpec_get_components(spec)) {
    std::vector<node_ptr> formulas;
    for (KestoContract_ptr k : KestoComponent_get_contract_list(c)) {
      formulas.push_back(KestoContract_get_assumption(k));
      formulas.push_back(KestoContract_get_guarantee(k));
    }
    for (node_ptr f : formulas) {
      // A formula that is plainly false needs no child process. The others are checked outside the
      // composition, over the component alone.
      const int v = ExprMgr_is_false(e, f) ? KESTO_VALUE_OK : KestoSpec_check_satisfiability(spec, c, f, HRELTL_ALG_AUTO, false);
      if (cannot_hold(v)) {
        StreamMgr_nprint_error(kesto_streams(env), kesto_printer(env),
                               "Assertion\n%N\nbelonging to component %N is not satisfiable!\n", f,
                               KestoComponent_get_name(c));
        return 1;
      }
    }
    // The constraint is checked with the connections applied and as part of the composition, but
    // the message prints it as it was before the substitution.
    node_ptr k = KestoComponent_get_constraint(c);
    node_ptr applied = KestoComponent_apply_define(c, k);
    const int v = ExprMgr_is_false(e, applied) ? KESTO_VALUE_OK
                                                : KestoSpec_check_satisfiability(spec, c, applied, HRELTL_ALG_AUTO, true);
    if (cannot_hold(v)) {
      StreamMgr_nprint_error(kesto_streams(env), kesto_printer(env),
                             "Constraint\n%N\nbelonging to component %N is not satisfiable!\n", k,
                             KestoComponent_get_name(c));
      return 1;
    }
  }
  StreamMgr_print_output(kesto_streams(env), "Success: all the contracts are consistent\n");
  return 0;
}

namespace {

// Writes one obligation to a file of its own. The counter is shared by all calls of one dump and
// goes to the function that opens numbered files.
void dump_one(KestoSpec_ptr spec, KestoComponent_ptr c, node_ptr po, const char *base, const char *kzs, int *counter,
              KestoContract_ptr contract, KestoContract_ptr sub)
{
  TamrixEnv_ptr env = KestoSpec_get_environment(spec);
  ExprMgr_ptr e = kesto_exprs(env);
  // Constants are left out before a file is opened, so they neither create an empty file nor reach
  // the counter.
  if (ExprMgr_is_true(e, po) || ExprMgr_is_false(e, po)) return;
  const bool discrete = kesto_opt(env, KESTO_DISCRETE_TIME);
  const char *suffix = discrete ? ".smv" : ".hreltl";
  std::string path;
  // Compares the contents of the two strings, so both must be non-null. Different strings give
  // numbered files from base; equal ones give names made from the component and contract, with i
  // for an implementation and e for an environment obligation.
  FILE *file = std::string(base) != kzs
                   ? Kesto_open_file_with_counter(env, base, counter, suffix, &path)
                   : Kesto_open_file_for_proof_obligation(spec, c, contract, sub, sub == nullptr ? "i" : "e", kzs,
                                                          suffix, &path);
  SymbTable_ptr st = nullptr;
  FlatHierarchy_ptr h = nullptr;
  array_t *layers = nullptr;
  Hreltl_ptr problem = nullptr;
  // Whatever fails while writing, the file is closed and the partly built objects are freed below
  // before the error is raised again; the pointers start as null so that just those really created
  // are freed.
  const bool done = ErrorMgr_protect(kesto_errmgr_of(env), [&] {
    if (!discrete) {
      // The problem the check decides, fairness of the stuttering included.
      problem = KestoSpec_build_hybrid_reltl(spec, c, kesto_async_add_gf_not_stutter(c, po), true);
      Hreltl_print_hreltl_format(problem, file);
      return;
    }
    h = KestoSpec_build_flat_hierarchy(spec, c, po, true, &st);
    layers = array_do_alloc(sizeof(const char *), 2);
    array_insert_last(const char *, layers, KESTO_COMPONENT_LAYER);
    array_insert_last(const char *, layers, KESTO_SUB_COMPONENTS_LAYER);
    Compile_WriteFlattenModel(env, file, st, layers, "MODULE main", h, true);
  });
  if (problem != nullptr) Hreltl_destroy(problem);
  if (layers != nullptr) array_free(layers);
  if (h != nullptr) FlatHierarchy_destroy(h);
  if (st != nullptr) SymbTable_destroy(st);
  // Buffered text may reach the disk only on closing, so a full disk can show up here and has to
  // be tested.
  const bool closed = std::fclose(file) == 0;
  if (!done) ErrorMgr_tamrix_exit(kesto_errmgr_of(env), 1);
  if (!closed) {
    StreamMgr_print_error(kesto_streams(env), "Error: file %s cannot be closed\n", path.c_str());
    ErrorMgr_tamrix_exit(kesto_errmgr_of(env), 1);
  }
  StreamMgr_print_error(kesto_streams(env), "Written file %s\n", path.c_str());
}

}  // namespace

// Builds the table in a single layer for the component and, on request, its direct sub-components.
// The caller owns the table returned.
SymbTable_ptr Kesto_Refinement_compute_symb_table(KestoSpec_ptr spec, KestoComponent_ptr c, bool with_subcomponents)
{
  TamrixEnv_ptr env = KestoSpec_get_environment(spec);
  SymbTable_ptr st = SymbTable_create(env);
  struct Guard {
    SymbTable_ptr st;
    ~Guard()
    {
      if (st != nullptr) SymbTable_destroy(st);
    }
  } guard{st};
  (void)SymbTable_create_layer_class(st, "Model Class");
  SymbTable_set_default_layers_class_name(st, "Model Class");
  SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
  SymbTable_layer_add_to_class(st, "model", "Model Class");
  // The component's own symbols are entered without an instance (null); each sub-component below
  // is entered with its instance name, so two instances of one type do not collide.
  KestoSpec_component_compute_symb_table(spec, c, st, layer, nullptr);
  if (with_subcomponents)
    for (node_ptr s : KestoComponent_get_sub_list(c)) {
      KestoComponent_ptr sub = KestoSpec_get_component(spec, cdr(s));
      if (sub != nullptr) KestoSpec_component_compute_symb_table(spec, sub, st, layer, car(s));
    }
  // Disarms the guard on success; on an earlier error it destroys the half-built table.
  guard.st = nullptr;
  return st;
}

// Covers the whole system, in the same order as the check and with the same functions building the
// formulas; begin and end have nothing to print.
void KestoSpec_dump_proof_obligations(KestoSpec_ptr spec, const char *base, const char *kzs)
{
  int counter = 1;
  walk_refinements(
      spec, KestoSpec_get_system(spec), true,
      [&](KestoComponent_ptr c, KestoContract_ptr k, const std::vector<node_ptr> &,
          const std::vector<KestoContract_ptr> &subs) {
        dump_one(spec, c, KestoComponent_build_PO_implementation(spec, c, k, subs), base, kzs, &counter, k, nullptr);
        for (KestoContract_ptr d : subs)
          dump_one(spec, c, KestoComponent_build_PO_environment(spec, c, k, d, subs), base, kzs, &counter, k, d);
      },
      [](KestoComponent_ptr) {}, [](KestoComponent_ptr) {});
}

// An empty string stands for each kind of failure: no trace, no trace manager, plugin not
// registered, or a writer that fails.
std::string Kesto_trace_as_xml(TamrixEnv_ptr env, Trace_ptr trace)
{
  if (trace == nullptr || !TamrixEnv_has_value(env, ENV_TRACE_MGR) ||
      !TamrixEnv_has_value(env, "etracekestoxmlpluginindex"))
    return "";
  TraceMgr_ptr mgr = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  // The stored number is the index plus one, so an empty entry cannot be taken for the first
  // plugin: 3 stands for index 2, and 0 becomes -1 and is refused.
  const int index = (int)(intptr_t)TamrixEnv_get_value(env, "etracekestoxmlpluginindex") - 1;
  if (index < 0 || index >= TraceMgr_get_plugin_size(mgr)) return "";
  TracePlugin_ptr plugin = TraceMgr_get_plugin_at_index(mgr, index);
  xmlBufferPtr buf = xmlBufferCreate();
  xmlTextWriterPtr w = buf != nullptr ? xmlNewTextWriterMemory(buf, 0) : nullptr;
  if (w == nullptr) {
    if (buf != nullptr) xmlBufferFree(buf);
    return "";
  }
  // The plugin is the registered one, shared with other users of the trace manager, so the writer
  // is lent to it just for this call.
  TraceKestoXml_set_writer(TRACE_KESTO_XML(plugin), w);
  struct Release {
    TracePlugin_ptr plugin;
    xmlTextWriterPtr w;
    xmlBufferPtr buf;
    ~Release()
    {
      // The order matters: the plugin first forgets the writer, then the writer is freed, and last
      // the buffer it writes into.
      TraceKestoXml_set_writer(TRACE_KESTO_XML(plugin), nullptr);
      xmlFreeTextWriter(w);
      xmlBufferFree(buf);
    }
  } release{plugin, w, buf};
  // Options from the environment, as for a shown trace. The trace itself,
  // not one of the manager's: the checks hand over the view they printed,
  // which the manager does not hold. A writer that fails costs the report
  // that would carry the trace (its writing fails), not the check.
  int rc = 1;
  TraceOpt_ptr opt = TraceOpt_create_from_env(env);
  // The flush moves text still held by the writer into the buffer; without it the XML could lack
  // its end.
  if (!ErrorMgr_protect(kesto_errmgr_of(env), [&] { rc = TracePlugin_action(plugin, trace, opt); }) || rc != 0 ||
      xmlTextWriterFlush(w) < 0) {
    TraceOpt_destroy(opt);
    return "";
  }
  TraceOpt_destroy(opt);
  // The string is copied out of the buffer before the destructor of release frees it.
  return (const char *)xmlBufferContent(buf);
}
