// compute_prime_implicants: the prime implicants, over the failure
// variables, of the set of failure configurations under which a reachable
// state satisfies the top-level event: every prime of the configuration
// BDD, not only a cover of it; negated failures appear as "NOT " events.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "addons/sa/ft/ft.h"
#include "addons/sa/saInt.h"
#include "addons/sa/saZolv.h"
#include "core/bmc/bmcUtils.h"
#include "addons/sa/tridex/tridex.h"
#include "addons/sa/utils/saUtils.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropRewriter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/array.h"
#include "core/wff/ExprMgr.h"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
MasterPrinter_ptr printer_of(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }

// The equalities of an implicant (an AND chain ending in TRUE), in order.
std::vector<std::pair<node_ptr, node_ptr>> literals_of(node_ptr implicant)
{
  std::vector<std::pair<node_ptr, node_ptr>> out;
  std::vector<node_ptr> todo{implicant};
  // An explicit stack stands in for recursion. The right child is pushed before the left, so the
  // left is popped first and the equalities come out left to right. The closing TRUE is neither
  // AND nor EQUAL and simply drops out: AND(AND(a = TRUE, AND(b = FALSE, TRUE)), TRUE) yields (a,
  // TRUE), (b, FALSE), and a bare TRUE yields an empty list.
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    if (node_get_type(n) == AND) {
      todo.push_back(cdr(n));
      todo.push_back(car(n));
    }
    else if (node_get_type(n) == EQUAL) {
      out.emplace_back(car(n), cdr(n));
    }
  }
  return out;
}

// A null value counts as not false, so callers treat such a literal as a positive failure.
bool is_false_value(TamrixEnv_ptr env, node_ptr v)
{
  return v != nullptr && ExprMgr_is_false(EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)), v);
}

// Every prime implicant of f as a cube, by the expansion at the top
// variable x: the primes without x are those of f|!x & f|x; a prime with
// the literal !x (x) is one of f|!x (f|x) that is no implicant of the other
// cofactor, or dropping the literal would leave an implicant. Memoised per
// node: the configuration sets are small, their primes shared.
class AllPrimes {
public:
  // The manager is borrowed and must outlive this object, since the destructor frees references in
  // it. Copying is deleted because two copies would free the same references.
  explicit AllPrimes(DDMgr_ptr dd) : dd_(dd) {}
  AllPrimes(const AllPrimes &) = delete;
  AllPrimes &operator=(const AllPrimes &) = delete;
  ~AllPrimes()
  {
    // The memo owns one reference to each key and one to each cube in its lists.
    for (auto &e : memo_) {
      bdd_free(dd_, e.first);
      for (bdd_ptr c : e.second) bdd_free(dd_, c);
    }
  }
  // New references, owned by the caller.
  std::vector<bdd_ptr> of(bdd_ptr f)
  {
    std::vector<bdd_ptr> r;
    // The cubes are duplicated because the memo drops its own references on destruction.
    // build_primes_set relies on this: its AllPrimes is a temporary, gone by the end of the
    // statement that calls of().
    for (bdd_ptr c : primes(f)) r.push_back(bdd_dup(c));
    return r;
  }

private:
  const std::vector<bdd_ptr> &primes(bdd_ptr f)
  {
    // Looking up by pointer is enough because BDDs are canonical: equal functions in one manager
    // share a node.
    auto known = memo_.find(f);
    if (known != memo_.end()) return known->second;
    std::vector<bdd_ptr> out;
    // The constants end the recursion. TRUE has one prime, the empty cube; FALSE has none, and its
    // empty list is memoised like any other.
    if (bdd_is_true(dd_, f)) {
      out.push_back(bdd_true(dd_));
    }
    else if (!bdd_is_false(dd_, f)) {
      SaBdd x(dd_, bdd_new_var_with_index(dd_, bdd_index(dd_, f)));
      SaBdd nx(dd_, bdd_not(dd_, x.f));
      // Neither cofactor depends on x, so each recursive call works on fewer variables and the
      // depth is bounded by the support of f.
      SaBdd f1(dd_, bdd_cofactor(dd_, f, x.f)), f0(dd_, bdd_cofactor(dd_, f, nx.f));
      // Example: f = (!x & y) | (x & z) has f0 = y and f1 = z. The conjunction gives the prime y &
      // z; y does not imply z, so !x & y is added; z does not imply y, so x & z is added. That
      // makes three primes, although the last two alone cover f.
      SaBdd both(dd_, bdd_and(dd_, f0.f, f1.f));
      for (bdd_ptr c : primes(both.f)) out.push_back(bdd_dup(c));
      // Side 0 pairs f|!x with the literal !x, side 1 pairs f|x with x. The cubes of the
      // conjunction mention x in neither polarity, so the three groups cannot share a cube.
      for (int side = 0; side < 2; ++side) {
        const SaBdd &mine = side == 0 ? f0 : f1;
        const SaBdd &other = side == 0 ? f1 : f0;
        const SaBdd &lit = side == 0 ? nx : x;
        // The memo's entries stay where they are while it grows.
        for (bdd_ptr c : primes(mine.f))
          if (bdd_leq(dd_, c, other.f) == 0) out.push_back(bdd_and(dd_, lit.f, c));
      }
    }
    // The key is duplicated so that its node stays alive: were it reclaimed, another function
    // could take the same address and hit this entry. The recursive calls cannot have inserted f
    // already, as they only see functions without x.
    return memo_.emplace(bdd_dup(f), std::move(out)).first->second;
  }

  DDMgr_ptr dd_;
  // The map must keep references to its values valid when it grows, as std::unordered_map does,
  // because primes() returns a reference into it.
  std::unordered_map<bdd_ptr, std::vector<bdd_ptr>> memo_;
};

}  // namespace

// The implicant set of the prime cubes of f over the failure variables,
// each AND(chain, TRUE) with the chain of EQUAL(v, TRUE/FALSE) in
// failure-list order ending in TRUE (TRUE alone for the true cube). Hash-consed: equal implicants
// are one member.
Set_t build_primes_set(TamrixEnv_ptr env, BddEnc_ptr enc, bdd_ptr f, const std::vector<node_ptr> &failures,
                       int *cubes)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  Set_t set = Set_MakeEmpty();
  // Each cube arrives with a reference owned by this function and released at the end of its loop
  // pass. If f is false there are no cubes, the count is 0 and the returned set is empty.
  const std::vector<bdd_ptr> primes = AllPrimes(dd).of(f);
  *cubes = static_cast<int>(primes.size());
  for (bdd_ptr cube : primes) {
    std::vector<node_ptr> eqs;
    for (node_ptr v : failures) {
      bdd_ptr x = BddEnc_expr_to_bdd(enc, v, nullptr);
      bdd_ptr nx = bdd_not(dd, x);
      // A cube lies below x exactly when it contains x as a literal, and below !x when it contains
      // the negation. A variable for which neither holds is left open by the cube and gets no
      // equality.
      if (bdd_leq(dd, cube, x))
        eqs.push_back(NodeMgr_find_node(nodes, EQUAL, v, ExprMgr_true(exprs)));
      else if (bdd_leq(dd, cube, nx))
        eqs.push_back(NodeMgr_find_node(nodes, EQUAL, v, ExprMgr_false(exprs)));
      bdd_free(dd, x);
      bdd_free(dd, nx);
    }
    node_ptr imp = ExprMgr_true(exprs);
    if (!eqs.empty()) {
      node_ptr conj = ExprMgr_true(exprs);
      // Building from the back puts the first failure outermost: a = TRUE, b = FALSE becomes AND(a
      // = TRUE, AND(b = FALSE, TRUE)). The fixed order also lets equal implicants meet in the same
      // node.
      for (auto it = eqs.rbegin(); it != eqs.rend(); ++it) conj = NodeMgr_find_node(nodes, AND, *it, conj);
      // The shape of the implicant-tree builder: AND(conjunction, TRUE).
      imp = NodeMgr_find_node(nodes, AND, conj, ExprMgr_true(exprs));
    }
    // TRUE replaces everything: no failure is needed.
    if (eqs.empty()) {
      // The set built so far is released before its pointer is overwritten. Once the set is just
      // TRUE, the test below keeps later cubes from being added.
      Set_ReleaseSet(set);
      set = Set_MakeSingleton(imp);
    }
    else if (!(Set_GiveCardinality(set) == 1 && Set_IsMember(set, ExprMgr_true(exprs)))) {
      set = Set_AddMember(set, imp);
    }
    // Releases the reference handed over by AllPrimes::of.
    bdd_free(dd, cube);
  }
  return set;
}

int print_prime_implicants(TamrixEnv_ptr env, node_ptr tle, Set_t set, int trace_kind, const std::string &prefix,
                           std::vector<int> &stats, BddFsm_ptr fsm)
{
  StreamMgr_ptr streams = streams_of(env);
  MasterPrinter_ptr printer = printer_of(env);
  // Slot n counts the implicants of order n, for orders 0 to 1000; larger ones get a warning and
  // are not counted. The reset comes before the early return, so an empty set leaves all counts at
  // zero.
  stats.assign(1001, 0);
  StreamMgr_nprint_output(streams, printer, "\n-- prime implicants for specification %N\n", tle);
  StreamMgr_print_output(streams, "\n***************  PRIME IMPLICANTS  *************\n");
  if (Set_IsEmpty(set)) {
    StreamMgr_print_output(streams, "\n    [no implicant found]\n");
    StreamMgr_print_output(streams, "\n");
    return 0;
  }
  int i = 0;
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr imp = static_cast<node_ptr>(Set_GetMember(set, it));
    StreamMgr_print_output(streams, "\n%d) -------------------------\n", ++i);
    const auto lits = literals_of(imp);
    int order = 0;
    if (lits.empty()) StreamMgr_print_output(streams, "    [implicant with no variables]\n");
    for (const auto &l : lits) {
      StreamMgr_nprint_output(streams, printer, "    %N = %N\n", l.first, l.second);
      // The order counts only failures that must occur: {a = TRUE, b = FALSE} has order 1, and an
      // implicant made only of negated failures, or of nothing, has order 0.
      if (!is_false_value(env, l.second)) ++order;
    }
    if (order > 1000)
      StreamMgr_print_output(streams, "\nWarning: prime implicants with order > %d\n\n", 1000);
    else
      ++stats[order];
    if (trace_kind != 0) {
      // The trace request takes each variable with the Boolean value the implicant demands, so
      // negated failures constrain the trace too.
      std::vector<std::pair<node_ptr, bool>> conds;
      for (const auto &l : lits) conds.emplace_back(l.first, !is_false_value(env, l.second));
      // Kind 3, SMT: bounded by the BMC problem length (no search without end).
      const int r = trace_kind == 3 ? sa_zolv_trace_for_condition(env, tle, conds, "prime implicant", i, prefix,
                                                                  get_bmc_pb_length(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER))),
                                                                  Bmc_Utils_GetAllLoopbacks())
                                    : sa_print_trace_for_condition(env, tle, conds, "prime implicant", i, prefix, 0, fsm);
      // The first trace that fails ends the listing, leaving later implicants unprinted.
      if (r != 0) return 1;
    }
  }
  StreamMgr_print_output(streams, "\n");
  return 0;
}

// Each implicant with at least one failure event becomes a gate in the top list; the negated
// literals become leaves of their own.
ft_ptr PrimesSet2FaultTree(TamrixEnv_ptr env, Set_t set, node_ptr tle)
{
  ft_list *top = ft_list_init();
  bool true_flag = false;
  int gate = 0;
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    ft_list *events = ft_list_init();
    for (const auto &l : literals_of(static_cast<node_ptr>(Set_GetMember(set, it)))) {
      const std::string name = sa_print_node(env, l.first);
      if (!is_failure_var(env, name.c_str())) continue;
      const bool negated = is_false_value(env, l.second);
      const char *neg = negated ? "NOT " : "";
      // With history number 4, a positive literal gives the event "E4" and a negated one "NOT E4";
      // the description gets the same prefix.
      const std::string ev = neg + std::string("E") +
                             std::to_string(TRIDEX_get_number_from_history(SA_task_info(env), name));
      const char *fm = TRIDEX_get_name_from_history(SA_task_info(env), name);
      const std::string desc = neg + std::string(fm != nullptr ? fm : "");
      ft_list_cons(ft_make_leaf(env, ev.c_str(), desc.c_str(), name.c_str(), negated ? "FALSE" : "TRUE"), events);
    }
    const int k = ft_list_get_size(events);
    // An implicant without events needs no failure at all, which the flag reports to
    // sa_ft_from_gates. It gets no gate and uses up no gate number.
    if (k == 0) {
      true_flag = true;
      continue;
    }
    const std::string g = "fault_cfg_" + std::to_string(++gate);
    // Two or more events are joined by an AND gate; a single one goes through ft_make_ng instead.
    ft_list_cons(k >= 2 ? ft_make_and(env, g.c_str(), "", events) : ft_make_ng(env, g.c_str(), "", events), top);
  }
  return sa_ft_from_gates(env, top, true_flag, tle);
}

namespace {

int ComputePrimeImplicants(TamrixEnv_ptr env, Prop_ptr property, bool dcoi, bool layering, bool gen_tree,
                           bool print_traces, const std::string &prefix, ft_ptr *tree)
{
  StreamMgr_ptr streams = streams_of(env);
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  // Checked first, so that a model that cannot give traces stops the command before the costly
  // evaluation.
  if (print_traces && !sa_bdd_model_for_paths(env)) return 1;
  SaEventEval ev(BddEnc_get_dd_manager(enc));
  ev.monotone = false;  // implicants read every configuration
  if (sa_evaluate_event(env, property, dcoi, layering, false, &ev) != 0) {
    // Every return after the evaluation has to make this call when a rewriter is set, the failing
    // ones included.
    if (ev.rewriter != nullptr) Prop_Rewriter_update_original_property(ev.rewriter);
    return 1;
  }
  StreamMgr_print_output(streams, "\nComputing prime implicants ... ");
  StreamMgr_flush_streams(streams);
  // Counts the primes before they enter the set, so it can exceed the number of implicants printed
  // next when cubes merge there.
  int cubes = 0;
  Set_t primes = build_primes_set(env, enc, ev.set, ev.failures, &cubes);
  StreamMgr_print_output(streams, "done! [#%d add cubes]\n", cubes);
  StreamMgr_print_output(streams, "\nBuilding primes set ... done! [#%d implicants]\n",
                         static_cast<int>(Set_GiveCardinality(primes)));
  StreamMgr_print_output(streams, "\nCalling simplification procedure ... ");
  Set_t simple = simplify_implicant_set(primes);
  Set_ReleaseSet(primes);
  StreamMgr_print_output(streams, "done! [#%d implicants]\n", static_cast<int>(Set_GiveCardinality(simple)));
  // Releases the simplified set on both the failing and the normal return below.
  struct SetRelease {
    Set_t s;
    ~SetRelease() { Set_ReleaseSet(s); }
  } release{simple};
  std::vector<int> stats(1001, 0);
  const int r = print_prime_implicants(env, ev.tle, simple, print_traces ? 1 : 0, prefix, stats, ev.fsm);
  if (r != 0) {
    if (ev.rewriter != nullptr) Prop_Rewriter_update_original_property(ev.rewriter);
    return r;
  }
  print_pi_order(env, stats);
  // The tree is built from the simplified set, the same one that was printed, and *tree is left
  // untouched when it is not requested or a trace failed.
  if (gen_tree) *tree = PrimesSet2FaultTree(env, simple, ev.tle);
  if (ev.rewriter != nullptr) Prop_Rewriter_update_original_property(ev.rewriter);
  return 0;
}

int usage_prime_implicants(TamrixEnv_ptr env)
{
  return sa_print_help(
      env, "compute_prime_implicants",
      {"usage: %s [-h] [-f] [-m| -o file] [-t] [-e] [-p [-S]] [-x \"prefix_string\"] [-n index | -P name | \"next-expr\"]\n",
       "@h", "   -f \t\tDeprecated (only for backward compatibility)\n", "@m", "@o", "   -t \t\tGenerates fault tree\n", "@e",
       "@p", "@S", "@x", "   -n index \tUse given LTL property as !TLE\n",
       "   -P name \tUse given LTL property (from name) as !TLE\n", "   next-expr \tUse given expression as TLE \n\n",
       "   Options -n, -P and \"next-expr\" are mutually exclusive.\n",
       "   If none is specified, all INVAR properties will be used to generate\n",
       "   multiple fault trees. In this case, the index of each property will \n",
       "   appear in the prefix of generated files.\n\n", "   Also notice that -n and -P take a property which is supposed to\n",
       "   hold in the nominal model, i.e. that describes a good behaviour\n",
       "   (\"the airplane can always fly\"). Instead the expression in \"next-expr\"\n",
       "   represents a bad state, a failure TLE.\n"});
}

}  // namespace

int CommandComputePrimeImplicants(TamrixEnv_ptr env, int argc, char **argv)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  const bool dcoi = opt_sa_ft_dcoi(opts);
  const bool layering = opt_sa_ft_layering(opts);
  SaFrame frame;
  frame.switches = SA_SW_N | SA_SW_TREE | SA_SW_E | SA_SW_M | SA_SW_P | SA_SW_Q | SA_SW_S | SA_SW_O | SA_SW_X |
                   SA_SW_NPROP | SA_SW_PNAME | SA_NEXT_EXPR;
  frame.usage = [env] { return usage_prime_implicants(env); };
  // A switch error stops the command, as in the other safety commands.
  if (!frame.open(env, argc, argv)) return frame.status;
  // A reference into frame, which therefore has to live until the run below has returned.
  const SaCmdOptions &o = frame.o;
  return sa_bdd_run(env, o, dcoi, [&] {
    // The callback runs one analysis per event, with the prefix it is given, and leaves its last,
    // unnamed argument unused: the fault tree is its only output.
    return sa_cmd_run_events(env, o, frame.given, true, SaEventFsms::bdd, "ComputePrimeImplicants",
                             [&](Prop_ptr event, const std::string &prefix, ft_ptr *tree, bdd_ptr *) {
                               return ComputePrimeImplicants(env, event, dcoi, layering, o.gen_tree, o.print_traces,
                                                             prefix, tree);
                             });
  });
}
