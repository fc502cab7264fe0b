// Failure orderings of dynamic fault trees. For a cut set, a monitor of
// order variables (one per pair of its failures: which of the two first
// became true earlier, or both at once) runs with the model; the order
// values at reachable states of the event with every failure of the cut set
// are the feasible orders. Valuations no ordering of the failures gives are
// don't-cares: the prime implicants over the order variables are reduced to
// a cover and turned into priority-AND gates.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "addons/sa/ft/ft.h"
#include "addons/sa/saInt.h"
#include "addons/sa/tridex/tridex.h"
#include "addons/sa/utils/saUtils.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

using Bdd = SaBdd;

enum Rel { BEFORE = 0, AFTER = 1, SIMULT = 2, ANY = 3 };
const char *rel_text(int r) { return r == BEFORE ? "before" : r == AFTER ? "after" : "simult"; }

// Process-wide, never reset: fresh names stay unique within a session.
int order_name_counter = 0, aux_name_counter = 0;

std::string undotted(std::string s)
{
  std::replace(s.begin(), s.end(), '.', '_');
  return s;
}

using Assign = std::vector<int>;  // one relation (or ANY) per pair

const char *const kOrderLayer = "_COMPARISON_LAYER_";

// The monitor layer of one cut set, taken out of the encodings and the
// symbol table on every way out.
struct OrderLayer {
  SymbTable_ptr st;
  BddEnc_ptr enc;
  SymbLayer_ptr layer = nullptr;
  bool in_bool = false, in_bdd = false;
  OrderLayer(SymbTable_ptr s, BddEnc_ptr e) : st(s), enc(e) {}
  OrderLayer(const OrderLayer &) = delete;
  OrderLayer &operator=(const OrderLayer &) = delete;
  ~OrderLayer()
  {
    // The BDD encoding reads the Boolean one: it goes first.
    if (in_bdd) BaseEnc_remove_layer(BASE_ENC(enc), kOrderLayer);
    if (in_bool) BaseEnc_remove_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))), kOrderLayer);
    if (layer != nullptr) SymbTable_remove_layer(st, layer);
  }
};

// A fresh identifier "<text>_<n>_<suffix>", n the counter's next value not declared yet.
node_ptr fresh_order_name(TamrixEnv_ptr env, SymbTable_ptr st, int *counter, const std::string &text,
                          const char *suffix, std::string *printed)
{
  while (true) {
    *printed = text + std::to_string(++*counter) + "_" + suffix;
    node_ptr id = get_var_from_string(env, printed->c_str());
    if (!SymbTable_is_symbol_declared(st, id)) return id;
  }
}

// Prime implicants of f over the three-valued variables p.. of val (val[p][r]
// the BDD of variable p having relation r; bits[p] its encoding cube), each
// literal a single relation or ANY.
class OrderPrimes {
public:
  OrderPrimes(DDMgr_ptr dd, const std::vector<std::vector<bdd_ptr>> &val, const std::vector<bdd_ptr> &bits)
      : dd_(dd), val_(val), bits_(bits)
  {
  }
  OrderPrimes(const OrderPrimes &) = delete;
  OrderPrimes &operator=(const OrderPrimes &) = delete;
  ~OrderPrimes()
  {
    for (auto &e : memo_) bdd_free(dd_, e.first.first);
  }
  const std::vector<Assign> &of(bdd_ptr f, size_t p)
  {
    auto it = memo_.find({f, p});
    if (it != memo_.end()) return it->second;
    std::vector<Assign> out;
    if (bdd_is_true(dd_, f)) {
      out.push_back(Assign(val_.size() - p, ANY));
    }
    else if (!bdd_is_false(dd_, f) && p < val_.size()) {
      std::vector<bdd_ptr> cof;
      for (int r = 0; r < 3; ++r) {
        Bdd c(dd_, bdd_and(dd_, f, val_[p][static_cast<size_t>(r)]));
        cof.push_back(bdd_forsome(dd_, c.f, bits_[p]));
      }
      Bdd all(dd_, bdd_and(dd_, cof[0], cof[1]));
      bdd_and_accumulate(dd_, &all.f, cof[2]);
      // Copies: the memo's vectors move while it grows.
      const std::vector<Assign> both = of(all.f, p + 1);
      for (const Assign &q : both) {
        Assign a{ANY};
        a.insert(a.end(), q.begin(), q.end());
        out.push_back(a);
      }
      // A prime of a cofactor that implies all of them is prime of their
      // conjunction too (all implies the cofactor): a look-up, not a BDD test.
      const std::set<Assign> in_all(both.begin(), both.end());
      for (int r = 0; r < 3; ++r) {
        const std::vector<Assign> one = of(cof[static_cast<size_t>(r)], p + 1);
        for (const Assign &q : one) {
          if (in_all.count(q) != 0) continue;
          Assign a{r};
          a.insert(a.end(), q.begin(), q.end());
          out.push_back(a);
        }
      }
      for (bdd_ptr c : cof) bdd_free(dd_, c);
    }
    return memo_.emplace(std::make_pair(bdd_dup(f), p), std::move(out)).first->second;
  }
  // The valuations of variables from.. that q allows.
  bdd_ptr cube(const Assign &q, size_t from) const
  {
    bdd_ptr r = bdd_true(dd_);
    for (size_t k = 0; k < q.size(); ++k)
      if (q[k] != ANY) bdd_and_accumulate(dd_, &r, val_[from + k][static_cast<size_t>(q[k])]);
    return r;
  }

private:
  DDMgr_ptr dd_;
  const std::vector<std::vector<bdd_ptr>> &val_;
  const std::vector<bdd_ptr> &bits_;
  std::map<std::pair<bdd_ptr, size_t>, std::vector<Assign>> memo_;
};
ft_ptr make_event(TamrixEnv_ptr env, const std::string &name)
{
  std::string ev = "E" + std::to_string(TRIDEX_get_number_from_history(SA_task_info(env), name));
  const char *fm = TRIDEX_get_name_from_history(SA_task_info(env), name);
  return ft_make_leaf(env, ev.c_str(), fm != nullptr ? fm : "", name.c_str(), "TRUE");
}

}  // namespace

int compute_orderings(TamrixEnv_ptr env, BddEnc_ptr enc, BddFsm_ptr fsm, node_ptr tle, ft_ptr tree)
{
  StreamMgr_ptr streams = streams_of(env);
  MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  // The cut sets are the static tree's gates, each over its failures' events.
  std::vector<std::vector<node_ptr>> cuts;
  for (int i = 0; i < ft_list_get_size(tree->children); ++i) {
    ft_ptr g = ft_list_get(tree->children, i);
    std::vector<node_ptr> cut;
    for (int k = 0; g->children != nullptr && k < ft_list_get_size(g->children); ++k) {
      node_ptr v = get_var_from_string(env, ft_list_get(g->children, k)->tamrix_node.c_str());
      if (v == nullptr) {
        StreamMgr_print_error(streams, "internal error: unknown failure variable in the fault tree\n");
        return 1;
      }
      cut.push_back(v);
    }
    cuts.push_back(cut);
  }
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  if (SymbTable_has_layer(st, kOrderLayer)) {
    StreamMgr_print_error(streams, "internal error: the order layer is still in use\n");
    return 1;
  }
  Bdd event(dd, BddEnc_expr_to_bdd(enc, tle, nullptr));
  int cfg = 0, gate = 0;
  std::vector<ft_ptr> subtrees;
  for (size_t ci = 0; ci < cuts.size(); ++ci) {
    ft_ptr stat = ft_list_get(tree->children, static_cast<int>(ci));
    const auto &cut = cuts[ci];
    if (cut.size() < 2) {
      stat->name = "fault_cfg_" + std::to_string(++cfg);
      subtrees.push_back(stat);
      continue;
    }
    const size_t L = cut.size();
    std::vector<std::string> names(L);
    std::vector<bdd_ptr> fail(L);
    Bdd target(dd, bdd_dup(event.f));
    for (size_t i = 0; i < L; ++i) {
      names[i] = sa_print_node(env, cut[i]);
      fail[i] = BddEnc_expr_to_bdd(enc, cut[i], nullptr);
      bdd_and_accumulate(dd, &target.f, fail[i]);
    }
    struct Release {
      DDMgr_ptr dd;
      std::vector<bdd_ptr> &v;
      ~Release()
      {
        for (bdd_ptr b : v) bdd_free(dd, b);
      }
    } release{dd, fail};
    // Pairs (a, b), (a, c), (b, c): each earlier failure with every later one.
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t a = 0; a < L; ++a)
      for (size_t b = a + 1; b < L; ++b) pairs.emplace_back(a, b);
    const size_t P = pairs.size();
    StreamMgr_print_output(streams, "\nComputing failure orderings ... ");
    StreamMgr_flush_streams(streams);
    // The monitor: per pair an auxiliary order variable that keeps the
    // relation at the first step either failure is true, and the order
    // variable read from it (simult while neither has been seen: both then
    // come at the event's state).
    OrderLayer ol(st, enc);
    ol.layer = SymbTable_create_layer(st, kOrderLayer, SYMB_LAYER_POS_BOTTOM);
    SymbTable_layer_add_to_class(st, kOrderLayer, "Model Class");
    node_ptr k_rel[4];
    const char *k_text[4] = {"before", "after", "simult", "indiff"};
    for (int r = 0; r < 4; ++r) {
      k_rel[r] = sym_intern(env, k_text[r]);
      if (SymbTable_is_symbol_constant(st, k_rel[r])) continue;
      if (SymbTable_is_symbol_declared(st, k_rel[r])) {
        StreamMgr_print_error(streams, "Error: failure orderings need the constant %s, which the model declares otherwise\n",
                              k_text[r]);
        return 1;
      }
      SymbLayer_declare_constant(ol.layer, k_rel[r]);
    }
    auto relations = [&]() {
      node_ptr l = nullptr;
      for (int r = 3; r >= 0; --r) l = NodeMgr_find_node(nodes, CONS, k_rel[r], l);
      return l;
    };
    std::vector<node_ptr> aux(P), ord(P);
    std::vector<std::string> order_names(P);
    for (size_t p = 0; p < P; ++p) {
      const std::string text = undotted(names[pairs[p].first]) + "_#_TRUE_#_" + undotted(names[pairs[p].second]) + "_#_TRUE_#_";
      std::string printed;
      aux[p] = fresh_order_name(env, st, &aux_name_counter, text, "order_aux", &printed);
      ord[p] = fresh_order_name(env, st, &order_name_counter, text, "order", &order_names[p]);
      SymbLayer_declare_state_var(ol.layer, aux[p], SymbType_create(env, SYMB_TYPE_ENUM, relations()));
      // The order variable is a function of its auxiliary one: a define
      // keeps it out of the states (as a variable it doubles their bits).
      SymbLayer_declare_define(ol.layer, ord[p], nullptr,
                               ExprMgr_ite(exprs, ExprMgr_equal(exprs, aux[p], k_rel[3], st), k_rel[SIMULT], aux[p], st));
    }
    BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))), kOrderLayer);
    ol.in_bool = true;
    sa_commit_bdd_layer_last(enc, kOrderLayer);
    ol.in_bdd = true;
    auto eq = [&](node_ptr x, node_ptr y) { return ExprMgr_equal(exprs, x, y, st); };
    auto ite = [&](node_ptr c, node_ptr t, node_ptr e) { return ExprMgr_ite(exprs, c, t, e, st); };
    // One machine per pair, joined in a product: its transition stays in
    // clusters (one monolithic relation over every pair grows past use).
    BddFsm_ptr mfsm = nullptr;
    struct FsmRelease {
      BddFsm_ptr &f;
      ~FsmRelease()
      {
        if (f != nullptr) BddFsm_destroy(f);
      }
    } fsm_release{mfsm};
    FsmBuilder_ptr builder = FSM_BUILDER(TamrixEnv_get_value(env, ENV_FSM_BUILDER));
    for (size_t p = 0; p < P; ++p) {
      node_ptr a = cut[pairs[p].first], b = cut[pairs[p].second];
      node_ptr na = ExprMgr_not(exprs, a), nb = ExprMgr_not(exprs, b);
      node_ptr first = ite(ExprMgr_and(exprs, a, nb), k_rel[BEFORE],
                           ite(ExprMgr_and(exprs, na, b), k_rel[AFTER], ite(ExprMgr_and(exprs, a, b), k_rel[SIMULT], k_rel[3])));
      node_ptr unseen = eq(aux[p], k_rel[3]);
      node_ptr m_trans = eq(ExprMgr_next(exprs, aux[p], st), ite(unseen, first, aux[p]));
      FlatHierarchy_ptr mh = FlatHierarchy_create_from_members(st, unseen, ExprMgr_true(exprs), m_trans, nullptr, nullptr, nullptr);
      FlatHierarchy_add_var(mh, aux[p]);
      SexpFsm_ptr ms = FsmBuilder_create_scalar_sexp_fsm(builder, mh, FlatHierarchy_get_vars(mh));
      BddFsm_ptr one = FsmBuilder_create_bdd_fsm(builder, enc, ms, static_cast<TransType>(get_partition_method(opts)));
      SexpFsm_destroy(ms);
      FlatHierarchy_destroy(mh);
      if (mfsm == nullptr) {
        mfsm = one;
      }
      else {
        BddFsm_apply_synchronous_product(mfsm, one);
        BddFsm_destroy(one);
      }
    }
    BddFsm_apply_synchronous_product(mfsm, fsm);
    // Reachable states of the product where the event holds with every failure.
    Bdd reached(dd, nullptr);
    {
      Bdd i0(dd, BddFsm_get_init(mfsm));
      Bdd c0(dd, BddFsm_get_state_constraints(mfsm));
      reached.reset(bdd_and(dd, i0.f, c0.f));
      Bdd frontier(dd, bdd_dup(reached.f));
      while (!bdd_is_false(dd, frontier.f)) {
        Bdd img(dd, BddFsm_get_forward_image(mfsm, frontier.f));
        Bdd c(dd, bdd_and(dd, img.f, c0.f));
        Bdd nr(dd, bdd_not(dd, reached.f));
        frontier.reset(bdd_and(dd, c.f, nr.f));
        bdd_or_accumulate(dd, &reached.f, frontier.f);
      }
    }
    Bdd at_event(dd, bdd_and(dd, reached.f, target.f));
    // Each order variable's values and encoding bits.
    std::vector<std::vector<bdd_ptr>> val(P);
    std::vector<bdd_ptr> bits(P);
    struct ValRelease {
      DDMgr_ptr dd;
      std::vector<std::vector<bdd_ptr>> &v;
      std::vector<bdd_ptr> &b;
      ~ValRelease()
      {
        for (auto &x : v)
          for (bdd_ptr y : x) bdd_free(dd, y);
        for (bdd_ptr y : b)
          if (y != nullptr) bdd_free(dd, y);
      }
    } val_release{dd, val, bits};
    Bdd ocube(dd, bdd_true(dd));
    for (size_t p = 0; p < P; ++p) {
      // The three values may take every code of the bits: the cube is of their supports.
      Bdd sup(dd, bdd_true(dd));
      for (int r = 0; r < 3; ++r) {
        val[p].push_back(BddEnc_expr_to_bdd(enc, eq(ord[p], k_rel[r]), nullptr));
        Bdd s(dd, bdd_support(dd, val[p].back()));
        bdd_and_accumulate(dd, &sup.f, s.f);
      }
      bits[p] = bdd_dup(sup.f);
      bdd_and_accumulate(dd, &ocube.f, sup.f);
    }
    // The feasible orders, over the order variables alone.
    Bdd feasible(dd, nullptr);
    {
      Bdd sup(dd, bdd_support(dd, at_event.f));
      Bdd others(dd, bdd_cube_diff(dd, sup.f, ocube.f));
      feasible.reset(bdd_forsome(dd, at_event.f, others.f));
    }
    // simult has two codes (both seen before, or both now): an order is
    // feasible when either is.
    for (size_t p = 0; p < P; ++p) {
      Bdd closed(dd, bdd_false(dd));
      for (int r = 0; r < 3; ++r) {
        Bdd c(dd, bdd_and(dd, feasible.f, val[p][static_cast<size_t>(r)]));
        Bdd q(dd, bdd_forsome(dd, c.f, bits[p]));
        Bdd back(dd, bdd_and(dd, q.f, val[p][static_cast<size_t>(r)]));
        bdd_or_accumulate(dd, &closed.f, back.f);
      }
      feasible.reset(closed.take());
    }
    // Valuations some ranking of the failures gives: the relations of
    // every three failures are those of some ranking of the three (a
    // complete relation transitive on every triple is a ranking). Ranks as
    // variables give the same set through a far larger BDD.
    Bdd consistent(dd, bdd_true(dd));
    {
      std::vector<std::vector<size_t>> pair_of(L, std::vector<size_t>(L, 0));
      for (size_t p = 0; p < P; ++p) pair_of[pairs[p].first][pairs[p].second] = p;
      auto rel = [](int x, int y) { return x < y ? BEFORE : x == y ? SIMULT : AFTER; };
      for (size_t i = 0; i < L; ++i)
        for (size_t j = i + 1; j < L; ++j)
          for (size_t k = j + 1; k < L; ++k) {
            const size_t ij = pair_of[i][j], ik = pair_of[i][k], jk = pair_of[j][k];
            Bdd t(dd, bdd_false(dd));
            // Ranks 0..2 of i, j and k: every ranking of three.
            for (int ri = 0; ri < 3; ++ri)
              for (int rj = 0; rj < 3; ++rj)
                for (int rk = 0; rk < 3; ++rk) {
                  Bdd c(dd, bdd_and(dd, val[ij][static_cast<size_t>(rel(ri, rj))], val[ik][static_cast<size_t>(rel(ri, rk))]));
                  bdd_and_accumulate(dd, &c.f, val[jk][static_cast<size_t>(rel(rj, rk))]);
                  bdd_or_accumulate(dd, &t.f, c.f);
                }
            bdd_and_accumulate(dd, &consistent.f, t.f);
          }
    }
    Bdd feasible_c(dd, bdd_and(dd, feasible.f, consistent.f));
    Bdd care(dd, bdd_not(dd, consistent.f));
    bdd_or_accumulate(dd, &care.f, feasible.f);
    StreamMgr_print_output(streams, "done!\n");
    // Prime implicants that allow some feasible order, fewest relations
    // first, then by relation codes (ANY, before, after, simult; the first
    // pair least significant).
    OrderPrimes op(dd, val, bits);
    std::vector<Assign> primes;
    for (const Assign &q : op.of(care.f, 0)) {
      Bdd c(dd, op.cube(q, 0));
      if (bdd_intersected(dd, c.f, feasible_c.f) != 0) primes.push_back(q);
    }
    std::sort(primes.begin(), primes.end(), [P](const Assign &x, const Assign &y) {
      const auto ax = std::count(x.begin(), x.end(), ANY), ay = std::count(y.begin(), y.end(), ANY);
      if (ax != ay) return ax > ay;
      for (size_t p = P; p-- > 0;)
        if (x[p] != y[p]) return (x[p] + 1) % 4 < (y[p] + 1) % 4;
      return false;
    });
    // Drop implicants whose feasible orders the others already cover.
    std::vector<bdd_ptr> later(primes.size() + 1);
    later[primes.size()] = bdd_false(dd);
    for (size_t i = primes.size(); i-- > 0;) {
      Bdd c(dd, op.cube(primes[i], 0));
      later[i] = bdd_or(dd, later[i + 1], c.f);
    }
    std::vector<Assign> kept;
    Bdd kept_or(dd, bdd_false(dd));
    for (size_t i = 0; i < primes.size(); ++i) {
      Bdd c(dd, op.cube(primes[i], 0));
      Bdd region(dd, bdd_and(dd, c.f, feasible_c.f));
      Bdd cover(dd, bdd_or(dd, later[i + 1], kept_or.f));
      if (bdd_leq(dd, region.f, cover.f)) continue;
      kept.push_back(primes[i]);
      bdd_or_accumulate(dd, &kept_or.f, c.f);
    }
    for (bdd_ptr b : later) bdd_free(dd, b);
    if (kept.empty()) {
      StreamMgr_print_output(streams, "Ordering analysis must give some prime implicants\n");
      StreamMgr_print_output(streams, "at the very least an empty one (i.e. no orderings)\n");
      StreamMgr_print_output(streams, "However, none is generated.\n");
      return 1;
    }
    StreamMgr_nprint_output(streams, printer, "\n-- order implicants for specification %N\n", tle);
    for (size_t i = 0; i < kept.size(); ++i) {
      StreamMgr_print_output(streams, "\n%d) -------------------------\n", static_cast<int>(i) + 1);
      for (size_t p = 0; p < P; ++p)
        if (kept[i][p] != ANY)
          StreamMgr_print_output(streams, "    %s = %s\n", order_names[p].c_str(), rel_text(kept[i][p]));
    }
    StreamMgr_print_output(streams, "\n************  ORDERING ANALYSIS OUTPUT  **********\n");
    for (size_t i = 0; i < kept.size(); ++i) {
      StreamMgr_print_output(streams, "\n%d) -------------------------\n", static_cast<int>(i) + 1);
      bool any = false;
      for (size_t p = 0; p < P; ++p) {
        const int v = kept[i][p];
        if (v == ANY) continue;
        any = true;
        const std::string &a = names[pairs[p].first], &b = names[pairs[p].second];
        if (v == AFTER)
          StreamMgr_print_output(streams, "    %s = TRUE  **before**  %s = TRUE\n", b.c_str(), a.c_str());
        else
          StreamMgr_print_output(streams, "    %s = TRUE  **%s**  %s = TRUE\n", a.c_str(), rel_text(v), b.c_str());
      }
      if (!any) StreamMgr_print_output(streams, "\n    [No constraint on possible orderings]\n");
    }
    StreamMgr_print_output(streams, "\n");
    // The dynamic subtree.
    ft_list *alts = ft_list_init();
    ft_ptr result = nullptr;
    for (const auto &m : kept) {
      if (std::count(m.begin(), m.end(), ANY) == static_cast<long>(P)) {
        stat->name = "fault_cfg_" + std::to_string(++cfg);
        result = stat;
        break;
      }
      ft_list *children = ft_list_init();
      std::vector<bool> used(L, false);
      for (size_t p = 0; p < P; ++p) {
        if (m[p] == ANY) continue;
        size_t x = pairs[p].first, y = pairs[p].second;
        used[x] = used[y] = true;
        if (m[p] == AFTER) std::swap(x, y);
        ft_list *g = ft_list_init();
        ft_list_cons(make_event(env, names[x]), g);
        ft_list_cons(make_event(env, names[y]), g);
        ft_list_cons(ft_make_pand(env, ("gate_" + std::to_string(++gate)).c_str(), "", g), children);
        if (m[p] == SIMULT) {
          ft_list *h = ft_list_init();
          ft_list_cons(make_event(env, names[y]), h);
          ft_list_cons(make_event(env, names[x]), h);
          ft_list_cons(ft_make_pand(env, ("gate_" + std::to_string(++gate)).c_str(), "", h), children);
        }
      }
      for (size_t i = 0; i < L; ++i)
        if (!used[i]) ft_list_cons(make_event(env, names[i]), children);
      const std::string nm = "fault_cfg_" + std::to_string(++cfg);
      ft_ptr alt;
      if (ft_list_get_size(children) == 1) {
        alt = ft_list_get(children, 0);
        alt->name = nm;
        --gate;
      }
      else {
        alt = ft_make_and(env, nm.c_str(), "", children);
      }
      ft_list_cons(alt, alts);
    }
    if (result == nullptr)
      result = ft_list_get_size(alts) == 1 ? ft_list_get(alts, 0)
                                           : ft_make_or(env, ("gate_" + std::to_string(++gate)).c_str(), "", alts);
    subtrees.push_back(result);
  }
  for (size_t i = 0; i < subtrees.size(); ++i) ft_list_set_child(tree->children, static_cast<int>(i), subtrees[i]);
  return 0;
}
