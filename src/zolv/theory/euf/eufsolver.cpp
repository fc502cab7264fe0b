// The E-graph's nodes, merging, disequalities, deductions and queries.
// Node making and merging are iterative: user terms may nest arbitrarily
// deep.
#include "zolv/theory/euf/eufsolver.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/utils/qnumber.h"

namespace zolv::euf {

namespace {

// The empty argument list, shared by every E-graph and never changed.
EqNode make_nil()
{
  EqNode n{};
  n.class_id = 0;
  n.id = 0;
  n.kind = EqNode::CONS;
  n.class_size = 1;
  n.head = nullptr;
  n.tail = nullptr;
  n.term = nullptr;
  return n;
}

EqNode s_nil_storage = make_nil();

// The self-links need the final address of s_nil_storage, so they cannot be set on the local copy
// inside make_nil. Definition order within this file makes the storage ready before this
// constructor runs.
struct NilInit {
  NilInit()
  {
    s_nil_storage.root = &s_nil_storage;
    s_nil_storage.next_in_class = &s_nil_storage;
    s_nil_storage.leader = &s_nil_storage;
  }
} s_nil_init;

}  // namespace

EqNode* nil_node() { return &s_nil_storage; }

static EqNode* const s_nil = &s_nil_storage;

std::ostream& operator<<(std::ostream& out, const EqNode* n)
{
  // Iterative over the argument list; the heads of CONS cells are printed
  // in full through the term printer.
  if (!n || n == s_nil) return out;
  out << "(" << static_cast<const void*>(n) << ")[" << n->class_id << "]";
  switch (n->kind) {
    case EqNode::SYMB: out << "(SYMB: " << static_cast<std::int32_t>(n->symbol_key & 0xffffffff) << ")"; break;
    case EqNode::TERM: out << "(TERM: " << n->term << ")"; break;
    default: {
      int open = 0;
      const EqNode* c = n;
      while (c && c != s_nil) {
        // The address of the first cell was already written above, so only later cells print
        // theirs. One parenthesis per cell stays open and is closed at the end: a list of two
        // cells ends in "))".
        if (c != n) out << "(" << static_cast<const void*>(c) << ")[" << c->class_id << "]";
        out << "(CONS:" << c->head;
        ++open;
        c = c->tail;
      }
      out << std::string(static_cast<std::size_t>(open), ')');
    }
  }
  return out;
}

std::string EqNode::to_str() const
{
  std::ostringstream s;
  s << this;
  return s.str();
}

const Term* EqNeq::get_left() const { return d_right ? d_atom : d_atom->get_child(0); }
const Term* EqNeq::get_right() const { return d_right ? d_right : d_atom->get_child(1); }

EqProof* EqConflict::compute() { return d_solver->get_real_proof(this); }

Solver::Solver(TermManager* manager) : d_mgr(manager)
{
  d_node_pool.d_next_chunk_size = 9362;
  d_node_pool.d_growth = 1.0f;
  d_node_pool.d_max_chunk_size = 0;
  d_diseq_pool.d_next_chunk_size = 43690;
  d_diseq_pool.d_growth = 1.0f;
  d_diseq_pool.d_max_chunk_size = 0;
  get_true_node();
  get_false_node();
}

Solver::~Solver()
{
  reset();
  for (auto& e : d_hyp_proofs) release(e.second);
}

std::int64_t Solver::symbol_key(const Term* t) const
{
  // A term-level ite gets a key of its own, the negated term id, so two ites never share a symbol
  // node; make_node also gives it no arguments. The ite with term id 17 has key -17, while an
  // application of the symbol with id 5 has key 5.
  if (d_mgr->is_term_ite(t->get_symbol(), nullptr)) return -static_cast<std::int64_t>(t->get_id());
  return static_cast<std::int64_t>(t->get_symbol()->id);
}

// Orders a pair by term id, so that (a, b) and (b, a) are one key in d_asserted_pairs and
// d_hyp_proofs.
Solver::TermPair Solver::ordered(const Term* a, const Term* b) const
{
  return a->get_id() <= b->get_id() ? TermPair(a, b) : TermPair(b, a);
}

bool Solver::is_numeral(const EqNode* n) const
{
  return n->kind == EqNode::TERM && d_mgr->is_number(n->term->get_symbol(), nullptr);
}

bool Solver::is_leq(const Term* atom) const { return d_mgr->get_tag(atom->get_symbol()) == SymbolTag::LEQ; }

EqNode* Solver::new_node()
{
  EqNode* n = static_cast<EqNode*>(d_node_pool.allocate());
  *n = EqNode{};
  ++d_stats.nodes_created;
  n->id = ++d_last_node_id;
  n->class_id = n->id;
  n->class_size = 1;
  // A fresh node is a class of one: its own root, a ring of length one, and its own leader,
  // meaning that no congruent cell stands for it in d_signatures. The ring must be circular from
  // the start, because merging joins two rings by swapping one link of each.
  n->root = n;
  n->next_in_class = n;
  n->leader = n;
  return n;
}

void Solver::free_node(EqNode* n)
{
  ++d_stats.nodes_deleted;
  d_node_pool.release(n);
}

EqNode* Solver::get_symbol_node(const Term* t, bool create)
{
  std::int64_t key = symbol_key(t);
  auto it = d_symbol_nodes.find(key);
  if (it != d_symbol_nodes.end()) return it->second;
  if (!create) return nullptr;
  EqNode* n = new_node();
  n->kind = EqNode::SYMB;
  n->symbol_key = key;
  d_symbol_nodes[key] = n;
  d_undo.push_back({UNDO_SYMBOL, nullptr, nullptr, nullptr, const_cast<Term*>(t)});
  return n;
}

// Adds cell n to the circular list of cells that use class r. A cell sits in two such lists at
// once, one linked through next_head_use for the class of its head and one through next_tail_use
// for the class of its tail, so the flag must match the side on which r occurs.
void Solver::insert_use(EqNode* r, EqNode* n, bool tail)
{
  EqNode* EqNode::*link = tail ? &EqNode::next_tail_use : &EqNode::next_head_use;
  if (!r->uses) {
    r->uses = n;
    n->*link = n;
  } else {
    n->*link = r->uses->*link;
    r->uses->*link = n;
  }
  ++r->use_count;
}

EqNode* Solver::cons(EqNode* h, EqNode* t, const Term* term)
{
  // Two tables are consulted in turn. d_cons_cells is keyed by node ids and finds the identical
  // cell; d_signatures is keyed by class ids and finds a congruent one. For f(a, b) the cells are
  // (b, nil), (a, that list) and finally (f, that list), and only the last carries the term.
  auto known = d_cons_cells.find(IntPair(h->id, t->id));
  if (known != d_cons_cells.end()) return known->second;
  EqNode* n = new_node();
  n->kind = term ? EqNode::TERM : EqNode::CONS;
  n->head = h;
  n->tail = t;
  if (term) n->term = term;
  insert_use(h->root, n, false);
  // The nil node is shared by every E-graph, so no use may be recorded on it.
  if (t != s_nil) insert_use(t->root, n, true);
  d_cons_cells[IntPair(h->id, t->id)] = n;
  d_undo.push_back({UNDO_CONS, h, t, nullptr, nullptr});
  IntPair sig(h->root->class_id, t->root->class_id);
  auto s = d_signatures.find(sig);
  if (s != d_signatures.end() && s->second) {
    EqNode* c = s->second;
    // A congruent cell already holds the signature, so n becomes its follower and the two are
    // merged with a null atom, which marks a congruence. The creation of n is already on the trail
    // at this point, ahead of the merge that depends on it.
    n->leader = c;
    assert_eq(n, c, nullptr);
  } else {
    d_signatures[sig] = n;
  }
  return n;
}

bool Solver::has_node(const Term* t) const
{
  std::size_t i = static_cast<std::size_t>(t->get_id());
  return i < d_term_nodes.size() && d_term_nodes[i];
}

EqNode* Solver::make_node(const Term* t)
{
  // Same nodes in the same order as the recursive definition: the symbol
  // node first, then the arguments from the last to the first, each made
  // before its list cell.
  struct Frame {
    const Term* t;
    EqNode* symbol;
    EqNode* list;
    std::int64_t next;  // argument to do next; -1 when all are done
  };
  // Returns a reference into d_term_nodes, which the next call may invalidate by growing the
  // vector, so callers read or write it at once. Growth at least doubles: with 8 entries, term id
  // 9 gives 16 entries and term id 20 gives 21.
  auto slot = [this](const Term* x) -> EqNode*& {
    std::size_t i = static_cast<std::size_t>(x->get_id());
    if (d_term_nodes.size() <= i) d_term_nodes.resize(std::max(i + 1, 2 * d_term_nodes.size()), nullptr);
    return d_term_nodes[i];
  };
  if (EqNode* n = slot(t)) return n;
  std::vector<Frame> stack;
  auto open = [&](const Term* x) {
    EqNode* s = get_symbol_node(x, true);
    bool args = x->get_arity() > 0 && !d_mgr->is_term_ite(x->get_symbol(), nullptr);
    stack.push_back({x, s, s_nil, args ? static_cast<std::int64_t>(x->get_arity()) - 1 : -1});
  };
  open(t);
  EqNode* done = nullptr;
  while (true) {
    Frame& f = stack.back();
    if (f.next >= 0) {
      const Term* c = f.t->get_child(static_cast<std::size_t>(f.next));
      EqNode* cn = slot(c);
      if (!cn) {
        // This pushes onto the stack and may move the frames, so f must not be used afterwards;
        // the loop restarts and fetches the top frame again.
        open(c);
        continue;
      }
      f.list = cons(cn, f.list, nullptr);
      --f.next;
      continue;
    }
    EqNode* n = cons(f.symbol, f.list, f.t);
    slot(f.t) = n;
    stack.pop_back();
    if (stack.empty()) {
      done = n;
      break;
    }
    Frame& p = stack.back();
    // The finished child goes straight into its parent's list and the parent's counter moves on,
    // so the parent does not look the same argument up again. With two arguments, next runs 1, 0,
    // -1.
    p.list = cons(n, p.list, nullptr);
    --p.next;
  }
  return done;
}

EqNode* Solver::node_of_term(const Term* t, bool create)
{
  if (has_node(t)) return d_term_nodes[static_cast<std::size_t>(t->get_id())];
  if (!create) throw error("no E-graph node for term: ") << t->to_shallow_str();
  return make_node(t);
}

EqNode* Solver::tell_atom(const Term* atom)
{
  // Recorded even when the node already exists, so each call leaves exactly one UNDO_TELL entry,
  // followed by those of any nodes it creates.
  d_undo.push_back({UNDO_TELL, nullptr, nullptr, nullptr, const_cast<Term*>(atom)});
  return node_of_term(atom, true);
}

EqNode* Solver::get_true_node()
{
  if (!d_true_node) d_true_node = node_of_term(d_mgr->make_true(), true);
  return d_true_node;
}

EqNode* Solver::get_false_node()
{
  if (!d_false_node) d_false_node = node_of_term(d_mgr->make_false(), true);
  return d_false_node;
}

// Asserts an atom whose node, and those of its sides where they are needed, must already exist;
// otherwise node_of_term raises error. An equality acts twice: on its two sides, and on its own
// node, which joins the class of true or false so that terms containing the atom see its value. A
// false result means the graph is inconsistent, and the remaining steps are skipped.
bool Solver::push_constraint(const Term* atom, bool value)
{
  const Symbol* s = atom->get_symbol();
  if (d_mgr->is_equality(s, nullptr) || s->get_output_type() != d_mgr->get_bool_type()) {
    EqNode* x = node_of_term(atom->get_child(0), false);
    EqNode* y = node_of_term(atom->get_child(1), false);
    EqNode* a = node_of_term(atom, false);
    if (value) {
      if (!assert_eq(x, y, atom)) return false;
      return assert_eq(a, get_true_node(), atom);
    }
    if (!assert_neq(x, y, atom)) return false;
    return assert_eq(a, get_false_node(), atom);
  }
  EqNode* p = node_of_term(atom, false);
  // If x <= y is false then x and y differ, since equal values would satisfy it. The disequality
  // is asserted on the sides before the atom's own node is handled.
  if (is_leq(atom) && !value) {
    if (!assert_neq(node_of_term(atom->get_child(0), false), node_of_term(atom->get_child(1), false), atom))
      return false;
  }
  if (value) return assert_eq(p, get_true_node(), atom);
  if (!assert_neq(p, get_true_node(), atom)) return false;
  return assert_eq(p, get_false_node(), atom);
}

bool Solver::push_constraint(const Term* a, const Term* b, bool value)
{
  const Term* e = make_interface_equality(d_mgr, a, b);
  // The node of the interface equality is created on demand, but a and b must already have theirs.
  EqNode* en = node_of_term(e, true);
  EqNode* x = node_of_term(a, false);
  EqNode* y = node_of_term(b, false);
  if (value) {
    if (!assert_eq(x, y, e)) return false;
    return assert_eq(en, get_true_node(), e);
  }
  if (!assert_neq(x, y, e)) return false;
  return assert_eq(en, get_false_node(), e);
}

// Links x and y in the proof forest, where each tree is held together by proof_parent. Only a tree
// root can take a new parent, so if both nodes have one, the path above the node in the smaller
// class is reversed first: x -> p -> q becomes q -> p -> x. This must run before the classes
// merge, while both sizes are still separate.
void Solver::add_proof_edge(EqNode* x, EqNode* y)
{
  auto reverse_from = [](EqNode* n) {
    EqNode* prev = nullptr;
    while (n) {
      EqNode* next = n->proof_parent;
      n->proof_parent = prev;
      prev = n;
      n = next;
    }
  };
  if (!x->proof_parent) {
    x->proof_parent = y;
  } else if (!y->proof_parent) {
    y->proof_parent = x;
  } else if (x->root->class_size < y->root->class_size) {
    reverse_from(x);
    x->proof_parent = y;
  } else {
    reverse_from(y);
    y->proof_parent = x;
  }
  d_undo.push_back({UNDO_PROOF, x, y, nullptr, nullptr});
}

void Solver::propagate_eq(EqNode* x, EqNode* y)
{
  if (!d_eq_propagator) return;
  EqNode* f = get_false_node()->root;
  if (x == f || y == f) return;
  // The stamp is the length the trail will have once the merge under way is recorded; the proof
  // edge is already on it and UNDO_MERGE is still to come. queue_class computes its stamp the same
  // way.
  d_eq_propagator->propagate(x->term, y->term, d_undo.size() + 1);
}

void Solver::queue_class(EqNode* member, std::deque<std::pair<const Term*, std::uint64_t>>& q)
{
  std::uint64_t stamp = d_undo.size() + 1;
  EqNode* r = member->root;
  EqNode* n = r;
  do {
    if (n->kind == EqNode::TERM) q.emplace_back(n->term, stamp);
    n = n->next_in_class;
  } while (n != r);
}

// Queues the atoms that gain a truth value from merging x and y. It must run before the rings are
// joined, so that queue_class walks only the side that is not yet true or false. Level 1 reports
// implied true atoms, level 2 and above false ones as well.
void Solver::try_deductions(EqNode* x, EqNode* y)
{
  if (d_deduction_level <= 0) return;
  EqNode* t = get_true_node()->root;
  if (y->root == t) return queue_class(x, d_implied_true);
  if (x->root == t) return queue_class(y, d_implied_true);
  if (d_deduction_level >= 2) {
    EqNode* f = get_false_node()->root;
    if (y->root == f) return queue_class(x, d_implied_false);
    if (x->root == f) return queue_class(y, d_implied_false);
  }
}

void Solver::choose_roots(EqNode* x, EqNode* y, EqNode*& keep, EqNode*& absorb)
{
  keep = x->root;
  absorb = y->root;
  if (d_root_selector) {
    (*d_root_selector)(keep, absorb);
  } else if (absorb->class_size > keep->class_size ||
             (absorb->class_size == keep->class_size && absorb->id < keep->id)) {
    std::swap(keep, absorb);
  }
  // A numeral stays root whatever the sizes or the selector say, so testing the root is enough to
  // learn whether a class has a numeric value. Merging {x, y, z} with {5} first favours the class
  // of three, then swaps so that 5 is kept.
  if (is_numeral(absorb) && !is_numeral(keep)) std::swap(keep, absorb);
}

// Merges the classes of a and b and then everything that becomes congruent, using d_pending as a
// worklist instead of recursion. A non-null atom is the asserted reason and requires both nodes to
// carry terms; a null atom comes from cons. Returns false once the graph is inconsistent, with the
// reason in d_conflict.
bool Solver::assert_eq(EqNode* a, EqNode* b, const Term* atom)
{
  ++d_stats.eqs_asserted;
  if (!d_consistent) return false;
  if (atom) {
    if (a->root == b->root) return true;
    TermPair k = ordered(a->term, b->term);
    if (d_asserted_pairs.find(k) != d_asserted_pairs.end()) return true;
    d_undo.push_back({UNDO_EQ, a, b, nullptr, nullptr});
    d_asserted_pairs[k] = atom;
    if (d_proofs_enabled && d_hyp_proofs.find(k) == d_hyp_proofs.end()) d_hyp_proofs[k] = make_hyp_proof(atom);
  }
  d_pending.push_back({a, b});
  // True only while the asserted pair itself is handled: the propagator is told of derived
  // equalities, not of the one just given.
  bool first = atom != nullptr;
  while (!d_pending.empty()) {
    pending_eq pe = d_pending.back();
    d_pending.pop_back();
    EqNode* x = pe.a;
    EqNode* y = pe.b;
    if (x->root == y->root) {
      first = false;
      continue;
    }
    // A contradictory merge is still carried out and put on the trail, proof edge included; only
    // propagation and deductions are suppressed, and the loop ends after this round.
    if (unmergeable(x, y)) d_consistent = false;
    if (x->kind == EqNode::TERM && y->kind == EqNode::TERM) {
      add_proof_edge(x, y);
      if (d_consistent) {
        if (!first) propagate_eq(x, y);
        if (atom) try_deductions(x, y);
      }
    }
    ++d_stats.merges;
    EqNode *r, *s;
    choose_roots(x, y, r, s);
    if (s->diseqs) {
      if (!r->diseqs)
        r->diseqs = s->diseqs;
      else
        std::swap(r->diseqs->next, s->diseqs->next);
    }
    // g is the side with fewer uses, and only its users get new signatures. The class id of the
    // busier side survives the merge, by the swap below if that side is absorbed. With r at 2 uses
    // and id 7, and s at 50 uses and id 9, the merged root r takes id 9 and just two cells are
    // looked at.
    EqNode* g = s->use_count < r->use_count ? s : (r->use_count < s->use_count ? r : s);
    bool g_tail = g->kind == EqNode::CONS;
    EqNode* EqNode::*link = g_tail ? &EqNode::next_tail_use : &EqNode::next_head_use;
    if (g->uses) {
      EqNode* p = g->uses;
      do {
        // Only leaders own a signature entry. The old entries must go before the roots change,
        // because the key is computed from the current roots.
        if (p->leader == p) {
          IntPair sig(p->head->root->class_id, p->tail->root->class_id);
          auto it = d_signatures.find(sig);
          if (it != d_signatures.end() && it->second == p) d_signatures.erase(it);
        }
        p = p->*link;
      } while (p != g->uses);
    }
    {
      EqNode* m = s;
      do {
        m->root = r;
        m = m->next_in_class;
      } while (m != s);
    }
    std::swap(r->next_in_class, s->next_in_class);
    r->class_size += s->class_size;
    if (r->use_count < s->use_count) std::swap(r->class_id, s->class_id);
    if (g->uses) {
      EqNode* p = g->uses;
      do {
        if (p->leader == p) {
          IntPair sig(p->head->root->class_id, p->tail->root->class_id);
          auto it = d_signatures.find(sig);
          if (it != d_signatures.end() && it->second && it->second != p) {
            // Another cell already has this signature, so p is congruent to it: p becomes a
            // follower, which later merges skip, and the pair waits in d_pending. A null entry
            // counts as free.
            p->leader = it->second;
            d_pending.push_back({p, it->second});
          } else {
            d_signatures[sig] = p;
          }
        }
        p = p->*link;
      } while (p != g->uses);
    }
    if (s->uses) {
      if (!r->uses) {
        // List cells occur only as tails, terms and symbols only as heads, so the kind of the
        // roots tells which link joins the two use rings. The walk over g's users above relies on
        // the rings still being separate.
        r->uses = s->uses;
      } else if (r->kind != EqNode::CONS && s->kind != EqNode::CONS) {
        std::swap(r->uses->next_head_use, s->uses->next_head_use);
      } else {
        std::swap(r->uses->next_tail_use, s->uses->next_tail_use);
      }
    }
    r->use_count += s->use_count;
    d_undo.push_back({UNDO_MERGE, r, s, g, nullptr});
    if (!d_consistent) {
      d_pending.clear();
      break;
    }
    first = false;
  }
  return d_consistent;
}

bool Solver::assert_neq(EqNode* a, EqNode* b, const Term* atom)
{
  ++d_stats.neqs_asserted;
  if (!d_consistent) return false;
  EqNode* ra = a->root;
  EqNode* rb = b->root;
  if (ra == rb) {
    d_consistent = false;
    d_conflict = Conflict();
    d_conflict.node_a = a;
    d_conflict.node_b = b;
    d_conflict.atom = atom;
    return false;
  }
  if (is_numeral(ra) && is_numeral(rb) && atom && is_up(atom) && is_leq(atom)) {
    QNumber va, vb;
    d_mgr->is_number(ra->term->get_symbol(), &va);
    d_mgr->is_number(rb->term->get_symbol(), &vb);
    // The atom a <= b is being asserted false, which needs b < a. For 3 <= 5 the test 5 < 3 fails,
    // so this is a conflict; for 5 <= 3 the test 3 < 5 holds and the disequality is recorded.
    if (!(vb < va)) {
      d_consistent = false;
      d_conflict = Conflict();
      d_conflict.node_a = a;
      d_conflict.node_b = b;
      d_conflict.atom = atom;
      d_conflict.numeric = true;
      d_conflict.numeral_a = ra->term;
      d_conflict.numeral_b = rb->term;
      return false;
    }
  }
  auto add = [this](EqNode* ring, EqNode* other, const Term* at) {
    DiseqRecord* r = static_cast<DiseqRecord*>(d_diseq_pool.allocate());
    r->other = other;
    r->atom = at;
    if (!ring->diseqs) {
      r->next = r;
      ring->diseqs = r;
    } else {
      r->next = ring->diseqs->next;
      ring->diseqs->next = r;
    }
    return r;
  };
  // Each disequality is stored in the rings of both classes. The stored node is the root at this
  // moment, but readers go through other->root, so the record stays valid when that class is
  // absorbed later.
  DiseqRecord* r1 = add(rb, ra, atom);
  DiseqRecord* r2 = add(ra, rb, atom);
  d_undo.push_back({UNDO_NEQ, ra, rb, r1, r2});
  return true;
}

// Tells whether merging the two classes would contradict different numerals, true against false,
// or a recorded disequality. On true it has overwritten d_conflict with the reason but left
// d_consistent alone; the caller decides what that means.
bool Solver::unmergeable(EqNode* a, EqNode* b)
{
  EqNode* ra = a->root;
  EqNode* rb = b->root;
  if (ra == rb) return false;
  if (ra->kind == EqNode::TERM) {
    if (is_numeral(ra) && is_numeral(rb)) {
      QNumber va, vb;
      d_mgr->is_number(ra->term->get_symbol(), &va);
      d_mgr->is_number(rb->term->get_symbol(), &vb);
      if (!(va == vb)) {
        d_conflict = Conflict();
        d_conflict.node_a = a;
        d_conflict.node_b = b;
        d_conflict.numeric = true;
        d_conflict.numeral_a = ra->term;
        d_conflict.numeral_b = rb->term;
        return true;
      }
    }
    EqNode* tn = get_true_node();
    EqNode* fn = get_false_node();
    EqNode* t_root = tn->root;
    EqNode* f_root = fn->root;
    if ((ra == t_root && rb == f_root) || (ra == f_root && rb == t_root)) {
      EqNode* f = ra == f_root ? a : b;
      EqNode* t = ra == f_root ? b : a;
      // The node next to the false node on its proof-forest path to f.
      EqNode* last = f;
      // Marks the path from f towards its tree root, then climbs from the false node to the first
      // marked node or to the end of that path, which is the common ancestor. The marks are
      // cleared before the result is used.
      for (EqNode* n = f;; n = n->proof_parent) {
        if (n == fn || !n->proof_parent) {
          last = n;
          break;
        }
        n->mark = 1;
      }
      EqNode* anc = fn;
      while (!anc->mark && anc != last) anc = anc->proof_parent;
      for (EqNode* n = f; n != last; n = n->proof_parent) n->mark = 0;
      EqNode* next;
      // If the path leaves the false node upwards, the neighbour is its parent. Otherwise the
      // false node lies above f and the neighbour is the last node before it: for f -> p -> false
      // that is p. When f is the false node itself, t takes the place.
      if (anc != fn) {
        next = fn->proof_parent;
      } else if (f == fn) {
        next = t;
      } else {
        next = f;
        while (next->proof_parent != fn) next = next->proof_parent;
      }
      d_conflict = Conflict();
      d_conflict.node_a = next;
      d_conflict.node_b = t;
      return true;
    }
  }
  if (ra->diseqs && rb->diseqs) {
    DiseqRecord* x = ra->diseqs;
    DiseqRecord* y = rb->diseqs;
    while (true) {
      // Both rings are walked in step and the search stops when the shorter one is exhausted. That
      // is enough because every disequality between the two classes appears in both rings, so
      // rings of 2 and 100 records cost two steps.
      DiseqRecord* hit = x->other->root == rb ? x : (y->other->root == ra ? y : nullptr);
      if (hit) {
        d_conflict = Conflict();
        d_conflict.node_a = a;
        d_conflict.node_b = b;
        d_conflict.atom = hit->atom;
        return true;
      }
      x = x->next;
      y = y->next;
      if (x == ra->diseqs || y == rb->diseqs) break;
    }
  }
  return false;
}

bool Solver::unmergeable_terms(const Term* a, const Term* b)
{
  if (!has_node(a) || !has_node(b)) return false;
  return unmergeable(node_of_term(a, false), node_of_term(b, false));
}

bool Solver::get_next_implied(const Term** atom, bool* negated, unsigned long* stamp)
{
  std::deque<std::pair<const Term*, std::uint64_t>>* q;
  if (d_implied_true.empty() && d_implied_false.empty()) return false;
  if (d_implied_false.empty())
    q = &d_implied_true;
  else if (d_implied_true.empty())
    q = &d_implied_false;
  else
    q = d_implied_true.front().second <= d_implied_false.front().second ? &d_implied_true : &d_implied_false;
  *atom = q->front().first;
  *negated = q == &d_implied_false;
  if (stamp) *stamp = q->front().second;
  q->pop_front();
  return true;
}

const Term* Solver::get_representative(const Term* t) const
{
  if (!has_node(t)) return nullptr;
  return d_term_nodes[static_cast<std::size_t>(t->get_id())]->root->term;
}

void Solver::get_congruence_class(const Term* t, std::vector<const Term*>& out) const
{
  out.clear();
  if (!has_node(t)) return;
  EqNode* r = d_term_nodes[static_cast<std::size_t>(t->get_id())]->root;
  EqNode* n = r;
  do {
    out.push_back(n->term);
    n = n->next_in_class;
  } while (n != r);
}

void Solver::get_all_representatives(std::vector<const Term*>* out) const
{
  out->clear();
  hsh::HashSet<const Term*> seen;
  // The nodes are visited by term id, so the representatives come out in the order of the lowest
  // term id in each class.
  for (EqNode* n : d_term_nodes)
    if (n && seen.insert(n->root->term).second) out->push_back(n->root->term);
}

bool Solver::has_disequalities(const Term* t) const
{
  return has_node(t) && d_term_nodes[static_cast<std::size_t>(t->get_id())]->root->diseqs;
}

bool Solver::collect_disequalities(const Term* a, const Term* b, std::vector<const Term*>& out)
{
  // Answers only for the pair named in the current d_conflict, in either order, and only if that
  // conflict rests on an atom and not on numerals. Atoms are appended to out, which is not
  // cleared.
  if (!has_node(a) || !has_node(b) || !d_conflict.atom || d_conflict.numeric) return false;
  EqNode* na = node_of_term(a, false);
  EqNode* nb = node_of_term(b, false);
  if (!((d_conflict.node_a == na && d_conflict.node_b == nb) || (d_conflict.node_a == nb && d_conflict.node_b == na)))
    return false;
  bool any = false;
  DiseqRecord* start = na->diseqs;
  if (!start) return false;
  DiseqRecord* r = start;
  do {
    if (r->other->root == nb->root) {
      out.push_back(r->atom);
      any = true;
    }
    r = r->next;
  } while (r != start);
  return any;
}

bool Solver::is_up(const Term* atom) const
{
  const Symbol* s = atom->get_symbol();
  return s->get_output_type() == d_mgr->get_bool_type() && !d_mgr->is_equality(s, nullptr);
}

bool Solver::get_node_symbol_id(const Term* t, long& out) const
{
  auto it = d_symbol_nodes.find(symbol_key(t));
  if (it == d_symbol_nodes.end()) return false;
  out = static_cast<long>(it->second->symbol_key);
  return true;
}

bool Solver::equivalent_symbol_nodes(const Term* a, const Term* b) const
{
  auto x = d_symbol_nodes.find(symbol_key(a));
  auto y = d_symbol_nodes.find(symbol_key(b));
  EqNode* nx = x == d_symbol_nodes.end() ? nullptr : x->second;
  EqNode* ny = y == d_symbol_nodes.end() ? nullptr : y->second;
  // Symbols that both lack a node compare equal, null against null.
  return nx == ny;
}

}  // namespace zolv::euf
