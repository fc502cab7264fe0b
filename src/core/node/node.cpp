// Node predicates and the cons-list helpers built from CONS cells.
#include "core/node/node.h"

// Classifies nodes by type code and provides the list operations on chains of CONS cells. The list
// functions fall into two families: those without a manager read or relink the cells they are
// given, and those with one build new private cells, mostly through ListBuilder. In both families
// elements are passed on by pointer and never copied, so lists may share elements even when they
// share no cells.
bool node_is_failure(node_ptr n) { return n->type == FAILURE; }

// ATOM is not counted here although its left word is a string, so a caller that descends into
// every non-leaf must handle atoms itself.
bool node_is_leaf(node_ptr n)
{
  switch (n->type) {
  case FAILURE: case FALSE: case TRUE: case NUMBER:
  case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
  case NUMBER_REAL: case NUMBER_EXP:
    return true;
  default:
    return false;
  }
}

bool Node_is_symbol(node_ptr n)
{
  const int t = n->type;
  return t == ARRAY || t == ATOM || t == DOT || t == BIT;
}

// Relies on EQUAL to GE (191 to 196) being consecutive in NodeType; a code inserted between them
// would count as a relation.
bool Node_is_relation(node_ptr n)
{
  return n->type >= EQUAL && n->type <= GE;
}

// Three runs of the enumeration: 132 to 135, 170 to 177 and 180 to 190. T and V (178 and 179) fall
// between the last two and give false, so reordering NodeType changes the answer.
bool Node_is_temporal_op(node_ptr n)
{
  const int t = n->type;
  return (t >= EU && t <= ABU) || (t >= EX && t <= U) || (t >= EBF && t <= O);
}

node_ptr Node_find_boolean_type(NodeMgr_ptr nodemgr)
{
  return NodeMgr_find_node(nodemgr, BOOLEAN, nullptr, nullptr);
}

node_ptr Node_find_integer_type(NodeMgr_ptr nodemgr)
{
  return NodeMgr_find_node(nodemgr, INTEGER, nullptr, nullptr);
}

node_ptr Node_find_real_type(NodeMgr_ptr nodemgr)
{
  return NodeMgr_find_node(nodemgr, REAL, nullptr, nullptr);
}

node_ptr Node_find_error_type(void) { return nullptr; }

node_ptr new_list(void) { return nullptr; }

bool is_list_empty(node_ptr list) { return list == nullptr; }

// Compares pointers, not contents. That suffices for shared nodes, which are unique, but two
// private nodes with equal children count as different.
bool in_list(node_ptr elem, node_ptr list)
{
  for (; list != nullptr; list = cdr(list)) {
    if (car(list) == elem) return true;
  }
  return false;
}

int llength(node_ptr list)
{
  int len = 0;
  for (; list != nullptr; list = cdr(list)) ++len;
  return len;
}

// The empty list qualifies. Each cell's type is checked before its right word is followed, since
// other types may keep something else there.
bool Node_is_conslist(node_ptr list)
{
  for (; list != nullptr; list = cdr(list)) {
    if (list->type != CONS) return false;
  }
  return true;
}

// Relinks the last cell of list1, so callers must use the result (list1 may be null) and
// afterwards share the cells of list2 with it. Passing the same list twice would close it into a
// ring.
node_ptr append(node_ptr list1, node_ptr list2)
{
  if (list1 == nullptr) return list2;
  node_ptr p = list1;
  while (cdr(p) != nullptr) p = cdr(p);
  setcdr(p, list2);
  return list1;
}

// Turns the links round in place; the caller's old head becomes the last cell, so only the result
// reaches the whole list.
node_ptr reverse(node_ptr list)
{
  node_ptr prev = nullptr;
  while (list != nullptr) {
    node_ptr next = cdr(list);
    setcdr(list, prev);
    prev = list;
    list = next;
  }
  return prev;
}

// Returns the last element, not its cell. The list must not be empty, as the first cell is read
// without a test.
node_ptr last(node_ptr list)
{
  while (cdr(list) != nullptr) list = cdr(list);
  return car(list);
}

void walk(VPFN fun, node_ptr list)
{
  for (; list != nullptr; list = cdr(list)) fun(car(list));
}

void swap_nodes(node_ptr *n1, node_ptr *n2)
{
  node_ptr tmp = *n1;
  *n1 = *n2;
  *n2 = tmp;
}

// Builds a list in order by keeping a pointer to the last cell's tail.
namespace {
struct ListBuilder {
  NodeMgr_ptr mgr;
  node_ptr head = nullptr;
  node_ptr tail = nullptr;
  void add(node_ptr elem)
  {
    node_ptr cell = NodeMgr_cons(mgr, elem, nullptr);
    // A null tail means that nothing has been added yet, so the first cell also becomes the head.
    if (tail == nullptr) head = cell;
    else setcdr(tail, cell);
    tail = cell;
  }
};
}  // namespace

// Positions count from one: for (a b c d), odd gives (a c) and otherwise (b d).
static node_ptr every_other(NodeMgr_ptr nodemgr, node_ptr list, bool odd)
{
  ListBuilder b{nodemgr};
  bool take = odd;
  for (; list != nullptr; list = cdr(list)) {
    if (take) b.add(car(list));
    take = !take;
  }
  return b.head;
}

node_ptr odd_elements(NodeMgr_ptr nodemgr, node_ptr list)
{
  return every_other(nodemgr, list, true);
}

node_ptr even_elements(NodeMgr_ptr nodemgr, node_ptr list)
{
  return every_other(nodemgr, list, false);
}

node_ptr map(NodeMgr_ptr nodemgr, NPFN fun, node_ptr list)
{
  ListBuilder b{nodemgr};
  for (; list != nullptr; list = cdr(list)) b.add(fun(car(list)));
  return b.head;
}

node_ptr map_param(NodeMgr_ptr nodemgr, NPFCVT fun, node_ptr list,
                   void *param)
{
  ListBuilder b{nodemgr};
  for (; list != nullptr; list = cdr(list)) b.add(fun(car(list), param));
  return b.head;
}

node_ptr map2(NodeMgr_ptr nodemgr, NPFNN fun, node_ptr list1, node_ptr list2)
{
  ListBuilder b{nodemgr};
  for (; list1 != nullptr; list1 = cdr(list1), list2 = cdr(list2)) {
    b.add(fun(car(list1), car(list2)));
  }
  return b.head;
}

node_ptr reverse_ns(NodeMgr_ptr nodemgr, node_ptr list)
{
  node_ptr res = nullptr;
  for (; list != nullptr; list = cdr(list)) {
    res = NodeMgr_cons(nodemgr, car(list), res);
  }
  return res;
}

node_ptr copy_list(NodeMgr_ptr nodemgr, node_ptr list)
{
  ListBuilder b{nodemgr};
  for (; list != nullptr; list = cdr(list)) b.add(car(list));
  return b.head;
}

// Copies the cells of both lists, so unlike append it leaves the arguments unchanged and the
// result can be freed on its own.
node_ptr append_ns(NodeMgr_ptr nodemgr, node_ptr list1, node_ptr list2)
{
  ListBuilder b{nodemgr};
  for (; list1 != nullptr; list1 = cdr(list1)) b.add(car(list1));
  for (; list2 != nullptr; list2 = cdr(list2)) b.add(car(list2));
  return b.head;
}

// The elements to drop come first: set (b) and list (a b c) give (a c). Order and duplicates of
// list are kept.
node_ptr node_subtract(NodeMgr_ptr nodemgr, node_ptr set, node_ptr list)
{
  ListBuilder b{nodemgr};
  for (; list != nullptr; list = cdr(list)) {
    if (!in_list(car(list), set)) b.add(car(list));
  }
  return b.head;
}

node_ptr Node_conslist_add(NodeMgr_ptr nodemgr, node_ptr list, node_ptr elem)
{
  return NodeMgr_cons(nodemgr, elem, list);
}

node_ptr Node_conslist_remove(NodeMgr_ptr nodemgr, node_ptr list,
                              node_ptr elem)
{
  ListBuilder b{nodemgr};
  while (list != nullptr) {
    // The rest is read before the cell goes back to the manager, which may reuse its words.
    node_ptr next = cdr(list);
    if (car(list) != elem) b.add(car(list));
    NodeMgr_free_node(nodemgr, list);
    list = next;
  }
  return b.head;
}

// Frees the cells only; the elements stay with their owners.
void free_list(NodeMgr_ptr nodemgr, node_ptr list)
{
  while (list != nullptr) {
    node_ptr next = cdr(list);
    NodeMgr_free_node(nodemgr, list);
    list = next;
  }
}
