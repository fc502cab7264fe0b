// Failure orderings of dynamic fault trees. For a cut set, every order in
// which its failures can first become true on a path to the event is an
// ordered partition of the failures (blocks occurring at the same step);
// each one is checked by staged reachability, the pairwise relations of
// the feasible ones are reduced to prime implicants (inconsistent relation
// combinations are don't-cares) and turned into priority-AND gates.
#include <algorithm>
#include <string>
#include <vector>

#include "addons/sa/ft/ft.h"
#include "addons/sa/saInt.h"
#include "addons/sa/tridex/tridex.h"
#include "addons/sa/utils/saUtils.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

using Bdd = SaBdd;

enum Rel { BEFORE = 0, AFTER = 1, SIMULT = 2, ANY = 3 };
const char *rel_text(int r) { return r == BEFORE ? "before" : r == AFTER ? "after" : "simult"; }

// The pairwise relations are enumerated exhaustively; past this size the
// implicant search grows as 4^(n(n-1)/2).
constexpr size_t kMaxOrderedFailures = 4;

// Process-wide, never reset: fresh names stay unique within a session.
int order_name_counter = 0;

std::string undotted(std::string s)
{
  std::replace(s.begin(), s.end(), '.', '_');
  return s;
}

// All ordered partitions of n elements as rank vectors (rank = block index).
void ordered_partitions(size_t n, std::vector<std::vector<int>> *out)
{
  // Every rank vector with values 0..n-1 whose used values are 0..m-1.
  std::vector<int> r(n, 0);
  while (true) {
    std::vector<bool> used(n, false);
    for (int v : r) used[static_cast<size_t>(v)] = true;
    size_t m = 0;
    while (m < n && used[m]) ++m;
    bool ok = true;
    for (size_t k = m; k < n; ++k)
      if (used[k]) ok = false;
    if (ok) out->push_back(r);
    size_t i = 0;
    while (i < n && r[i] == static_cast<int>(n) - 1) r[i++] = 0;
    if (i == n) break;
    ++r[i];
  }
}

struct Staged {
  DDMgr_ptr dd;
  BddFsm_ptr fsm;
  bdd_ptr init, constraints, target;
  const std::vector<bdd_ptr> &fail;

  bdd_ptr all_of(const std::vector<size_t> &idx, bool value) const
  {
    bdd_ptr r = bdd_true(dd);
    for (size_t i : idx) {
      Bdd l(dd, value ? bdd_dup(fail[i]) : bdd_not(dd, fail[i]));
      bdd_and_accumulate(dd, &r, l.f);
    }
    return r;
  }
  // Forward closure of from inside within.
  bdd_ptr closure(bdd_ptr from, bdd_ptr within) const
  {
    bdd_ptr reach = bdd_and(dd, from, within);
    Bdd frontier(dd, bdd_dup(reach));
    while (!bdd_is_false(dd, frontier.f)) {
      Bdd img(dd, BddFsm_get_forward_image(fsm, frontier.f));
      Bdd c(dd, bdd_and(dd, img.f, constraints));
      Bdd w(dd, bdd_and(dd, c.f, within));
      Bdd nr(dd, bdd_not(dd, reach));
      frontier.reset(bdd_and(dd, w.f, nr.f));
      bdd_or_accumulate(dd, &reach, frontier.f);
    }
    return reach;
  }
  // Is there a path to the target on which the blocks first occur in rank order?
  bool feasible(const std::vector<int> &rank) const
  {
    int m = 0;
    for (int v : rank) m = std::max(m, v + 1);
    std::vector<std::vector<size_t>> blocks(static_cast<size_t>(m));
    for (size_t i = 0; i < rank.size(); ++i) blocks[static_cast<size_t>(rank[i])].push_back(i);
    // later[j]: every failure of the blocks after j is still false.
    auto later = [&](int j) {
      std::vector<size_t> idx;
      for (int b = j; b < m; ++b) idx.insert(idx.end(), blocks[static_cast<size_t>(b)].begin(), blocks[static_cast<size_t>(b)].end());
      return all_of(idx, false);
    };
    Bdd i0(dd, bdd_and(dd, init, constraints));
    Bdd n0(dd, later(0));
    Bdd p(dd, closure(i0.f, n0.f));
    for (int j = 0; j < m; ++j) {
      Bdd img0(dd, BddFsm_get_forward_image(fsm, p.f));
      Bdd img(dd, bdd_and(dd, img0.f, constraints));
      if (j == 0) bdd_or_accumulate(dd, &img.f, i0.f);
      Bdd on(dd, all_of(blocks[static_cast<size_t>(j)], true));
      Bdd rest(dd, later(j + 1));
      Bdd e0(dd, bdd_and(dd, img.f, on.f));
      Bdd e(dd, bdd_and(dd, e0.f, rest.f));
      p.reset(closure(e.f, rest.f));
      if (bdd_is_false(dd, p.f)) return false;
    }
    return bdd_intersected(dd, p.f, target) != 0;
  }
};

using Assign = std::vector<int>;  // one relation (or ANY) per pair

bool agrees(const Assign &q, const Assign &m)
{
  for (size_t p = 0; p < q.size(); ++p)
    if (q[p] != ANY && q[p] != m[p]) return false;
  return true;
}

// q holds on some consistent order and only on feasible ones.
bool is_implicant(const Assign &q, const std::vector<Assign> &cons, const std::vector<bool> &feas)
{
  bool some = false;
  for (size_t k = 0; k < cons.size(); ++k)
    if (agrees(q, cons[k])) {
      if (!feas[k]) return false;
      some = true;
    }
  return some;
}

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
  for (const auto &c : cuts)
    if (c.size() > kMaxOrderedFailures) {
      StreamMgr_print_error(streams, "Error: dynamic fault trees handle cut sets of at most %d failures\n",
                            static_cast<int>(kMaxOrderedFailures));
      return 1;
    }
  Bdd init(dd, BddFsm_get_init(fsm));
  Bdd constraints(dd, BddFsm_get_state_constraints(fsm));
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
    std::vector<std::string> order_names;
    for (size_t a = 0; a < L; ++a)
      for (size_t b = a + 1; b < L; ++b) {
        pairs.emplace_back(a, b);
        order_names.push_back(undotted(names[a]) + "_#_TRUE_#_" + undotted(names[b]) + "_#_TRUE_#_" +
                              std::to_string(++order_name_counter) + "_order");
      }
    StreamMgr_print_output(streams, "\nComputing failure orderings ... ");
    StreamMgr_flush_streams(streams);
    Staged s{dd, fsm, init.f, constraints.f, target.f, fail};
    std::vector<std::vector<int>> ranks;
    ordered_partitions(L, &ranks);
    std::vector<Assign> cons;
    std::vector<bool> feas;
    for (const auto &r : ranks) {
      Assign m;
      for (const auto &p : pairs)
        m.push_back(r[p.first] < r[p.second] ? BEFORE : r[p.first] == r[p.second] ? SIMULT : AFTER);
      cons.push_back(m);
      feas.push_back(s.feasible(r));
    }
    StreamMgr_print_output(streams, "done!\n");
    // Prime implicants, fewest relations first.
    std::vector<Assign> primes;
    const size_t P = pairs.size();
    size_t total = 1;
    for (size_t p = 0; p < P; ++p) total *= 4;
    for (size_t code = 0; code < total; ++code) {
      Assign q(P);
      size_t c = code;
      for (size_t p = 0; p < P; ++p, c /= 4) q[p] = static_cast<int>((c + 3) % 4);  // ANY first
      if (!is_implicant(q, cons, feas)) continue;
      bool prime = true;
      for (size_t p = 0; p < P && prime; ++p) {
        if (q[p] == ANY) continue;
        Assign w = q;
        w[p] = ANY;
        if (is_implicant(w, cons, feas)) prime = false;
      }
      if (prime) primes.push_back(q);
    }
    std::stable_sort(primes.begin(), primes.end(), [](const Assign &x, const Assign &y) {
      return std::count(x.begin(), x.end(), ANY) > std::count(y.begin(), y.end(), ANY);
    });
    // Drop implicants whose feasible orders the others already cover.
    std::vector<Assign> kept;
    for (size_t i = 0; i < primes.size(); ++i) {
      bool covered = true;
      for (size_t k = 0; k < cons.size() && covered; ++k) {
        if (!feas[k] || !agrees(primes[i], cons[k])) continue;
        bool hit = false;
        for (size_t j = i + 1; j < primes.size() && !hit; ++j) hit = agrees(primes[j], cons[k]);
        for (const auto &m : kept)
          if (!hit) hit = agrees(m, cons[k]);
        covered = hit;
      }
      if (!covered) kept.push_back(primes[i]);
    }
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
