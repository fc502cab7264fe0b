// A small proof-producing SAT solver for the tests of the interpolation
// engines: CDCL with two watched literals, first-UIP learning, phase saving
// and Luby restarts, logging every learnt clause as a linear resolution
// chain. Assumptions become unit leaves of the proof, so the proof of an
// unsatisfiable search always derives the empty clause. Proof nodes are
// numbered from 1; 0 means none. With proofs off it answers no proof (the
// root 0), as a backend without proof generation would.
//
// Also a factory of these solvers and an independent checker that replays
// a proof against the clauses given to the solver.
#ifndef QORVY_TESTS_SUPPORT_PROOF_SAT_H
#define QORVY_TESTS_SUPPORT_PROOF_SAT_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pelkor/satsolver.h"

namespace qorvy_test {

// Clauses enter through add_clause as proof leaves, and solve searches under assumptions, adding
// each learnt clause along with the chain that derives it. Learnt clauses come from stored clauses
// and level-0 units, never from assumption leaves, so they stay valid for later calls with other
// assumptions. Assumptions enter a proof only through analyze_final, whose chain becomes the root
// of that one call. Every return from solve leaves the trail at level 0, which add_clause relies
// on when it reads current values as permanent facts. Variables count from 1 and the per-variable
// arrays from 0, hence the many abs(l) - 1.
class ProofSat : public pelkor::SatSolver {
 public:
  typedef pelkor::SatLit Lit;

  // Either a leaf with its literals or a chain, told apart by res. A chain starts from the child
  // of entry 0, whose pivot is the unused 0, and resolves the running clause with each later child
  // on the variable of its pivot.
  struct Node {
    bool res = false;
    std::vector<Lit> lits;                                 // leaf
    std::vector<std::pair<Lit, uint64_t>> chain;           // (pivot, child)
  };

  explicit ProofSat(bool proofs = true) : proofs_(proofs) {}

  int32_t new_var() override
  {
    ++nvars_;
    assign_.push_back(0);
    level_.push_back(0);
    reason_.push_back(-1);
    activity_.push_back(0);
    phase_.push_back(false);
    unit_proof_.push_back(0);
    seen_.push_back(0);
    // Two lists per variable, one for each sign; see widx.
    watches_.resize(2 * static_cast<size_t>(nvars_));
    return nvars_;
  }

  void add_clause(const std::vector<Lit> &clause) override
  {
    // Recorded raw, before any check or removal of duplicates, which is why replay_proof compares
    // clauses as sets.
    inputs.push_back(clause);
    std::vector<Lit> c;
    for (Lit l : clause) {
      if (l == 0 || std::abs(l) > nvars_) throw std::invalid_argument("proof_sat: literal of no variable");
      if (std::find(c.begin(), c.end(), l) != c.end()) continue;
      if (std::find(c.begin(), c.end(), -l) != c.end()) return;  // tautology
      c.push_back(l);
    }
    // The leaf is made even once the solver has failed, so proof numbers go on growing with each
    // clause that is no tautology.
    const uint64_t leaf = new_leaf(c);
    if (!ok_) return;
    if (c.empty()) {
      fail(leaf);
      return;
    }
    // Unassigned literals first, then true ones, then false ones.
    std::stable_sort(c.begin(), c.end(), [&](Lit a, Lit b) { return rank(a) < rank(b); });
    const int ci = static_cast<int>(clauses_.size());
    // Unit clauses are stored too, though unwatched, because enqueue and the proofs refer to a
    // reason by its clause index.
    clauses_.push_back({c, leaf});
    if (c.size() >= 2) {
      watch(ci);
    }
    // The trail is at level 0 here, so a true literal satisfies the clause for good.
    if (value(c[0]) == 1) return;
    // The sort puts false literals last: when the second one is false, so are all after it, and
    // the first is implied.
    if (value(c[0]) == 0 && (c.size() == 1 || value(c[1]) == -1)) {
      enqueue(c[0], ci);
      return;
    }
    // The first literal is false only if all are, so the clause is refuted by the unit proofs of
    // its literals.
    if (value(c[0]) == -1) fail(level0_chain(leaf, c));
  }

  // The solver eliminates no variables and does no preprocessing, so there is nothing to freeze.
  void set_frozen(int32_t, bool) override {}
  void set_all_frozen(bool) override {}
  void preprocess() override {}
  void push() override { throw std::logic_error("proof_sat: no push"); }
  void pop() override { throw std::logic_error("proof_sat: no pop"); }

  // Searches until a full assignment (true) or a refutation (false). The core stays empty when the
  // clauses are unsatisfiable without any assumption.
  bool solve(const std::vector<Lit> &assumptions) override
  {
    ++num_solves;
    root_ = 0;
    core_.clear();
    model_.clear();
    for (Lit a : assumptions)
      if (a == 0 || std::abs(a) > nvars_) throw std::invalid_argument("proof_sat: assumption of no variable");
    // A failure at level 0 is permanent: later calls return the same root without searching.
    if (!ok_) {
      root_ = fail_root_;
      return false;
    }
    last_assumptions = assumptions;
    int restart = 0;
    // The budget is compared with the running total of conflicts. With luby giving 1, 1, 2,
    // restarts fall due at 64, 128 and 256 conflicts if each is taken on time; it is checked only
    // when propagation ends without a conflict, so one may come later.
    uint64_t budget = luby(restart) * 64;
    uint64_t conflicts = 0;
    for (;;) {
      const int confl = propagate();
      if (confl >= 0) {
        ++conflicts;
        // With no decision left to undo, the conflict refutes the clauses themselves.
        if (decision_level() == 0) {
          fail(level0_chain(clauses_[static_cast<size_t>(confl)].proof, clauses_[static_cast<size_t>(confl)].lits));
          root_ = fail_root_;
          return false;
        }
        analyze(confl);
        continue;
      }
      if (conflicts >= budget) {
        // This also drops the assumption levels; the loop below enters them again in order.
        backtrack(0);
        budget = conflicts + luby(++restart) * 64;
        continue;
      }
      // Assumptions first, one level each.
      Lit next = 0;
      while (decision_level() < static_cast<int>(assumptions.size())) {
        const Lit a = assumptions[static_cast<size_t>(decision_level())];
        if (value(a) == 1) {
          // An assumption that already holds still gets a level, an empty one, so that level i + 1
          // always belongs to assumption i and the index above stays right.
          trail_lim_.push_back(static_cast<int>(trail_.size()));
        } else if (value(a) == -1) {
          // Must run before the backtrack, since it reads the trail and the reasons.
          analyze_final(a);
          backtrack(0);
          return false;
        } else {
          next = a;
          break;
        }
      }
      if (next == 0) next = pick();
      // No unassigned variable is left and propagation found no conflict, so the assignment is a
      // model. It is copied before backtrack clears it.
      if (next == 0) {
        model_ = assign_;
        backtrack(0);
        return true;
      }
      trail_lim_.push_back(static_cast<int>(trail_.size()));
      enqueue(next, -1);
    }
  }

  // Reads the model saved by the last solve. Undefined for literal 0, after an unsatisfiable call
  // and for variables made since that call.
  pelkor::SatValue get_model_value(Lit l) override
  {
    const int v = std::abs(l);
    if (l == 0 || v > static_cast<int>(model_.size()) || model_[static_cast<size_t>(v - 1)] == 0)
      return pelkor::SatValue_Undef;
    const bool t = (model_[static_cast<size_t>(v - 1)] > 0) == (l > 0);
    return t ? pelkor::SatValue_True : pelkor::SatValue_False;
  }

  void get_unsat_core(pelkor::SatLitSet &core) override
  {
    for (Lit l : core_) core.insert(l);
  }

  // Turning proofs off hides only the root; the nodes are logged all the same.
  uint64_t get_unsat_proof() override { return proofs_ ? root_ : 0; }
  bool proof_is_res(uint64_t id) override { return node(id).res; }
  size_t proof_size(uint64_t id) override
  {
    const Node &n = node(id);
    return n.res ? n.chain.size() : n.lits.size();
  }
  Lit proof_lit(uint64_t id, size_t i) override { return node(id).lits.at(i); }
  bool proof_res(uint64_t id, size_t i, Lit &pivot, uint64_t &child) override
  {
    const Node &n = node(id);
    if (!n.res || i >= n.chain.size()) return false;
    // Entry 0 has no pivot, so the caller's variable is left untouched.
    if (i > 0) pivot = n.chain[i].first;
    child = n.chain[i].second;
    return true;
  }

  // The reference points into a growing vector: adding a clause or solving again may invalidate
  // it.
  const Node &node(uint64_t id) const
  {
    if (id == 0 || id > nodes_.size()) throw std::out_of_range("proof_sat: no proof node");
    return nodes_[id - 1];
  }
  // The literal's unit leaf of an assumption, if one was made.
  bool is_assumption_leaf(uint64_t id) const
  {
    for (const auto &p : assumption_leaf_)
      if (p.second == id) return true;
    return false;
  }

  // Every clause given to add_clause, as given.
  std::vector<std::vector<Lit>> inputs;
  // Overwritten by later searches, so a proof that uses assumptions has to be replayed before the
  // next solve.
  std::vector<Lit> last_assumptions;
  uint64_t num_solves = 0;

 private:
  struct Clause {
    std::vector<Lit> lits;
    uint64_t proof;
  };

  // The Luby sequence counted from 0: 1, 1, 2, 1, 1, 2, 4. The first loop finds the smallest block
  // of size 2^k - 1 that holds x, the second descends into sub-blocks until x is the last place of
  // one. For x = 2 the block has size 3 and x is its last place, giving 2.
  static uint64_t luby(int x)
  {
    int size = 1, seq = 0;
    while (size < x + 1) {
      seq++;
      size = 2 * size + 1;
    }
    while (size - 1 != x) {
      size = (size - 1) >> 1;
      seq--;
      x = x % size;
    }
    return uint64_t(1) << seq;
  }

  uint64_t new_leaf(const std::vector<Lit> &c)
  {
    Node n;
    n.lits = c;
    nodes_.push_back(std::move(n));
    return nodes_.size();
  }
  uint64_t new_chain(std::vector<std::pair<Lit, uint64_t>> chain)
  {
    // A chain without a resolution step is its start clause, so no node is added. A unit clause
    // with leaf 7 thus gives its variable the unit proof 7.
    if (chain.size() == 1) return chain[0].second;
    Node n;
    n.res = true;
    n.chain = std::move(chain);
    nodes_.push_back(std::move(n));
    return nodes_.size();
  }
  // One leaf per literal, kept across calls, so proofs of different searches share it.
  uint64_t assumption_leaf(Lit a)
  {
    auto it = assumption_leaf_.find(a);
    if (it != assumption_leaf_.end()) return it->second;
    const uint64_t id = new_leaf({a});
    assumption_leaf_[a] = id;
    return id;
  }

  int rank(Lit l) const
  {
    const int v = value(l);
    return v == 0 ? 0 : v == 1 ? 1 : 2;
  }
  // Literals 1, -1, 2, -2 map to 0, 1, 2, 3.
  size_t widx(Lit l) const { return 2 * static_cast<size_t>(std::abs(l) - 1) + (l < 0 ? 1 : 0); }
  int value(Lit l) const
  {
    const int a = assign_[static_cast<size_t>(std::abs(l) - 1)];
    return l > 0 ? a : -a;
  }
  int decision_level() const { return static_cast<int>(trail_lim_.size()); }
  int &lvl(Lit l) { return level_[static_cast<size_t>(std::abs(l) - 1)]; }

  void watch(int ci)
  {
    const Clause &c = clauses_[static_cast<size_t>(ci)];
    // Filed under the negation of the watched literal, so that propagate finds under a newly true
    // p just the clauses watching -p.
    watches_[widx(-c.lits[0])].push_back(ci);
    watches_[widx(-c.lits[1])].push_back(ci);
  }

  // The resolution of a clause (leaf or chain id) false at level 0 with the
  // unit proofs of all its literals: the empty clause.
  uint64_t level0_chain(uint64_t start, const std::vector<Lit> &lits)
  {
    std::vector<std::pair<Lit, uint64_t>> chain{{0, start}};
    for (Lit l : lits) chain.push_back({-l, unit_proof_[static_cast<size_t>(std::abs(l) - 1)]});
    return new_chain(std::move(chain));
  }
  void fail(uint64_t root)
  {
    ok_ = false;
    fail_root_ = root;
  }

  // Makes l true; the caller ensures it is unassigned. A reason of -1 marks a decision.
  void enqueue(Lit l, int reason)
  {
    const size_t v = static_cast<size_t>(std::abs(l) - 1);
    assign_[v] = l > 0 ? 1 : -1;
    level_[v] = decision_level();
    reason_[v] = reason;
    trail_.push_back(l);
    // At level 0 the unit proof is built at once. The other literals of the reason were made false
    // earlier at level 0, so their own unit proofs exist already.
    if (decision_level() == 0) {
      if (reason < 0) throw std::logic_error("proof_sat: decision at level 0");
      const Clause &c = clauses_[static_cast<size_t>(reason)];
      std::vector<std::pair<Lit, uint64_t>> chain{{0, c.proof}};
      for (Lit x : c.lits)
        if (x != l) chain.push_back({-x, unit_proof_[static_cast<size_t>(std::abs(x) - 1)]});
      unit_proof_[v] = new_chain(std::move(chain));
    }
  }

  // Returns the index of a clause with all literals false, or -1 at the fixpoint. The list is
  // compacted in place: i reads, j writes back the clauses that keep watching -p.
  int propagate()
  {
    while (qhead_ < trail_.size()) {
      const Lit p = trail_[qhead_++];
      std::vector<int> &ws = watches_[widx(p)];
      size_t i = 0, j = 0;
      while (i < ws.size()) {
        const int ci = ws[i++];
        std::vector<Lit> &c = clauses_[static_cast<size_t>(ci)].lits;
        // Puts the false watch in place 1, so place 0 holds the other watch, the one that may be
        // implied.
        if (c[0] == -p) std::swap(c[0], c[1]);
        if (value(c[0]) == 1) {
          ws[j++] = ci;
          continue;
        }
        bool moved = false;
        for (size_t k = 2; k < c.size(); k++) {
          if (value(c[k]) != -1) {
            std::swap(c[1], c[k]);
            // The new watch is not false, so this is never the list being walked and ws stays
            // valid.
            watches_[widx(-c[1])].push_back(ci);
            moved = true;
            break;
          }
        }
        if (moved) continue;
        ws[j++] = ci;
        if (value(c[0]) == -1) {
          while (i < ws.size()) ws[j++] = ws[i++];
          ws.resize(j);
          // Pending literals are skipped; after a conflict the solver either fails for good or
          // backtracks, which sets the queue head again.
          qhead_ = trail_.size();
          return ci;
        }
        enqueue(c[0], ci);
      }
      ws.resize(j);
    }
    return -1;
  }

  void bump(Lit l)
  {
    double &a = activity_[static_cast<size_t>(std::abs(l) - 1)];
    a += inc_;
    if (a > 1e100) {
      // Scaling the activities and the increment alike avoids overflow and keeps their order.
      for (double &x : activity_) x *= 1e-100;
      inc_ *= 1e-100;
    }
  }

  // A linear scan for the unassigned variable of highest activity; ties go to the lowest number. A
  // variable never assigned before is first tried false.
  Lit pick()
  {
    int best = 0;
    double act = -1;
    for (int v = 1; v <= nvars_; v++) {
      if (assign_[static_cast<size_t>(v - 1)] != 0) continue;
      if (activity_[static_cast<size_t>(v - 1)] > act) {
        act = activity_[static_cast<size_t>(v - 1)];
        best = v;
      }
    }
    if (best == 0) return 0;
    return phase_[static_cast<size_t>(best - 1)] ? best : -best;
  }

  void backtrack(int to)
  {
    if (decision_level() <= to) return;
    // The trail length at the moment level to + 1 was opened; everything from there on is undone.
    const size_t lim = static_cast<size_t>(trail_lim_[static_cast<size_t>(to)]);
    for (size_t i = trail_.size(); i > lim; i--) {
      const Lit l = trail_[i - 1];
      const size_t v = static_cast<size_t>(std::abs(l) - 1);
      phase_[v] = l > 0;
      assign_[v] = 0;
      reason_[v] = -1;
    }
    trail_.resize(lim);
    trail_lim_.resize(static_cast<size_t>(to));
    qhead_ = lim;
  }

  // Resolves the conflict backwards along the trail until one literal of the current level is
  // left, then learns the clause, jumps back and asserts it. With 1 decided, (-1 2), (-1 3) and
  // conflict (-2 -3), it resolves on 3, then on 2, and learns (-1). Needs a level above 0.
  void analyze(int confl)
  {
    std::vector<std::pair<Lit, uint64_t>> chain{{0, clauses_[static_cast<size_t>(confl)].proof}};
    // Place 0 is kept for the asserting literal. Literals false at level 0 go to zero: they are
    // left out of the learnt clause, but the proof still has to resolve them away.
    std::vector<Lit> learnt{0}, zero;
    std::vector<size_t> marked;
    int path = 0;
    const int dl = decision_level();
    auto take = [&](const std::vector<Lit> &c, Lit skip) {
      for (Lit q : c) {
        if (q == skip) continue;
        const size_t v = static_cast<size_t>(std::abs(q) - 1);
        if (seen_[v]) continue;
        seen_[v] = 1;
        marked.push_back(v);
        bump(q);
        if (level_[v] == dl)
          path++;
        else if (level_[v] > 0)
          learnt.push_back(q);
        else
          zero.push_back(q);
      }
    };
    take(clauses_[static_cast<size_t>(confl)].lits, 0);
    size_t idx = trail_.size();
    Lit p = 0;
    for (;;) {
      do {
        p = trail_[--idx];
      } while (!seen_[static_cast<size_t>(std::abs(p) - 1)]);
      // path counts the marked literals of this level not yet visited. The decision is the
      // earliest of them, so the loop stops before it would need a reason for it.
      if (--path == 0) break;
      const int r = reason_[static_cast<size_t>(std::abs(p) - 1)];
      chain.push_back({p, clauses_[static_cast<size_t>(r)].proof});
      take(clauses_[static_cast<size_t>(r)].lits, p);
    }
    for (Lit q : zero) chain.push_back({-q, unit_proof_[static_cast<size_t>(std::abs(q) - 1)]});
    for (size_t v : marked) seen_[v] = 0;
    learnt[0] = -p;
    // Raising the increment has the effect of decaying all older activity.
    inc_ *= 1.05;
    // Second watch: the literal of the highest level below dl.
    int back = 0;
    for (size_t i = 1; i < learnt.size(); i++) {
      if (lvl(learnt[i]) > lvl(learnt[1])) std::swap(learnt[1], learnt[i]);
    }
    // A unit clause jumps to level 0, where enqueue gives it a unit proof.
    if (learnt.size() > 1) back = lvl(learnt[1]);
    const uint64_t proof = new_chain(std::move(chain));
    backtrack(back);
    const int ci = static_cast<int>(clauses_.size());
    clauses_.push_back({learnt, proof});
    if (learnt.size() >= 2) watch(ci);
    enqueue(learnt[0], ci);
  }

  // The assumption a is false: a chain from the unit leaf (a) to the empty
  // clause through the reasons and the leaves of the assumptions used.
  void analyze_final(Lit a)
  {
    std::vector<std::pair<Lit, uint64_t>> chain{{0, assumption_leaf(a)}};
    std::vector<Lit> zero;
    std::vector<size_t> marked;
    // The core collects negated assumptions. With 5 and -5 both assumed, in that order, it becomes
    // 5 and -5.
    core_.push_back(-a);
    auto mark = [&](Lit q) {
      const size_t v = static_cast<size_t>(std::abs(q) - 1);
      if (seen_[v]) return;
      seen_[v] = 1;
      marked.push_back(v);
      if (level_[v] == 0) zero.push_back(q);
    };
    mark(-a);
    // Walking from the newest literal back means a reason is resolved in before the literals it
    // depends on come up.
    for (size_t idx = trail_.size(); idx > 0; idx--) {
      const Lit x = trail_[idx - 1];
      const size_t v = static_cast<size_t>(std::abs(x) - 1);
      if (!seen_[v] || level_[v] == 0) continue;
      const int r = reason_[v];
      if (r < 0) {
        // A decision below the assumption levels is an assumption.
        chain.push_back({x, assumption_leaf(x)});
        core_.push_back(-x);
      } else {
        chain.push_back({x, clauses_[static_cast<size_t>(r)].proof});
        for (Lit q : clauses_[static_cast<size_t>(r)].lits)
          if (q != x) mark(q);
      }
    }
    for (Lit q : zero) chain.push_back({-q, unit_proof_[static_cast<size_t>(std::abs(q) - 1)]});
    for (size_t v : marked) seen_[v] = 0;
    root_ = new_chain(std::move(chain));
  }

  bool proofs_;
  bool ok_ = true;
  uint64_t fail_root_ = 0;
  uint64_t root_ = 0;
  int nvars_ = 0;
  double inc_ = 1;
  std::vector<int> assign_, level_, reason_;
  std::vector<double> activity_;
  std::vector<bool> phase_;
  std::vector<uint64_t> unit_proof_;
  std::vector<uint8_t> seen_;
  std::vector<std::vector<int>> watches_;
  std::vector<Clause> clauses_;
  std::vector<Lit> trail_;
  std::vector<int> trail_lim_;
  size_t qhead_ = 0;
  std::vector<Node> nodes_;
  std::map<Lit, uint64_t> assumption_leaf_;
  std::vector<int> model_;
  std::vector<Lit> core_;
};

// Proof-producing solvers of the tests (and, with proofs off, solvers that
// answer the proof root 0). Plain solvers are asked of the named backend by
// the engines themselves.
class ProofSatFactory : public pelkor::SatSolverFactory {
 public:
  explicit ProofSatFactory(bool proofs = true) : proofs_(proofs) {}
  // The flag is ignored, and the factory keeps no pointer to the solver it returns.
  pelkor::SatSolver *new_satsolver(bool) override
  {
    ++made;
    return new ProofSat(proofs_);
  }
  int made = 0;

 private:
  bool proofs_;
};

// Replays the proof rooted at id: every leaf is one of the given clauses
// (as a set) or the unit of an assumption, every chain step resolves on a
// variable the two sides hold with opposite signs, and the root is the
// empty clause. Empty text when it checks, else why not.
inline std::string replay_proof(const ProofSat &s, uint64_t root)
{
  typedef ProofSat::Lit Lit;
  std::set<std::vector<Lit>> inputs;
  for (const auto &c : s.inputs) {
    std::vector<Lit> x(c);
    std::sort(x.begin(), x.end());
    x.erase(std::unique(x.begin(), x.end()), x.end());
    inputs.insert(x);
  }
  std::set<Lit> assumed(s.last_assumptions.begin(), s.last_assumptions.end());
  // Clauses already derived, by node. The stack replaces recursion: a node stays on it until all
  // its children are here, and shared nodes are derived once.
  std::map<uint64_t, std::set<Lit>> memo;
  std::vector<uint64_t> stack{root};
  while (!stack.empty()) {
    const uint64_t id = stack.back();
    if (memo.count(id)) {
      stack.pop_back();
      continue;
    }
    // Throws for an id that names no node, so the root 0 raises an exception instead of returning
    // a text.
    const ProofSat::Node &n = s.node(id);
    if (!n.res) {
      std::vector<Lit> x(n.lits);
      std::sort(x.begin(), x.end());
      // Both tests are needed: leaves outlive their search, and a literal assumed now may also
      // occur in other leaves.
      const bool unit_assumption = x.size() == 1 && assumed.count(x[0]) && s.is_assumption_leaf(id);
      if (!inputs.count(x) && !unit_assumption) return "leaf " + std::to_string(id) + " is no input clause";
      memo[id] = std::set<Lit>(x.begin(), x.end());
      stack.pop_back();
      continue;
    }
    bool pending = false;
    for (const auto &e : n.chain)
      if (!memo.count(e.second)) {
        stack.push_back(e.second);
        pending = true;
      }
    if (pending) continue;
    std::set<Lit> r = memo[n.chain[0].second];
    for (size_t i = 1; i < n.chain.size(); i++) {
      const Lit p = std::abs(n.chain[i].first);
      const std::set<Lit> &c = memo[n.chain[i].second];
      // The sign of the stored pivot is not looked at, only its variable.
      const bool pos = r.count(p) && c.count(-p), neg = r.count(-p) && c.count(p);
      if (!pos && !neg) return "step " + std::to_string(i) + " of node " + std::to_string(id) + " has no pivot";
      // Resolving {1, 2} with {-1, 3} on 1 leaves {2, 3}.
      r.erase(p);
      r.erase(-p);
      for (Lit l : c)
        if (std::abs(l) != p) r.insert(l);
    }
    memo[id] = r;
    stack.pop_back();
  }
  if (!memo[root].empty()) return "the root is no empty clause";
  return "";
}

}  // namespace qorvy_test

#endif
