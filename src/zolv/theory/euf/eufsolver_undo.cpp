// The E-graph's undo stack: records in fixed-size blocks, undone one by one
// in reverse order; checkpoints, backtracking and the re-telling of atoms
// whose tell records were undone.
#include <algorithm>
#include <iostream>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/euf/eufsolver.h"

namespace zolv::euf {

// Restores the E-graph to an earlier state by inverting typed cells, with backtrack_one as the
// single place that inverts them; backtrack, backtrack_at, retract_atom and reset differ in how
// far they go and in what they do with undone atoms. Each inversion patches pointers in place and
// relies on every later change having been inverted already. Undone atoms may be queued in
// d_told_to_replay, which mixes term pointers, odd level markers (2 * level + 1) and zeros for
// dropped atoms. retell reads that list from the back, so atoms return in the order they were
// first told.
Solver::UndoStack::UndoStack()
{
  d_first = new Block;
  d_first->next = nullptr;
  d_first->prev = nullptr;
  d_current = d_first;
}

Solver::UndoStack::~UndoStack()
{
  while (d_first) {
    Block* n = d_first->next;
    delete d_first;
    d_first = n;
  }
}

void Solver::UndoStack::push_back(const undo_cell& c)
{
  // A full block is left lazily, on the next push. A successor that survives from an earlier,
  // deeper stack is reused before a new one is allocated, because pop_back never frees blocks.
  if (d_used == BLOCK) {
    if (!d_current->next) {
      Block* b = new Block;
      b->next = nullptr;
      b->prev = d_current;
      d_current->next = b;
    }
    d_current = d_current->next;
    d_used = 0;
  }
  d_current->cells[d_used++] = c;
  ++d_size;
}

void Solver::UndoStack::pop_back()
{
  --d_used;
  --d_size;
  // Steps back as soon as a later block empties, so d_used is 0 only when the whole stack is
  // empty. With BLOCK + 1 cells, one pop leaves the first block current with d_used == BLOCK, and
  // the next push moves forward again.
  if (d_used == 0 && d_current->prev) {
    d_current = d_current->prev;
    d_used = BLOCK;
  }
}

// Requires i < d_size, which is not checked. The walk starts at the first block, so the cost grows
// with i / BLOCK.
const Solver::undo_cell& Solver::UndoStack::at(std::uint64_t i) const
{
  const Block* b = d_first;
  for (std::uint64_t k = i / BLOCK; k > 0; --k) b = b->next;
  return b->cells[i % BLOCK];
}

int Solver::UndoStack::num_blocks() const
{
  int n = 0;
  for (const Block* b = d_first; b; b = b->next) ++n;
  return n;
}

int Solver::UndoStack::current_block_index() const
{
  int n = 0;
  for (const Block* b = d_first; b != d_current; b = b->next) ++n;
  return n;
}

// Unlinks r from the circular, singly linked list of root and gives it back to the pool. r must be
// in that list, since the search for its predecessor has no other end.
void Solver::remove_diseq(EqNode* root, DiseqRecord* r)
{
  DiseqRecord* entry = root->diseqs;
  if (r == entry) {
    if (r->next == r) {
      root->diseqs = nullptr;
    } else {
      // r is the entry point and has company, so the entry moves on to r->next before r is
      // released.
      DiseqRecord* pred = r;
      while (pred->next != r) pred = pred->next;
      pred->next = r->next;
      root->diseqs = r->next;
    }
  } else {
    DiseqRecord* pred = entry;
    while (pred->next != r) pred = pred->next;
    pred->next = r->next;
  }
  d_diseq_pool.release(r);
}

void Solver::backtrack_one(bool keep)
{
  // The cell is copied and popped last, after its inverse has run.
  undo_cell c = d_undo.back();
  switch (c.kind) {
    case UNDO_CHECKPOINT: --d_checkpoint_level; break;
    case UNDO_SYMBOL: {
      const Term* t = static_cast<const Term*>(c.op4);
      auto it = d_symbol_nodes.find(symbol_key(t));
      EqNode* n = it->second;
      d_symbol_nodes.erase(it);
      free_node(n);
      break;
    }
    case UNDO_CONS: {
      EqNode* h = static_cast<EqNode*>(c.op1);
      EqNode* t = static_cast<EqNode*>(c.op2);
      auto it = d_cons_cells.find(IntPair(h->id, t->id));
      EqNode* n = it->second;
      if (n == d_true_node) d_true_node = nullptr;
      if (n == d_false_node) d_false_node = nullptr;
      // Unlinking without a search works because n is either the sole use or sits directly after
      // the entry r->uses: uses added later are already gone. The nil tail is skipped, as it has
      // no use list to maintain here.
      if (t != nil_node()) {
        EqNode* r = t->root;
        --r->use_count;
        if (r->uses == n)
          r->uses = nullptr;
        else
          r->uses->next_tail_use = n->next_tail_use;
      }
      {
        EqNode* r = h->root;
        --r->use_count;
        if (r->uses == n)
          r->uses = nullptr;
        else
          r->uses->next_head_use = n->next_head_use;
      }
      d_cons_cells.erase(it);
      auto s = d_signatures.find(IntPair(h->root->class_id, t->root->class_id));
      // The signature may belong to another congruent cell, so it is erased only when it maps to
      // n.
      if (s != d_signatures.end() && s->second == n) d_signatures.erase(s);
      if (n->kind == EqNode::TERM) d_term_nodes[static_cast<std::size_t>(n->term->get_id())] = nullptr;
      free_node(n);
      break;
    }
    case UNDO_TELL:
      if (keep) d_told_to_replay.push_back(reinterpret_cast<std::uintptr_t>(c.op4));
      break;
    case UNDO_MERGE: {
      ++d_stats.merges_undone;
      EqNode* r = static_cast<EqNode*>(c.op1);
      EqNode* s = static_cast<EqNode*>(c.op2);
      EqNode* g = static_cast<EqNode*>(c.op3);
      // This must come before the class_id test below, which needs r's own count without the share
      // of s.
      r->use_count -= s->use_count;
      if (s->uses) {
        // Equal entries mean that r had no uses of its own before the merge. Otherwise, exchanging
        // the two next pointers cuts the joined ring back into two.
        if (r->uses == s->uses)
          r->uses = nullptr;
        else if (r->kind != EqNode::CONS)
          std::swap(r->uses->next_head_use, s->uses->next_head_use);
        else
          std::swap(r->uses->next_tail_use, s->uses->next_tail_use);
      }
      EqNode* EqNode::*link = g->kind == EqNode::CONS ? &EqNode::next_tail_use : &EqNode::next_head_use;
      // Signatures are removed while roots and class ids are still the merged ones; after the
      // changes below, these keys could no longer be computed.
      if (g->uses) {
        EqNode* p = g->uses;
        do {
          if (p->leader == p) {
            auto it = d_signatures.find(IntPair(p->head->root->class_id, p->tail->root->class_id));
            if (it != d_signatures.end() && it->second == p) d_signatures.erase(it);
          }
          p = p->*link;
        } while (p != g->uses);
      }
      if (r->use_count < s->use_count) std::swap(r->class_id, s->class_id);
      r->class_size -= s->class_size;
      // The ring is split before the roots are reset, so that the loop from s visits the members
      // of s and not those of r.
      std::swap(r->next_in_class, s->next_in_class);
      {
        EqNode* m = s;
        do {
          m->root = s;
          m = m->next_in_class;
        } while (m != s);
      }
      if (g->uses) {
        EqNode* p = g->uses;
        do {
          EqNode* l = p->leader;
          // A cell leads again if it led before or if its leader was congruent only through this
          // merge. For example, if f(b) had f(a) as leader because a and b were merged, the tail
          // roots now differ and f(b) gets its own signature back.
          if (l == p || p->head->root != l->head->root || p->tail->root != l->tail->root) {
            d_signatures[IntPair(p->head->root->class_id, p->tail->root->class_id)] = p;
            p->leader = p;
          }
          p = p->*link;
        } while (p != g->uses);
      }
      if (r->diseqs && r->diseqs == s->diseqs)
        r->diseqs = nullptr;
      else if (s->diseqs)
        std::swap(r->diseqs->next, s->diseqs->next);
      break;
    }
    case UNDO_EQ: {
      EqNode* a = static_cast<EqNode*>(c.op1);
      EqNode* b = static_cast<EqNode*>(c.op2);
      TermPair k = ordered(a->term, b->term);
      d_asserted_pairs.erase(k);
      // Hypothesis proofs are dropped during a retraction only; plain backtracking leaves them in
      // d_hyp_proofs.
      if (d_proofs_enabled && d_retracting) {
        auto it = d_hyp_proofs.find(k);
        if (it != d_hyp_proofs.end()) {
          release(it->second);
          d_hyp_proofs.erase(it);
        }
      }
      break;
    }
    case UNDO_NEQ: {
      remove_diseq(static_cast<EqNode*>(c.op1), static_cast<DiseqRecord*>(c.op4));
      remove_diseq(static_cast<EqNode*>(c.op2), static_cast<DiseqRecord*>(c.op3));
      break;
    }
    case UNDO_PROOF: {
      EqNode* x = static_cast<EqNode*>(c.op1);
      EqNode* y = static_cast<EqNode*>(c.op2);
      // The proof edge may point either way by now, so both directions are tested and the one that
      // links x and y is cut.
      if (x->proof_parent == y)
        x->proof_parent = nullptr;
      else if (y->proof_parent == x)
        y->proof_parent = nullptr;
      break;
    }
  }
  d_undo.pop_back();
}

void Solver::clear_deductions()
{
  d_implied_true.clear();
  d_implied_false.clear();
}

void Solver::retell()
{
  while (!d_told_to_replay.empty()) {
    std::uintptr_t e = d_told_to_replay.back();
    if (e & 1) {
      std::uint64_t level = e >> 1;
      // A marker above the current level holds back the atoms beneath it until push_checkpoint
      // reaches that level, unless the current level is at or past the limit. With the list [B, 3]
      // at level 0, a limit of 1 makes B wait for level 1, while a limit of 0 tells B again at
      // once.
      if (level > d_checkpoint_level && d_checkpoint_level < d_keep_told_limit) return;
      d_told_to_replay.pop_back();
      d_replay_dropped = std::min(d_replay_dropped, d_told_to_replay.size());
    } else if (!e) {
      d_told_to_replay.pop_back();
      d_replay_dropped = std::min(d_replay_dropped, d_told_to_replay.size());
    } else {
      d_told_to_replay.pop_back();
      d_replay_dropped = std::min(d_replay_dropped, d_told_to_replay.size());
      ++d_stats.atoms_retold;
      tell_atom(reinterpret_cast<const Term*>(e));
    }
  }
}

void Solver::push_checkpoint()
{
  d_undo.push_back({UNDO_CHECKPOINT, nullptr, nullptr, nullptr, nullptr});
  // The level is raised before retell, which compares markers with it.
  ++d_checkpoint_level;
  clear_deductions();
  retell();
}

void Solver::backtrack(unsigned long n)
{
  for (unsigned long i = 0; i < n; ++i) {
    if (d_undo.empty()) break;
    while (!d_undo.empty()) {
      // Read before backtrack_one, which pops the cell.
      bool checkpoint = d_undo.back().kind == UNDO_CHECKPOINT;
      backtrack_one(d_keep_told);
      if (checkpoint) break;
    }
    // The level has already been lowered, hence the + 1: leaving level 3 gives 2 * (2 + 1) + 1 =
    // 7, which retell decodes as 7 >> 1 = 3.
    if (d_keep_told) d_told_to_replay.push_back(2 * (d_checkpoint_level + 1) + 1);
  }
  clear_deductions();
  d_consistent = true;
  retell();
}

// Stops at an exact stack size, possibly inside a level. Atoms undone from that partly undone
// level have no marker after them, so retell tells them again immediately.
void Solver::backtrack_at(unsigned long size)
{
  while (d_undo.size() > size) {
    bool checkpoint = d_undo.back().kind == UNDO_CHECKPOINT;
    backtrack_one(d_keep_told);
    if (checkpoint && d_keep_told) d_told_to_replay.push_back(2 * (d_checkpoint_level + 1) + 1);
  }
  clear_deductions();
  d_consistent = true;
  retell();
}

// Undoes everything back to and including the latest tell of the atom, or the whole stack if there
// is none. Atoms told after it are not queued for replay.
void Solver::retract_atom(const Term* atom)
{
  while (!d_undo.empty()) {
    const undo_cell& top = d_undo.back();
    bool last = top.kind == UNDO_TELL && top.op4 == atom;
    d_retracting = true;
    backtrack_one(false);
    d_retracting = false;
    if (last) break;
  }
}

void Solver::reset()
{
  while (!d_undo.empty()) backtrack_one(false);
  clear_deductions();
  d_consistent = true;
  d_told_to_replay.clear();
  d_replay_dropped = 0;
}

void Solver::set_backtrack_keep_told_checkpoint_limit(unsigned long limit)
{
  if (limit < d_keep_told_limit) {
    // The runs above the limit are a prefix: drop them from where the last
    // lower limit stopped, not over the whole list (as long as the stack
    // of points is deep).
    std::size_t start = d_replay_dropped;
    // Levels fall towards the back, so the scan stops at the first marker within the limit.
    // Lowering the limit to 1 on [B, 5, A, 3] meets 5 (level 2), zeroes B, sets start to 2 and
    // stops at 3 (level 1), leaving [0, 5, A, 3]. Zeroing keeps the indexes stable, and retell
    // discards the zeros and old markers later.
    for (std::size_t i = start; i < d_told_to_replay.size(); ++i) {
      std::uintptr_t e = d_told_to_replay[i];
      if (!(e & 1)) continue;
      if ((e >> 1) <= limit) break;
      std::fill(d_told_to_replay.begin() + static_cast<std::ptrdiff_t>(start),
                d_told_to_replay.begin() + static_cast<std::ptrdiff_t>(i), std::uintptr_t(0));
      start = i + 1;
    }
    d_replay_dropped = start;
  }
  d_keep_told_limit = limit;
}

void Solver::debug_dump()
{
  std::ostream& out = std::cout;
  out << "BEGIN EUF DUMP\n"
      << "UNDO STACK\n";
  // Labels count from 0, so the line numbered k opens level k + 1.
  std::uint64_t checkpoints = 0;
  for (std::uint64_t i = 0; i < d_undo.size(); ++i) {
    const undo_cell& c = d_undo.at(i);
    EqNode* n1 = static_cast<EqNode*>(c.op1);
    EqNode* n2 = static_cast<EqNode*>(c.op2);
    switch (c.kind) {
      case UNDO_CHECKPOINT: out << "--- " << checkpoints++ << " ---\n"; break;
      case UNDO_SYMBOL: {
        const Term* t = static_cast<const Term*>(c.op4);
        long key = 0;
        get_node_symbol_id(t, key);
        out << "SYMBOL[" << key << "]: " << t->get_symbol()->name << "\n";
        break;
      }
      case UNDO_CONS:
        out << "CONS: " << n1->class_id << " " << n2->class_id;
        if (n1->kind == EqNode::TERM) out << " [" << n1->term->get_id() << "]";
        out << "\n";
        break;
      case UNDO_TELL: {
        const Term* t = static_cast<const Term*>(c.op4);
        // A told term may have no node, in which case both ids print as 0.
        EqNode* n = has_node(t) ? d_term_nodes[static_cast<std::size_t>(t->get_id())] : nullptr;
        out << "TELL[" << t->get_id() << ":" << (n ? n->class_id : 0) << ":" << (n ? n->id : 0)
            << "]: " << t->to_shallow_str() << "\n";
        break;
      }
      case UNDO_MERGE:
        out << "MERGE: " << n1->class_id << " " << n2->class_id << " " << static_cast<EqNode*>(c.op3)->class_id
            << "\n";
        break;
      case UNDO_EQ:
      case UNDO_NEQ:
        out << (c.kind == UNDO_EQ ? "EQ: " : "NEQ: ") << (n1->kind == EqNode::TERM ? n1->term->get_id() : 0) << "["
            << n1->class_id << "] " << (n2->kind == EqNode::TERM ? n2->term->get_id() : 0) << "[" << n2->class_id
            << "]\n";
        break;
      case UNDO_PROOF: out << "PROOF: " << n1->class_id << " " << n2->class_id << "\n"; break;
    }
  }
  out << "\nCONGRUENCE CLASSES:\n";
  std::vector<const Term*> reps;
  get_all_representatives(&reps);
  // Sorting by term id makes the order of the listing independent of how the representatives were
  // collected.
  std::sort(reps.begin(), reps.end(), [](const Term* a, const Term* b) { return a->get_id() < b->get_id(); });
  std::vector<const Term*> members;
  for (const Term* r : reps) {
    out << "--- " << r->get_id() << " ---\n";
    get_congruence_class(r, members);
    std::sort(members.begin(), members.end(), [](const Term* a, const Term* b) { return a->get_id() < b->get_id(); });
    for (const Term* m : members) out << m->get_id() << " ";
    out << "\n------------\n";
  }
  out << "END EUF DUMP" << std::endl;
}

}  // namespace zolv::euf
