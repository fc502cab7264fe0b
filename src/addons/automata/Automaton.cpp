// The automaton classes: AbstractAutomaton (locations numbered 1..n, one
// initial location, an optional sink) and Automaton (accepting locations,
// completeness and type flags, the operations as virtual slots), the building
// blocks every construction shares, and the text and dot printers.
#include "addons/automata/Automaton.h"

#include <algorithm>

#include "addons/automata/AutomataLabel.h"
#include "addons/automata/AutomataLoc.h"
#include "addons/automata/AutomataManager.h"
#include "addons/automata/automaton_blocks.h"
#include "addons/automata/automata_private.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

// ---- AbstractAutomaton -----------------------------------------------------

namespace {

std::deque<AutomataLoc_ptr> *abs_get_location_list(AbstractAutomaton_ptr a) { return a->location_list; }
Set_t abs_get_initial_locations(AbstractAutomaton_ptr a) { return a->initial_locations; }
void abs_add_initial_location(AbstractAutomaton_ptr a, AutomataLoc_ptr l)
{
  a->initial_locations = Set_AddMember(a->initial_locations, (Set_Element_t)l);
}
int abs_get_location_count(AbstractAutomaton_ptr a) { return a->location_count; }
int64_t abs_get_transitions_count(AbstractAutomaton_ptr a)
{
  int64_t n = 0;
  for (AutomataLoc_ptr l : *a->location_list) n += l->transitions_count;
  return n;
}
int abs_new_location(AutomataManager_ptr manager, AbstractAutomaton_ptr a, bool accepting)
{
  AutomataLoc_ptr l = a->create_loc_from_manager(a, manager);
  AutomataLoc_set_final(l, accepting);
  a->add_loc(a, l);
  return l->id;
}
[[noreturn]] void abs_print(AbstractAutomaton_ptr, TamrixEnv_ptr, FILE *) { error_unreachable_code(); }
AutomataLoc_ptr abs_create_loc(AbstractAutomaton_ptr, AutomataLabelType type, bool keep_support)
{
  return AutomataLoc_create(type, keep_support);
}
AutomataLoc_ptr abs_create_loc_from_manager(AbstractAutomaton_ptr, AutomataManager_ptr manager)
{
  return AutomataLoc_create_from_manager(manager);
}
void abs_add_loc(AbstractAutomaton_ptr a, AutomataLoc_ptr l)
{
  ++a->location_count;
  l->id = a->location_count;
  a->location_list->push_front(l);
  a->by_id->push_back(l);
}
uint32_t abs_get_transitions_duplicate_count(AbstractAutomaton_ptr a)
{
  uint32_t n = 0;
  for (AutomataLoc_ptr l : *a->location_list) {
    std::unordered_set<AutomataLoc_ptr> seen;
    for (AutomataTransition_ptr t : *l->transitions)
      if (!seen.insert(t->end_location).second) ++n;
  }
  return n;
}

}  // namespace

void abstract_automaton_finalize(Object_ptr object, void *arg)
{
  (void)arg;
  AbstractAutomaton_ptr a = ABSTRACT_AUTOMATON(object);
  for (AutomataLoc_ptr l : *a->location_list) AutomataLoc_destroy(l);
  delete a->location_list;
  delete a->by_id;
  Set_ReleaseSet(a->initial_locations);
  object_deinit(object);
}

void abstract_automaton_init(AbstractAutomaton_ptr self)
{
  object_init(OBJECT(self));
  OBJECT(self)->finalize = abstract_automaton_finalize;
  self->sink_location = nullptr;
  self->initial_locations = Set_MakeEmpty();
  self->location_count = 0;
  self->location_list = new std::deque<AutomataLoc_ptr>();
  self->by_id = new std::vector<AutomataLoc_ptr>();
  self->type = AUTOMATA_DETERMINISTIC;
  self->label_type = AUTOMATA_LABEL_BDD;
  self->get_location_list = abs_get_location_list;
  self->get_initial_locations = abs_get_initial_locations;
  self->add_initial_location = abs_add_initial_location;
  self->get_location_count = abs_get_location_count;
  self->get_transitions_count = abs_get_transitions_count;
  self->new_location = abs_new_location;
  self->print = abs_print;
  self->print_dot = abs_print;
  self->create_loc = abs_create_loc;
  self->create_loc_from_manager = abs_create_loc_from_manager;
  self->add_loc = abs_add_loc;
  self->get_transitions_duplicate_count = abs_get_transitions_duplicate_count;
}

std::deque<AutomataLoc_ptr> *AbstractAutomaton_get_location_list(AbstractAutomaton_ptr s)
{
  return s->get_location_list(s);
}
Set_t AbstractAutomaton_get_initial_locations(AbstractAutomaton_ptr s) { return s->get_initial_locations(s); }
void AbstractAutomaton_add_initial_location(AbstractAutomaton_ptr s, AutomataLoc_ptr l)
{
  s->add_initial_location(s, l);
}
int AbstractAutomaton_get_location_count(AbstractAutomaton_ptr s) { return s->get_location_count(s); }
int64_t AbstractAutomaton_get_transitions_count(AbstractAutomaton_ptr s) { return s->get_transitions_count(s); }
int AbstractAutomaton_new_location(AutomataManager_ptr manager, AbstractAutomaton_ptr s, bool accepting)
{
  return s->new_location(manager, s, accepting);
}
void AbstractAutomaton_print(AbstractAutomaton_ptr s, TamrixEnv_ptr env, FILE *file) { s->print(s, env, file); }
void AbstractAutomaton_print_dot(AbstractAutomaton_ptr s, TamrixEnv_ptr env, FILE *file)
{
  s->print_dot(s, env, file);
}
void AbstractAutomaton_add_location(AbstractAutomaton_ptr s, AutomataLoc_ptr l) { s->add_loc(s, l); }
uint32_t AbstractAutomaton_get_transitions_duplicate_count(AbstractAutomaton_ptr s)
{
  return s->get_transitions_duplicate_count(s);
}
AutomataLoc_ptr AbstractAutomaton_get_sink_location(AbstractAutomaton_ptr s) { return s->sink_location; }
AutomataLoc_ptr AbstractAutomaton_get_location(AbstractAutomaton_ptr s, int id)
{
  if (id < 1 || id > (int)s->by_id->size()) return nullptr;
  return (*s->by_id)[(size_t)id - 1];
}
AutomataType AbstractAutomaton_get_type(AbstractAutomaton_ptr s) { return s->type; }

// ---- Automaton -------------------------------------------------------------

namespace {

void automaton_finalize(Object_ptr object, void *arg)
{
  Automaton_ptr a = AUTOMATON(object);
  delete a->accepting_list;
  abstract_automaton_finalize(object, arg);
  delete a;
}

void automaton_add_loc(AbstractAutomaton_ptr self, AutomataLoc_ptr l)
{
  abs_add_loc(self, l);
  if (l->is_final) AUTOMATON(self)->accepting_list->push_front(l);
}

void automaton_print(AbstractAutomaton_ptr self, TamrixEnv_ptr env, FILE *file)
{
  Automaton_ptr a = AUTOMATON(self);
  fprintf(file, "Print of automaton:\n");
  fprintf(file, "Type of automaton = %d\n", (int)self->type);
  fprintf(file, "Is complete = %d\n", a->is_complete ? 1 : 0);
  fprintf(file, "Type of labels = %d\n", (int)self->label_type);
  fprintf(file, "Number of locations %d\n", self->location_count);
  fprintf(file, "Initial location: %d\n", Automaton_get_unique_init_loc(a)->id);
  if (self->sink_location != nullptr) fprintf(file, "Sink location: %d\n", self->sink_location->id);
  for (AutomataLoc_ptr l : *self->location_list) AutomataLoc_print(l, env, file);
}

void automaton_print_dot(AbstractAutomaton_ptr self, TamrixEnv_ptr env, FILE *file)
{
  fprintf(file, "digraph {\n");
  fprintf(file, "  center = true;\n");
  fprintf(file, "  edge [fontname=\"Courier\", fontsize=10];\n");
  fprintf(file, "init [shape=plaintext,label=\"\"]\n");
  fprintf(file, "init -> \"node%d\"\n", Automaton_get_unique_init_loc(AUTOMATON(self))->id);
  for (AutomataLoc_ptr l : *self->location_list) AutomataLoc_print_dot(l, env, file);
  fprintf(file, "}\n");
}

AutomataTransition_ptr automaton_new_transition(AutomataManager_ptr manager, Automaton_ptr a, int source, int target,
                                                node_ptr expr)
{
  AutomataLoc_ptr s = AbstractAutomaton_get_location(ABSTRACT_AUTOMATON(a), source);
  AutomataLoc_ptr t = AbstractAutomaton_get_location(ABSTRACT_AUTOMATON(a), target);
  ErrorMgr_ptr errmgr = automata_error_manager(manager);
  if (s == nullptr || t == nullptr)
    ErrorMgr_rpterr(errmgr, "no location %d in the automaton", s == nullptr ? source : target);
  AutomataLabel_ptr l = automata_create_label_from_expr(a->parent.label_type, manager->bdd_enc, expr);
  return AutomataLoc_create_transition(s, t, l, errmgr);
}

[[noreturn]] void automaton_automa2sere(AutomataManager_ptr manager, Automaton_ptr)
{
  automata_error_not_supported(automata_error_manager(manager), "automa2sere");
}
[[noreturn]] void automaton_automaton2smv(AutomataManager_ptr manager, Automaton_ptr)
{
  automata_error_not_supported(automata_error_manager(manager), "automaton2smv");
}

}  // namespace

Automaton_ptr Automaton_create(void)
{
  Automaton_ptr a = new Automaton();
  abstract_automaton_init(ABSTRACT_AUTOMATON(a));
  AbstractAutomaton_ptr base = ABSTRACT_AUTOMATON(a);
  OBJECT(a)->finalize = automaton_finalize;
  base->get_initial_locations = abs_get_initial_locations;
  base->add_initial_location = abs_add_initial_location;
  base->print = automaton_print;
  base->print_dot = automaton_print_dot;
  base->add_loc = automaton_add_loc;
  a->accepting_list = new std::deque<AutomataLoc_ptr>();
  a->is_complete = false;
  a->keep_support = false;
  a->new_transition = automaton_new_transition;
  automaton_install_operations(a);
  a->automa2sere = automaton_automa2sere;
  a->automaton2smv = automaton_automaton2smv;
  return a;
}

void Automaton_destroy(Automaton_ptr self) { Object_destroy(OBJECT(self), nullptr); }

AutomataLoc_ptr Automaton_get_unique_init_loc(Automaton_ptr self)
{
  Set_t init = ABSTRACT_AUTOMATON(self)->initial_locations;
  return AUTOMATA_LOC(Set_GetMember(init, Set_GetFirstIter(init)));
}
bool Automaton_is_complete(Automaton_ptr self) { return self->is_complete; }
std::deque<AutomataLoc_ptr> *Automaton_get_accepting_list(Automaton_ptr self) { return self->accepting_list; }

AutomataTransition_ptr Automaton_new_transition(AutomataManager_ptr manager, Automaton_ptr self, int source_id,
                                                int target_id, node_ptr expr)
{
  return self->new_transition(manager, self, source_id, target_id, expr);
}

void Automaton_print(Automaton_ptr self, TamrixEnv_ptr env, FILE *file)
{
  AbstractAutomaton_print(ABSTRACT_AUTOMATON(self), env, file);
}
void Automaton_print_dot(Automaton_ptr self, TamrixEnv_ptr env, FILE *file)
{
  AbstractAutomaton_print_dot(ABSTRACT_AUTOMATON(self), env, file);
}

// ---- Building blocks -------------------------------------------------------

// 1. One non-accepting initial location; flags from the manager.
Automaton_ptr Automaton_create_empty(AutomataManager_ptr manager)
{
  Automaton_ptr a = Automaton_create();
  AbstractAutomaton_ptr base = ABSTRACT_AUTOMATON(a);
  base->label_type = AutomataManager_get_label_type(manager);
  a->keep_support = AutomataManager_is_keep_support_set_in_location(manager);
  AutomataLoc_ptr init = base->create_loc_from_manager(base, manager);
  base->add_loc(base, init);
  base->add_initial_location(base, init);
  automaton_init_type_complete(manager, a);
  return a;
}

void automaton_init_type_complete(AutomataManager_ptr manager, Automaton_ptr a)
{
  a->parent.type = AutomataManager_is_keep_automaton_type(manager) ? AUTOMATA_DETERMINISTIC : AUTOMATA_UNKNOWN;
  a->is_complete = AutomataManager_is_keep_complete(manager);
}

// 2.
void Automaton_set_location_final(Automaton_ptr self, AutomataLoc_ptr location, bool flag)
{
  AutomataLoc_set_final(location, flag);
  if (flag) {
    self->accepting_list->push_front(location);
    return;
  }
  std::deque<AutomataLoc_ptr> rest;
  for (AutomataLoc_ptr l : *self->accepting_list)
    if (l != location) rest.push_front(l);
  self->accepting_list->swap(rest);
}

AutomataLoc_ptr automaton_new_loc_like(Automaton_ptr a, AutomataLoc_ptr model, bool copy_final)
{
  AutomataLoc_ptr l = AutomataLoc_copy(model, copy_final, a->parent.label_type, a->keep_support);
  AbstractAutomaton_add_location(ABSTRACT_AUTOMATON(a), l);
  return l;
}

// 3.
AutomataLoc_ptr automaton_hash_find_or_create_loc(Automaton_ptr a, AutomataLocHash_ptr h, Automaton_ptr s,
                                                  AutomataLoc_ptr loc)
{
  if (loc == s->parent.sink_location) {
    if (a->parent.sink_location == nullptr) a->parent.sink_location = automaton_new_loc_like(a, loc, true);
    AutomataLocHash_insert(h, loc, a->parent.sink_location);
    return a->parent.sink_location;
  }
  AutomataLoc_ptr image = AutomataLocHash_find(h, loc);
  if (image != nullptr) return image;
  image = automaton_new_loc_like(a, loc, true);
  AutomataLocHash_insert(h, loc, image);
  return image;
}

// 4.
AutomataTransition_ptr automaton_copy_transition_to_loc(Automaton_ptr a, AutomataLoc_ptr from, Automaton_ptr s,
                                                        AutomataTransition_ptr t, AutomataLocHash_ptr h,
                                                        std::vector<AutomataLoc_ptr> &work, ErrorMgr_ptr errmgr)
{
  AutomataLoc_ptr e = t->end_location;
  if (!AutomataLocHash_has_key(h, e)) {
    AutomataLoc_ptr image = automaton_hash_find_or_create_loc(a, h, s, e);
    image->type = e->type;
    image->is_complete = e->is_complete;
    work.push_back(e);
  }
  return AutomataLoc_create_transition(from, AutomataLocHash_find(h, e), AutomataLabel_copy(t->label), errmgr);
}

// 5.
void automaton_copy_reachable_from_loc(Automaton_ptr a, AutomataLocHash_ptr h, Automaton_ptr s, AutomataLoc_ptr loc,
                                       ErrorMgr_ptr errmgr)
{
  automaton_hash_find_or_create_loc(a, h, s, loc);
  std::vector<AutomataLoc_ptr> work{loc};
  while (!work.empty()) {
    AutomataLoc_ptr x = work.back();
    work.pop_back();
    AutomataLoc_ptr g = AutomataLocHash_find(h, x);
    for (AutomataTransition_ptr t : *x->transitions) automaton_copy_transition_to_loc(a, g, s, t, h, work, errmgr);
  }
}

// 6.
void automaton_copy_from_initial_loc(Automaton_ptr a, Automaton_ptr s, AutomataLocHash_ptr h,
                                     bool skip_initial_transitions, ErrorMgr_ptr errmgr)
{
  AutomataLoc_ptr init = Automaton_get_unique_init_loc(a);
  // Snapshot: copying may add transitions to s's own initial location's
  // image, never to s, but the list is read while a grows.
  std::vector<AutomataTransition_ptr> ts(Automaton_get_unique_init_loc(s)->transitions->begin(),
                                         Automaton_get_unique_init_loc(s)->transitions->end());
  for (AutomataTransition_ptr t : ts) {
    AutomataLoc_ptr e = t->end_location;
    const bool had = AutomataLocHash_has_key(h, e);
    AutomataLoc_ptr image = automaton_hash_find_or_create_loc(a, h, s, e);
    if (!had) automaton_copy_reachable_from_loc(a, h, s, e, errmgr);
    if (!skip_initial_transitions) AutomataLoc_create_transition(init, image, AutomataLabel_copy(t->label), errmgr);
  }
}

// 7. Not added to a.
AutomataLoc_ptr automaton_create_sink_loc(Automaton_ptr a, AutomataManager_ptr manager)
{
  AbstractAutomaton_ptr base = ABSTRACT_AUTOMATON(a);
  AutomataLoc_ptr sink = base->create_loc_from_manager(base, manager);
  TamrixEnv_ptr env = AutomataManager_get_environment(manager);
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  AutomataLoc_create_transition(
      sink, sink, automata_create_label_from_expr(base->label_type, manager->bdd_enc, ExprMgr_true(exprs)),
      automata_error_manager(manager));
  return sink;
}

// 8.
void automaton_update_complete(Automaton_ptr a, AutomataManager_ptr manager, AutomataLoc_ptr loc)
{
  if (!AutomataManager_is_keep_complete(manager)) {
    loc->is_complete = false;
    a->is_complete = false;
    return;
  }
  if (a->parent.sink_location != nullptr) {
    AutomataLoc_update_is_complete(loc, a->parent.sink_location, manager->bdd_enc);
    return;
  }
  AutomataLoc_ptr sink = automaton_create_sink_loc(a, manager);
  if (AutomataLoc_update_is_complete(loc, sink, manager->bdd_enc)) {
    a->parent.sink_location = sink;
    AbstractAutomaton_add_location(ABSTRACT_AUTOMATON(a), sink);
  } else {
    AutomataLoc_destroy(sink);
  }
}

// 9.
void automaton_update_type(Automaton_ptr a, AutomataManager_ptr manager, AutomataLoc_ptr loc)
{
  if (!AutomataManager_is_keep_automaton_type(manager)) {
    a->parent.type = AUTOMATA_UNKNOWN;
    loc->type = AUTOMATA_UNKNOWN;
    return;
  }
  if (AutomataLoc_update_type(loc) == 1 && a->parent.type == AUTOMATA_DETERMINISTIC)
    a->parent.type = AUTOMATA_NONDETERMINISTIC;
}

// Flags of union, concatenation, fusion and product (union step 2).
void automaton_set_binary_flags(AutomataManager_ptr manager, Automaton_ptr r, Automaton_ptr a, Automaton_ptr b)
{
  if (AutomataManager_is_keep_automaton_type(manager)) {
    r->parent.type = a->parent.type == AUTOMATA_NONDETERMINISTIC || b->parent.type == AUTOMATA_NONDETERMINISTIC
                         ? AUTOMATA_NONDETERMINISTIC
                         : AUTOMATA_DETERMINISTIC;
  } else {
    r->is_complete = a->is_complete && b->is_complete;
  }
}
