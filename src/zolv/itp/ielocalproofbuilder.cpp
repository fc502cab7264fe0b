/*
 * Turns a resolution proof into one in which pivots on mixed atoms are resolved before the unmixed
 * ones. make_ie_local finds the chains with such a pivot, splits the subproofs under them into
 * one-step nodes and goes over these from the leaves down, while do_raise swaps a mixed resolution
 * with the unmixed one that feeds it. Chains nearer the root are then rebuilt over the new
 * premises. The choices on the way read the sorted literal sets in lit_sets, so a node needs its
 * set before it is resolved. The maps hold bare pointers and created holds the references; reset
 * drops them together.
 */
#include "zolv/itp/ielocalproofbuilder.h"

#include <algorithm>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/itp/classifier.h"
#include "zolv/terms/termmanager.h"

namespace zolv::itp {

using dpll::negate;
using dpll::proof::ClauseHyp;
using dpll::proof::TheoryLemma;

namespace {

IeLocalProofBuilder::Chain* as_chain(zolv::proof::Proof* p)
{
  return dynamic_cast<IeLocalProofBuilder::Chain*>(p);
}

// Chains without steps do not come from the engine; they count as leaves.
IeLocalProofBuilder::Chain* binary_chain(zolv::proof::Proof* p)
{
  // Callers read only the front step of what they get here. That covers the whole resolution just
  // for the one-step nodes of make_binary and stitch, so a chain with more steps must go through
  // make_binary first.
  auto* c = as_chain(p);
  return c && !c->get_steps().empty() ? c : nullptr;
}

// Null for chains, for other node kinds and for a null node, so callers also use it as the test
// for a leaf that has a clause.
const dpll::Clause* clause_of(zolv::proof::Proof* p)
{
  if (auto* h = dynamic_cast<ClauseHyp*>(p)) return h->get_clause();
  if (auto* t = dynamic_cast<TheoryLemma*>(p)) return t->get_clause();
  return nullptr;
}

}  // namespace

IeLocalProofBuilder::IeLocalProofBuilder(AtomClassifier* c) : classifier(c) {}

IeLocalProofBuilder::~IeLocalProofBuilder() { reset(); }

// The maps go first because their keys are plain pointers: after the release below, a new proof
// could get an old address and inherit its entry.
void IeLocalProofBuilder::reset()
{
  lit_sets.clear();
  rewritten.clear();
  raised.clear();
  binary.clear();
  resolved.clear();
  mixed_vars.clear();
  // Premises exist before the chain that uses them, so going backwards gives up a chain before the
  // premises it was built on.
  for (auto it = created.rbegin(); it != created.rend(); ++it) dpll::proof::release(*it);
  created.clear();
}

bool IeLocalProofBuilder::contains(const LitSet& s, Lit l) { return std::binary_search(s.begin(), s.end(), l); }

// std::set_union needs both inputs sorted and its output apart from them, hence the separate
// vector. {2,5} and {5,9} give {2,5,9}, so the no-duplicates rule holds as well.
void IeLocalProofBuilder::add_all(LitSet& dst, const LitSet& src)
{
  LitSet out;
  out.reserve(dst.size() + src.size());
  std::set_union(dst.begin(), dst.end(), src.begin(), src.end(), std::back_inserter(out));
  dst.swap(out);
}

// Takes out both signs of the variable. Callers can thus merge the two premises first and cut the
// pivot afterwards: {~a,b} with {a,c} merges to {a,~a,b,c} and leaves {b,c}.
void IeLocalProofBuilder::remove_pivot(LitSet& s, Lit l)
{
  for (Lit x : {l, negate(l)}) {
    auto it = std::lower_bound(s.begin(), s.end(), x);
    if (it != s.end() && *it == x) s.erase(it);
  }
}

void IeLocalProofBuilder::set_clause_lits(Proof* n)
{
  const dpll::Clause* c = clause_of(n);
  // Returning before lits(n) is touched matters: that call would insert an empty set, and
  // has_lit_set would then take the node as done.
  if (!c) return;
  LitSet s;
  for (std::uint32_t i = 0; i < c->size(); ++i) s.push_back((*c)[i]);
  std::sort(s.begin(), s.end());
  s.erase(std::unique(s.begin(), s.end()), s.end());
  add_all(lits(n), s);
}

// Without a solver, or for a variable with no proxy term, the answer is false and the resolution
// stays where it is. The sign of the literal plays no part.
bool IeLocalProofBuilder::must_raise(Lit l)
{
  if (!classifier->solver) return false;
  // Mixedness depends on the groups only: once per variable and rewriting.
  const int v = dpll::var(l);
  auto it = mixed_vars.find(v);
  if (it != mixed_vars.end()) return (*it).second;
  const Term* t = classifier->solver->get_proxy_term(v);
  const bool mixed = t && classifier->term_is_mixed(t);
  mixed_vars[v] = mixed;
  return mixed;
}

// q must be the premise with the negation of d and r the one with d, as in stitch. The stored
// result can be q or r itself, when stitch found no resolution necessary.
IeLocalProofBuilder::Proof* IeLocalProofBuilder::res(Proof* q, Lit d, Proof* r)
{
  auto key = std::make_tuple(q, d, r);
  auto it = resolved.find(key);
  if (it != resolved.end()) return it->second;
  Proof* n = stitch(q, d, r, nullptr);
  resolved.emplace(key, n);
  return n;
}

IeLocalProofBuilder::Chain* IeLocalProofBuilder::new_res(Proof* first)
{
  // The chain counts as a user of its premise, so a premise shared by several chains has one
  // reference for each. add_step does the same for step premises.
  first->incr_ref();
  auto* n = new Chain(first);
  created.push_back(n);
  return n;
}

void IeLocalProofBuilder::add_step(Chain* n, Lit l, Proof* p)
{
  p->incr_ref();
  n->add_step(l, p);
}

// A node may first be entered as its own result and get a different one later, but once it has a
// different one it must keep it: two results for a shared premise would make its users disagree.
void IeLocalProofBuilder::set_raised(Proof* n, Proof* r)
{
  auto it = raised.find(n);
  if (it != raised.end() && (*it).second != r && (*it).second != n)
    throw error("set_raised on an already-raised proof");
  raised[n] = r;
}

IeLocalProofBuilder::Proof* IeLocalProofBuilder::get_raised(Proof* n)
{
  auto it = raised.find(n);
  return it == raised.end() ? n : (*it).second;
}

// Merges with one cursor per premise set, stepping over the pivot, and asks that each literal of n
// be met at a cursor. With l as 2, its negation as 3, p1 {3,4}, p2 {2,7} and n {4,7}, the cursors
// skip 3 and 2, then match 4 and 7. On false, stitch works the set out from the premises.
bool IeLocalProofBuilder::lit_set_contained(Proof* n, Proof* p1, Lit l, Proof* p2)
{
  const LitSet& a = lits(p1);
  const LitSet& b = lits(p2);
  const LitSet& s = lits(n);
  std::size_t i = 0, j = 0;
  for (Lit x : s) {
    if (i < a.size() && a[i] == negate(l)) ++i;
    if (j < b.size() && b[j] == l) ++j;
    if (i < a.size() && a[i] == x)
      ++i;
    else if (j < b.size() && b[j] == x)
      ++j;
    else
      return false;
  }
  return true;
}

// Resolves p1, which should hold the negation of l, with p2, which should hold l. Both need their
// literal sets beforehand: has_lit on a node without one inserts an empty set and reports the
// literal as absent. orig, if given, is the node being replaced, whose set is tried first.
IeLocalProofBuilder::Proof* IeLocalProofBuilder::stitch(Proof* p1, Lit l, Proof* p2, Proof* orig)
{
  // A premise without its side of the pivot already derives a clause contained in the resolvent,
  // so it stands in for the whole step. Callers must therefore expect to get one of their own
  // arguments back.
  if (!has_lit(p1, negate(l))) return p1;
  if (!has_lit(p2, l)) return p2;
  Chain* n = new_res(p1);
  add_step(n, l, p2);
  if (orig) {
    LitSet copy = lits(orig);
    lits(n) = copy;
    if (lit_set_contained(n, p1, l, p2)) return n;
    lits(n).clear();
  }
  LitSet s = lits(p1);
  add_all(s, lits(p2));
  remove_pivot(s, l);
  lits(n) = std::move(s);
  return n;
}

// Works from the leaves down with an explicit stack: a chain stays on it until its premises have
// sets. A shared node may be pushed twice; the second visit finds its set and drops it.
void IeLocalProofBuilder::build_lit_set(Proof* root)
{
  std::vector<Proof*> stack{root};
  while (!stack.empty()) {
    Proof* n = stack.back();
    if (has_lit_set(n)) {
      stack.pop_back();
      continue;
    }
    if (!n) throw error("unrecognized proof step");
    if (clause_of(n)) {
      stack.pop_back();
      set_clause_lits(n);
      continue;
    }
    Chain* c = as_chain(n);
    if (!c) throw error("unrecognized proof step");
    bool ready = true;
    if (!has_lit_set(c->get_first())) {
      stack.push_back(c->get_first());
      ready = false;
    }
    for (const auto& s : c->get_steps())
      if (!has_lit_set(s.second)) {
        stack.push_back(s.second);
        ready = false;
      }
    if (!ready) continue;
    stack.pop_back();
    // Replays the chain on sets. A first premise {~a,b} and a step on a with {a,c} give {b,c},
    // which is the running clause for the next step.
    LitSet cur = lits(c->get_first());
    for (const auto& s : c->get_steps()) {
      add_all(cur, lits(s.second));
      remove_pivot(cur, s.first);
    }
    lits(n) = std::move(cur);
  }
}

// Lists the chains with at least one mixed pivot, premises before their users. The map rewritten
// only serves as the visited set here.
void IeLocalProofBuilder::find_subproofs_to_rewrite(Chain* root, std::vector<Chain*>& out)
{
  std::vector<std::pair<Proof*, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    stack.pop_back();
    Chain* c = as_chain(n);
    if (!expanded) {
      if (rewritten.find(n) != rewritten.end()) continue;
      rewritten[n] = n;
      if (!c) continue;
      // The node goes back under its premises, so it is looked at again only after everything
      // above it has been handled.
      stack.push_back({n, true});
      for (auto it = c->get_steps().rbegin(); it != c->get_steps().rend(); ++it) stack.push_back({it->second, false});
      stack.push_back({c->get_first(), false});
      continue;
    }
    const auto& steps = c->get_steps();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
      if (must_raise(it->first)) {
        out.push_back(c);
        break;
      }
  }
  // make_ie_local reads an entry in this map as a finished result. Were the marks left in, its
  // walk would stop at the root and hand back the old proof.
  rewritten.clear();
}

// Splits a chain into nested one-step nodes: first, (a,p1), (b,p2) becomes a node on a over first
// and p1, which is the first premise of a node on b with p2. Each new node gets its own literal
// set, since the raising has to ask about the clauses in between.
IeLocalProofBuilder::Proof* IeLocalProofBuilder::make_binary(Proof* root)
{
  std::vector<Proof*> stack{root};
  auto mapped = [this](Proof* p) { return binary.find(p) != binary.end(); };
  while (!stack.empty()) {
    Proof* n = stack.back();
    if (mapped(n)) {
      stack.pop_back();
      continue;
    }
    Chain* c = as_chain(n);
    if (!c) {
      stack.pop_back();
      binary[n] = n;
      if (n && !has_lit_set(n)) set_clause_lits(n);
      continue;
    }
    bool ready = true;
    if (!mapped(c->get_first())) {
      stack.push_back(c->get_first());
      ready = false;
    }
    for (const auto& s : c->get_steps())
      if (!mapped(s.second)) {
        stack.push_back(s.second);
        ready = false;
      }
    if (!ready) continue;
    stack.pop_back();
    Proof* first = (*binary.find(c->get_first())).second;
    // A chain without steps derives what its first premise does, so it is replaced by that and no
    // empty node remains.
    if (c->get_steps().empty()) {
      binary[n] = first;
      continue;
    }
    Chain* b = new_res(first);
    lits(b) = lits(first);
    const auto& steps = c->get_steps();
    for (std::size_t i = 0; i < steps.size(); ++i) {
      Proof* p = (*binary.find(steps[i].second)).second;
      add_step(b, steps[i].first, p);
      LitSet s = lits(b);
      add_all(s, lits(p));
      remove_pivot(s, steps[i].first);
      lits(b) = s;
      // A further node is opened only when another step will fill it; the last one made is the
      // result.
      if (i + 1 < steps.size()) {
        Chain* next = new_res(b);
        lits(next) = std::move(s);
        b = next;
      }
    }
    binary[n] = b;
  }
  return (*binary.find(root)).second;
}

// Pushes the mixed pivot of a one-step node towards the leaves, assuming its premises have been
// raised. It is a recursion done by hand: call is the argument of a pending call, ret the result
// of the last finished one, and frames say what to do with ret on return.
IeLocalProofBuilder::Proof* IeLocalProofBuilder::do_raise(Proof* start)
{
  // Explicit frames: the depth grows with the number of resolutions a
  // pivot is pushed through.
  enum Kind { TAIL, STITCH_ONE, STITCH_TWO };
  struct Frame {
    Kind kind;
    Proof* p;
    Lit lit;
    Proof* other;  // STITCH_ONE: fixed premise; STITCH_TWO: second call
    Proof* first_result;
    bool second_done;
  };
  std::vector<Frame> frames;
  Proof* call = start;
  Proof* ret = nullptr;
  for (;;) {
    if (call) {
      Proof* p = call;
      call = nullptr;
      Chain* pc = binary_chain(p);
      auto done = raised.find(p);
      if (!pc) {
        ret = p;
      } else if (done != raised.end() && (*done).second != p) {
        // Raised before (a premise shared by two raisings): the same
        // result again, not a second, different one.
        ret = (*done).second;
      } else if (!must_raise(pc->get_steps().front().first)) {
        // A node met below a raised one is raised already; pushing its own
        // pivot up would put a plain resolution into an ie-local part.
        ret = p;
      } else {
        const Lit pivot = pc->get_steps().front().first;
        // Brings both orientations to one form: x is the premise with ~d, y the one with d, and d
        // is positive. For the pivot ~a the step premise holds ~a and the first premise a, so x is
        // the step premise and d is a.
        const Lit d = dpll::make_lit(dpll::var(pivot), false);
        const bool first_has_neg = !dpll::sign(pivot);
        Proof* x = first_has_neg ? pc->get_first() : pc->get_steps().front().second;
        Proof* y = first_has_neg ? pc->get_steps().front().second : pc->get_first();
        Chain* xc = binary_chain(x);
        Chain* yc = binary_chain(y);
        // For cases in which the result for q also serves as the result for p, with no resolution
        // below it.
        auto tail = [&](Proof* q) {
          frames.push_back({TAIL, p, 0, nullptr, nullptr, false});
          call = q;
        };
        // Raises q and then resolves the result on l with a premise the pivot does not occur in. q
        // must be the side with the negation of l.
        auto one = [&](Proof* q, Lit l, Proof* fixed) {
          frames.push_back({STITCH_ONE, p, l, fixed, nullptr, false});
          call = q;
        };
        // Raises q1, then q2, and resolves the two results on l, for a pivot that occurs in both
        // halves.
        auto two = [&](Proof* q1, Lit l, Proof* q2) {
          frames.push_back({STITCH_TWO, p, l, q2, nullptr, false});
          call = q1;
        };
        if (!xc && !yc) {
          if (x == pc->get_first()) {
            ret = p;
          } else {
            // Both premises are leaves, so there is nothing to push through; the node is only
            // turned round so that its first premise holds ~d.
            Chain* n = new_res(x);
            add_step(n, d, y);
            LitSet copy = lits(p);
            lits(n) = std::move(copy);
            ret = n;
          }
        } else if (xc && !must_raise(xc->get_steps().front().first)) {
          // x came from an unmixed pivot e, with ~e in g and e in f. The two resolutions change
          // places: d is resolved with g, f or both, and e afterwards.
          const Lit e = xc->get_steps().front().first;
          Proof* g = xc->get_first();
          Proof* f = xc->get_steps().front().second;
          const bool g_has = has_lit(g, negate(d)), f_has = has_lit(f, negate(d));
          if (g_has && f_has) {
            // If y itself holds ~e, that literal is in the clause of p anyway, so g resolved with
            // y is enough and f drops out. With e in y the same goes for f.
            if (has_lit(y, negate(e)))
              tail(res(g, d, y));
            else if (has_lit(y, e))
              tail(res(f, d, y));
            else {
              // The pivot is in both halves, so y is used twice. res keeps these nodes by key,
              // which stops the copies from multiplying where subproofs are shared.
              Proof* r1 = res(g, d, y);
              Proof* r2 = res(f, d, y);
              two(r1, e, r2);
            }
          } else if (g_has) {
            // Only g meets y. With g {~d,~e,u}, f {e,w} and y {d,z}, the first resolution gives
            // {~e,u,z} and the one on e gives {u,w,z}, the same clause as p. If y held e, f alone
            // would already lie within that clause.
            if (has_lit(y, negate(e)))
              tail(res(g, d, y));
            else if (has_lit(y, e))
              tail(f);
            else
              one(res(g, d, y), e, f);
          } else {
            // Here the running clause comes from f and holds e, so the later step is on ~e: stitch
            // wants the negation of its literal in the first argument.
            if (has_lit(y, e))
              tail(res(f, d, y));
            else if (has_lit(y, negate(e)))
              tail(g);
            else
              one(res(f, d, y), negate(e), g);
          }
        } else if (!yc) {
          ret = p;
        } else {
          // The mirror case, with the pivot going into y: h1 holds ~m and h2 holds m, and x takes
          // the part that y had above.
          const Lit m = yc->get_steps().front().first;
          Proof* h1 = yc->get_first();
          Proof* h2 = yc->get_steps().front().second;
          const bool h1_has = has_lit(h1, d), h2_has = has_lit(h2, d);
          if (h1_has && h2_has) {
            if (has_lit(x, negate(m)))
              tail(res(x, d, h1));
            else if (has_lit(x, m))
              tail(res(x, d, h2));
            else {
              Proof* r1 = res(x, d, h1);
              Proof* r2 = res(x, d, h2);
              two(r1, m, r2);
            }
          } else if (h1_has) {
            if (has_lit(x, negate(m)))
              tail(res(x, d, h1));
            else if (has_lit(x, m))
              tail(h2);
            else
              one(res(x, d, h1), m, h2);
          } else {
            if (has_lit(x, m))
              tail(res(x, d, h2));
            else if (has_lit(x, negate(m)))
              tail(h1);
            else
              one(res(x, d, h2), negate(m), h1);
          }
        }
        // A pending call means p has no result yet; its frame records one on the way back.
        if (call) continue;
        set_raised(p, ret);
      }
    }
    if (frames.empty()) return ret;
    Frame& fr = frames.back();
    // The first half is back: keep its result and raise the second before the two can be stitched.
    if (fr.kind == STITCH_TWO && !fr.second_done) {
      fr.first_result = ret;
      fr.second_done = true;
      call = fr.other;
      continue;
    }
    // Copied because pop_back ends the life of the frame that fr refers to.
    Frame done = fr;
    frames.pop_back();
    if (done.kind == STITCH_ONE)
      ret = stitch(ret, done.lit, done.other, done.p);
    else if (done.kind == STITCH_TWO)
      ret = stitch(done.first_result, done.lit, ret, done.p);
    set_raised(done.p, ret);
  }
}

// Raises from the leaves down, so that both premises of a node are finished when its own pivot is
// looked at; do_raise relies on this. The maps binary and raised last through the whole list of
// chains, so a subproof shared by two of them is converted once.
void IeLocalProofBuilder::do_make_ie_local(Chain* p)
{
  Proof* b = make_binary(p);
  std::vector<Proof*> stack{b};
  auto has_raised = [this](Proof* n) { return raised.find(n) != raised.end(); };
  while (!stack.empty()) {
    Proof* n = stack.back();
    if (has_raised(n)) {
      stack.pop_back();
      continue;
    }
    Chain* x = binary_chain(n);
    if (!x) {
      stack.pop_back();
      raised[n] = n;
      continue;
    }
    Proof* first = x->get_first();
    Proof* second = x->get_steps().front().second;
    bool ready = true;
    if (!has_raised(first)) {
      stack.push_back(first);
      ready = false;
    }
    if (!has_raised(second)) {
      stack.push_back(second);
      ready = false;
    }
    if (!ready) continue;
    stack.pop_back();
    Proof* f = get_raised(first);
    Proof* s = get_raised(second);
    const Lit d = x->get_steps().front().first;
    Proof* r;
    if (must_raise(d)) {
      r = stitch(f, d, s, x);
      // If stitch gave back a premise, the mixed resolution is gone and that premise is raised
      // already.
      if (r != f && r != s) r = do_raise(r);
    } else if (f == first && s == second) {
      r = x;
    } else {
      r = stitch(f, d, s, x);
    }
    set_raised(x, r);
  }
  rewritten[p] = get_raised(b);
}

// np[0] replaces the first premise of x and np[i+1] the premise of step i. New premises may derive
// smaller clauses than the old ones, so each step is checked against the literal sets before it is
// copied.
IeLocalProofBuilder::Proof* IeLocalProofBuilder::rebuild(Chain* x, const std::vector<Proof*>& np)
{
  // If no premise has a set, the steps are copied unchecked; if one has, the others get theirs
  // too, as the checks below need both sides.
  bool tracking = false;
  for (Proof* q : np) tracking = tracking || has_lit_set(q);
  if (tracking)
    for (Proof* q : np) build_lit_set(q);
  Chain* n = new_res(np[0]);
  if (tracking) lits(n) = lits(np[0]);
  const auto& steps = x->get_steps();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Lit c = steps[i].first;
    Proof* p = np[i + 1];
    if (!tracking) {
      add_step(n, c, p);
      continue;
    }
    // The running clause has already lost this pivot, so the step has nothing to remove and is
    // left out.
    if (!has_lit(n, negate(c))) continue;
    // The premise has lost the pivot, so it alone derives enough and the chain starts again from
    // it. A running clause {~a,u} meeting {v} on a continues as {v}. The abandoned node stays in
    // created until reset.
    if (!has_lit(p, c)) {
      n = new_res(p);
      lits(n) = lits(p);
      continue;
    }
    add_step(n, c, p);
    LitSet s = lits(n);
    add_all(s, lits(p));
    remove_pivot(s, c);
    lits(n) = std::move(s);
  }
  // If all steps fell away, the bare premise is returned, not an empty chain.
  return n->get_steps().empty() ? n->get_first() : n;
}

// Clears the state of an earlier call first, as the groups and thus the mixed variables may have
// changed. A root without mixed pivots comes back unchanged, with the reference due to the caller.
IeLocalProofBuilder::Proof* IeLocalProofBuilder::make_ie_local(Chain* root)
{
  reset();
  std::vector<Chain*> list;
  // Only atoms of no group can be mixed: when no variable of the engine is
  // one, no step needs raising and the proof walk is spared.
  bool any = false;
  if (classifier->solver)
    for (int v = 0, n = classifier->solver->num_vars(); v < n && !any; ++v)
      any = !classifier->has_atom(v) && must_raise(dpll::make_lit(v, false));
  if (any) find_subproofs_to_rewrite(root, list);
  if (list.empty()) {
    root->incr_ref();
    return root;
  }
  // The list has premises before users, so later chains find the subproofs they share with earlier
  // ones in the maps.
  for (Chain* c : list) do_make_ie_local(c);
  std::vector<Proof*> stack{root};
  auto entry = [this](Proof* p) -> Proof* {
    auto it = rewritten.find(p);
    return it == rewritten.end() ? nullptr : (*it).second;
  };
  std::vector<Proof*> premises;
  while (!stack.empty()) {
    Proof* n = stack.back();
    // Chains handled above have an entry already, so this walk stops at them and rebuilds only
    // what lies between them and the root.
    if (entry(n)) {
      stack.pop_back();
      continue;
    }
    if (n && clause_of(n)) {
      stack.pop_back();
      rewritten[n] = n;
      continue;
    }
    Chain* x = as_chain(n);
    if (!x) throw error("unrecognized proof rule");
    bool ready = true;
    if (!entry(x->get_first())) {
      stack.push_back(x->get_first());
      ready = false;
    }
    for (const auto& s : x->get_steps())
      if (!entry(s.second)) {
        stack.push_back(s.second);
        ready = false;
      }
    if (!ready) continue;
    stack.pop_back();
    premises.clear();
    premises.push_back(entry(x->get_first()));
    bool same = premises.back() == x->get_first();
    for (const auto& s : x->get_steps()) {
      premises.push_back(entry(s.second));
      same = same && premises.back() == s.second;
    }
    // A chain whose premises are all unchanged is kept, so those parts are shared with the input
    // proof.
    rewritten[n] = same ? n : rebuild(x, premises);
  }
  Proof* result = entry(root);
  // The caller's reference must come before reset, which gives up the builder's own and could
  // otherwise free the result.
  result->incr_ref();
  reset();
  return result;
}

void IeLocalProofBuilder::write_lit(std::ostream& out, Lit l, bool lemma)
{
  DpllSolver* d = classifier->solver;
  const Term* t = d ? d->get_proxy_term(dpll::var(l)) : nullptr;
  if (!t) {
    // Without a term the variable number is printed: the negative literal of variable 7 comes out
    // as <~7>.
    out << "<" << (dpll::sign(l) ? "~" : "") << dpll::var(l) << ">";
    return;
  }
  if (dpll::sign(l)) out << "!";
  if (lemma)
    out << outshallowterm{d->get_term_manager(), t};
  else
    out << d->get_term_manager()->to_shallow_str_literal(t);
}

void IeLocalProofBuilder::log_proof(Proof* root, int indent, std::ostream& out)
{
  hsh::HashMap<Proof*, int> numbers;
  int counter = 1;
  struct Frame {
    Proof* n;
    int depth;
    std::size_t next;  // steps of a chain written so far
  };
  std::vector<Frame> stack{{root, indent, 0}};
  while (!stack.empty()) {
    Frame& fr = stack.back();
    Chain* c = as_chain(fr.n);
    if (c && fr.next > 0) {
      // Back from a premise: the next step, or the end of the chain.
      const auto& steps = c->get_steps();
      // next is 0 for a node not written yet and 1 once its first premise has been pushed, so the
      // step due is at next - 1; past the last one the bracket is closed.
      if (fr.next - 1 < steps.size()) {
        const Lit l = steps[fr.next - 1].first;
        Proof* p = steps[fr.next - 1].second;
        // Depth and counter are dealt with before the push, which may move the stack's storage and
        // leave fr dangling.
        int depth = fr.depth + 1;
        ++fr.next;
        out << " [";
        DpllSolver* d = classifier->solver;
        const Term* t = d ? d->get_proxy_term(dpll::var(l)) : nullptr;
        if (t)
          out << d->get_term_manager()->to_shallow_str_literal(t);
        else
          out << "<" << (dpll::sign(l) ? "~" : "") << dpll::var(l) << ">";
        out << "]\n" << std::flush;
        stack.push_back({p, depth, 0});
      } else {
        out << ")" << std::flush;
        stack.pop_back();
      }
      continue;
    }
    Proof* n = fr.n;
    const int depth = fr.depth;
    // A negative indent is cut to 0, since the cast would turn it into a huge length.
    out << std::string(static_cast<std::size_t>(std::max(depth, 0)), ' ');
    auto it = numbers.find(n);
    if (it != numbers.end()) {
      out << "#" << (*it).second << std::flush;
      stack.pop_back();
      continue;
    }
    // The counter is raised before use, so the root is number 2.
    numbers[n] = ++counter;
    out << "@" << counter;
    if (c) {
      out << "(RES:\n" << std::flush;
      fr.next = 1;
      stack.push_back({c->get_first(), depth + 1, 0});
      continue;
    }
    stack.pop_back();
    const bool lemma = dynamic_cast<TheoryLemma*>(n) != nullptr;
    const dpll::Clause* cl = clause_of(n);
    if (!cl) {
      out << "(PROOF: " << static_cast<const void*>(n) << ")" << std::flush;
      continue;
    }
    out << (lemma ? "(TLEMMA: " : "(HYP: ");
    for (std::uint32_t i = 0; i < cl->size(); ++i) {
      write_lit(out, (*cl)[i], lemma);
      out << " ";
    }
    out << ")" << std::flush;
  }
  out << std::endl;
}

}  // namespace zolv::itp
