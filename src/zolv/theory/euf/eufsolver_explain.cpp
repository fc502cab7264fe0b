// Explanations of the E-graph: nearest common ancestors in the proof
// forest, congruences explained through their arguments (with an explicit
// work stack, since congruence chains nest as deep as the terms), conflicts
// and deductions turned into atom lists and proof nodes.
#include <sstream>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/euf/eufsolver.h"

namespace zolv::euf {

// Clears the atom set together with the cache, and the two must stay in step: a hit in d_explained
// returns at once and adds no atoms, so an entry kept from an earlier explanation would leave its
// atoms out of the new answer.
void Solver::start_explanation()
{
  d_reason_atoms.clear();
  d_explained.clear();
  d_used_congruences.clear();
  d_top_level_congruence = false;
}

// The pair is put in order before the lookup, so (a, b) and (b, a) find the same atom. The walks
// below read null as an edge made by congruence, to be explained through its arguments.
const Term* Solver::get_hyp(EqNode* a, EqNode* b) const
{
  auto it = d_asserted_pairs.find(ordered(a->term, b->term));
  return it == d_asserted_pairs.end() ? nullptr : it->second;
}

// Takes a reference on the caller's behalf, so the table keeps its own. Returns null when no proof
// is recorded for the pair.
EqProof* Solver::get_hyp_proof(EqNode* a, EqNode* b) const
{
  auto it = d_hyp_proofs.find(ordered(a->term, b->term));
  if (it == d_hyp_proofs.end() || !it->second) return nullptr;
  it->second->incr_ref();
  return it->second;
}

// An atom that is not an equality is stated as an equation with true: p becomes the hypothesis p =
// true.
EqProof* Solver::make_hyp_proof(const Term* atom)
{
  if (d_mgr->is_equality(atom->get_symbol(), nullptr)) return new EqHyp(atom->get_child(0), atom->get_child(1), atom);
  return new EqHyp(atom, d_mgr->make_true(), atom);
}

bool Solver::neq_needs_negation(const Term* atom) const
{
  return d_mgr->is_equality(atom->get_symbol(), nullptr) || is_leq(atom);
}

// Marks the path from a upwards, then climbs from b to the first marked node. Both nodes must lie
// in the same proof tree, or the climb from b runs past its root. With edges a -> p -> r and b ->
// p, it marks a and p, stops at r, and the climb from b ends at p.
EqNode* Solver::nca(EqNode* a, EqNode* b)
{
  if (a == b || !a->proof_parent) return a;
  EqNode* last = a;
  for (EqNode* n = a;; n = n->proof_parent) {
    // The node where the walk stops stays unmarked, so the climb from b tests for it separately.
    // If the walk met b itself, the climb ends at once and b is the answer.
    if (n == b || !n->proof_parent) {
      last = n;
      break;
    }
    n->mark = 1;
  }
  EqNode* c = b;
  while (!c->mark && c != last) c = c->proof_parent;
  // The marks live in the nodes, so they are wiped over the same stretch before returning; a
  // leftover mark would end a later climb too early.
  for (EqNode* n = a; n != last; n = n->proof_parent) n->mark = 0;
  return c;
}

namespace {

typedef std::pair<EqNode*, EqNode*> NodeKey;
// Orders by id so that a pair explained in one direction is found again in the other.
NodeKey node_key(EqNode* a, EqNode* b) { return a->id <= b->id ? NodeKey(a, b) : NodeKey(b, a); }

// One pending explanation: a transitivity path or a congruence.
struct Frame {
  Frame(bool c, EqNode* x, EqNode* y) : congr(c), a(x), b(y) {}
  bool congr;
  EqNode* a;
  EqNode* b;
  bool started = false;
  // transitivity: the edges, left half first, each (x, y, asserted)
  EqNode* c = nullptr;
  // The right half normally runs from b up to c, against the reading direction of the proof. Only
  // a single right edge is stored as (c, b).
  std::vector<std::pair<EqNode*, EqNode*>> steps;
  std::size_t nleft = 0;
  // One entry for each finished step, null ones included: its size is also the index of the next
  // step, which lets the frame resume after a child frame.
  std::vector<EqProof*> got;
  // congruence: the two argument cursors and the node built
  EqNode* cu = nullptr;
  EqNode* cv = nullptr;
  EqCongr* proof = nullptr;
};

}  // namespace

EqProof* Solver::explain_by_congr(EqNode* a, EqNode* b, hsh::HashSet<const Term*>& atoms)
{
  // Congruences and the paths between their arguments alternate as deep as
  // the terms nest: one loop over an explicit stack of frames, each frame
  // started (cache, marks) when it first reaches the top, in the order a
  // recursive walk would start them.
  std::vector<Frame> stack;
  stack.push_back(Frame(true, a, b));
  EqProof* result = nullptr;
  // A separate flag is needed because a finished child may deliver a null proof, as it does when
  // proofs are off.
  bool delivered = false;
  // Pops the top frame, so references to it are dead afterwards. The proof pointer is passed by
  // value and survives the pop.
  auto finish = [&](EqProof* p) {
    stack.pop_back();
    result = p;
    delivered = true;
  };
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (!f.started) {
      f.started = true;
      auto hit = d_explained.find(node_key(f.a, f.b));
      if (hit != d_explained.end()) {
        // The cache stores pointers without counting them, so a hit takes a new reference for
        // whoever receives the proof.
        finish(cache_ref(hit->second));
        continue;
      }
      if (f.congr) {
        if (d_collect_congruences) {
          d_used_congruences.push_back(ordered(f.a->term, f.b->term));
          // Overwritten by each recorded congruence, so it ends up telling whether the atom set
          // was still empty when the last one was started.
          d_top_level_congruence = atoms.empty();
        }
        if (d_proofs_enabled) f.proof = new EqCongr(f.a->term, f.b->term);
        f.cu = f.a->tail;
        f.cv = f.b->tail;
      } else {
        f.c = nca(f.a, f.b);
        // With a -> p -> c and b -> q -> c the steps become (a, p), (p, c), (b, q), (q, c), and
        // nleft is 2.
        for (EqNode* n = f.a; n != f.c; n = n->proof_parent) f.steps.emplace_back(n, n->proof_parent);
        f.nleft = f.steps.size();
        if (f.b != f.c && f.b->proof_parent == f.c) {
          f.steps.emplace_back(f.c, f.b);
        } else {
          for (EqNode* n = f.b; n != f.c; n = n->proof_parent) f.steps.emplace_back(n, n->proof_parent);
        }
      }
      delivered = false;
    }
    if (f.congr) {
      if (delivered) {
        if (f.proof) f.proof->push_arg(result);
        delivered = false;
      }
      bool pushed = false;
      while (f.cu != nil_node() && f.cv != nil_node()) {
        EqNode* u = f.cu->head;
        EqNode* v = f.cv->head;
        // Both cursors move on before a frame may be pushed, so the congruence resumes at the next
        // argument. The push can also move the vector, which makes f unusable until it is fetched
        // again.
        f.cu = f.cu->tail;
        f.cv = f.cv->tail;
        if (u == v) {
          // A null entry stands for identical arguments and keeps the proof's entries in line with
          // the argument positions.
          if (f.proof) f.proof->push_arg(nullptr);
        } else if (const Term* h = get_hyp(u, v)) {
          atoms.insert(h);
          if (f.proof) f.proof->push_arg(get_hyp_proof(u, v));
        } else {
          stack.push_back(Frame(false, u, v));
          pushed = true;
          break;
        }
      }
      if (pushed) continue;
      Frame& g = stack.back();
      d_explained[node_key(g.a, g.b)] = g.proof;
      finish(g.proof);
      continue;
    }
    // transitivity
    if (delivered) {
      f.got.push_back(result);
      delivered = false;
    }
    bool pushed = false;
    while (f.got.size() < f.steps.size()) {
      auto [x, y] = f.steps[f.got.size()];
      if (const Term* h = get_hyp(x, y)) {
        atoms.insert(h);
        // The slot is filled even with proofs off, since the size of got drives the loop.
        f.got.push_back(d_proofs_enabled ? get_hyp_proof(x, y) : nullptr);
      } else {
        stack.push_back(Frame(true, x, y));
        pushed = true;
        break;
      }
    }
    if (pushed) continue;
    Frame& g = stack.back();
    EqProof* out = nullptr;
    if (d_proofs_enabled) {
      std::size_t nright = g.steps.size() - g.nleft;
      EqProof* left = nullptr;
      EqProof* right = nullptr;
      if (g.nleft == 1) {
        left = g.got[0];
      } else if (g.nleft > 1) {
        EqTrans* t = new EqTrans(g.a->term, g.c->term);
        for (std::size_t i = 0; i < g.nleft; ++i) t->push_proof_back(g.got[i]);
        left = t;
      }
      if (nright == 1) {
        right = g.got[g.nleft];
      } else if (nright > 1) {
        EqTrans* t = new EqTrans(g.c->term, g.b->term);
        // Pushing to the front turns the right half round: (b, q), then (q, c), reads as c, q, b.
        for (std::size_t i = g.nleft; i < g.steps.size(); ++i) t->push_proof_front(g.got[i]);
        right = t;
      }
      if (left && !right) {
        out = left;
      } else if (right && !left) {
        out = right;
      } else {
        EqTrans* t = new EqTrans(g.a->term, g.b->term);
        if (left) t->push_proof_back(left);
        if (right) t->push_proof_back(right);
        out = t;
      }
    }
    d_explained[node_key(g.a, g.b)] = out;
    finish(out);
  }
  return result;
}

// Adds the asserted atoms on the path to the set and returns the proof, or null when proofs are
// off. The walk is needed in both cases, because callers take their reasons from the set.
EqProof* Solver::explain_by_trans(EqNode* a, EqNode* b, hsh::HashSet<const Term*>& atoms)
{
  // The top-level path; each congruence edge on it runs the iterative
  // driver of explain_by_congr.
  auto hit = d_explained.find(node_key(a, b));
  if (hit != d_explained.end()) return cache_ref(hit->second);
  EqNode* c = nca(a, b);
  std::vector<std::pair<EqNode*, EqNode*>> steps;
  for (EqNode* n = a; n != c; n = n->proof_parent) steps.emplace_back(n, n->proof_parent);
  std::size_t nleft = steps.size();
  if (b != c && b->proof_parent == c) {
    steps.emplace_back(c, b);
  } else {
    for (EqNode* n = b; n != c; n = n->proof_parent) steps.emplace_back(n, n->proof_parent);
  }
  std::vector<EqProof*> got;
  for (auto [x, y] : steps) {
    if (const Term* h = get_hyp(x, y)) {
      atoms.insert(h);
      got.push_back(d_proofs_enabled ? get_hyp_proof(x, y) : nullptr);
    } else {
      got.push_back(explain_by_congr(x, y, atoms));
    }
  }
  EqProof* out = nullptr;
  if (d_proofs_enabled) {
    std::size_t nright = steps.size() - nleft;
    EqProof* left = nullptr;
    EqProof* right = nullptr;
    if (nleft == 1) {
      left = got[0];
    } else if (nleft > 1) {
      EqTrans* t = new EqTrans(a->term, c->term);
      for (std::size_t i = 0; i < nleft; ++i) t->push_proof_back(got[i]);
      left = t;
    }
    if (nright == 1) {
      right = got[nleft];
    } else if (nright > 1) {
      EqTrans* t = new EqTrans(c->term, b->term);
      for (std::size_t i = nleft; i < steps.size(); ++i) t->push_proof_front(got[i]);
      right = t;
    }
    if (left && !right) {
      out = left;
    } else if (right && !left) {
      out = right;
    } else {
      // Reached when both halves have steps, and also when a == b: then there are no steps and the
      // EqTrans stays empty.
      EqTrans* t = new EqTrans(a->term, b->term);
      if (left) t->push_proof_back(left);
      if (right) t->push_proof_back(right);
      out = t;
    }
  }
  d_explained[node_key(a, b)] = out;
  return out;
}

// Tells four conflicts apart by the numeric flag and the atom: an atom refuted by two numerals,
// two numerals made equal, a disequality whose sides met, and true merged with false. An atom
// added to out here comes first, and negate_first speaks of that one. The other reasons stay in
// d_reason_atoms for the caller; out may be null when only the proof is wanted.
EqProof* Solver::conflict_proof(std::vector<const Term*>* out, bool& negate_first)
{
  const Conflict& c = d_conflict;
  EqProof* proof = nullptr;
  auto add = [&](const Term* t) {
    if (out) out->push_back(t);
  };
  if (c.numeric && c.atom) {
    EqNode* na = node_of_term(c.numeral_a, false);
    EqNode* nb = node_of_term(c.numeral_b, false);
    // A node that is the numeral itself needs no explanation, and its proof stays null.
    EqProof* pa = c.node_a != na ? explain(c.node_a, na) : nullptr;
    EqProof* pb = c.node_b != nb ? explain(c.node_b, nb) : nullptr;
    add(c.atom);
    negate_first = neq_needs_negation(c.atom);
    if (d_proofs_enabled)
      proof = new EqNumericRel(c.numeral_a, c.numeral_b, c.atom, pa, pb);
  } else if (c.numeric) {
    EqProof* p = explain(node_of_term(c.numeral_a, false), node_of_term(c.numeral_b, false));
    negate_first = false;
    if (d_proofs_enabled) proof = new EqNumericNeq(c.numeral_a, c.numeral_b, p);
  } else if (c.atom) {
    EqNode* t_root = get_true_node()->root;
    const Term* right = nullptr;
    EqProof* p;
    // If one side lies in the class of true, the atom itself is shown equal to true; otherwise its
    // two children are shown equal.
    if (t_root == c.node_a->root || t_root == c.node_b->root) {
      p = explain(node_of_term(c.atom, false), get_true_node());
      right = d_mgr->make_true();
    } else {
      p = explain(node_of_term(c.atom->get_child(0), false), node_of_term(c.atom->get_child(1), false));
    }
    add(c.atom);
    negate_first = right || d_mgr->is_equality(c.atom->get_symbol(), nullptr) || is_leq(c.atom);
    if (d_proofs_enabled) proof = new EqNeq(c.atom, p, right);
  } else {
    EqProof* p1 = explain(c.node_a, get_false_node());
    // q must be read before the set is cleared. Clearing then leaves only the reasons for the true
    // side, and emptying the cache keeps the second proof from picking up parts of p1, which is
    // released below.
    const Term* q = d_reason_atoms.empty() ? nullptr : *d_reason_atoms.begin();
    d_reason_atoms.clear();
    d_explained.clear();
    if (q) add(q);
    negate_first = true;
    EqProof* p2 = explain(c.node_a, get_true_node());
    release(p1);
    // p2 shows q's node equal to true (node_a is q's node: its edge to the
    // false node is q's own assertion), so the refutation names true as
    // its right term.
    if (d_proofs_enabled) proof = new EqNeq(q, p2, d_mgr->make_true());
  }
  return proof;
}

// Appends to out without clearing it; the atom negate_first refers to goes in ahead of the rest.
EqProof* Solver::get_conflict(std::vector<const Term*>& out, bool& negate_first)
{
  start_explanation();
  EqProof* p = conflict_proof(&out, negate_first);
  for (const Term* a : d_reason_atoms) out.push_back(a);
  return p;
}

EqProof* Solver::get_implied_reason(const Term* atom, unsigned long stamp, bool negated, std::vector<const Term*>& out,
                                    bool& negate_first)
{
  // Returns to the undo stack size at the stamp, so later assertions cannot appear in the reason.
  // They stay undone after the call.
  backtrack_at(stamp);
  return get_implied_reason(atom, negated, out, negate_first);
}

EqProof* Solver::get_implied_reason(const Term* atom, bool negated, std::vector<const Term*>& out, bool& negate_first)
{
  out.clear();
  const Symbol* s = atom->get_symbol();
  bool equality = d_mgr->is_equality(s, nullptr) || s->get_output_type() != d_mgr->get_bool_type();
  EqNode* x = equality ? node_of_term(atom->get_child(0), false) : node_of_term(atom, false);
  EqNode* y = equality ? node_of_term(atom->get_child(1), false) : get_true_node();
  start_explanation();
  if (!negated) {
    negate_first = false;
    EqProof* p = explain(x, y);
    for (const Term* a : d_reason_atoms) out.push_back(a);
    return d_proofs_enabled ? new EqNeq(atom, p, equality ? nullptr : d_mgr->make_true()) : nullptr;
  }
  if (!equality) {
    int level = d_deduction_level;
    d_deduction_level = 0;
    std::uint64_t size = d_undo.size();
    // Finds the reason by trial: asserts the atom as true, reads the resulting conflict, then
    // undoes it. The conflict has to be read before backtracking, while the merged state still
    // exists.
    assert_eq(x, get_true_node(), atom);
    EqProof* p = get_conflict(out, negate_first);
    backtrack_at(size);
    d_deduction_level = level;
    for (std::size_t i = 0; i < out.size(); ++i)
      if (out[i] == atom) {
        // The trial atom is no reason for its own negation, so the last entry takes its place. If
        // it stood first, negate_first would now describe another atom and is reset: {p, q, r}
        // without p becomes {r, q}.
        out[i] = out.back();
        out.pop_back();
        if (i == 0) negate_first = false;
        break;
      }
    return p;
  }
  negate_first = true;
  EqNode* rx = x->root;
  EqNode* ry = y->root;
  const Term* d = nullptr;
  if (!(is_numeral(rx) && is_numeral(ry) && rx != ry) && rx->diseqs) {
    DiseqRecord* r = rx->diseqs;
    do {
      // Compares roots, since the recorded node may have been merged into another class since. The
      // records form a ring, hence the stop on returning to the first.
      if (r->other->root == ry) {
        d = r->atom;
        break;
      }
      r = r->next;
    } while (r != rx->diseqs);
  }
  EqNode *u, *v;
  if (d) {
    negate_first = neq_needs_negation(d);
    if (d_mgr->is_equality(d->get_symbol(), nullptr) || is_leq(d)) {
      u = node_of_term(d->get_child(0), false);
      v = node_of_term(d->get_child(1), false);
    } else {
      u = node_of_term(d, false);
      v = get_true_node();
    }
    // Puts u on x's side. For atom a = b and a disequality between c and e, with a in c's class
    // and b in e's, the chain then reads c = a, a = b, b = e and contradicts d.
    if (u->root != rx) std::swap(u, v);
  } else {
    negate_first = false;
    // With no record, the two roots serve as the unequal numerals and no atom is negated.
    u = rx;
    v = ry;
  }
  EqTrans* chain = d_proofs_enabled ? new EqTrans(u->term, v->term) : nullptr;
  if (x != u) {
    // Runs even with proofs off, because it also collects the reason atoms.
    EqProof* p = explain(u, x);
    if (chain) chain->push_proof_back(p);
  }
  if (chain) chain->push_proof_back(make_hyp_proof(atom));
  if (y != v) {
    EqProof* p = explain(v, y);
    if (chain) chain->push_proof_back(p);
  }
  if (d) out.push_back(d);
  for (const Term* a : d_reason_atoms) out.push_back(a);
  if (!d_proofs_enabled) return nullptr;
  if (d) return new EqNeq(d, chain, nullptr);
  return new EqNumericNeq(u->term, v->term, chain);
}

EqProof* Solver::get_congruence_reason(const Term* a, const Term* b, std::vector<const Term*>& out)
{
  start_explanation();
  EqProof* p = explain(node_of_term(a, false), node_of_term(b, false));
  for (const Term* t : d_reason_atoms) out.push_back(t);
  return p;
}

// Replays the atoms above a checkpoint, builds the proof from the conflict they cause, and removes
// them again on both ways out.
EqProof* Solver::get_proof(const std::vector<const Term*>& atoms)
{
  push_checkpoint();
  auto strip = [this](const Term* t, int& count) {
    count = 0;
    while (d_mgr->get_tag(t->get_symbol()) == SymbolTag::NOT) {
      t = t->get_child(0);
      ++count;
    }
    return t;
  };
  int count;
  for (const Term* a : atoms) tell_atom(strip(a, count));
  for (const Term* a : atoms) {
    const Term* s = strip(a, count);
    // An even number of stripped negations asserts the atom as true, an odd one as false: not not
    // p gives 2 and true.
    push_constraint(s, count % 2 == 0);
  }
  if (d_consistent) {
    backtrack(1);
    std::ostringstream msg;
    msg << "ERROR in Solver::get_proof, unable to prove inconsistency!\nCONFLICT SET:\n";
    for (const Term* a : atoms) msg << a << " ";
    msg << "\n";
    throw error(msg.str());
  }
  start_explanation();
  bool negate_first = false;
  // Has to come before the backtrack, since it reads the conflict record and the proof forest of
  // the replayed atoms.
  EqProof* p = conflict_proof(nullptr, negate_first);
  backtrack(1);
  return p;
}

}  // namespace zolv::euf
