// Justice and compassion lists. An entry is a private BDD node holding one
// reference (justice) or a cons of two of them (compassion).
#include "core/fsm/bdd/FairnessList.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/object_private.h"
#include "core/utils/utils.h"

// Stores fairness constraints as a linked list of cons cells whose cars are the entries: one BDD
// node for justice, a cons of two for compassion. bdd_node takes a BDD reference for each entry,
// which is then pushed in front of the list; the getters hand out further references, so list and
// caller free theirs independently. Copying and destruction run through the Object function
// pointers installed at creation and branch on the node type, which lets one implementation serve
// both kinds of list. The node and error managers are looked up through the DD manager, which must
// therefore outlive the list.
struct FairnessList_TAG {
  INHERITS_FROM(Object);
  node_ptr list;
  DDMgr_ptr dd;
};

namespace {

NodeMgr_ptr nodes_of(const FairnessList_ptr self)
{
  return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(DDMgr_get_environment(self->dd), ENV_NODE_MGR));
}

ErrorMgr_ptr errors_of(const FairnessList_ptr self)
{
  return ERROR_MGR(TamrixEnv_get_value(DDMgr_get_environment(self->dd), ENV_ERROR_MANAGER));
}

// A new node is made for each entry because release_entry later frees the node together with its
// reference. Duplicating f leaves the caller's own reference untouched.
node_ptr bdd_node(FairnessList_ptr self, bdd_ptr f)
{
  return NodeMgr_new_node(nodes_of(self), BDD, NODE_PTR(bdd_dup(f)), nullptr);
}

bdd_ptr bdd_of(node_ptr n) { return reinterpret_cast<bdd_ptr>(car(n)); }

// An entry: a BDD node, or a cons of two BDD nodes (entries are never
// deeper than that, so the recursion is bounded).
node_ptr copy_entry(FairnessList_ptr self, node_ptr n)
{
  switch (node_get_type(n)) {
    case BDD: return bdd_node(self, bdd_of(n));
    case CONS: {
      node_ptr p = copy_entry(self, car(n));
      return NodeMgr_new_node(nodes_of(self), CONS, p, copy_entry(self, cdr(n)));
    }
    default:
      ErrorMgr_internal_error(errors_of(self), "fairness_list_copy_aux: unexpected  %d-type node.",
                              node_get_type(n));
  }
}

// Gives back what bdd_node and the append functions took, children before the node that points to
// them. A compassion pair thus frees two BDD references and three nodes.
void release_entry(FairnessList_ptr self, node_ptr n)
{
  switch (node_get_type(n)) {
    case BDD: bdd_free(self->dd, bdd_of(n)); break;
    case CONS:
      release_entry(self, car(n));
      release_entry(self, cdr(n));
      break;
    default:
      ErrorMgr_internal_error(errors_of(self), "fairness_list_deinit_aux: unexpected  %d-type node.",
                              node_get_type(n));
  }
  NodeMgr_free_node(nodes_of(self), n);
}

void prepend(FairnessList_ptr self, node_ptr entry)
{
  self->list = NodeMgr_cons(nodes_of(self), entry, self->list);
}

void fairness_list_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  FairnessList_ptr self = FAIRNESS_LIST(object);
  NodeMgr_ptr nodes = nodes_of(self);
  node_ptr iter = self->list;
  while (iter != nullptr) {
    // The successor is read first because the cell is freed before the loop moves on.
    node_ptr next = cdr(iter);
    release_entry(self, car(iter));
    NodeMgr_free_node(nodes, iter);
    iter = next;
  }
  self->list = nullptr;
  object_deinit(OBJECT(self));
  FREE(self);
}

Object_ptr fairness_list_copy(const Object_ptr object)
{
  FairnessList_ptr self = FAIRNESS_LIST(object);
  FairnessList_ptr copy = FairnessList_create(self->dd);
  // The cells are copied in order: the copy iterates as the source does.
  node_ptr last = nullptr;
  for (node_ptr iter = self->list; iter != nullptr; iter = cdr(iter)) {
    node_ptr cell = NodeMgr_cons(nodes_of(self), copy_entry(self, car(iter)), nullptr);
    // With a source of [b, a], the cell for b becomes the head of the copy and the cell for a is
    // hung behind it; prepending would give [a, b]. An empty source leaves the null list set at
    // creation.
    if (last == nullptr) copy->list = cell;
    else setcdr(last, cell);
    last = cell;
  }
  return OBJECT(copy);
}

}  // namespace

FairnessList_ptr FairnessList_create(DDMgr_ptr dd)
{
  FairnessList_ptr self = ALLOC(FairnessList_TAG, 1);
  object_init(OBJECT(self));
  OBJECT(self)->finalize = fairness_list_finalize;
  OBJECT(self)->copy = fairness_list_copy;
  self->list = nullptr;
  self->dd = dd;
  return self;
}

JusticeList_ptr JusticeList_create(DDMgr_ptr dd) { return FairnessList_create(dd); }

CompassionList_ptr CompassionList_create(DDMgr_ptr dd) { return FairnessList_create(dd); }

FairnessList_ptr FairnessList_copy(const FairnessList_ptr self)
{
  return FAIRNESS_LIST(Object_copy(OBJECT(self)));
}

void FairnessList_destroy(FairnessList_ptr self) { Object_destroy(OBJECT(self), nullptr); }

DDMgr_ptr FairnessList_get_dd_manager(const FairnessList_ptr self) { return self->dd; }

bool FairnessList_is_empty(const FairnessList_ptr self) { return self->list == nullptr; }

FairnessListIterator_ptr FairnessList_begin(const FairnessList_ptr self) { return self->list; }

bool FairnessListIterator_is_end(const FairnessListIterator_ptr iter) { return iter == nullptr; }

FairnessListIterator_ptr FairnessListIterator_next(const FairnessListIterator_ptr iter)
{
  return iter == nullptr ? nullptr : cdr(iter);
}

void JusticeList_append_p(JusticeList_ptr self, bdd_ptr p) { prepend(self, bdd_node(self, p)); }

// The iterator must not be at the end, since its cell is read without a test. The caller owns the
// returned reference and has to free it.
bdd_ptr JusticeList_get_p(const JusticeList_ptr self, const FairnessListIterator_ptr iter)
{
  (void)self;
  return bdd_dup(bdd_of(car(iter)));
}

// Prepending in iteration order reverses other's entries: self [a] with other [c, b] becomes [b,
// c, a]. The BDDs are duplicated, so other keeps its own references.
void JusticeList_apply_synchronous_product(JusticeList_ptr self, const JusticeList_ptr other)
{
  for (node_ptr iter = other->list; iter != nullptr; iter = cdr(iter))
    JusticeList_append_p(self, bdd_of(car(iter)));
}

// The pair becomes a single list entry, a cons of the p node and the q node, so one iterator step
// moves past both sets.
void CompassionList_append_p_q(CompassionList_ptr self, bdd_ptr p, bdd_ptr q)
{
  node_ptr np = bdd_node(self, p);
  prepend(self, NodeMgr_new_node(nodes_of(self), CONS, np, bdd_node(self, q)));
}

bdd_ptr CompassionList_get_p(const CompassionList_ptr self, const FairnessListIterator_ptr iter)
{
  (void)self;
  return bdd_dup(bdd_of(car(car(iter))));
}

bdd_ptr CompassionList_get_q(const CompassionList_ptr self, const FairnessListIterator_ptr iter)
{
  (void)self;
  return bdd_dup(bdd_of(cdr(car(iter))));
}

void CompassionList_apply_synchronous_product(CompassionList_ptr self,
                                              const CompassionList_ptr other)
{
  // Entries go in front of self's list: a product with itself still ends.
  for (node_ptr iter = other->list; iter != nullptr; iter = cdr(iter))
    CompassionList_append_p_q(self, bdd_of(car(car(iter))), bdd_of(cdr(car(iter))));
}
