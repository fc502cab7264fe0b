// Transformations and decisions of the automata add-on: subset construction,
// complement, reversal, Brzozowski minimisation (double reversal and subset
// construction), reduction by mutual simulation, the two prunings, emptiness
// and the language comparisons built on the product and the complement.
#include <vector>

#include "addons/automata/AutomataLabel.h"
#include "addons/automata/AutomataLoc.h"
#include "addons/automata/AutomataManager.h"
#include "addons/automata/Automaton.h"
#include "addons/automata/automata_private.h"
#include "addons/automata/automaton_blocks.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"

// Builds new automata from old ones by walking locations from a worklist, and answers questions
// about languages by combining those results. The functions in the unnamed namespace are stored as
// pointers in an automaton by automaton_install_operations, and the public Automaton_ functions at
// the end call through these pointers. The algorithms use the public functions for their own
// sub-steps, so equality runs containment twice, containment tests a difference for emptiness, and
// difference intersects with a complement. Most constructions start from Automaton_create_empty,
// let its initial location stand for the operand's, and copy the finality by hand. Intermediate
// automata are destroyed by the function that made them.
void automaton_install_sere_operations(Automaton_ptr a);

namespace {

ExprMgr_ptr exprs_of(AutomataManager_ptr m)
{
  return EXPR_MGR(TamrixEnv_get_value(AutomataManager_get_environment(m), ENV_EXPR_MANAGER));
}
// Builds the label in a's own label type, so that it can be combined with the labels already used
// in a.
AutomataLabel_ptr label_of(AutomataManager_ptr m, Automaton_ptr a, node_ptr e)
{
  return automata_create_label_from_expr(a->parent.label_type, m->bdd_enc, e);
}
AutomataLoc_ptr init_of(Automaton_ptr a) { return Automaton_get_unique_init_loc(a); }
// A snapshot of the transition pointers: a loop over it is not disturbed by changes to the
// location's own list. The transitions still belong to the location.
std::vector<AutomataTransition_ptr> transitions_of(AutomataLoc_ptr l)
{
  return std::vector<AutomataTransition_ptr>(l->transitions->begin(), l->transitions->end());
}

// State shared by the main loop of the subset construction and set_loc.
struct Determinization {
  AutomataManager_ptr m;
  Automaton_ptr r;
  // Finds the location already made for a set of operand locations, so that equal sets share one
  // location.
  AutomataLocSetHash_ptr keys;
  // Locations of r that still need their transitions, each with the set it stands for. An entry
  // owns its set until the main loop pops it.
  std::vector<std::pair<AutomataLocSet_ptr, AutomataLoc_ptr>> work;
};

// The location of t; a new one takes over t (pushed with it), otherwise the
// caller keeps t.
AutomataLoc_ptr set_loc(Determinization &d, AutomataLocSet_ptr t, bool *taken)
{
  *taken = false;
  // The empty set is looked up through sink_location and not through keys; the first empty set
  // creates the sink below.
  AutomataLoc_ptr cand = AutomataLocSet_is_empty(t) ? d.r->parent.sink_location : AutomataLocSetHash_find(d.keys, t);
  if (cand != nullptr) return cand;
  bool accepting = false;
  // A subset accepts as soon as one member does: {2, 3} is accepting when only 3 is final. The
  // empty set has no members, so the sink is rejecting.
  for (int i = 0; i < AutomataLocSet_get_size(t); ++i) accepting = accepting || AutomataLocSet_get_member(t, i)->is_final;
  AbstractAutomaton_ptr base = ABSTRACT_AUTOMATON(d.r);
  AutomataLoc_ptr l = AutomataLoc_create(base->label_type, d.r->keep_support);
  AutomataLoc_set_final(l, accepting);
  base->add_loc(base, l);
  if (AutomataLocSet_is_empty(t)) base->sink_location = l;
  AutomataLocSetHash_insert(d.keys, t, l);
  // Queued even when it is the sink, because the sink needs its outgoing transitions too.
  d.work.push_back({t, l});
  *taken = true;
  return l;
}

// Frees the cons nodes and then the set itself. Pass labels_too only when the pairs own a label
// and a location set; with false, car and cdr are left alone, as needed for pairs that borrow an
// operand's label and end location.
void release_pairs(TamrixEnv_ptr env, Set_t pairs, bool labels_too)
{
  NodeMgr_ptr nm = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  SET_FOREACH(pairs, it) {
    node_ptr p = Set_GetMember(pairs, it);
    if (labels_too) {
      AutomataLabel_destroy(AUTOMATA_LABEL(car(p)));
      AutomataLocSet_destroy((AutomataLocSet_ptr)cdr(p));
    }
    NodeMgr_free_node(nm, p);
  }
  Set_ReleaseSet(pairs);
}

// Subset construction: pops a set q with its location z, finds which set is reached under which
// letters, and lets set_loc find or create the target. The chooser decides per set whether to go
// letter by letter or to split the transition labels into regions.
Automaton_ptr automaton_determinize(AutomataManager_ptr m, Automaton_ptr a)
{
  TamrixEnv_ptr env = AutomataManager_get_environment(m);
  ErrorMgr_ptr errmgr = automata_error_manager(m);
  // Checked before anything is allocated, so the error path has nothing to release.
  if (AutomataManager_get_bool_enc(m) == nullptr || AutomataManager_get_bdd_enc(m) == nullptr)
    ErrorMgr_rpterr(errmgr, "the automata manager has no Boolean or BDD encoding");
  Determinization d{m, Automaton_create_empty(m), nullptr, {}};
  AutomataLoc_ptr i = init_of(d.r);
  if (init_of(a)->is_final) Automaton_set_location_final(d.r, i, true);
  d.keys = AutomataLocSetHash_create(AutomataManager_get_bool_enc(m), a->parent.location_count);
  AutomataLocSet_ptr first = AutomataLocSet_create(env);
  AutomataLocSet_add_element(first, init_of(a));
  // The starting set is queued but not entered in keys, so the initial location never gets an
  // incoming transition. If 1 is initial with a loop on p, the result is i -p-> {1} and {1} -p->
  // {1}, with a separate location for the second {1}.
  d.work.push_back({first, i});
  NodeMgr_ptr nm = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  while (!d.work.empty()) {
    // Copies the pair, since pop_back destroys the entry itself.
    auto [q, z] = d.work.back();
    d.work.pop_back();
    AutomataAlgoChooser_ptr chooser = AutomataAlgoChooser_create();
    const int algo = AutomataAlgoChooser_choose_from_location_set(chooser, m, q);
    if (algo == AUTOMATA_ALGO_ALPHABET) {
      Set_t letters = AutomataManager_get_alphabet(m, AutomataAlgoChooser_get_last_support(chooser));
      SET_FOREACH(letters, it) {
        node_ptr letter = Set_GetMember(letters, it);
        AutomataLocSet_ptr t = AutomataLocSet_create(env);
        // Collects in t the end locations of the members' transitions whose label holds for this
        // letter; when there are none, t stays empty and leads to the sink.
        for (int k = 0; k < AutomataLocSet_get_size(q); ++k)
          for (AutomataTransition_ptr tr : *AutomataLocSet_get_member(q, k)->transitions)
            if (AutomataLabel_is_model(tr->label, letter)) AutomataLocSet_add_element(t, tr->end_location);
        bool taken;
        AutomataLoc_ptr target = set_loc(d, t, &taken);
        AutomataLoc_create_transition(z, target, label_of(m, d.r, letter), errmgr);
        // When set_loc found an existing location, t is still owned here; otherwise the work entry
        // has it.
        if (!taken) AutomataLocSet_destroy(t);
      }
      Set_ReleaseSet(letters);
      // Each letter gave exactly one transition, which makes z both deterministic and complete.
      z->type = AUTOMATA_DETERMINISTIC;
      z->is_complete = true;
    } else if (algo == AUTOMATA_ALGO_TRANSITIONS) {
      // Pairs each outgoing label with its end location as input for the combinator. The pairs
      // only borrow both from a.
      Set_t targets = Set_MakeEmpty();
      for (int k = 0; k < AutomataLocSet_get_size(q); ++k)
        for (AutomataTransition_ptr tr : *AutomataLocSet_get_member(q, k)->transitions)
          targets = Set_AddMember(targets, NodeMgr_new_node(nm, CONS, (node_ptr)tr->label, (node_ptr)tr->end_location));
      AutomataLabelCombinator_ptr comb = automata_create_combinator(d.r->parent.label_type, m->bdd_enc);
      Set_t regions = AutomataLabelCombinator_combine(comb, targets);
      // No regions means that no letter leads anywhere, so one transition labelled true goes to
      // the sink. For the sink itself, whose set is empty, this becomes its self-loop.
      if (Set_IsEmpty(regions)) {
        AutomataLocSet_ptr none = AutomataLocSet_create(env);
        bool taken;
        AutomataLoc_ptr target = set_loc(d, none, &taken);
        AutomataLoc_create_transition(z, target, label_of(m, d.r, ExprMgr_true(exprs_of(m))), errmgr);
        if (!taken) AutomataLocSet_destroy(none);
      }
      SET_FOREACH(regions, it) {
        node_ptr p = Set_GetMember(regions, it);
        AutomataLabel_ptr l = AUTOMATA_LABEL(car(p));
        AutomataLocSet_ptr t = (AutomataLocSet_ptr)cdr(p);
        bool taken;
        AutomataLoc_ptr target = set_loc(d, t, &taken);
        // The transition gets its own copy because the region's label is destroyed on the next
        // line.
        AutomataLoc_create_transition(z, target, AutomataLabel_copy(l), errmgr);
        AutomataLabel_destroy(l);
        if (!taken) AutomataLocSet_destroy(t);
        NodeMgr_free_node(nm, p);
      }
      Set_ReleaseSet(regions);
      // Only the nodes go: the labels and locations in these pairs still belong to a.
      release_pairs(env, targets, false);
      AutomataLabelCombinator_destroy(comb);
    } else {
      // The error call leaves the function, so everything held is released first, including the
      // sets still waiting in the worklist.
      AutomataAlgoChooser_destroy(chooser);
      AutomataLocSet_destroy(q);
      for (auto &w : d.work) AutomataLocSet_destroy(w.first);
      AutomataLocSetHash_destroy(d.keys);
      Automaton_destroy(d.r);
      automata_error_unknown_algorithm_type(errmgr, algo);
    }
    AutomataAlgoChooser_destroy(chooser);
    AutomataLocSet_destroy(q);
  }
  AutomataLocSetHash_destroy(d.keys);
  d.r->is_complete = true;
  return d.r;
}

// A copy of a's reachable part; flags of a new automaton.
Automaton_ptr automaton_prune(AutomataManager_ptr m, Automaton_ptr a)
{
  Automaton_ptr r = Automaton_create_empty(m);
  // The initial location of r already exists and is not created by the copy, so its finality is
  // set here and the pair is entered in h to prevent a second copy.
  if (init_of(a)->is_final) Automaton_set_location_final(r, init_of(r), true);
  AutomataLocHash_ptr h = AutomataLocHash_create();
  AutomataLocHash_insert(h, init_of(a), init_of(r));
  automaton_copy_reachable_from_loc(r, h, a, init_of(a), automata_error_manager(m));
  AutomataLocHash_destroy(h);
  return r;
}

// Swaps accepting and rejecting locations. That yields the complement only if each word has
// exactly one run, hence a deterministic and complete automaton is prepared first.
Automaton_ptr automaton_complement(AutomataManager_ptr m, Automaton_ptr a)
{
  Automaton_ptr d;
  if (a->parent.type != AUTOMATA_DETERMINISTIC || !a->is_complete) {
    d = Automaton_determinize(m, a);
  } else {
    // Works on a copy so that a keeps its flags, then restores type and is_complete, which prune
    // does not carry over.
    d = automaton_prune(m, a);
    d->parent.type = a->parent.type;
    d->is_complete = a->is_complete;
    // The flag kept through the constructions is not proof: a fusion whose
    // language is empty keeps it with an initial location that has no
    // transition. Flipping an incomplete automaton loses words, so every
    // location is completed towards a sink first.
    if (AutomataManager_is_keep_complete(m)) {
      // Iterates over a snapshot, because completing a location can add a sink to the list being
      // walked.
      std::vector<AutomataLoc_ptr> locations(d->parent.location_list->begin(), d->parent.location_list->end());
      for (AutomataLoc_ptr l : locations) automaton_update_complete(d, m, l);
      // A sink made during the loop is not in the snapshot, so it has to be completed separately.
      if (d->parent.sink_location != nullptr) automaton_update_complete(d, m, d->parent.sink_location);
    }
  }
  // The flags below are written directly, not through Automaton_set_location_final, so the
  // accepting list is rebuilt to match them.
  d->accepting_list->clear();
  for (AutomataLoc_ptr l : *d->parent.location_list) {
    l->is_final = !l->is_final;
    if (l->is_final) d->accepting_list->push_front(l);
  }
  // The former rejecting sink now accepts, so it can no longer serve as the place for rejected
  // words.
  d->parent.sink_location = nullptr;
  return d;
}

// Turns each reachable transition s -> e round and adds a fresh initial location i that acts like
// all the final locations at once. With 1 -x-> 2 -y-> 3 and 3 final, the result has i -y-> 2' and
// 2' -x-> r0, so xy becomes yx.
Automaton_ptr automaton_reverse(AutomataManager_ptr m, Automaton_ptr a)
{
  Automaton_ptr r = Automaton_create_empty(m);
  AutomataLoc_ptr i = init_of(r);
  // The empty word reads the same backwards, so i accepts exactly when a's initial location does.
  if (init_of(a)->is_final) Automaton_set_location_final(r, i, true);
  AbstractAutomaton_ptr base = ABSTRACT_AUTOMATON(r);
  // r0 mirrors a's initial location and is where reversed words end. It is kept apart from i so
  // that transitions into it do not lead back to the start.
  AutomataLoc_ptr r0 = base->create_loc_from_manager(base, m);
  AutomataLoc_set_final(r0, true);
  base->add_loc(base, r0);
  ErrorMgr_ptr errmgr = automata_error_manager(m);
  AutomataLocHash_ptr h = AutomataLocHash_create();
  AutomataLocHash_insert(h, init_of(a), r0);
  std::vector<AutomataLoc_ptr> work{init_of(a)};
  while (!work.empty()) {
    AutomataLoc_ptr s = work.back();
    work.pop_back();
    AutomataLoc_ptr g = AutomataLocHash_find(h, s);
    for (AutomataTransition_ptr t : transitions_of(s)) {
      AutomataLoc_ptr e = t->end_location;
      if (!AutomataLocHash_has_key(h, e)) {
        automaton_hash_find_or_create_loc(r, h, a, e);
        work.push_back(e);
      }
      AutomataLoc_ptr ge = AutomataLocHash_find(h, e);
      AutomataLoc_create_transition(ge, g, AutomataLabel_copy(t->label), errmgr);
      if (e->is_final) {
        // A word of a can end with this transition, so a reversed word can begin with it.
        AutomataLoc_create_transition(i, g, AutomataLabel_copy(t->label), errmgr);
        // A location copied from a may have brought its finality along; in the reverse only r0,
        // and i for the empty word, may accept.
        if (ge != r0 && ge->is_final) Automaton_set_location_final(r, ge, false);
      }
    }
  }
  AutomataLocHash_destroy(h);
  // Mirrors of final locations may have no incoming transition, like 3' in the example above, and
  // are dropped here.
  Automaton_ptr pruned = Automaton_prune(m, r);
  Automaton_destroy(r);
  return pruned;
}

// Reverses and determinizes twice: the first round gives a deterministic automaton of the reversed
// language, the second turns it back. Each intermediate is destroyed once its successor exists.
Automaton_ptr automaton_minimize(AutomataManager_ptr m, Automaton_ptr a)
{
  Automaton_ptr x = Automaton_reverse(m, a);
  Automaton_ptr y = Automaton_determinize(m, x);
  Automaton_destroy(x);
  x = Automaton_reverse(m, y);
  Automaton_destroy(y);
  y = Automaton_determinize(m, x);
  Automaton_destroy(x);
  return y;
}

// Merges locations that can match each other's moves, using a relation in which (x, y) means that
// x can match y. The result has one location per representative, with that representative's
// transitions redirected to representatives.
Automaton_ptr automaton_nfa_reduction(AutomataManager_ptr m, Automaton_ptr a)
{
  const AutomataReductionAlgoType kind = AutomataManager_get_reduction_algo_type(m);
  if (kind == AUTOMATA_REDUCTION_BRZOZOWSKI) return Automaton_minimize(m, a);
  ErrorMgr_ptr errmgr = automata_error_manager(m);
  if (kind != AUTOMATA_REDUCTION_BISIMULATION) automata_error_unknown_reduction_algo_type(errmgr, (int)kind);
  const std::deque<AutomataLoc_ptr> &locs = *a->parent.location_list;
  AutomataSimRel_ptr rel = AutomataSimRel_create(a->parent.location_count);
  // Locations without transitions differ only in whether they accept, so each of the two groups is
  // entered as equivalent from the start, with the lowest id as representative. The others start
  // out related only to themselves.
  std::vector<AutomataLoc_ptr> dead_acc, dead_rej;
  for (AutomataLoc_ptr l : locs) {
    if (!l->transitions->empty())
      AutomataSimRel_insert(rel, l, l);
    else
      (l->is_final ? dead_acc : dead_rej).push_back(l);
  }
  for (auto *dead : {&dead_acc, &dead_rej}) {
    if (dead->empty()) continue;
    AutomataLoc_ptr rep = (*dead)[0];
    for (AutomataLoc_ptr l : *dead)
      if (l->id < rep->id) rep = l;
    AutomataSimRel_insert_bisimilar_list(rel, *dead, rep);
  }
  // One pass in which each new pair rests on pairs already in the relation, so the visiting order
  // affects how many are found. When y has no transitions the inner loop does nothing, and an x of
  // equal finality matches it.
  for (AutomataLoc_ptr y : locs)
    for (AutomataLoc_ptr x : locs) {
      // Locations of different finality must not be related, as merging them would change the
      // accepted words.
      if (x != y && x->is_final != y->is_final && !AutomataSimRel_has_key(rel, x, y)) continue;
      bool covered_all = true;
      for (AutomataTransition_ptr t : *y->transitions) {
        // The transitions of x that end in a location able to match t's end; only these may stand
        // in for t.
        std::vector<AutomataTransition_ptr> cover;
        for (AutomataTransition_ptr u : *x->transitions)
          if (AutomataSimRel_has_key(rel, u->end_location, t->end_location)) cover.push_back(u);
        if (cover.empty()) {
          covered_all = false;
          break;
        }
        bool covered = false;
        // A label that is true covers anything, which saves building the union.
        for (AutomataTransition_ptr u : cover) covered = covered || AutomataLabel_is_true(u->label);
        if (!covered) {
          // Several transitions may cover t together: if t is labelled p and the cover has p & q
          // and p & !q, neither contains p but their union does.
          AutomataLabel_ptr any = AutomataLabel_copy(cover[0]->label);
          for (size_t k = 1; k < cover.size(); ++k) {
            AutomataLabel_ptr next = AutomataLabel_union(any, cover[k]->label);
            AutomataLabel_destroy(any);
            any = next;
          }
          covered = AutomataLabel_is_contained(t->label, any);
          AutomataLabel_destroy(any);
        }
        if (!covered) {
          covered_all = false;
          break;
        }
      }
      if (covered_all) AutomataSimRel_insert(rel, x, y);
    }
  Automaton_ptr b = Automaton_create_empty(m);
  AutomataLocHash_ptr h = AutomataLocHash_create();
  // Entered before the loop, so the representative of a's initial location maps to the existing
  // initial location and is not created again.
  AutomataLocHash_insert(h, AutomataSimRel_get_representative(rel, init_of(a)), init_of(b));
  if (init_of(a)->is_final) Automaton_set_location_final(b, init_of(b), true);
  for (AutomataLoc_ptr r : AutomataSimRel_get_all_rep(rel)) {
    AutomataLoc_ptr g = automaton_hash_find_or_create_loc(b, h, a, r);
    for (AutomataTransition_ptr t : transitions_of(r)) {
      AutomataLoc_ptr rep = AutomataSimRel_get_representative(rel, t->end_location);
      // The target may come before its own turn in the outer loop; it is created here, and that
      // turn later finds it through h.
      AutomataLoc_ptr target = AutomataLocHash_find(h, rep);
      if (target == nullptr) {
        target = automaton_hash_find_or_create_loc(b, h, a, rep);
        target->type = rep->type;
        target->is_complete = rep->is_complete;
      }
      AutomataLoc_create_transition(g, target, AutomataLabel_copy(t->label), errmgr);
    }
    // Two transitions to different locations of a can now share one target, for example when 4 and
    // 5 have the same representative, so duplicates are merged once g has its transitions.
    AutomataLoc_merge_duplicates(g);
  }
  AutomataLocHash_destroy(h);
  AutomataSimRel_destroy(rel);
  return b;
}

// Keeps only locations that are reachable and from which a final location can be reached. The
// first pass finds them, the second copies them and, when the manager keeps automata complete,
// sends the dropped letters to a sink.
Automaton_ptr automaton_prune_non_accepting_paths(AutomataManager_ptr m, Automaton_ptr a)
{
  const size_t n = (size_t)a->parent.location_count;
  std::vector<char> visited(n, 0), useful(n, 0);
  AutomataPredecessorsList_ptr preds = AutomataPredecessorsList_create((int)n);
  // Ids run from 1 to the location count, so id 1 uses slot 0 of the vectors.
  auto idx = [](AutomataLoc_ptr l) { return (size_t)l->id - 1; };
  // Marks x's recorded predecessors useful, and theirs in turn (iterative).
  auto mark_preds = [&](AutomataLoc_ptr x) {
    std::vector<AutomataLoc_ptr> todo{x};
    while (!todo.empty()) {
      AutomataLoc_ptr y = todo.back();
      todo.pop_back();
      for (AutomataLoc_ptr p : *AutomataPredecessorsList_get_predecessor(preds, y))
        if (!useful[idx(p)]) {
          useful[idx(p)] = 1;
          todo.push_back(p);
        }
    }
  };
  std::vector<AutomataLoc_ptr> work{init_of(a)};
  while (!work.empty()) {
    AutomataLoc_ptr s = work.back();
    work.pop_back();
    if (visited[idx(s)]) continue;  // pushed more than once before its visit
    visited[idx(s)] = 1;
    if (s->is_final) {
      useful[idx(s)] = 1;
      mark_preds(s);
    }
    for (AutomataTransition_ptr t : *s->transitions) {
      AutomataLoc_ptr e = t->end_location;
      // An unvisited end is queued; one already known to be useful makes s useful at once; one
      // whose fate is open is handled through the record below.
      if (!visited[idx(e)]) {
        work.push_back(e);
      } else if (useful[idx(e)] && !useful[idx(s)]) {
        useful[idx(s)] = 1;
        mark_preds(s);
      }
      // Lets usefulness found later travel back. With 1 -> 2, 2 -> 1, 2 -> 3 and 3 final, visiting
      // 3 marks 2 and then 1, although both were visited before.
      AutomataPredecessorsList_insert(preds, e, s);
    }
  }
  AutomataPredecessorsList_destroy(preds);

  Automaton_ptr r = Automaton_create_empty(m);
  if (init_of(a)->is_final) Automaton_set_location_final(r, init_of(r), true);
  // Dropping transitions keeps a deterministic automaton deterministic, and the sink transition
  // added below covers only letters that no kept label has.
  r->parent.type = a->parent.type;
  const bool keep_complete = AutomataManager_is_keep_complete(m);
  if (keep_complete) {
    r->is_complete = a->is_complete;
    AutomataLoc_ptr sink = automaton_create_sink_loc(r, m);
    r->parent.sink_location = sink;
    AbstractAutomaton_add_location(ABSTRACT_AUTOMATON(r), sink);
  } else {
    r->is_complete = false;
  }
  // No final location can be reached, so the result stays at its initial location, plus the sink
  // if one was added.
  if (!useful[idx(init_of(a))]) return r;
  ErrorMgr_ptr errmgr = automata_error_manager(m);
  AutomataLocHash_ptr h = AutomataLocHash_create();
  AutomataLocHash_insert(h, init_of(a), init_of(r));
  work.assign(1, init_of(a));
  while (!work.empty()) {
    AutomataLoc_ptr s = work.back();
    work.pop_back();
    AutomataLoc_ptr g = AutomataLocHash_find(h, s);
    // Gathers the union of the kept labels, starting from false; null means that no completion is
    // wanted.
    AutomataLabel_ptr any = keep_complete ? label_of(m, r, ExprMgr_false(exprs_of(m))) : nullptr;
    for (AutomataTransition_ptr t : transitions_of(s)) {
      if (!useful[idx(t->end_location)]) continue;
      automaton_copy_transition_to_loc(r, g, a, t, h, work, errmgr);
      if (any != nullptr) {
        AutomataLabel_ptr next = AutomataLabel_union(any, t->label);
        AutomataLabel_destroy(any);
        any = next;
      }
    }
    if (any != nullptr) {
      // The letters that no kept transition takes. With kept labels p and q this is !p & !q, which
      // goes to the sink.
      AutomataLabel_ptr rest = AutomataLabel_complement(any);
      AutomataLabel_destroy(any);
      // The new transition takes over rest. If rest is unsatisfiable the location is already
      // covered and the label is destroyed instead.
      if (AutomataLabel_is_sat(rest))
        AutomataLoc_create_transition(g, r->parent.sink_location, rest, errmgr);
      else
        AutomataLabel_destroy(rest);
    }
  }
  AutomataLocHash_destroy(h);
  return r;
}

// A path counts only when every label on it is satisfiable: a transition
// that no letter can take leads nowhere.
bool automaton_emptyness_check(AutomataManager_ptr m, Automaton_ptr a)
{
  (void)m;
  // The initial location is never tested in the loop, so the empty word is decided here.
  if (init_of(a)->is_final) return false;
  if (a->accepting_list->empty()) return true;
  std::unordered_set<AutomataLoc_ptr> visited{init_of(a)};
  std::vector<AutomataLoc_ptr> work{init_of(a)};
  while (!work.empty()) {
    AutomataLoc_ptr s = work.back();
    work.pop_back();
    for (AutomataTransition_ptr t : *s->transitions) {
      AutomataLoc_ptr e = t->end_location;
      // An end behind an unsatisfiable label is not marked visited, so another transition can
      // still reach it.
      if (visited.count(e) != 0 || !AutomataLabel_is_sat(t->label)) continue;
      if (e->is_final) return false;
      visited.insert(e);
      work.push_back(e);
    }
  }
  return true;
}

// The words of a that are not in b, computed as the intersection of a with the complement of b.
Automaton_ptr automaton_difference(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b)
{
  Automaton_ptr nb = Automaton_complement(m, b);
  Automaton_ptr r = Automaton_intersection(m, a, nb);
  Automaton_destroy(nb);
  return r;
}

// a is contained in b when no word of a lies outside b, that is, when the difference is empty.
bool automaton_containment(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b)
{
  Automaton_ptr d = Automaton_difference(m, a, b);
  const bool r = Automaton_emptyness_check(m, d);
  Automaton_destroy(d);
  return r;
}

// Equal languages contain each other; the second check is skipped when the first fails.
bool automaton_equals(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b)
{
  return Automaton_containment(m, a, b) && Automaton_containment(m, b, a);
}

}  // namespace

// Fills in the pointers that the public functions below call, so it has to run before any of them
// is used on a.
void automaton_install_operations(Automaton_ptr a)
{
  automaton_install_sere_operations(a);
  a->reverse = automaton_reverse;
  a->complement = automaton_complement;
  a->difference = automaton_difference;
  a->containment = automaton_containment;
  a->determinize = automaton_determinize;
  a->minimize = automaton_minimize;
  a->nfa_reduction = automaton_nfa_reduction;
  a->equals = automaton_equals;
  a->emptyness_check = automaton_emptyness_check;
  a->prune = automaton_prune;
  a->prune_non_accepting_paths = automaton_prune_non_accepting_paths;
}

// Like the functions below, dispatches through the pointer stored in the automaton. The algorithms
// above take this route as well, so replacing a pointer also changes the operations built on it.
Automaton_ptr Automaton_determinize(AutomataManager_ptr m, Automaton_ptr a) { return a->determinize(m, a); }
Automaton_ptr Automaton_complement(AutomataManager_ptr m, Automaton_ptr a) { return a->complement(m, a); }
Automaton_ptr Automaton_reverse(AutomataManager_ptr m, Automaton_ptr a) { return a->reverse(m, a); }
Automaton_ptr Automaton_minimize(AutomataManager_ptr m, Automaton_ptr a) { return a->minimize(m, a); }
Automaton_ptr Automaton_nfa_reduction(AutomataManager_ptr m, Automaton_ptr a) { return a->nfa_reduction(m, a); }
Automaton_ptr Automaton_prune(AutomataManager_ptr m, Automaton_ptr a) { return a->prune(m, a); }
Automaton_ptr Automaton_prune_non_accepting_paths(AutomataManager_ptr m, Automaton_ptr a)
{
  return a->prune_non_accepting_paths(m, a);
}
bool Automaton_emptyness_check(AutomataManager_ptr m, Automaton_ptr a) { return a->emptyness_check(m, a); }
// With two operands, the pointer is taken from a, not from b.
Automaton_ptr Automaton_difference(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b)
{
  return a->difference(m, a, b);
}
bool Automaton_containment(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b) { return a->containment(m, a, b); }
bool Automaton_equals(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b) { return a->equals(m, a, b); }
void Automaton_automa2sere(AutomataManager_ptr m, Automaton_ptr a) { a->automa2sere(m, a); }
void Automaton_automaton2smv(AutomataManager_ptr m, Automaton_ptr a) { a->automaton2smv(m, a); }
