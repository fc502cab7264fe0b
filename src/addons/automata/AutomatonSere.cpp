// Automata of SEREs: the automata of a Boolean, of the empty language and of
// the empty word, and the operations mirroring the SERE operators (union, the
// two conjunctions, concatenation, fusion, the Kleene closures), with the
// translation of a SERE tree that combines them bottom-up.
#include <vector>

#include "addons/automata/AutomataLabel.h"
#include "addons/automata/AutomataLoc.h"
#include "addons/automata/AutomataManager.h"
#include "addons/automata/Automaton.h"
#include "addons/automata/automata_private.h"
#include "addons/automata/automaton_blocks.h"
#include "core/parser/psl/pslNode.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

// The expression manager is looked up in the environment on each call, so nothing here keeps its
// own pointer to it.
ExprMgr_ptr exprs_of(AutomataManager_ptr m)
{
  return EXPR_MGR(TamrixEnv_get_value(AutomataManager_get_environment(m), ENV_EXPR_MANAGER));
}
// The label takes the label type recorded in a, so pass the automaton that will hold the
// transition: labels of one automaton are intersected, united and complemented together.
AutomataLabel_ptr label_of(AutomataManager_ptr m, Automaton_ptr a, node_ptr e)
{
  return automata_create_label_from_expr(a->parent.label_type, m->bdd_enc, e);
}
AutomataLoc_ptr init_of(Automaton_ptr a) { return Automaton_get_unique_init_loc(a); }
// Returns a snapshot of the pointers, so a loop over it is undisturbed when transitions are added
// to l meanwhile. The transitions still belong to l.
std::vector<AutomataTransition_ptr> transitions_of(AutomataLoc_ptr l)
{
  return std::vector<AutomataTransition_ptr>(l->transitions->begin(), l->transitions->end());
}

// Accepts b[*] with one location that is both initial and final and loops on b. For an
// unsatisfiable b there is no loop, which leaves just the empty word. A label becomes the
// transition's when one is created and is destroyed by hand otherwise, a rule the whole code
// follows.
Automaton_ptr propositional_kleene_star(AutomataManager_ptr m, node_ptr b)
{
  Automaton_ptr a = Automaton_create_empty(m);
  AutomataLoc_ptr i = init_of(a);
  AutomataLabel_ptr l = label_of(m, a, b);
  if (AutomataLabel_is_sat(l))
    AutomataLoc_create_transition(i, i, l, automata_error_manager(m));
  else
    AutomataLabel_destroy(l);
  Automaton_set_location_final(a, i, true);
  // The loop leaves the letters outside b: with keep-complete they go to a
  // sink, or the automaton claims completeness it lacks (and its complement
  // would skip the completion).
  automaton_update_complete(a, m, i);
  return a;
}

// Whether some transition of a's reachable part enters its initial location.
bool initial_reentered(Automaton_ptr a)
{
  for (AutomataLoc_ptr l : *a->parent.location_list)
    for (AutomataTransition_ptr t : *l->transitions)
      if (t->end_location == init_of(a)) return true;
  return false;
}

}  // namespace

// The automaton of the empty language already has its initial location; making that location final
// adds exactly the word of length zero.
Automaton_ptr Automaton_create_empty_word(AutomataManager_ptr manager)
{
  Automaton_ptr a = Automaton_create_empty(manager);
  Automaton_set_location_final(a, init_of(a), true);
  return a;
}

// Accepts the words of one letter that satisfies expr, through a single transition from the
// initial location i to a final location f. The caller owns the result.
Automaton_ptr Automaton_create_from_expr(AutomataManager_ptr manager, node_ptr expr)
{
  Automaton_ptr a = Automaton_create_empty(manager);
  ErrorMgr_ptr errmgr = automata_error_manager(manager);
  AutomataLabel_ptr l = nullptr;
  // An expression the encoding refuses (an undeclared name) leaves through
  // the error manager: the new automaton goes with it.
  try {
    l = label_of(manager, a, expr);
  } catch (...) {
    Automaton_destroy(a);
    throw;
  }
  // An unsatisfiable expression has no letter to read, so the automaton stays that of the empty
  // language and gets no final location.
  if (!AutomataLabel_is_sat(l)) {
    AutomataLabel_destroy(l);
    return a;
  }
  AutomataLoc_ptr i = init_of(a);
  AbstractAutomaton_ptr base = ABSTRACT_AUTOMATON(a);
  AutomataLoc_ptr f = base->create_loc_from_manager(base, manager);
  AutomataLoc_set_final(f, true);
  base->add_loc(base, f);
  AutomataLoc_create_transition(i, f, l, errmgr);
  // Keep-complete wants a move for every letter everywhere: from i the letters outside expr go to
  // the sink, and from f all letters do, since a second letter makes the word too long.
  if (AutomataManager_is_keep_complete(manager)) {
    AutomataLoc_ptr s = automaton_create_sink_loc(a, manager);
    base->sink_location = s;
    base->add_loc(base, s);
    AutomataLabel_ptr rest = AutomataLabel_complement(l);
    // For expr = TRUE the complement is unsatisfiable; the sink is then entered from f but not
    // from i.
    if (AutomataLabel_is_sat(rest))
      AutomataLoc_create_transition(i, s, rest, errmgr);
    else
      AutomataLabel_destroy(rest);
    AutomataLoc_create_transition(f, s, label_of(manager, a, ExprMgr_true(exprs_of(manager))), errmgr);
    // The flags can be set without a check: l and its complement are disjoint and together cover
    // all letters, and f has the single label true.
    for (AutomataLoc_ptr x : {i, s, f}) {
      x->is_complete = true;
      x->type = AUTOMATA_DETERMINISTIC;
    }
    a->is_complete = true;
  }
  base->type = AUTOMATA_DETERMINISTIC;
  return a;
}

// Gives a new initial location the initial transitions of both operands, followed by copies of
// their locations. The empty word is accepted when either operand accepts it.
static Automaton_ptr automaton_union(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b)
{
  Automaton_ptr r = Automaton_create_empty(m);
  AutomataLoc_ptr i = init_of(r);
  if (init_of(a)->is_final || init_of(b)->is_final) Automaton_set_location_final(r, i, true);
  automaton_set_binary_flags(m, r, a, b);
  AutomataLocHash_ptr h = AutomataLocHash_create();
  ErrorMgr_ptr errmgr = automata_error_manager(m);
  automaton_copy_from_initial_loc(r, a, h, false, errmgr);
  automaton_copy_from_initial_loc(r, b, h, false, errmgr);
  AutomataLocHash_destroy(h);
  // The initial location is the one place where transitions of both operands meet. For b and b&c a
  // letter satisfying both enables two transitions there, so its type and completeness are worked
  // out again after both copies.
  automaton_update_type(r, m, i);
  automaton_update_complete(r, m, i);
  return r;
}

// One location map serves both operands, so an automaton concatenated or
// fused with itself is first copied: its locations would otherwise have one
// image for both roles.
static Automaton_ptr with_distinct_operands(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b,
                                            Automaton_ptr (*op)(AutomataManager_ptr, Automaton_ptr, Automaton_ptr))
{
  // The copy is a different object, so the a == b test in op fails on the second call and the
  // recursion stops after one level.
  Automaton_ptr copy = Automaton_prune(m, b);
  Automaton_ptr r = nullptr;
  try {
    r = op(m, a, copy);
  } catch (...) {
    Automaton_destroy(copy);
    throw;
  }
  Automaton_destroy(copy);
  return r;
}

// Copies a and, at each of its final locations, adds copies of b's initial transitions, so that b
// can start wherever a may end. For {b[*];c} the one looping location keeps its loop, loses its
// final flag and gains a transition on c to the final location of c.
static Automaton_ptr automaton_concatenation(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b)
{
  if (a == b) return with_distinct_operands(m, a, b, automaton_concatenation);
  Automaton_ptr r = Automaton_create_empty(m);
  AutomataLoc_ptr i = init_of(r);
  if (init_of(a)->is_final) Automaton_set_location_final(r, i, true);
  automaton_set_binary_flags(m, r, a, b);
  ErrorMgr_ptr errmgr = automata_error_manager(m);
  AutomataLocHash_ptr h = AutomataLocHash_create();
  AutomataLocHash_insert(h, init_of(a), i);
  // b is copied before the walk over a, because the walk looks up in h the images of the targets
  // of b's initial transitions.
  automaton_copy_from_initial_loc(r, b, h, true, errmgr);
  const bool keep_complete = AutomataManager_is_keep_complete(m);
  std::vector<AutomataLoc_ptr> work{init_of(a)};
  while (!work.empty()) {
    AutomataLoc_ptr s = work.back();
    work.pop_back();
    AutomataLoc_ptr g = AutomataLocHash_find(h, s);
    // The result's sink needs no work: nothing read from it can lead to acceptance, so it must not
    // gain b's transitions.
    if (g == r->parent.sink_location) continue;
    if (s->is_final) {
      // Where a may end, the whole word may end only if b accepts the empty word. So the image is
      // final exactly when b's initial location is.
      if (g->is_final != init_of(b)->is_final) Automaton_set_location_final(r, g, init_of(b)->is_final);
      // With keep-complete, moves of s into a's sink are dropped, since b may now read those
      // letters. What neither a nor b reads is settled by the completeness update below, which
      // therefore has to come last.
      for (AutomataTransition_ptr t : transitions_of(s))
        if (!(keep_complete && t->end_location == a->parent.sink_location))
          automaton_copy_transition_to_loc(r, g, a, t, h, work, errmgr);
      for (AutomataTransition_ptr t : transitions_of(init_of(b)))
        AutomataLoc_create_transition(g, AutomataLocHash_find(h, t->end_location), AutomataLabel_copy(t->label),
                                      errmgr);
      automaton_update_type(r, m, g);
      automaton_update_complete(r, m, g);
    } else {
      if (g->is_final) Automaton_set_location_final(r, g, false);
      for (AutomataTransition_ptr t : transitions_of(s)) automaton_copy_transition_to_loc(r, g, a, t, h, work, errmgr);
    }
  }
  AutomataLocHash_destroy(h);
  return r;
}

// Overlaps the last letter of a with the first letter of b. For b fused with c, the transition i
// to f on b is joined by one from i on b&c into the copy of c's final location; f is no longer
// final and leads nowhere, so the final pruning can drop it.
static Automaton_ptr automaton_fusion(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b)
{
  if (a == b) return with_distinct_operands(m, a, b, automaton_fusion);
  Automaton_ptr r = Automaton_create_empty(m);
  AutomataLoc_ptr i = init_of(r);
  if (init_of(a)->is_final) Automaton_set_location_final(r, i, true);
  automaton_set_binary_flags(m, r, a, b);
  ErrorMgr_ptr errmgr = automata_error_manager(m);
  AutomataLocHash_ptr h = AutomataLocHash_create();
  AutomataLocHash_insert(h, init_of(a), i);
  automaton_copy_from_initial_loc(r, b, h, true, errmgr);
  const std::vector<AutomataTransition_ptr> c = transitions_of(init_of(b));
  AutomataAlgoChooser_ptr chooser = AutomataAlgoChooser_create();
  // The start of b is the same for every transition of a, so it is fixed in the chooser once and
  // each later choice passes just the transition t.
  AutomataAlgoChooser_set_permanent_location(chooser, m, init_of(b));
  std::vector<AutomataLoc_ptr> work{init_of(a)};
  while (!work.empty()) {
    AutomataLoc_ptr s = work.back();
    work.pop_back();
    AutomataLoc_ptr g = AutomataLocHash_find(h, s);
    // Acceptance has to come from b's part, so every final flag coming from a is cleared, the
    // initial location's included: an overlap needs at least one letter, and the empty word has
    // none.
    if (g->is_final) Automaton_set_location_final(r, g, false);
    for (AutomataTransition_ptr t : transitions_of(s)) {
      automaton_copy_transition_to_loc(r, g, a, t, h, work, errmgr);
      // Only a transition that can be a's last step overlaps with b. The plain copy above is still
      // needed, as a may also continue past that location.
      if (!t->end_location->is_final) continue;
      const int algo = AutomataAlgoChooser_choose_from_trans(chooser, m, t);
      if (algo == AUTOMATA_ALGO_TRANSITIONS) {
        for (AutomataTransition_ptr u : c) {
          AutomataLabel_ptr both = AutomataLabel_intersection(t->label, u->label);
          if (AutomataLabel_is_sat(both))
            AutomataLoc_create_transition(g, AutomataLocHash_find(h, u->end_location), both, errmgr);
          else
            AutomataLabel_destroy(both);
        }
      } else if (algo == AUTOMATA_ALGO_ALPHABET) {
        // Instead of intersecting labels, this way tries each letter over the support found by the
        // choice just made, and adds one transition per letter that both labels admit. The support
        // must be read before the chooser is asked again.
        Set_t letters = AutomataManager_get_alphabet(m, AutomataAlgoChooser_get_last_support(chooser));
        SET_FOREACH(letters, it) {
          node_ptr letter = Set_GetMember(letters, it);
          if (!AutomataLabel_is_model(t->label, letter)) continue;
          for (AutomataTransition_ptr u : c)
            if (AutomataLabel_is_model(u->label, letter))
              AutomataLoc_create_transition(g, AutomataLocHash_find(h, u->end_location), label_of(m, r, letter),
                                            errmgr);
        }
        Set_ReleaseSet(letters);
      } else {
        // All that was built is freed before the error is raised. The error call must not return,
        // because the code after the branch uses r and g.
        AutomataAlgoChooser_destroy(chooser);
        AutomataLocHash_destroy(h);
        Automaton_destroy(r);
        automata_error_unknown_algorithm_type(errmgr, algo);
      }
    }
    automaton_update_type(r, m, g);
    automaton_update_complete(r, m, g);
  }
  AutomataAlgoChooser_destroy(chooser);
  AutomataLocHash_destroy(h);
  // Pruning yields a separate automaton, so the unpruned r is destroyed here and the caller owns
  // just the pruned one.
  Automaton_ptr pruned = Automaton_prune_non_accepting_paths(m, r);
  Automaton_destroy(r);
  return pruned;
}

namespace {

// Working state of one intersection: the result r, the map from location pairs of a and b to
// locations of r, and the pairs still to be expanded. It has no destructor, so each way out of the
// intersection must free the map and the queued triples.
struct Product {
  AutomataManager_ptr m;
  Automaton_ptr a, b, r;
  AutomataLocCoupleHash_ptr pairs;
  std::vector<AutomataLocTriple_ptr> work;
};

// Returns the location of r for the pair (e1, e2), creating and queueing it at first sight. As
// insertion and queueing go together, a pair is expanded once and the walk ends after at most |a|
// times |b| pairs.
AutomataLoc_ptr pair_loc(Product &p, AutomataLoc_ptr e1, AutomataLoc_ptr e2)
{
  // A pair holding either operand's sink can't accept any more, so all such pairs share the single
  // sink of r. The first one is queued like any other and gets its loop through normal expansion.
  const bool sink = e1 == p.a->parent.sink_location || e2 == p.b->parent.sink_location;
  AutomataLoc_ptr cand = sink ? p.r->parent.sink_location : AUTOMATA_LOC(AutomataLocCoupleHash_find(p.pairs, e1, e2));
  if (cand != nullptr) return cand;
  AbstractAutomaton_ptr base = ABSTRACT_AUTOMATON(p.r);
  AutomataLoc_ptr l = AutomataLoc_create(base->label_type, p.r->keep_support);
  AutomataLoc_set_final(l, e1->is_final && e2->is_final);
  base->add_loc(base, l);
  if (sink) base->sink_location = l;
  AutomataLocCoupleHash_insert(p.pairs, e1, e2, l);
  p.work.push_back(AutomataLocTriple_create_from_locations(e1, e2, l));
  return l;
}

}  // namespace

// Length-matching conjunction as a product: both operands read the same letter at each step, and a
// pair is final when both its members are. For {b;c} && {b} the pair reached after b joins a
// non-final location with a final one that has no way on to acceptance, so the language is empty.
static Automaton_ptr automaton_intersection(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b)
{
  Product p{m, a, b, Automaton_create_empty(m), AutomataLocCoupleHash_create(AutomataManager_get_environment(m)), {}};
  AutomataLoc_ptr i = init_of(p.r);
  automaton_set_binary_flags(m, p.r, a, b);
  if (init_of(a)->is_final && init_of(b)->is_final) Automaton_set_location_final(p.r, i, true);
  ErrorMgr_ptr errmgr = automata_error_manager(m);
  // The initial pair is entered by hand because its location already exists in r; pair_loc would
  // create a second one for it.
  AutomataLocCoupleHash_insert(p.pairs, init_of(a), init_of(b), i);
  p.work.push_back(AutomataLocTriple_create_from_locations(init_of(a), init_of(b), i));
  while (!p.work.empty()) {
    AutomataLocTriple_ptr tr = p.work.back();
    p.work.pop_back();
    AutomataLoc_ptr x = tr->first, y = tr->second, z = tr->third;
    AutomataLocTriple_destroy(tr);
    // If either side has no transitions, no joint step exists. z then stays without successors but
    // may still be final.
    if (!x->transitions->empty() && !y->transitions->empty()) {
      AutomataAlgoChooser_ptr chooser = AutomataAlgoChooser_create();
      const int algo = AutomataAlgoChooser_choose_from_location_couple(chooser, m, x, y);
      if (algo == AUTOMATA_ALGO_TRANSITIONS) {
        std::unordered_map<AutomataLoc_ptr, AutomataTransition_ptr> made;  // from z, by target
        for (AutomataTransition_ptr t1 : transitions_of(x))
          for (AutomataTransition_ptr t2 : transitions_of(y)) {
            AutomataLabel_ptr both = AutomataLabel_intersection(t1->label, t2->label);
            // The test comes before pair_loc, so no location is created for a pair that no letter
            // reaches.
            if (!AutomataLabel_is_sat(both)) {
              AutomataLabel_destroy(both);
              continue;
            }
            AutomataLoc_ptr target = pair_loc(p, t1->end_location, t2->end_location);
            auto it = made.find(target);
            // Several pairs of transitions may end in one location, above all in the shared sink.
            // Their labels are united: b and c to the same target become one transition on b|c.
            // The union must be built before the two labels it reads are destroyed.
            if (it != made.end()) {
              AutomataLabel_ptr u = AutomataLabel_union(it->second->label, both);
              AutomataLabel_destroy(it->second->label);
              AutomataLabel_destroy(both);
              it->second->label = u;
            } else {
              made[target] = AutomataLoc_create_transition(z, target, both, errmgr);
            }
          }
      } else if (algo == AUTOMATA_ALGO_ALPHABET) {
        Set_t letters = AutomataManager_get_alphabet(m, AutomataAlgoChooser_get_last_support(chooser));
        SET_FOREACH(letters, it) {
          node_ptr letter = Set_GetMember(letters, it);
          // Here nothing is merged: each letter gets its own transition for every pair of
          // transitions that admit it.
          for (AutomataTransition_ptr t1 : transitions_of(x)) {
            if (!AutomataLabel_is_model(t1->label, letter)) continue;
            for (AutomataTransition_ptr t2 : transitions_of(y))
              if (AutomataLabel_is_model(t2->label, letter))
                AutomataLoc_create_transition(z, pair_loc(p, t1->end_location, t2->end_location),
                                              label_of(m, p.r, letter), errmgr);
          }
        }
        Set_ReleaseSet(letters);
      } else {
        AutomataAlgoChooser_destroy(chooser);
        // The triples still queued belong to the worklist and have to be freed one by one, before
        // the map and the product.
        for (AutomataLocTriple_ptr t : p.work) AutomataLocTriple_destroy(t);
        AutomataLocCoupleHash_destroy(p.pairs);
        Automaton_destroy(p.r);
        automata_error_unknown_algorithm_type(errmgr, algo);
      }
      AutomataAlgoChooser_destroy(chooser);
    }
    // Both updates judge z by its outgoing transitions, so they wait until the pair is fully
    // expanded.
    automaton_update_type(p.r, m, z);
    automaton_update_complete(p.r, m, z);
  }
  AutomataLocCoupleHash_destroy(p.pairs);
  Automaton_ptr pruned = Automaton_prune_non_accepting_paths(m, p.r);
  Automaton_destroy(p.r);
  return pruned;
}

// Conjunction without equal lengths: the shorter operand is padded with true[*], once for each
// side, and the two cases are united. For b & {c;d}, {b;true[*]} && {c;d} gives b&c then d, while
// b && {c;d;true[*]} is empty, as one letter can't match two or more. Equal lengths fit both
// cases, since the padding may be empty.
static Automaton_ptr automaton_and(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b)
{
  Automaton_ptr t = propositional_kleene_star(m, ExprMgr_true(exprs_of(m)));
  Automaton_ptr at = Automaton_concatenation(m, a, t);
  Automaton_ptr left = Automaton_intersection(m, at, b);
  Automaton_destroy(at);
  Automaton_ptr bt = Automaton_concatenation(m, b, t);
  Automaton_ptr right = Automaton_intersection(m, a, bt);
  Automaton_destroy(bt);
  Automaton_destroy(t);
  Automaton_ptr u = Automaton_union(m, left, right);
  Automaton_destroy(left);
  Automaton_destroy(right);
  Automaton_ptr r = Automaton_prune_non_accepting_paths(m, u);
  Automaton_destroy(u);
  return r;
}

// Copies a and doubles each transition into a final location with one back to the initial
// location: the first lets the word end, the second starts another round. For b[+], i goes on b
// both to the final f and to itself, so b b is read as i, i, f.
static Automaton_ptr automaton_kleene_plus(AutomataManager_ptr m, Automaton_ptr a)
{
  Automaton_ptr r = Automaton_create_empty(m);
  AutomataLoc_ptr i = init_of(r);
  if (init_of(a)->is_final) Automaton_set_location_final(r, i, true);
  r->parent.type = a->parent.type;
  // The doubled transitions carry labels already leaving the same location, so no letter is gained
  // or lost and a's completeness still holds.
  r->is_complete = a->is_complete;
  ErrorMgr_ptr errmgr = automata_error_manager(m);
  AutomataLocHash_ptr h = AutomataLocHash_create();
  AutomataLocHash_insert(h, init_of(a), i);
  std::vector<AutomataLoc_ptr> work{init_of(a)};
  while (!work.empty()) {
    AutomataLoc_ptr s = work.back();
    work.pop_back();
    AutomataLoc_ptr g = AutomataLocHash_find(h, s);
    for (AutomataTransition_ptr t : transitions_of(s)) {
      automaton_copy_transition_to_loc(r, g, a, t, h, work, errmgr);
      if (t->end_location->is_final) {
        AutomataLoc_create_transition(g, i, AutomataLabel_copy(t->label), errmgr);
        // One label now leads to two targets, so neither g nor the automaton can keep a
        // deterministic type taken from a.
        r->parent.type = AUTOMATA_NONDETERMINISTIC;
        g->type = AUTOMATA_NONDETERMINISTIC;
      }
    }
  }
  AutomataLocHash_destroy(h);
  return r;
}

// Making the plus's initial location accepting would also accept the words
// that return to it in the middle of a repetition (the initial location of
// {{b;c}[+];d} is re-entered after b c), so such a plus gets a fresh
// accepting initial location with copies of its initial transitions.
static Automaton_ptr automaton_kleene_star(AutomataManager_ptr m, Automaton_ptr a)
{
  Automaton_ptr plus = Automaton_kleene_plus(m, a);
  // Without re-entry, the initial location stands just for the start of the word and can simply be
  // made final. The empty language is such a case: its plus has no transitions, and the result
  // accepts the empty word alone.
  if (!initial_reentered(plus)) {
    Automaton_set_location_final(plus, init_of(plus), true);
    return plus;
  }
  Automaton_ptr r = Automaton_create_empty(m);
  Automaton_set_location_final(r, init_of(r), true);
  // The remaining locations are copies from the plus, so its type and completeness are taken over
  // first; the updates at the end then look at the new initial location.
  r->parent.type = plus->parent.type;
  r->is_complete = plus->is_complete;
  AutomataLocHash_ptr h = AutomataLocHash_create();
  automaton_copy_from_initial_loc(r, plus, h, false, automata_error_manager(m));
  AutomataLocHash_destroy(h);
  automaton_update_type(r, m, init_of(r));
  automaton_update_complete(r, m, init_of(r));
  Automaton_destroy(plus);
  return r;
}

// Appends a to itself n times, so the result holds n + 1 copies: n = 2 builds {a;a} and then
// {{a;a};a}. Each intermediate result is destroyed once it has been extended, but a itself stays
// with the caller.
static Automaton_ptr automaton_concatenation_n_times(AutomataManager_ptr m, Automaton_ptr a, int n)
{
  Automaton_ptr r = a;
  for (int k = 0; k < n; ++k) {
    Automaton_ptr next = Automaton_concatenation(m, r, a);
    if (r != a) Automaton_destroy(r);
    r = next;
  }
  // n = 0 gives a itself; the caller owns a result distinct from its operand.
  return r == a ? Automaton_prune(m, a) : r;
}

// ---- Translation of SEREs --------------------------------------------------

namespace {

// Removes all nested braces, so that {{b}} is seen as b; a null node is returned as it is.
node_ptr strip_braces(node_ptr e)
{
  while (e != nullptr && psl_node_get_op(e) == PSL_SERE_BLOCK) e = psl_node_get_left(e);
  return e;
}

// Operand automata are destroyed once their operation returned; the walk is
// iterative over an explicit stack of frames (SERE trees are user-sized).
struct Frame {
  node_ptr q;
  int stage;
  // Automata of the operands finished so far, left before right, owned by the frame. Their number
  // tells which child the walk visits next.
  std::vector<Automaton_ptr> parts;
};

}  // namespace

// Each round looks at the top frame and either pushes the next child or computes the frame's
// automaton and pops it. For b;c the sequence frame is looked at three times, with 0, 1 and 2
// parts: it asks for b, then for c, then concatenates. The caller owns the result.
Automaton_ptr Automaton_create_from_sere(AutomataManager_ptr manager, node_ptr sere)
{
  ErrorMgr_ptr errmgr = automata_error_manager(manager);
  ExprMgr_ptr exprs = exprs_of(manager);
  std::vector<Frame> stack;
  Automaton_ptr last = nullptr;
  // Everything built so far is released when an error leaves the walk.
  auto cleanup = [&] {
    for (Frame &f : stack)
      for (Automaton_ptr p : f.parts) Automaton_destroy(p);
    if (last != nullptr) Automaton_destroy(last);
    last = nullptr;
    stack.clear();
  };
  // Cleanup empties the stack, and with it the frame that f refers to, so the error call must not
  // return. A second cleanup in the catch block does no harm: the stack is empty and last is null
  // by then.
  auto fail_op = [&](int op) {
    cleanup();
    automata_error_unknown_sere_operator(errmgr, op);
  };
  stack.push_back({sere, 0, {}});
  try {
    while (!stack.empty()) {
      Frame &f = stack.back();
      // A finished child leaves its automaton in last; the frame now on top is its parent and
      // takes ownership.
      if (last != nullptr) {
        f.parts.push_back(last);
        last = nullptr;
      }
      node_ptr q = f.q;
      const int type = q == nullptr ? 0 : node_get_type(q);
      Automaton_ptr value = nullptr;
      node_ptr child = nullptr;
      if (type == FALSE) {
        value = Automaton_create_empty(manager);
      } else if (type == TRUE) {
        value = Automaton_create_from_expr(manager, ExprMgr_true(exprs));
      } else if (psl_node_is_id(q) || PslNode_is_propositional(q)) {
        value = Automaton_create_from_expr(manager, q);
      } else {
        const PslOp op = psl_node_get_op(q);
        switch (op) {
          case NOT: {
            if (f.parts.empty()) {
              child = psl_node_get_left(q);
            } else {
              value = Automaton_complement(manager, f.parts[0]);
            }
            break;
          }
          case PSL_SERE_BLOCK: {
            node_ptr r = psl_node_get_left(q);
            if (PslNode_is_propositional(r)) {
              value = Automaton_create_from_expr(manager, r);
            } else if (f.parts.empty()) {
              child = r;
            } else {
              // The block's automaton is its operand's own. Clearing parts hands it on; otherwise
              // the release after the switch would destroy the value being returned.
              value = f.parts[0];
              f.parts.clear();
            }
            break;
          }
          case PSL_SERE_SEQUENCE:
          case PSL_SERE_FUSE: {
            if (f.parts.size() < 2) {
              child = f.parts.empty() ? psl_node_get_left(q) : psl_node_get_right(q);
            } else {
              value = op == PSL_SERE_SEQUENCE ? Automaton_concatenation(manager, f.parts[0], f.parts[1])
                                              : Automaton_fusion(manager, f.parts[0], f.parts[1]);
            }
            break;
          }
          case PSL_SERE_COMBINE: {
            // The combine node wraps a binary node, whose two operands are visited directly. AND
            // lets the lengths differ, PSL_OP_MATCH_AND requires equal lengths, and OR is the
            // union.
            node_ptr bin = psl_node_get_left(q);
            const PslOp bop = psl_node_get_op(bin);
            if (bop != AND && bop != PSL_OP_MATCH_AND && bop != OR) fail_op(PSL_SERE_COMBINE);
            if (f.parts.size() < 2) {
              child = f.parts.empty() ? psl_node_get_left(bin) : psl_node_get_right(bin);
            } else {
              value = bop == AND ? Automaton_and(manager, f.parts[0], f.parts[1])
                      : bop == OR ? Automaton_union(manager, f.parts[0], f.parts[1])
                                  : Automaton_intersection(manager, f.parts[0], f.parts[1]);
              // The reduction returns another automaton, so the one it was made from is destroyed
              // here.
              if (AutomataManager_is_minimize_automaton(manager)) {
                Automaton_ptr reduced = Automaton_nfa_reduction(manager, value);
                Automaton_destroy(value);
                value = reduced;
              }
            }
            break;
          }
          case PSL_SERE_REPEAT: {
            const PslOp rop = psl_node_sere_repeated_get_op(q);
            node_ptr e = psl_node_sere_repeated_get_expr(q);
            if (rop == PSL_REP_STAR) {
              // A star with a count isn't translated: it ends the walk with the operator error.
              if (psl_node_sere_is_star_count(q)) fail_op(PSL_SERE_REPEAT);
              if (psl_node_sere_is_standalone_star(q)) {
                value = propositional_kleene_star(manager, ExprMgr_true(exprs));
              } else if (strip_braces(e) != nullptr && PslNode_is_propositional(strip_braces(e))) {
                value = propositional_kleene_star(manager, strip_braces(e));
              } else if (f.parts.empty()) {
                child = e;
              } else {
                value = Automaton_kleene_star(manager, f.parts[0]);
              }
            } else if (rop == PSL_REP_PLUS) {
              if (f.parts.empty()) {
                if (psl_node_sere_is_standalone_plus(q)) {
                  // A standalone plus has no operand to visit, so it is built as TRUE[+]. Its
                  // temporary operand is in no frame and must be destroyed on the spot.
                  Automaton_ptr t = Automaton_create_from_expr(manager, ExprMgr_true(exprs));
                  value = Automaton_kleene_plus(manager, t);
                  Automaton_destroy(t);
                } else {
                  child = e;
                }
              } else {
                value = Automaton_kleene_plus(manager, f.parts[0]);
              }
            } else {
              fail_op(PSL_SERE_REPEAT);
            }
            break;
          }
          default: fail_op(op);
        }
      }
      if (child != nullptr) {
        // Pushing may move the frames and leave f dangling, so the loop starts over and fetches
        // the top frame again.
        stack.push_back({child, 0, {}});
        continue;
      }
      // The operations return automata separate from their operands, so the parts can go now.
      // Popping ends the life of f, and value then waits in last for the parent frame, or is the
      // result once the stack is empty.
      for (Automaton_ptr p : f.parts) Automaton_destroy(p);
      stack.pop_back();
      last = value;
    }
  } catch (...) {
    cleanup();
    throw;
  }
  return last;
}

// Fills the operation pointers of a. The Automaton_ functions below call through them, so an
// automaton needs this before it can serve as the first operand.
void automaton_install_sere_operations(Automaton_ptr a)
{
  a->union_ = automaton_union;
  a->intersection = automaton_intersection;
  a->and_ = automaton_and;
  a->concatenation = automaton_concatenation;
  a->concatenation_n_times = automaton_concatenation_n_times;
  a->kleene_star = automaton_kleene_star;
  a->kleene_plus = automaton_kleene_plus;
  a->fusion = automaton_fusion;
}

// This and the functions below dispatch on the first operand alone; the pointers held by b aren't
// consulted.
Automaton_ptr Automaton_union(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b) { return a->union_(m, a, b); }
Automaton_ptr Automaton_intersection(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b)
{
  return a->intersection(m, a, b);
}
Automaton_ptr Automaton_and(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b) { return a->and_(m, a, b); }
Automaton_ptr Automaton_concatenation(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b)
{
  return a->concatenation(m, a, b);
}
Automaton_ptr Automaton_concatenation_n_times(AutomataManager_ptr m, Automaton_ptr a, int n)
{
  return a->concatenation_n_times(m, a, n);
}
Automaton_ptr Automaton_kleene_star(AutomataManager_ptr m, Automaton_ptr a) { return a->kleene_star(m, a); }
Automaton_ptr Automaton_kleene_plus(AutomataManager_ptr m, Automaton_ptr a) { return a->kleene_plus(m, a); }
Automaton_ptr Automaton_fusion(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b) { return a->fusion(m, a, b); }
