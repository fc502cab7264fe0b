// The module hierarchy tree. Walks over the tree (release, copies, searches)
// use explicit stacks: the depth of module nesting is the user's.
#include "core/compile/HrcNode.h"

#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/assoc.h"
#include "core/utils/object_private.h"
#include "core/utils/utils.h"

namespace {

// The lists of a node, in the order of the node's members.
enum Section {
  // These values index HrcNode's lists array, and several loops run from 0 up to kSectionCount
  // casting the counter back to Section. The numbering must therefore stay gapless from 0, with
  // kSectionCount last; a section added before it gets its list created, copied and released by
  // those loops.
  kFormalParams,
  kActualParams,
  kStateVars,
  kInputVars,
  kFrozenVars,
  kFrozenFuns,
  kDefines,
  kArrayDefines,
  kInitExprs,
  kInitAssigns,
  kInvarExprs,
  kInvarAssigns,
  kTransExprs,
  kNextAssigns,
  kJusticeExprs,
  kCompassionExprs,
  kConstants,
  kInvarProps,
  kCtlProps,
  kLtlProps,
  kPslProps,
  kComputeProps,
  kSectionCount
};

// Lists whose elements the node made its own.
bool section_is_private(Section s)
{
  // The answer drives both release and copying: release_list frees the elements of a private list,
  // and HrcNode_copy builds new cells for them. An element added to one of these sections must
  // therefore be a cell that nobody else holds or frees. The sections under default hold shared
  // nodes, which are passed on by pointer and left alone on release.
  switch (s) {
    case kFormalParams: case kActualParams: case kStateVars: case kInputVars:
    case kFrozenVars: case kFrozenFuns: case kDefines: case kArrayDefines:
    case kInitAssigns: case kInvarAssigns: case kNextAssigns:
    case kCompassionExprs:
      return true;
    default:
      return false;
  }
}

}  // namespace

// One module instance in the tree. The node owns its lists, the child list and the assignment
// table; the symbol table, the names, the parent and undef are plain references that are cleared
// but not released. INHERITS_FROM comes first so that the OBJECT and ENV_OBJECT casts work on the
// node's address.
typedef struct HrcNode_TAG {
  INHERITS_FROM(EnvObject);
  SymbTable_ptr st;
  int lineno;
  node_ptr name;
  node_ptr instance_name;
  // Null for a root. HrcNode_link_nodes sets it together with the parent's child list, while
  // HrcNode_set_parent and HrcNode_add_child_hrc_node each change one side only.
  HrcNode_ptr parent_node;
  // Indexed by Section. No entry is null between hrc_node_init and the finalizer, so the iterators
  // and length need no null check.
  Olist_ptr lists[kSectionCount];
  // Used as a stack: the child added last is at the top, so iterating from Slist_first gives the
  // reverse of the order of addition.
  Slist_ptr children;
  // Normalised variable name -> private CONS(first kind, second kind or
  // Nil), the kinds as integers. Made at the first assignment: most
  // instances of a large hierarchy have none.
  hash_ptr assigns;
  // Opaque caller data. A copy receives the same pointer, and nothing here releases it.
  void *undef;
} HrcNode;

static void hrc_node_finalize(Object_ptr object, void *dummy);

namespace {

NodeMgr_ptr nodemgr_of(const HrcNode_ptr self)
{
  // Private cells are created and freed through this manager, which is found through the node's
  // environment. The lookup needs a live environment object, so it must not run after
  // env_object_finalize.
  return static_cast<NodeMgr_ptr>(
      TamrixEnv_get_value(EnvObject_get_environment(ENV_OBJECT(self)), ENV_NODE_MGR));
}

node_ptr normalize(const HrcNode_ptr self, node_ptr n)
{
  // Null stays null, so a missing name can be compared like any other: a node without an instance
  // name matches a search for null.
  if (n == nullptr) return nullptr;
  MasterNormalizer_ptr normalizer = MASTER_NORMALIZER(TamrixEnv_get_value(
      EnvObject_get_environment(ENV_OBJECT(self)), ENV_NODE_NORMALIZER));
  return MasterNormalizer_normalize_node(normalizer, n);
}

// Frees the cells of a private list, not the list itself. What the cells point to is shared with
// any copy made by HrcNode_copy and is not owned here.
void free_private_elements(NodeMgr_ptr nodes, Olist_ptr list)
{
  for (Oiter it = Olist_first(list); !Oiter_is_end(it); it = Oiter_next(it))
    NodeMgr_free_node(nodes, static_cast<node_ptr>(Oiter_element(it)));
}

// The list is passed in rather than read from the node, and self->lists[s] is left pointing at the
// destroyed list. The caller must store a new list or null there at once.
void release_list(HrcNode_ptr self, Section s, Olist_ptr list)
{
  if (section_is_private(s)) free_private_elements(nodemgr_of(self), list);
  Olist_destroy(list);
}

// Callback for clear_record, with the node manager in arg. ST_DELETE makes the table drop the
// entry whose value has just been freed.
enum st_retval free_record_entry(void *key, void *value, void *arg)
{
  (void)key;
  NodeMgr_free_node(static_cast<NodeMgr_ptr>(arg), static_cast<node_ptr>(value));
  return ST_DELETE;
}

void clear_record(HrcNode_ptr self)
{
  // Empties the table but keeps it allocated, so later assignments can be recorded in it; the
  // finalizer frees the table itself.
  if (self->assigns == nullptr) return;
  clear_assoc_and_free_entries_arg(self->assigns, free_record_entry, nodemgr_of(self));
}

// The key must already be in normal form, since the table is searched with the node as given. The
// returned entry still belongs to the table, and callers change it in place.
node_ptr find_record(const HrcNode_ptr self, node_ptr key)
{
  if (self->assigns == nullptr) return nullptr;
  return static_cast<node_ptr>(find_assoc(self->assigns, key));
}

// Records one assignment of the kind for the variable (the ASSIGN's left
// child). A first kind is kept; a later one becomes the second kind. Two
// kinds are all an entry holds, which is all HrcNode_can_declare_assign
// needs: with two kinds nothing more may be added. An invariant assignment
// to a variable already recorded (next(x) := a; x := b) is recorded the
// same way, so that the tree takes it and the model's assignment checks
// report the conflict.
void record_assign(HrcNode_ptr self, node_ptr assign, int kind)
{
  if (kind != INVAR && kind != NEXT && kind != SMALLINIT) error_unreachable_code();
  // Normalising the left side makes equal names built as different nodes share one entry,
  // whichever section the assignment comes from.
  node_ptr key = normalize(self, car(assign));
  node_ptr entry = find_record(self, key);
  if (entry == nullptr) {
    if (self->assigns == nullptr) self->assigns = new_assoc();
    entry = NodeMgr_new_node(nodemgr_of(self), CONS, NODE_FROM_INT(kind), nullptr);
    insert_assoc(self->assigns, key, entry);
  }
  else {
    // With init(x) recorded first and next(x) second, the entry goes from (SMALLINIT . Nil) to
    // (SMALLINIT . NEXT). A third assignment overwrites only the second place.
    setcdr(entry, NODE_FROM_INT(kind));
  }
}

// Takes the assignment list of the kind away from the node (leaving an
// empty one), updating the record for each element, then releases it.
void clear_assign_list(HrcNode_ptr self, Section s, int kind)
{
  NodeMgr_ptr nodes = nodemgr_of(self);
  Olist_ptr old = self->lists[s];
  // The new empty list is put in place before the old elements are freed, so the node does not
  // refer to released cells.
  self->lists[s] = Olist_create();
  for (Oiter it = Olist_first(old); !Oiter_is_end(it); it = Oiter_next(it)) {
    node_ptr assign = static_cast<node_ptr>(Oiter_element(it));
    // The key has to be computed before the assignment cell is freed at the end of the iteration.
    node_ptr key = normalize(self, car(assign));
    node_ptr entry = find_record(self, key);
    if (entry != nullptr) {
      // The entry's first kind belongs to another section, so the second place is the one to give
      // up: clearing the next assignments turns (SMALLINIT . NEXT) into (SMALLINIT . Nil).
      if (NODE_TO_INT(car(entry)) != kind) {
        setcdr(entry, nullptr);
      }
      else if (cdr(entry) != nullptr) {
        // The kind being cleared was first, so the second moves up: clearing the init assignments
        // turns (SMALLINIT . NEXT) into (NEXT . Nil). The first place must stay filled, because
        // HrcNode_can_declare_assign reads it whenever an entry exists.
        setcar(entry, cdr(entry));
        setcdr(entry, nullptr);
      }
      else {
        // No kind is left, so the entry goes, and the variable counts as unassigned again. It
        // leaves the table before it is freed, so the table does not hold a dead node.
        remove_assoc(self->assigns, key);
        NodeMgr_free_node(nodes, entry);
      }
    }
    NodeMgr_free_node(nodes, assign);
  }
  Olist_destroy(old);
}

void add(HrcNode_ptr self, Section s, node_ptr element)
{
  Olist_append(self->lists[s], element);
}

Oiter iter(const HrcNode_ptr self, Section s) { return Olist_first(self->lists[s]); }

int length(const HrcNode_ptr self, Section s) { return Olist_get_size(self->lists[s]); }

// Takes ownership of the list; null means an empty section. The old list is destroyed first, so
// the new one must be a different list and, for a private section, must not contain the old cells.
// The assignment record is not updated, which is why the assignment sections use replace_assigns.
void replace(HrcNode_ptr self, Section s, Olist_ptr list)
{
  release_list(self, s, self->lists[s]);
  self->lists[s] = list != nullptr ? list : Olist_create();
}

// Replacing an assignment list also has to keep the record in step: the old elements are withdrawn
// from it, then those of the new list are entered as if added one by one. Ownership of the list
// passes to the node.
void replace_assigns(HrcNode_ptr self, Section s, int kind, Olist_ptr list)
{
  clear_assign_list(self, s, kind);
  // This destroys the empty list that clear_assign_list left behind, not the original one.
  Olist_destroy(self->lists[s]);
  self->lists[s] = list != nullptr ? list : Olist_create();
  for (Oiter it = Olist_first(self->lists[s]); !Oiter_is_end(it); it = Oiter_next(it))
    record_assign(self, static_cast<node_ptr>(Oiter_element(it)), kind);
}

// The first pair of the list whose left child is the name in normal form.
node_ptr find_pair(const HrcNode_ptr self, Section s, node_ptr name)
{
  // Matching is by pointer, so both the wanted name and each left child go through the normaliser.
  // The result is the node's own pair, or null when nothing matches.
  node_ptr wanted = normalize(self, name);
  for (Oiter it = iter(self, s); !Oiter_is_end(it); it = Oiter_next(it)) {
    node_ptr pair = static_cast<node_ptr>(Oiter_element(it));
    if (normalize(self, car(pair)) == wanted) return pair;
  }
  return nullptr;
}

// The children in the order they were added (bottom of the list first).
std::vector<HrcNode_ptr> children_in_added_order(const HrcNode_ptr self)
{
  std::vector<HrcNode_ptr> out;
  for (Siter it = Slist_first(self->children); !Siter_is_end(it); it = Siter_next(it))
    out.push_back(HRC_NODE(Siter_element(it)));
  // With a, b and c added in that order, the list reads c, b, a, and the reversal gives a, b, c.
  // Pushing the result onto another stack reproduces the original list order.
  return std::vector<HrcNode_ptr>(out.rbegin(), out.rend());
}

// Pre-order over the subtree, children from the top of each list, stopping
// at the first node the predicate accepts. With collect, every accepted
// node is appended and the walk does not descend below it.
template <class Pred>
HrcNode_ptr preorder_find(const HrcNode_ptr root, Pred accept, Olist_ptr collect)
{
  // The root itself is tested first. For a child list c, b, a the stack receives a, b, c, so c and
  // its whole subtree are visited before b.
  std::vector<HrcNode_ptr> stack{root};
  while (!stack.empty()) {
    HrcNode_ptr n = stack.back();
    stack.pop_back();
    if (accept(n)) {
      if (collect == nullptr) return n;
      Olist_append(collect, n);
      continue;
    }
    // Pushed bottom first, so the top child is visited next.
    std::vector<HrcNode_ptr> kids = children_in_added_order(n);
    stack.insert(stack.end(), kids.begin(), kids.end());
  }
  return nullptr;
}

}  // namespace

// ---- Creation, release and copies -------------------------------------------

static void hrc_node_init(HrcNode_ptr self, TamrixEnv_ptr env)
{
  // The base part comes first because it stores the environment that the node manager and
  // normaliser lookups depend on.
  env_object_init(ENV_OBJECT(self), env);
  self->st = nullptr;
  self->lineno = 0;
  self->name = nullptr;
  self->instance_name = nullptr;
  self->parent_node = nullptr;
  for (Olist_ptr &list : self->lists) list = Olist_create();
  self->children = Slist_create();
  self->assigns = nullptr;
  self->undef = nullptr;
  // Object_destroy reaches the finalizer through this pointer, so it is set after the base
  // initialisation.
  OBJECT(self)->finalize = hrc_node_finalize;
}

// Returns a node with no parent, no children and empty sections, owned by the caller.
HrcNode_ptr HrcNode_create(TamrixEnv_ptr env)
{
  HrcNode_ptr self = ALLOC(HrcNode, 1);
  hrc_node_init(self, env);
  return self;
}

// Releases this node alone. Its children stay allocated, and a parent's child list is not updated;
// HrcNode_destroy_recur takes the subtree as well.
void HrcNode_destroy(HrcNode_ptr self) { Object_destroy(OBJECT(self), nullptr); }

static void hrc_node_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  HrcNode_ptr self = HRC_NODE(object);
  // The private cells and the record entries are freed through the node manager, so both steps
  // must come before env_object_finalize.
  for (int s = 0; s < kSectionCount; ++s) {
    release_list(self, static_cast<Section>(s), self->lists[s]);
    self->lists[s] = nullptr;
  }
  clear_record(self);
  if (self->assigns != nullptr) free_assoc(self->assigns);
  Slist_destroy(self->children);
  self->st = nullptr;
  self->name = nullptr;
  self->instance_name = nullptr;
  self->parent_node = nullptr;
  self->undef = nullptr;
  env_object_finalize(object, nullptr);
}

// Releases the node and everything below it without touching the child list of the node's own
// parent; HrcNode_cleanup, for example, pops each child before calling this.
void HrcNode_destroy_recur(HrcNode_ptr self)
{
  // Nodes are visited with the children in reverse list order; read
  // backwards that is a post-order with the children in list order.
  std::vector<HrcNode_ptr> order;
  std::vector<HrcNode_ptr> stack{self};
  while (!stack.empty()) {
    HrcNode_ptr n = stack.back();
    stack.pop_back();
    order.push_back(n);
    for (Siter it = Slist_first(n->children); !Siter_is_end(it); it = Siter_next(it))
      stack.push_back(HRC_NODE(Siter_element(it)));
  }
  // Destruction starts only after the whole subtree has been collected, because destroying a node
  // also destroys the child list the walk reads. For a root r with the list b, a the collected
  // order is r, a, b, so b goes first, then a, then r.
  for (auto it = order.rbegin(); it != order.rend(); ++it) HrcNode_destroy(*it);
}

static enum st_retval copy_record_entry(void *key, void *value, void *arg)
{
  HrcNode_ptr copy = HRC_NODE(arg);
  node_ptr entry = static_cast<node_ptr>(value);
  if (copy->assigns == nullptr) copy->assigns = new_assoc();
  // The copy gets its own CONS cell because entries are changed in place: clearing assignments in
  // one node must not alter what the other has recorded. The key is shared.
  insert_assoc(copy->assigns, key,
               NodeMgr_new_node(nodemgr_of(copy), CONS, car(entry), cdr(entry)));
  return ST_CONTINUE;
}

// Copies one node: the parent stays null and the child list empty. Names, symbol table and undef
// are shared with the original.
HrcNode_ptr HrcNode_copy(const HrcNode_ptr self)
{
  HrcNode_ptr copy = HrcNode_create(EnvObject_get_environment(ENV_OBJECT(self)));
  NodeMgr_ptr nodes = nodemgr_of(self);
  copy->st = self->st;
  copy->lineno = self->lineno;
  copy->name = self->name;
  copy->instance_name = self->instance_name;
  copy->undef = self->undef;
  for (int s = 0; s < kSectionCount; ++s) {
    const bool own = section_is_private(static_cast<Section>(s));
    for (Oiter it = Olist_first(self->lists[s]); !Oiter_is_end(it); it = Oiter_next(it)) {
      node_ptr e = static_cast<node_ptr>(Oiter_element(it));
      if (own) {
        // A private cell is rebuilt with the same type, children and line number, so original and
        // copy can each free their own. Sharing it would free it twice.
        e = NodeMgr_new_lined_node(nodes, node_get_type(e), car(e), cdr(e),
                                   node_get_lineno(e));
      }
      Olist_append(copy->lists[s], e);
    }
  }
  if (self->assigns != nullptr) assoc_foreach(self->assigns, copy_record_entry, copy);
  return copy;
}

// Each pair on the stack is an original and its finished copy whose children are still to be
// copied. Linking sets the parent of every copied child, while the top copy keeps a null parent
// even when self has one.
HrcNode_ptr HrcNode_recursive_copy(const HrcNode_ptr self)
{
  HrcNode_ptr top = HrcNode_copy(self);
  std::vector<std::pair<HrcNode_ptr, HrcNode_ptr>> stack{{self, top}};
  while (!stack.empty()) {
    auto [orig, copy] = stack.back();
    stack.pop_back();
    // Pushed bottom first: the copy's list ends in the original's order.
    for (HrcNode_ptr child : children_in_added_order(orig)) {
      HrcNode_ptr child_copy = HrcNode_copy(child);
      HrcNode_link_nodes(copy, child_copy);
      stack.emplace_back(child, child_copy);
    }
  }
  return top;
}

HrcNode_ptr HrcNode_copy_rename(const HrcNode_ptr self, node_ptr new_name)
{
  HrcNode_ptr copy = HrcNode_copy(self);
  copy->name = new_name;
  return copy;
}

// Brings the node back to its freshly created state, apart from the environment, and destroys its
// descendants. The node itself stays allocated and can be filled again.
void HrcNode_cleanup(HrcNode_ptr self)
{
  self->st = nullptr;
  self->lineno = 0;
  self->name = nullptr;
  self->instance_name = nullptr;
  self->parent_node = nullptr;
  self->undef = nullptr;
  // replace does not maintain the assignment record, so the record is cleared as a whole right
  // after the loop; otherwise variables would still count as assigned.
  for (int s = 0; s < kSectionCount; ++s) replace(self, static_cast<Section>(s), nullptr);
  clear_record(self);
  while (!Slist_is_empty(self->children))
    HrcNode_destroy_recur(HRC_NODE(Slist_pop(self->children)));
}

// ---- Scalar members -----------------------------------------------------------

void HrcNode_set_symbol_table(HrcNode_ptr self, SymbTable_ptr st) { self->st = st; }
SymbTable_ptr HrcNode_get_symbol_table(const HrcNode_ptr self) { return self->st; }
void HrcNode_set_lineno(HrcNode_ptr self, int lineno) { self->lineno = lineno; }
int HrcNode_get_lineno(const HrcNode_ptr self) { return self->lineno; }
void HrcNode_set_name(HrcNode_ptr self, node_ptr name) { self->name = name; }

node_ptr HrcNode_get_name(const HrcNode_ptr self)
{
  // Returns the atom the node manager finds for the name, whereas HrcNode_get_crude_name returns
  // the stored node as it is. The searches by module type compare this result by pointer.
  return NodeMgr_find_atom(nodemgr_of(self), self->name);
}

node_ptr HrcNode_get_crude_name(const HrcNode_ptr self) { return self->name; }
void HrcNode_set_instance_name(HrcNode_ptr self, node_ptr name) { self->instance_name = name; }
node_ptr HrcNode_get_instance_name(const HrcNode_ptr self) { return self->instance_name; }
void HrcNode_set_parent(HrcNode_ptr self, HrcNode_ptr parent) { self->parent_node = parent; }
HrcNode_ptr HrcNode_get_parent(const HrcNode_ptr self) { return self->parent_node; }
void HrcNode_set_undef(HrcNode_ptr self, void *undef) { self->undef = undef; }
void *HrcNode_get_undef(const HrcNode_ptr self) { return self->undef; }

// ---- Tree structure -------------------------------------------------------------

Slist_ptr HrcNode_get_child_hrc_nodes(const HrcNode_ptr self) { return self->children; }

// Adds to the child list only; the child's parent is not set. HrcNode_link_nodes does both.
void HrcNode_add_child_hrc_node(HrcNode_ptr self, HrcNode_ptr child)
{
  Slist_push(self->children, child);
}

void HrcNode_link_nodes(HrcNode_ptr parent, HrcNode_ptr child)
{
  child->parent_node = parent;
  Slist_push(parent->children, child);
}

// Takes ownership of the new list, null meaning no children. The former children are not
// destroyed, and no parent pointer changes on either side.
void HrcNode_set_child_hrc_nodes(HrcNode_ptr self, Slist_ptr children)
{
  Slist_destroy(self->children);
  self->children = children != nullptr ? children : Slist_create();
}

// Undoes the instantiation: besides the links, the child loses its instance name and actual
// parameters, which describe its place under this parent. The child is not destroyed and stays a
// complete module with its own subtree.
void HrcNode_unlink_nodes(HrcNode_ptr parent, HrcNode_ptr child)
{
  child->parent_node = nullptr;
  child->instance_name = nullptr;
  Slist_remove(parent->children, child);
  if (!Olist_is_empty(child->lists[kActualParams])) replace(child, kActualParams, nullptr);
}

bool HrcNode_is_root(const HrcNode_ptr self) { return self->parent_node == nullptr; }

// Follows the parent pointers upwards; a node without a parent is its own root.
HrcNode_ptr HrcNode_get_root(const HrcNode_ptr self)
{
  HrcNode_ptr n = self;
  while (n->parent_node != nullptr) n = n->parent_node;
  return n;
}

bool HrcNode_is_leaf(const HrcNode_ptr self) { return Slist_is_empty(self->children); }

// ---- Sections ---------------------------------------------------------------------

#define HRC_NODE_SECTION(Add, Iter, Replace, section)                    \
  void Add(HrcNode_ptr self, node_ptr e) { add(self, section, e); }      \
  Oiter Iter(const HrcNode_ptr self) { return iter(self, section); }     \
  void Replace(HrcNode_ptr self, Olist_ptr list) { replace(self, section, list); }

// For each section below, Add appends in declaration order, Iter walks the node's own list, and
// Replace releases the old list and takes over the new one. Elements given to a private section
// become the node's to free.
HRC_NODE_SECTION(HrcNode_add_formal_parameter, HrcNode_get_formal_parameters_iter,
                 HrcNode_replace_formal_parameters, kFormalParams)
HRC_NODE_SECTION(HrcNode_add_actual_parameter, HrcNode_get_actual_parameters_iter,
                 HrcNode_replace_actual_parameters, kActualParams)
HRC_NODE_SECTION(HrcNode_add_state_variable, HrcNode_get_state_variables_iter,
                 HrcNode_replace_state_variables, kStateVars)
HRC_NODE_SECTION(HrcNode_add_input_variable, HrcNode_get_input_variables_iter,
                 HrcNode_replace_input_variables, kInputVars)
HRC_NODE_SECTION(HrcNode_add_frozen_variable, HrcNode_get_frozen_variables_iter,
                 HrcNode_replace_frozen_variables, kFrozenVars)
HRC_NODE_SECTION(HrcNode_add_frozen_function, HrcNode_get_frozen_functions_iter,
                 HrcNode_replace_frozen_functions, kFrozenFuns)
HRC_NODE_SECTION(HrcNode_add_define, HrcNode_get_defines_iter, HrcNode_replace_defines,
                 kDefines)
HRC_NODE_SECTION(HrcNode_add_array_define, HrcNode_get_array_defines_iter,
                 HrcNode_replace_array_defines, kArrayDefines)
HRC_NODE_SECTION(HrcNode_add_init_expr, HrcNode_get_init_exprs_iter,
                 HrcNode_replace_init_exprs, kInitExprs)
HRC_NODE_SECTION(HrcNode_add_invar_expr, HrcNode_get_invar_exprs_iter,
                 HrcNode_replace_invar_exprs, kInvarExprs)
HRC_NODE_SECTION(HrcNode_add_trans_expr, HrcNode_get_trans_exprs_iter,
                 HrcNode_replace_trans_exprs, kTransExprs)
HRC_NODE_SECTION(HrcNode_add_justice_expr, HrcNode_get_justice_exprs_iter,
                 HrcNode_replace_justice_exprs, kJusticeExprs)
HRC_NODE_SECTION(HrcNode_add_compassion_expr, HrcNode_get_compassion_exprs_iter,
                 HrcNode_replace_compassion_exprs, kCompassionExprs)
HRC_NODE_SECTION(HrcNode_add_ctl_property_expr, HrcNode_get_ctl_properties_iter,
                 HrcNode_replace_ctl_properties, kCtlProps)
HRC_NODE_SECTION(HrcNode_add_ltl_property_expr, HrcNode_get_ltl_properties_iter,
                 HrcNode_replace_ltl_properties, kLtlProps)
HRC_NODE_SECTION(HrcNode_add_psl_property_expr, HrcNode_get_psl_properties_iter,
                 HrcNode_replace_psl_properties, kPslProps)
HRC_NODE_SECTION(HrcNode_add_invar_property_expr, HrcNode_get_invar_properties_iter,
                 HrcNode_replace_invar_properties, kInvarProps)
HRC_NODE_SECTION(HrcNode_add_compute_property_expr, HrcNode_get_compute_properties_iter,
                 HrcNode_replace_compute_properties, kComputeProps)

#undef HRC_NODE_SECTION

void HrcNode_add_constants(HrcNode_ptr self, node_ptr cons_list)
{
  // Only the elements are added; the cells of cons_list stay with the caller. A null list adds
  // nothing.
  for (node_ptr l = cons_list; l != nullptr; l = cdr(l)) add(self, kConstants, car(l));
}

Oiter HrcNode_get_constants_iter(const HrcNode_ptr self) { return iter(self, kConstants); }

void HrcNode_replace_constants(HrcNode_ptr self, Olist_ptr list)
{
  replace(self, kConstants, list);
}

// Assignment sections need their own macro because list and record must change together. Add does
// not refuse a conflicting assignment; callers who want to avoid one ask
// HrcNode_can_declare_assign first.
#define HRC_NODE_ASSIGN_SECTION(Add, Iter, Replace, section, kind)       \
  void Add(HrcNode_ptr self, node_ptr assign)                            \
  {                                                                      \
    record_assign(self, assign, kind);                                   \
    add(self, section, assign);                                          \
  }                                                                      \
  Oiter Iter(const HrcNode_ptr self) { return iter(self, section); }     \
  void Replace(HrcNode_ptr self, Olist_ptr list)                         \
  {                                                                      \
    replace_assigns(self, section, kind, list);                          \
  }

HRC_NODE_ASSIGN_SECTION(HrcNode_add_init_assign_expr, HrcNode_get_init_assign_exprs_iter,
                        HrcNode_replace_init_assign_exprs, kInitAssigns, SMALLINIT)
HRC_NODE_ASSIGN_SECTION(HrcNode_add_invar_assign_expr, HrcNode_get_invar_assign_exprs_iter,
                        HrcNode_replace_invar_assign_exprs, kInvarAssigns, INVAR)
HRC_NODE_ASSIGN_SECTION(HrcNode_add_next_assign_expr, HrcNode_get_next_assign_exprs_iter,
                        HrcNode_replace_next_assign_exprs, kNextAssigns, NEXT)

#undef HRC_NODE_ASSIGN_SECTION

bool HrcNode_remove_state_variable(HrcNode_ptr self, node_ptr pair)
{
  // Once off the list, the pair is no longer freed with the node. The same holds for the input and
  // frozen variants below.
  return Olist_remove(self->lists[kStateVars], pair);
}

bool HrcNode_remove_input_variable(HrcNode_ptr self, node_ptr pair)
{
  return Olist_remove(self->lists[kInputVars], pair);
}

bool HrcNode_remove_frozen_variable(HrcNode_ptr self, node_ptr pair)
{
  return Olist_remove(self->lists[kFrozenVars], pair);
}

int HrcNode_get_formal_parameters_length(const HrcNode_ptr self)
{
  return length(self, kFormalParams);
}

int HrcNode_get_parameters_num(const HrcNode_ptr self) { return length(self, kFormalParams); }

int HrcNode_get_actual_parameters_length(const HrcNode_ptr self)
{
  return length(self, kActualParams);
}

int HrcNode_get_state_vars_num(const HrcNode_ptr self) { return length(self, kStateVars); }
int HrcNode_get_input_vars_num(const HrcNode_ptr self) { return length(self, kInputVars); }
int HrcNode_get_frozen_vars_num(const HrcNode_ptr self) { return length(self, kFrozenVars); }
int HrcNode_get_functions_num(const HrcNode_ptr self) { return length(self, kFrozenFuns); }
int HrcNode_get_defines_num(const HrcNode_ptr self) { return length(self, kDefines); }
int HrcNode_get_array_defines_num(const HrcNode_ptr self) { return length(self, kArrayDefines); }
int HrcNode_get_constants_num(const HrcNode_ptr self) { return length(self, kConstants); }

int HrcNode_get_vars_num(const HrcNode_ptr self)
{
  return length(self, kStateVars) + length(self, kInputVars) + length(self, kFrozenVars);
}

int HrcNode_get_symbols_num(const HrcNode_ptr self)
{
  // Actual parameters are left out because they are expressions supplied by the parent, not names
  // declared here. With 2 state variables, 1 input variable, 4 defines and 1 formal parameter the
  // result is 3 + 4 + 1 = 8.
  return HrcNode_get_vars_num(self) + length(self, kConstants) + length(self, kDefines) +
         length(self, kArrayDefines) + length(self, kFormalParams) + length(self, kFrozenFuns);
}

// ---- Look-ups -----------------------------------------------------------------------

node_ptr HrcNode_find_define(const HrcNode_ptr self, node_ptr name)
{
  return find_pair(self, kDefines, name);
}

node_ptr HrcNode_find_formal_parameter(const HrcNode_ptr self, node_ptr name)
{
  return find_pair(self, kFormalParams, name);
}

// The kind selects a single list; VAR, FROZENVAR and IVAR are accepted, and anything else is an
// internal error. A null result means the name is not declared with that kind.
node_ptr HrcNode_find_var(const HrcNode_ptr self, node_ptr name, int kind)
{
  switch (kind) {
    case VAR: return find_pair(self, kStateVars, name);
    case FROZENVAR: return find_pair(self, kFrozenVars, name);
    case IVAR: return find_pair(self, kInputVars, name);
    default: {
      ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(
          EnvObject_get_environment(ENV_OBJECT(self)), ENV_ERROR_MANAGER));
      ErrorMgr_internal_error(errmgr, "HrcNode: %d is not a valid variable type!", kind);
    }
  }
}

node_ptr HrcNode_find_var_all(const HrcNode_ptr self, node_ptr name)
{
  // State variables are tried first, then frozen, then input variables, and the first match wins.
  node_ptr found = HrcNode_find_var(self, name, VAR);
  if (found == nullptr) found = HrcNode_find_var(self, name, FROZENVAR);
  if (found == nullptr) found = HrcNode_find_var(self, name, IVAR);
  return found;
}

// Searches self and its whole subtree, comparing the local instance name rather than the dotted
// path. When several instances share a name, the first in pre-order is returned.
HrcNode_ptr HrcNode_find_hrc_node_by_instance_name(const HrcNode_ptr self, node_ptr name)
{
  node_ptr wanted = normalize(self, name);
  return preorder_find(
      self, [&](HrcNode_ptr n) { return normalize(n, n->instance_name) == wanted; }, nullptr);
}

// The module is compared by pointer with HrcNode_get_name, so it must be the atom from the same
// node manager, not merely an equal node. Self can be the result.
HrcNode_ptr HrcNode_find_hrc_node_by_mod_type(const HrcNode_ptr self, node_ptr module)
{
  return preorder_find(
      self, [&](HrcNode_ptr n) { return HrcNode_get_name(n) == module; }, nullptr);
}

// The caller owns the returned list, which is empty when nothing matches, but not the nodes in it.
// Instances nested below a match are not reported, since the walk stops there.
Olist_ptr HrcNode_find_hrc_nodes_by_mod_type(const HrcNode_ptr self, node_ptr module)
{
  Olist_ptr found = Olist_create();
  (void)preorder_find(
      self, [&](HrcNode_ptr n) { return HrcNode_get_name(n) == module; }, found);
  return found;
}

node_ptr HrcNode_get_flattened_instance_name(const HrcNode_ptr self)
{
  NodeMgr_ptr nodes = nodemgr_of(self);
  std::vector<node_ptr> names;
  // Names are gathered from self up to the root and then read backwards, because the DOT chain is
  // built from the outermost name inwards.
  for (HrcNode_ptr n = self; n != nullptr; n = n->parent_node) names.push_back(n->instance_name);
  node_ptr prefix = nullptr;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (*it == nullptr) continue;
    // For an unnamed root, an instance a and an instance b inside it, the prefix becomes DOT(Nil,
    // a) and then DOT(DOT(Nil, a), b). Nodes without an instance name add no level, and if no node
    // has one the result is null.
    prefix = NodeMgr_find_node(nodes, DOT, prefix, NodeMgr_find_atom(nodes, *it));
  }
  return prefix;
}

// Only asks; the record is not changed. A variable can have one invariant assignment alone, or one
// init and one next assignment.
bool HrcNode_can_declare_assign(const HrcNode_ptr self, node_ptr variable, int kind)
{
  node_ptr entry = find_record(self, normalize(self, variable));
  if (entry == nullptr) return true;
  if (cdr(entry) != nullptr) return false;
  if (kind == INVAR) return false;
  const int first = NODE_TO_INT(car(entry));
  if (first == INVAR) return false;
  // Both kinds are now SMALLINIT or NEXT, so they are compatible exactly when they differ: after
  // init(x) is recorded, next(x) is accepted and a second init(x) is refused.
  return first != kind;
}
