// The template body of TseitinCNFGenerator (included by
// cnfgeneratorhelpers.h). No recursion: every walk runs on explicit stacks
// that are members reused from call to call.
#pragma once

namespace zolv {

// Turns a formula into clauses for the sink, labelling connectives so that clauses stay short
// instead of being multiplied out. A call counts parents, splits unshared top-level conjunctions,
// and sends each piece either to handle_clause, which writes it directly without a label, or to
// make_cnf, which defines its subformulas bottom-up and then asserts it as a unit. Marks for
// converted and asserted terms persist between calls, so later formulas reuse existing labels.
// Backtrack points record what changed in those marks, the parent counts and the clause cache, and
// popping one restores them.
template <class Sink>
void TseitinCNFGenerator<Sink>::operator()(const Term* formula)
{
  // Counting comes first because both the split below and the collapsing in make_cnf decide by
  // parent_count. The trail is passed only while a backtrack point is open; otherwise nothing
  // needs undoing.
  d_helper.find_parents(formula, d_parents, d_converted, d_count_trail.empty() ? nullptr : &d_count_trail);
  d_split.clear();
  d_split.push_back(formula);
  while (!d_split.empty()) {
    const Term* x = d_split.back();
    d_split.pop_back();
    if (tag_of(x) == SymbolTag::AND && parent_count(x) <= 1) {
      d_split.push_back(x->get_child(0));
      d_split.push_back(x->get_child(1));
      continue;
    }
    // What a point learnt about its own formulas goes with it: a top-level
    // entry is read for subformulas later and would change their clauses.
    if (!d_clause_cache_trail.empty() && d_clause_cache.find(x) == d_clause_cache.end())
      d_clause_cache_trail.push_back(x);
    // Has to leave an entry for x in the cache, since the lookup that follows is dereferenced
    // without a test for end().
    d_helper.check_clause(x, d_clause_cache);
    if (d_clause_cache.find(x)->second)
      handle_clause(x, tag_of(x) == SymbolTag::NOT);
    else
      make_cnf(x);
  }
}

// A nonempty trail means a backtrack point is open. Marks set with no point open are permanent.
template <class Sink>
void TseitinCNFGenerator<Sink>::mark_converted(const Term* t)
{
  d_converted.set(t, true);
  if (!d_converted_trail.empty()) d_converted_trail.push_back(t);
}

// The flags na and nb are true for a negated literal: clause2(a, true, b, false) is (~a | b).
template <class Sink>
void TseitinCNFGenerator<Sink>::clause2(const Term* a, bool na, const Term* b, bool nb)
{
  d_sink->begin_clause(true);
  d_sink->add_literal(a, na);
  d_sink->add_literal(b, nb);
  d_sink->end_clause();
}

template <class Sink>
void TseitinCNFGenerator<Sink>::handle_clause(const Term* t, bool negated)
{
  // Keyed on the term before its NOT is stripped, as is the trail entry, so a repeated assertion
  // is recognised and a pop clears the same key.
  if (d_asserted.get(t)) return;
  d_asserted.set(t, true);
  if (!d_clause_trail.empty()) d_clause_trail.push_back(t);
  if (negated) t = t->get_child(0);
  if (tag_of(t) == SymbolTag::IFF) {
    const Term* a = t->get_child(0);
    const Term* b = t->get_child(1);
    // An equivalence needs two clauses and no label here: a <-> b gives (~a | b) and (~b | a), its
    // negation (a | b) and (~b | ~a).
    if (!negated) {
      clause2(a, true, b, false);
      clause2(b, true, a, false);
    } else {
      clause2(a, false, b, false);
      clause2(b, true, a, true);
    }
    return;
  }
  // A disjunct met twice adds nothing, so (term, polarity) pairs are
  // expanded once: shared subclauses never multiply.
  d_sink->begin_clause(true);
  d_seen_lits.clear();
  d_lits.clear();
  d_lits.emplace_back(t, negated);
  while (!d_lits.empty()) {
    auto [x, neg] = d_lits.back();
    d_lits.pop_back();
    // The polarity sits in the lowest bit of the address, which is free because terms are aligned.
    // Both polarities of one term therefore remain distinct entries.
    if (!d_seen_lits.insert(reinterpret_cast<std::uintptr_t>(x) | (neg ? 1 : 0)).second) continue;
    SymbolTag::tag tag = tag_of(x);
    // Polarity is pushed down while walking: for ~(a & ~b) the conjunction is met negated, ~b
    // becomes b, and the clause is (b | ~a).
    if ((tag == SymbolTag::OR && !neg) || (tag == SymbolTag::AND && neg)) {
      d_lits.emplace_back(x->get_child(0), neg);
      d_lits.emplace_back(x->get_child(1), neg);
    } else if (tag == SymbolTag::NOT) {
      d_lits.emplace_back(x->get_child(0), !neg);
    } else {
      d_sink->add_literal(x, neg);
    }
  }
  d_sink->end_clause();
}

// Pushes the unconverted leaves below t's chain of equal operators and returns true when there
// were none, meaning t can be defined now. Inner unshared nodes of the chain are skipped, so they
// never get a label.
template <class Sink>
bool TseitinCNFGenerator<Sink>::do_collapse(const Term* t, std::vector<const Term*>& stack)
{
  const Symbol* s = t->symbol;
  bool none = true;
  d_collapse.clear();
  d_collapse.push_back(t->get_child(0));
  d_collapse.push_back(t->get_child(1));
  while (!d_collapse.empty()) {
    const Term* x = d_collapse.back();
    d_collapse.pop_back();
    if (d_converted.get(x)) continue;
    if (x->symbol == s && parent_count(x) <= 1) {
      d_collapse.push_back(x->get_child(0));
      d_collapse.push_back(x->get_child(1));
      continue;
    }
    if (const Term* u = negated_chain(x, s)) {
      // The call stands left of && so that it still runs when none is already false. It walks on
      // d_chain_walk because d_collapse is still in use here.
      none = push_chain_leaves(u, stack) && none;
      continue;
    }
    stack.push_back(x);
    none = false;
  }
  return none;
}

// Returns u when x is ~u, u has operator s, and neither is shared or converted; null otherwise.
// The walk in make_cnf and handle_connective both ask this, and must agree on which chains go
// unlabelled.
template <class Sink>
const Term* TseitinCNFGenerator<Sink>::negated_chain(const Term* x, const Symbol* s) const
{
  if (!d_negated_chains || tag_of(x) != SymbolTag::NOT || parent_count(x) > 1 || d_converted.get(x)) return nullptr;
  const Term* u = x->get_child(0);
  if (u->symbol != s || parent_count(u) > 1 || d_converted.get(u)) return nullptr;
  return u;
}

template <class Sink>
bool TseitinCNFGenerator<Sink>::push_chain_leaves(const Term* u, std::vector<const Term*>& stack)
{
  bool none = true;
  d_chain_walk.clear();
  d_chain_walk.push_back(u);
  while (!d_chain_walk.empty()) {
    const Term* x = d_chain_walk.back();
    d_chain_walk.pop_back();
    if (x->symbol == u->symbol && !d_converted.get(x) && (x == u || !is_shared(x))) {
      d_chain_walk.push_back(x->get_child(0));
      d_chain_walk.push_back(x->get_child(1));
      continue;
    }
    if (d_converted.get(x)) continue;
    stack.push_back(x);
    none = false;
  }
  return none;
}

template <class Sink>
void TseitinCNFGenerator<Sink>::make_cnf(const Term* formula)
{
  d_work.clear();
  d_work.push_back(formula);
  while (!d_work.empty()) {
    // A term stays on the stack until its operands are converted, so it is seen again after them.
    // A term pushed twice is dropped at the second sight by the converted test.
    const Term* s = d_work.back();
    if (d_converted.get(s)) {
      d_work.pop_back();
      continue;
    }
    SymbolTag::tag tag = tag_of(s);
    if (tag == SymbolTag::TRUE || tag == SymbolTag::FALSE)
      throw CNFGenerator::error("The CNF conversion does not support `true' and `false'");
    if (!is_connective(tag)) {
      mark_converted(s);
      d_work.pop_back();
      continue;
    }
    bool ready;
    if ((tag == SymbolTag::AND || tag == SymbolTag::OR) && parent_count(s) <= 1) {
      ready = do_collapse(s, d_work);
    } else {
      // Growth of the stack is the sign that some operand is still open. A shared conjunction or
      // disjunction is not collapsed: an unshared inner node of the same operator gets its own
      // label.
      std::size_t before = d_work.size();
      const bool chains = tag == SymbolTag::AND || tag == SymbolTag::OR;
      for (std::uint64_t i = 0; i < s->get_arity(); ++i) {
        const Term* x = s->get_child(i);
        if (const Term* u = chains ? negated_chain(x, s->symbol) : nullptr)
          push_chain_leaves(u, d_work);
        else if (!d_converted.get(x))
          d_work.push_back(x);
      }
      ready = d_work.size() == before;
    }
    if (!ready) continue;
    d_work.pop_back();
    if (tag == SymbolTag::AND)
      handle_and(s);
    else if (tag == SymbolTag::OR)
      handle_or(s);
    else if (tag == SymbolTag::IFF)
      handle_iff(s);
    // Must follow the handler: collect_children stops at converted terms, so an earlier mark would
    // make s its own only child.
    mark_converted(s);
    if (termination) (*termination)();
  }
  // Reached even if the formula was converted by an earlier call; then this unit clause is all
  // that is added.
  d_sink->begin_clause(true);
  d_sink->add_literal(formula, false);
  d_sink->end_clause();
}

// Gathers the operands that t's definition names. The root is expanded even when shared; below it,
// shared or converted nodes of the same operator stand as operands through their labels.
template <class Sink>
void TseitinCNFGenerator<Sink>::collect_children(const Term* t, std::vector<const Term*>& children)
{
  const Symbol* s = t->symbol;
  children.clear();
  d_collapse.clear();
  d_collapse.push_back(t);
  while (!d_collapse.empty()) {
    const Term* x = d_collapse.back();
    d_collapse.pop_back();
    if (x->symbol != s || d_converted.get(x) || (x != t && is_shared(x))) {
      children.push_back(x);
      continue;
    }
    d_collapse.push_back(x->get_child(0));
    d_collapse.push_back(x->get_child(1));
  }
}

// For children a and b, an or yields (t | ~a), (t | ~b) and (~t | a | b).
template <class Sink>
void TseitinCNFGenerator<Sink>::define(const Term* t, bool is_and, const std::vector<const Term*>& children)
{
  // and: (~t | c) per child, (t | ~c1 | ... | ~cn); or: the duals.
  for (const Term* c : children) clause2(t, is_and, c, !is_and);
  d_sink->begin_clause(true);
  d_sink->add_literal(t, !is_and);
  for (const Term* c : children) d_sink->add_literal(c, is_and);
  d_sink->end_clause();
}

template <class Sink>
void TseitinCNFGenerator<Sink>::handle_connective(const Term* t, bool is_and)
{
  d_sink->create_label(t);
  collect_children(t, d_children);
  // A child ~u whose u is an unshared chain of t's own connective gets no
  // label: ~u is the clause over u's leaves, so t's definition takes one
  // clause of them where the label stood and, the other way, one clause
  // per choice of a leaf from each such chain. Past kChainProduct choices
  // a chain is labelled after all (its leaves are converted already).
  d_plain.clear();
  d_chain_leaves.clear();
  d_chain_ends.clear();
  std::size_t product = 1;
  for (const Term* c : d_children) {
    const Term* u = negated_chain(c, t->symbol);
    if (u) {
      const std::size_t start = d_chain_leaves.size();
      collect_children(u, d_leaves);
      // The product is the number of clauses the choice loop will write: chains of 3 and 2 leaves
      // make 6.
      if (product * d_leaves.size() <= kChainProduct) {
        product *= d_leaves.size();
        d_chain_leaves.insert(d_chain_leaves.end(), d_leaves.begin(), d_leaves.end());
        d_chain_ends.push_back(d_chain_leaves.size());
        continue;
      }
      d_chain_leaves.resize(start);
      d_sink->create_label(u);
      define(u, is_and, d_leaves);
      mark_converted(u);
      mark_converted(c);
    }
    d_plain.push_back(c);
  }
  if (d_chain_ends.empty()) {
    define(t, is_and, d_plain);
    return;
  }
  // For t = p & ~(x & y) the clauses are (~t | p), (~t | ~x | ~y), (t | ~p | x) and (t | ~p | y).
  for (const Term* c : d_plain) clause2(t, is_and, c, !is_and);
  std::size_t begin = 0;
  for (std::size_t end : d_chain_ends) {
    d_sink->begin_clause(true);
    d_sink->add_literal(t, is_and);
    for (std::size_t i = begin; i < end; ++i) d_sink->add_literal(d_chain_leaves[i], is_and);
    d_sink->end_clause();
    begin = end;
  }
  // One clause per choice, the choices counted like the digits of a number.
  d_choice.assign(d_chain_ends.size(), 0);
  for (;;) {
    d_sink->begin_clause(true);
    d_sink->add_literal(t, !is_and);
    for (const Term* c : d_plain) d_sink->add_literal(c, is_and);
    for (std::size_t k = 0; k < d_choice.size(); ++k)
      d_sink->add_literal(d_chain_leaves[(k == 0 ? 0 : d_chain_ends[k - 1]) + d_choice[k]], !is_and);
    d_sink->end_clause();
    // Digit 0 runs fastest. With ends {3, 5} the choices go {0,0}, {1,0}, {2,0}, {0,1} up to
    // {2,1}; then every digit wraps, k reaches the size and the loop ends.
    std::size_t k = 0;
    for (; k < d_choice.size(); ++k) {
      const std::size_t size = d_chain_ends[k] - (k == 0 ? 0 : d_chain_ends[k - 1]);
      if (++d_choice[k] < size) break;
      d_choice[k] = 0;
    }
    if (k == d_choice.size()) break;
  }
}

template <class Sink>
void TseitinCNFGenerator<Sink>::handle_iff(const Term* t)
{
  d_sink->create_label(t);
  const Term* a = t->get_child(0);
  const Term* b = t->get_child(1);
  // True means negated, in the order t, a, b: the rows read (~t | ~a | b), (~t | a | ~b), (t | ~a
  // | ~b) and (t | a | b).
  const bool sign[4][3] = {{true, true, false}, {true, false, true}, {false, true, true}, {false, false, false}};
  for (const auto& row : sign) {
    d_sink->begin_clause(true);
    d_sink->add_literal(t, row[0]);
    d_sink->add_literal(a, row[1]);
    d_sink->add_literal(b, row[2]);
    d_sink->end_clause();
  }
}

// The null entries mark where this point begins and also switch recording on, as the trails are
// tested for being nonempty. All four are pushed together so that points nest alike.
template <class Sink>
void TseitinCNFGenerator<Sink>::push_backtrack_point()
{
  d_converted_trail.push_back(nullptr);
  d_clause_trail.push_back(nullptr);
  d_count_trail.push_back(nullptr);
  d_clause_cache_trail.push_back(nullptr);
}

// Undoes each trail down to its latest null. With no point open the trails are empty and nothing
// happens.
template <class Sink>
void TseitinCNFGenerator<Sink>::pop_backtrack_point()
{
  while (!d_converted_trail.empty()) {
    const Term* t = d_converted_trail.back();
    d_converted_trail.pop_back();
    if (!t) break;
    d_converted.set(t, false);
  }
  while (!d_clause_trail.empty()) {
    const Term* t = d_clause_trail.back();
    d_clause_trail.pop_back();
    if (!t) break;
    d_asserted.set(t, false);
  }
  while (!d_count_trail.empty()) {
    const Term* t = d_count_trail.back();
    d_count_trail.pop_back();
    if (!t) break;
    // Each entry takes back one count, so a term recorded twice loses two.
    d_parents.add(t, -1);
  }
  while (!d_clause_cache_trail.empty()) {
    const Term* t = d_clause_cache_trail.back();
    d_clause_cache_trail.pop_back();
    if (!t) break;
    d_clause_cache.erase(t);
  }
}

}  // namespace zolv
