// Locations, transitions and the location containers of the automata add-on.
// The key of a location set is the reduced decision diagram of its
// characteristic function over the bits of a key variable, so equal sets
// share one key node.
#include "addons/automata/AutomataLoc.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "addons/automata/AutomataLabel.h"
#include "addons/automata/AutomataManager.h"
#include "addons/automata/automata_private.h"
#include "core/compile/compile.h"
#include "core/compile/compileInstantiate.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

// The variable name is a stem: AutomataLocSetHash_create appends _0, _1 and so on, so several
// hashes can live in the one shared layer.
#define AUTOMATA_LOC_HASH_LAYER "__AUTOMATA_LOC_HASH_LAYER__"
#define AUTOMATA_LOC_HASH_VAR "__AUTOMATA_LOC_HASH_VAR__"

// ---- Locations -------------------------------------------------------------

void automata_loc_finalize(Object_ptr object, void *arg)
{
  (void)arg;
  AutomataLoc_ptr l = AUTOMATA_LOC(object);
  // Transitions own their labels but not their end locations. The locations a transition points to
  // have to be released by whoever holds them.
  for (AutomataTransition_ptr t : *l->transitions) AutomataTransition_destroy(t);
  delete l->transitions;
  if (l->has_support) Set_ReleaseSet(l->support);
  object_deinit(object);
  delete l;
}

// Also used by the derived locations, which put their own finalizer in place afterwards. The id
// starts at -1, which is not usable by the containers indexed by id, so a real id must be assigned
// before those are used.
void automata_loc_init(AutomataLoc_ptr self, AutomataLabelType label_type, bool keep_support)
{
  object_init(OBJECT(self));
  OBJECT(self)->finalize = automata_loc_finalize;
  self->id = -1;
  self->is_final = false;
  self->type = AUTOMATA_DETERMINISTIC;
  self->label_type = label_type;
  self->is_complete = false;
  self->transitions_count = 0;
  self->transitions = new std::deque<AutomataTransition_ptr>();
  self->keep_support = keep_support;
  self->support = Set_MakeEmpty();
  // has_support says whether the support field holds a set to be released. It is true from the
  // start when the support is maintained with each added transition.
  self->has_support = keep_support;
}

AutomataLoc_ptr AutomataLoc_create(AutomataLabelType label_type, bool keep_support)
{
  AutomataLoc_ptr l = new AutomataLoc();
  automata_loc_init(l, label_type, keep_support);
  return l;
}

AutomataLoc_ptr AutomataLoc_create_from_manager(AutomataManager_ptr manager)
{
  return AutomataLoc_create(AutomataManager_get_label_type(manager),
                            AutomataManager_is_keep_support_set_in_location(manager));
}

// Copies the final flag, if asked, and nothing else: the copy has no transitions, the id -1 and
// the label type and support mode given here.
AutomataLoc_ptr AutomataLoc_copy(AutomataLoc_ptr self, bool copy_final, AutomataLabelType label_type,
                                 bool keep_support)
{
  AutomataLoc_ptr l = AutomataLoc_create(label_type, keep_support);
  l->is_final = copy_final && self->is_final;
  return l;
}

void AutomataLoc_destroy(AutomataLoc_ptr self) { Object_destroy(OBJECT(self), nullptr); }
int AutomataLoc_get_id(AutomataLoc_ptr self) { return self->id; }
void AutomataLoc_set_id(AutomataLoc_ptr self, int id) { self->id = id; }
bool AutomataLoc_is_final(AutomataLoc_ptr self) { return self->is_final; }
void AutomataLoc_set_final(AutomataLoc_ptr self, bool flag) { self->is_final = flag; }
AutomataType AutomataLoc_get_type(AutomataLoc_ptr self) { return self->type; }
void AutomataLoc_set_type(AutomataLoc_ptr self, AutomataType type) { self->type = type; }
bool AutomataLoc_is_complete(AutomataLoc_ptr self) { return self->is_complete; }
void AutomataLoc_set_is_complete(AutomataLoc_ptr self, bool flag) { self->is_complete = flag; }
AutomataLabelType AutomataLoc_get_label_type(AutomataLoc_ptr self) { return self->label_type; }
int AutomataLoc_get_transitions_count(AutomataLoc_ptr self) { return self->transitions_count; }
// Hands out the live list. Adding or removing entries directly bypasses transitions_count and the
// kept support, so new transitions should come through AutomataLoc_create_transition.
std::deque<AutomataTransition_ptr> *AutomataLoc_get_transitions(AutomataLoc_ptr self) { return self->transitions; }

// Takes ownership of the label through the new transition. The end location is just referenced.
AutomataTransition_ptr AutomataLoc_create_transition(AutomataLoc_ptr self, AutomataLoc_ptr end,
                                                     AutomataLabel_ptr label, ErrorMgr_ptr errmgr)
{
  if (AutomataLabel_get_label_type(label) != self->label_type)
    automata_error_wrong_label_type(errmgr, (int)self->label_type, (int)AutomataLabel_get_label_type(label));
  AutomataTransition_ptr t = AutomataTransition_create_from_location_label(end, label);
  // With a maintained support the label's variables are merged in at once, which lets
  // AutomataLoc_get_support_set return the field without a walk.
  if (self->keep_support) {
    Set_t s = AutomataLabel_get_support(label);
    self->support = Set_Union(self->support, s);
    Set_ReleaseSet(s);
  }
  // New transitions go to the front, so the list runs from newest to oldest. This invalidates
  // deque iterators, so no loop over the list may call this function.
  self->transitions->push_front(t);
  ++self->transitions_count;
  return t;
}

// The result stays owned by the location. Without keep_support each call releases the earlier set
// and builds a new one from the current labels, so a pointer from a previous call must not be
// kept.
Set_t AutomataLoc_get_support_set(AutomataLoc_ptr self)
{
  if (self->keep_support) return self->support;
  if (self->has_support) Set_ReleaseSet(self->support);
  Set_t support = Set_MakeEmpty();
  for (AutomataTransition_ptr t : *self->transitions) {
    Set_t s = AutomataLabel_get_support(t->label);
    support = Set_Union(support, s);
    Set_ReleaseSet(s);
  }
  self->support = support;
  // Marks the stored set as owned, so that the next call or the finalizer releases it.
  self->has_support = true;
  return support;
}

// Tests each pair of labels for a common letter and stops at the first overlap, returning 1.
// Labels a and a & b overlap, a and !a do not. With fewer than two transitions the answer is
// deterministic. Two overlapping transitions to the same end location also count as
// nondeterministic, unless AutomataLoc_merge_duplicates has joined them before.
int AutomataLoc_update_type(AutomataLoc_ptr self)
{
  const std::deque<AutomataTransition_ptr> &ts = *self->transitions;
  for (size_t i = 0; i < ts.size(); ++i)
    for (size_t j = i + 1; j < ts.size(); ++j) {
      AutomataLabel_ptr both = AutomataLabel_intersection(ts[i]->label, ts[j]->label);
      const bool sat = AutomataLabel_is_sat(both);
      // The intersection is a new label, so it is released before the early return can be taken.
      AutomataLabel_destroy(both);
      if (sat) {
        self->type = AUTOMATA_NONDETERMINISTIC;
        return 1;
      }
    }
  self->type = AUTOMATA_DETERMINISTIC;
  return 0;
}

// Leaves one transition per end location, labelled with the union of the labels found. Transitions
// to s under a and under b become a single one under a | b. A maintained support is not
// recomputed; it still covers the result, since a union adds no variables.
void AutomataLoc_merge_duplicates(AutomataLoc_ptr self)
{
  std::deque<AutomataTransition_ptr> *merged = new std::deque<AutomataTransition_ptr>();
  std::unordered_map<AutomataLoc_ptr, AutomataTransition_ptr> first;
  for (AutomataTransition_ptr t : *self->transitions) {
    auto it = first.find(t->end_location);
    if (it == first.end()) {
      first.emplace(t->end_location, t);
      // The first transition to an end location is reused, not copied, and its pointer in the map
      // is the same object as in the new list. Putting it at the front reverses the order of the
      // kept transitions.
      merged->push_front(t);
      continue;
    }
    AutomataTransition_ptr keep = it->second;
    AutomataLabel_ptr u = AutomataLabel_union(keep->label, t->label);
    // The union is computed first, as it reads the old label that is destroyed here.
    AutomataLabel_destroy(keep->label);
    keep->label = u;
    AutomataTransition_destroy(t);
  }
  // Deletes just the old container: its transitions have either moved to the new list or been
  // destroyed in the loop.
  delete self->transitions;
  self->transitions = merged;
  self->transitions_count = (int)merged->size();
}

// Adds a transition to sink for the letters no present label accepts. With labels a and b the rest
// is !(a | b); with a and !a the rest is unsatisfiable and nothing is added. Returns true when a
// transition was added, so the caller can tell whether the sink is in use.
bool AutomataLoc_update_is_complete(AutomataLoc_ptr self, AutomataLoc_ptr sink, BddEnc_ptr bdd_enc)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(bdd_enc));
  ErrorMgr_ptr errmgr = (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  bool added = false;
  if (!self->transitions->empty()) {
    node_ptr any = nullptr;
    for (AutomataTransition_ptr t : *self->transitions) {
      node_ptr e = AutomataLabel_get_expr(t->label);
      any = any == nullptr ? e : ExprMgr_or(exprs, any, e);
    }
    AutomataLabel_ptr rest = automata_create_label_from_expr(self->label_type, bdd_enc, ExprMgr_not(exprs, any));
    // A satisfiable rest is handed over to the new transition; otherwise this function still owns
    // the label and destroys it.
    if (AutomataLabel_is_sat(rest)) {
      AutomataLoc_create_transition(self, sink, rest, errmgr);
      added = true;
    } else {
      AutomataLabel_destroy(rest);
    }
  } else if (self != sink) {
    AutomataLoc_create_transition(self, sink,
                                  automata_create_label_from_expr(self->label_type, bdd_enc, ExprMgr_true(exprs)),
                                  errmgr);
    added = true;
  }
  self->is_complete = true;
  return added;
}

void AutomataLoc_print(AutomataLoc_ptr self, TamrixEnv_ptr env, FILE *file)
{
  fprintf(file, "STATE %d\n", self->id);
  if (self->is_final) fprintf(file, "FINAL STATE\n");
  if (self->transitions->empty()) {
    fprintf(file, "NO OUT TRANS\n");
    return;
  }
  // Transitions appear in list order, newest first unless they have been merged.
  fprintf(file, "START TRANS: \n");
  for (AutomataTransition_ptr t : *self->transitions) {
    fprintf(file, "End location: %d - label: ", t->end_location->id);
    AutomataLabel_print_label(t->label, env, file);
    fprintf(file, "\n");
  }
  fprintf(file, "END TRANS\n");
}

void AutomataLoc_print_dot(AutomataLoc_ptr self, TamrixEnv_ptr env, FILE *file)
{
  // Nodes are named after their ids, so ids have to be distinct for the graph to be drawn
  // correctly; two locations with one id would become a single node.
  fprintf(file, "node%d [shape = %s] [label = \"%d\"]\n", self->id, self->is_final ? "doublecircle" : "circle",
          self->id);
  for (AutomataTransition_ptr t : *self->transitions) {
    fprintf(file, "\"node%d\" -> \"node%d\" [label = \"", self->id, t->end_location->id);
    AutomataLabel_print_label(t->label, env, file);
    fprintf(file, "\"]\n");
  }
}

// Repeats the release steps of automata_loc_finalize instead of calling it, because that function
// also deletes the record as a plain AutomataLoc.
static void named_loc_finalize(Object_ptr object, void *arg)
{
  AutomataNamedLoc_ptr l = (AutomataNamedLoc_ptr)object;
  free(l->name);
  l->name = nullptr;
  // The location part is released as a plain location (the record is one
  // allocation of the derived type).
  AutomataLoc_ptr base = AUTOMATA_LOC(l);
  for (AutomataTransition_ptr t : *base->transitions) AutomataTransition_destroy(t);
  delete base->transitions;
  if (base->has_support) Set_ReleaseSet(base->support);
  object_deinit(object);
  (void)arg;
  delete l;
}

AutomataNamedLoc_ptr AutomataNamedLoc_create(AutomataLabelType label_type, bool keep_support)
{
  AutomataNamedLoc_ptr l = new AutomataNamedLoc();
  automata_loc_init(AUTOMATA_LOC(l), label_type, keep_support);
  OBJECT(l)->finalize = named_loc_finalize;
  l->name = nullptr;
  return l;
}
const char *AutomataNamedLoc_get_name(AutomataNamedLoc_ptr self) { return self->name; }
void AutomataNamedLoc_set_name(AutomataNamedLoc_ptr self, const char *name)
{
  free(self->name);
  // The name is copied, so the caller keeps its own buffer; strdup pairs with the free in the
  // finalizers. A null name clears the field.
  self->name = name == nullptr ? nullptr : strdup(name);
}

// ---- Transitions -----------------------------------------------------------

AutomataTransition_ptr AutomataTransition_create(void) { return new AutomataTransition{nullptr, nullptr}; }
AutomataTransition_ptr AutomataTransition_create_from_location_label(AutomataLoc_ptr end, AutomataLabel_ptr label)
{
  return new AutomataTransition{end, label};
}
// Accepts a transition without a label, as AutomataTransition_create makes them. The end location
// is not touched.
void AutomataTransition_destroy(AutomataTransition_ptr self)
{
  if (self->label != nullptr) AutomataLabel_destroy(self->label);
  delete self;
}
AutomataLoc_ptr AutomataTransition_get_end_location(AutomataTransition_ptr self) { return self->end_location; }
void AutomataTransition_set_end_location(AutomataTransition_ptr self, AutomataLoc_ptr end) { self->end_location = end; }
AutomataLabel_ptr AutomataTransition_get_label(AutomataTransition_ptr self) { return self->label; }
// The previous label is not released. Whoever replaces a label has to destroy the old one, as
// AutomataLoc_merge_duplicates does by hand.
void AutomataTransition_set_label(AutomataTransition_ptr self, AutomataLabel_ptr label) { self->label = label; }

// ---- Location maps ---------------------------------------------------------

AutomataLocHash_ptr AutomataLocHash_create(void) { return new AutomataLocHash(); }
void AutomataLocHash_destroy(AutomataLocHash_ptr self) { delete self; }
// Keys are location pointers, so this map does not depend on ids. Null means absent or stored as
// null; AutomataLocHash_has_key tells the two apart.
AutomataLoc_ptr AutomataLocHash_find(AutomataLocHash_ptr self, AutomataLoc_ptr key)
{
  auto it = self->table.find(key);
  return it == self->table.end() ? nullptr : it->second;
}
bool AutomataLocHash_has_key(AutomataLocHash_ptr self, AutomataLoc_ptr key) { return self->table.count(key) != 0; }
void AutomataLocHash_insert(AutomataLocHash_ptr self, AutomataLoc_ptr key, AutomataLoc_ptr value)
{
  self->table[key] = value;
}

// Deletes the table but not the values, whose type is unknown here; they remain the caller's.
static void couple_finalize(Object_ptr object, void *arg)
{
  (void)arg;
  AutomataLocCoupleHash_ptr h = (AutomataLocCoupleHash_ptr)object;
  delete h->table;
  env_object_deinit(ENV_OBJECT(h));
  delete h;
}

AutomataLocCoupleHash_ptr AutomataLocCoupleHash_create(TamrixEnv_ptr env)
{
  AutomataLocCoupleHash_ptr h = new AutomataLocCoupleHash();
  env_object_init(ENV_OBJECT(h), env);
  OBJECT(h)->finalize = couple_finalize;
  h->table = new std::map<std::pair<int, int>, void *>();
  return h;
}
void AutomataLocCoupleHash_destroy(AutomataLocCoupleHash_ptr self) { Object_destroy(OBJECT(self), nullptr); }
// The key is the ordered pair of ids, so (1, 2) and (2, 1) are different entries. Both locations
// need their final ids before the first insert: a later change would make the entry unreachable
// through them.
void *AutomataLocCoupleHash_find(AutomataLocCoupleHash_ptr self, AutomataLoc_ptr a, AutomataLoc_ptr b)
{
  auto it = self->table->find({a->id, b->id});
  return it == self->table->end() ? nullptr : it->second;
}
void AutomataLocCoupleHash_insert(AutomataLocCoupleHash_ptr self, AutomataLoc_ptr a, AutomataLoc_ptr b, void *value)
{
  (*self->table)[{a->id, b->id}] = value;
}

AutomataLocTriple_ptr AutomataLocTriple_create_from_locations(AutomataLoc_ptr first, AutomataLoc_ptr second,
                                                              AutomataLoc_ptr third)
{
  return new AutomataLocTriple{first, second, third};
}
void AutomataLocTriple_destroy(AutomataLocTriple_ptr self) { delete self; }
AutomataLoc_ptr AutomataLocTriple_get_first(AutomataLocTriple_ptr self) { return self->first; }
AutomataLoc_ptr AutomataLocTriple_get_second(AutomataLocTriple_ptr self) { return self->second; }
AutomataLoc_ptr AutomataLocTriple_get_third(AutomataLocTriple_ptr self) { return self->third; }

// ---- Location sets ---------------------------------------------------------

static void loc_set_finalize(Object_ptr object, void *arg)
{
  (void)arg;
  AutomataLocSet_ptr s = (AutomataLocSet_ptr)object;
  delete s->locations;
  delete s->ids;
  delete s->members;
  env_object_deinit(ENV_OBJECT(s));
  delete s;
}

// A set keeps the same members in three forms: the locations and the ids in insertion order, and a
// hash set of ids for membership tests. The locations are borrowed.
AutomataLocSet_ptr AutomataLocSet_create(TamrixEnv_ptr env)
{
  AutomataLocSet_ptr s = new AutomataLocSet();
  env_object_init(ENV_OBJECT(s), env);
  OBJECT(s)->finalize = loc_set_finalize;
  s->locations = new std::vector<AutomataLoc_ptr>();
  s->ids = new std::vector<int>();
  s->members = new std::unordered_set<int>();
  s->max_id = 0;
  return s;
}
// The containers are duplicated, the locations shared, so adding to the copy leaves the original
// as it was.
AutomataLocSet_ptr AutomataLocSet_copy(AutomataLocSet_ptr self)
{
  AutomataLocSet_ptr s = AutomataLocSet_create(EnvObject_get_environment(ENV_OBJECT(self)));
  *s->locations = *self->locations;
  *s->ids = *self->ids;
  *s->members = *self->members;
  s->max_id = self->max_id;
  return s;
}
void AutomataLocSet_destroy(AutomataLocSet_ptr self) { Object_destroy(OBJECT(self), nullptr); }
void AutomataLocSet_add_element(AutomataLocSet_ptr self, AutomataLoc_ptr location)
{
  // Membership goes by id, not by pointer, and a repeated id changes nothing. Adding ids 4, 2, 4
  // gives the order 4, 2 and max_id 4. Locations still at id -1 would all count as the same
  // member.
  if (!self->members->insert(location->id).second) return;
  self->ids->push_back(location->id);
  self->locations->push_back(location);
  self->max_id = std::max(self->max_id, location->id);
}
bool AutomataLocSet_is_member_from_id(AutomataLocSet_ptr self, int id) { return self->members->count(id) != 0; }
bool AutomataLocSet_is_member_from_id_node(AutomataLocSet_ptr self, node_ptr number)
{
  return AutomataLocSet_is_member_from_id(self, node_get_int(number));
}
bool AutomataLocSet_is_empty(AutomataLocSet_ptr self) { return self->locations->empty(); }
int AutomataLocSet_get_size(AutomataLocSet_ptr self) { return (int)self->locations->size(); }
// The index follows insertion order and is not checked; it must lie between 0 and size - 1.
AutomataLoc_ptr AutomataLocSet_get_member(AutomataLocSet_ptr self, int index) { return (*self->locations)[index]; }
// Gives 0 for an empty set, so this value alone does not show that a member exists.
int AutomataLocSet_get_max_id(AutomataLocSet_ptr self) { return self->max_id; }

// ---- Location-set keys -----------------------------------------------------

static NodeMgr_ptr nodes_of(AutomataLocSetHash_ptr h)
{
  return (NodeMgr_ptr)TamrixEnv_get_value(EnvObject_get_environment(ENV_OBJECT(h->bool_enc)), ENV_NODE_MGR);
}

// The leaf span of every template node, post-order without recursion (the
// template is as deep as the key variable has bits, but is walked the same
// way as everything user-sized).
static void compute_spans(AutomataLocSetHash_ptr h)
{
  // The flag tells whether the two branches of the node have been pushed already. On the first
  // visit a node is pushed again beneath its branches, so it comes back when both have their
  // spans.
  std::vector<std::pair<node_ptr, bool>> todo{{h->key_template, false}};
  std::unordered_map<node_ptr, int> leaves;
  while (!todo.empty()) {
    auto [n, done] = todo.back();
    todo.pop_back();
    // Template nodes can be shared, so one reached by several paths is computed once.
    if (h->span.count(n) != 0) continue;
    if (node_get_type(n) == NUMBER) {
      const int k = node_get_int(n);
      h->span[n] = {k, k};
      leaves[n] = 1;
      h->dense[n] = true;
      continue;
    }
    // Both this walk and AutomataLocSetHash_get_key read a node as IFTHENELSE(COLON(condition,
    // then), else) with NUMBER leaves. The shape is checked here, once per hash, and the key walk
    // relies on it.
    if (node_get_type(n) != IFTHENELSE || node_get_type(car(n)) != COLON) error_unreachable_code();
    node_ptr t = cdr(car(n)), e = cdr(n);
    if (!done) {
      todo.push_back({n, true});
      todo.push_back({t, false});
      todo.push_back({e, false});
      continue;
    }
    const auto st = h->span[t], se = h->span[e];
    // The span runs from the smallest to the largest leaf below the node. Branches with spans 0..1
    // and 2..3 give 0..3 and, being adjacent, a dense node; branches 0..0 and 2..2 give 0..2 but
    // not dense, as 1 is missing.
    const int lo = std::min(st.first, se.first), hi = std::max(st.second, se.second);
    h->span[n] = {lo, hi};
    leaves[n] = leaves[t] + leaves[e];
    // Dense when both branches are dense, disjoint and adjacent.
    const bool adjacent = st.second + 1 == se.first || se.second + 1 == st.first;
    h->dense[n] = h->dense[t] && h->dense[e] && adjacent;
  }
}

// Declares a fresh variable with the range 0..n, has it encoded into bits and keeps the encoding
// as a template for keys. Ids of the sets looked up later must lie in 0..n: an id outside has no
// leaf in the template, so it would not show in the key.
AutomataLocSetHash_ptr AutomataLocSetHash_create(BoolEnc_ptr bool_enc, int n)
{
  AutomataLocSetHash_ptr h = new AutomataLocSetHash();
  h->bool_enc = bool_enc;
  h->range_max = n;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bool_enc));
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(st));
  h->layer = SymbTable_get_layer(st, AUTOMATA_LOC_HASH_LAYER);
  // The layer is shared by the hashes alive at the same time, so it is created by the first one
  // and found by the others.
  if (h->layer == nullptr) h->layer = SymbTable_create_layer(st, AUTOMATA_LOC_HASH_LAYER, SYMB_LAYER_POS_BOTTOM);
  SymbType_ptr type = SymbType_create(env, SYMB_TYPE_ENUM, CompileFlatten_expand_range(env, 0, n));
  NodeMgr_ptr nm = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  for (int i = 0;; ++i) {
    const std::string name = std::string(AUTOMATA_LOC_HASH_VAR) + "_" + std::to_string(i);
    node_ptr var = NodeMgr_find_node(nm, DOT, nullptr, sym_intern(env, name.c_str()));
    // Tries suffixes from 0 upwards and takes the first free name; a suffix freed by a destroyed
    // hash can be used again.
    if (SymbLayer_can_declare_var(h->layer, var)) {
      SymbLayer_declare_state_var(h->layer, var, type);
      h->var = var;
      break;
    }
  }
  // A layer committed already (another hash alive) is encoded again with the
  // new variable.
  if (BaseEnc_layer_occurs(BASE_ENC(bool_enc), AUTOMATA_LOC_HASH_LAYER))
    BaseEnc_remove_layer(BASE_ENC(bool_enc), AUTOMATA_LOC_HASH_LAYER);
  // The encoding of the variable can be fetched only after its layer is committed, so the order of
  // these steps matters.
  BaseEnc_commit_layer(BASE_ENC(bool_enc), AUTOMATA_LOC_HASH_LAYER);
  h->key_template = BoolEnc_get_var_encoding(bool_enc, h->var);
  compute_spans(h);
  return h;
}

// Every hash removes the variable it declared, so a run of many subset
// constructions leaves the layer as it found it.
void AutomataLocSetHash_destroy(AutomataLocSetHash_ptr self)
{
  // The layer leaves the encoding before the variable is removed from it, so the encoding does not
  // hold bits for a variable that is gone.
  BaseEnc_remove_layer(BASE_ENC(self->bool_enc), AUTOMATA_LOC_HASH_LAYER);
  SymbLayer_remove_var(self->layer, self->var);
  // The values of the key types stay declared as constants of the layer, so
  // the layer goes once its last variable went; while another hash is alive
  // it is encoded again without this variable.
  if (SymbLayer_get_state_vars_num(self->layer) == 0)
    SymbTable_remove_layer(BaseEnc_get_symb_table(BASE_ENC(self->bool_enc)), self->layer);
  else
    BaseEnc_commit_layer(BASE_ENC(self->bool_enc), AUTOMATA_LOC_HASH_LAYER);
  delete self;
}

// The template rewritten bottom-up; a subtree whose dense leaf range holds no
// member is NUMBER 0 at once, so the cost follows the members, not n.
node_ptr AutomataLocSetHash_get_key(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set)
{
  NodeMgr_ptr nm = nodes_of(self);
  node_ptr zero = NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(0), nullptr);
  node_ptr one = NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(1), nullptr);
  std::vector<int> ids = *set->ids;
  // The ids come in insertion order; sorting a private copy makes the key independent of that
  // order and allows the binary searches below.
  std::sort(ids.begin(), ids.end());
  // Finds the first member not below the span and checks whether it lies beyond its end. With
  // members 1 and 6 and the span 2..5 the search stops at 6, so the subtree has no member.
  // Subtrees that are not dense are walked instead.
  auto none_in = [&](node_ptr n) {
    if (!self->dense.at(n)) return false;
    const auto [lo, hi] = self->span.at(n);
    auto it = std::lower_bound(ids.begin(), ids.end(), lo);
    return it == ids.end() || *it > hi;
  };
  std::unordered_map<node_ptr, node_ptr> done;
  std::vector<std::pair<node_ptr, bool>> todo{{self->key_template, false}};
  while (!todo.empty()) {
    auto [n, expanded] = todo.back();
    todo.pop_back();
    if (done.count(n) != 0) continue;
    if (node_get_type(n) == NUMBER) {
      // A leaf becomes 1 if its number is a member and 0 if not, which turns the template into the
      // characteristic function of the set.
      done[n] = std::binary_search(ids.begin(), ids.end(), node_get_int(n)) ? one : zero;
      continue;
    }
    if (none_in(n)) {
      done[n] = zero;
      continue;
    }
    node_ptr t = cdr(car(n)), e = cdr(n);
    if (!expanded) {
      todo.push_back({n, true});
      todo.push_back({t, false});
      todo.push_back({e, false});
      continue;
    }
    node_ptr kt = done.at(t), ke = done.at(e);
    // Equal branches collapse, which keeps the diagram reduced; comparing pointers is enough
    // because find_node returns one node for equal contents. For a template b1 ? (b0 ? 3 : 2) :
    // (b0 ? 1 : 0) the set {2, 3} gives b1 ? 1 : 0. The full set gives plain 1 and the empty set
    // plain 0.
    done[n] = kt == ke ? kt : NodeMgr_find_node(nm, IFTHENELSE, NodeMgr_find_node(nm, COLON, car(car(n)), kt), ke);
  }
  return done.at(self->key_template);
}

// Null means that no location was stored for a set with these members. The key is built anew on
// each call, so a find followed by an insert does the walk twice.
AutomataLoc_ptr AutomataLocSetHash_find(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set)
{
  auto it = self->table.find(AutomataLocSetHash_get_key(self, set));
  return it == self->table.end() ? nullptr : it->second;
}
void AutomataLocSetHash_insert(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set, AutomataLoc_ptr location)
{
  // A second insert for an equal set replaces the location. Neither the set nor the location is
  // owned by the table.
  self->table[AutomataLocSetHash_get_key(self, set)] = location;
}

// ---- Predecessors and simulation -------------------------------------------

AutomataPredecessorsList_ptr AutomataPredecessorsList_create(int count)
{
  AutomataPredecessorsList_ptr p = new AutomataPredecessorsList();
  // A negative count gives an empty table. The slots start null and are filled when first asked
  // for, so locations without predecessors cost no vector until then.
  p->lists.assign((size_t)std::max(count, 0), nullptr);
  return p;
}
void AutomataPredecessorsList_destroy(AutomataPredecessorsList_ptr self)
{
  for (auto *l : self->lists) delete l;
  delete self;
}
std::vector<AutomataLoc_ptr> *AutomataPredecessorsList_get_predecessor(AutomataPredecessorsList_ptr self,
                                                                       AutomataLoc_ptr location)
{
  // Ids count from 1 here, so id 1 uses slot 0. An id of 0 or -1 wraps to a huge index, which at()
  // rejects with an exception. The reference to the slot lets the next line store the new vector
  // in place.
  auto *&l = self->lists.at((size_t)location->id - 1);
  if (l == nullptr) l = new std::vector<AutomataLoc_ptr>();
  return l;
}
void AutomataPredecessorsList_insert(AutomataPredecessorsList_ptr self, AutomataLoc_ptr location,
                                     AutomataLoc_ptr predecessor)
{
  AutomataPredecessorsList_get_predecessor(self, location)->push_back(predecessor);
}

// Expects a count of at least 0 and ids from 1 to count. Representatives start null, meaning that
// none has been determined for the location.
AutomataSimRel_ptr AutomataSimRel_create(int count)
{
  AutomataSimRel_ptr r = new AutomataSimRel();
  r->count = count;
  r->simulated.resize((size_t)count);
  r->representative.assign((size_t)count, nullptr);
  return r;
}
void AutomataSimRel_destroy(AutomataSimRel_ptr self) { delete self; }
bool AutomataSimRel_has_key(AutomataSimRel_ptr self, AutomataLoc_ptr x, AutomataLoc_ptr y)
{
  return self->simulated.at((size_t)x->id - 1).count(y) != 0;
}
// Records the pair (x, y) and, once (y, x) is present too, gives both locations a common
// representative. The at() on the first line has checked x, so the plain index below it is in
// range; the has_key call does the same for y.
void AutomataSimRel_insert(AutomataSimRel_ptr self, AutomataLoc_ptr x, AutomataLoc_ptr y)
{
  self->simulated.at((size_t)x->id - 1).insert(y);
  AutomataLoc_ptr &rx = self->representative[(size_t)x->id - 1];
  if (x == y) {
    // Resets the representative to x itself, so the reflexive pairs have to be inserted before the
    // pairs that join different locations.
    rx = x;
    return;
  }
  if (!AutomataSimRel_has_key(self, y, x)) return;
  AutomataLoc_ptr &ry = self->representative[(size_t)y->id - 1];
  AutomataLoc_ptr cx = rx != nullptr ? rx : x, cy = ry != nullptr ? ry : y;
  // The smaller id wins. For locations 2 and 5, inserting (5, 2) changes no representative;
  // inserting (2, 5) then finds both directions and sets location 2 for both.
  AutomataLoc_ptr rep = cy->id < cx->id ? cy : cx;
  rx = rep;
  ry = rep;
}
// Enters all pairs of the list, including each location with itself, and overwrites earlier
// representatives with rep. The cost is quadratic in the length of the list. Whether rep belongs
// to the list is not checked.
void AutomataSimRel_insert_bisimilar_list(AutomataSimRel_ptr self, const std::vector<AutomataLoc_ptr> &list,
                                          AutomataLoc_ptr rep)
{
  for (AutomataLoc_ptr x : list) {
    self->representative.at((size_t)x->id - 1) = rep;
    for (AutomataLoc_ptr y : list) self->simulated.at((size_t)x->id - 1).insert(y);
  }
}
AutomataLoc_ptr AutomataSimRel_get_representative(AutomataSimRel_ptr self, AutomataLoc_ptr location)
{
  return self->representative.at((size_t)location->id - 1);
}
// Returns each representative once, ordered by the lowest id that refers to it; locations without
// one are skipped.
std::vector<AutomataLoc_ptr> AutomataSimRel_get_all_rep(AutomataSimRel_ptr self)
{
  std::vector<AutomataLoc_ptr> reps;
  std::unordered_set<AutomataLoc_ptr> seen;
  for (AutomataLoc_ptr r : self->representative)
    if (r != nullptr && seen.insert(r).second) reps.push_back(r);
  return reps;
}
