// Container operations that need the node manager or the printers.
#include "core/node/node_containers.h"

#include <cinttypes>
#include <vector>

#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/object.h"

// Converts between nodes and containers and prints container elements. The builders walk cons
// lists or UNION trees and take elements as they stand, except that numeric ranges are expanded;
// the conversions back to nodes, like the key list, put each new element in front, so their
// results run backwards. The tree walks keep a stack of their own instead of recursing, so a long
// chain does not deepen the call stack. Printing goes through the master printer unless the caller
// supplies a callback.
void NodeList_print_nodes(NodeList_ptr self, MasterPrinter_ptr printer,
                          FILE* out) {
  for (ListIter_ptr it = NodeList_get_first_iter(self); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    print_node(printer, out, NodeList_get_elem_at(self, it));
    fputc(' ', out);
  }
}

void Olist_print_node(Olist_ptr self, MasterPrinter_ptr printer, FILE* out) {
  for (Oiter it = Olist_first(self); !Oiter_is_end(it); it = Oiter_next(it)) {
    // The separator goes before every element but the first, so none trails and an empty list
    // prints nothing.
    if (!Olist_iter_is_first(self, it)) fputs(", ", out);
    print_node(printer, out, static_cast<node_ptr>(Oiter_element(it)));
  }
}

void Slist_print(Slist_ptr self, MasterPrinter_ptr printer, SlistPrintFn func,
                 FILE* out, void* arg) {
  for (Siter it = Slist_first(self); !Siter_is_end(it); it = Siter_next(it)) {
    // Without func the elements must be nodes, since the cast below is unchecked.
    if (func != NULL) func(out, Siter_element(it), arg);
    else print_node(printer, out, static_cast<node_ptr>(Siter_element(it)));
    fputc('\n', out);
  }
}

NodeList_ptr NodeList_create_from_list(node_ptr list) {
  NodeList_ptr self = NodeList_create();
  // Only the cell pointer ends the loop: a null list gives an empty NodeList, while a null head
  // inside the list is still appended.
  for (node_ptr iter = list; iter != NULL; iter = cdr(iter))
    NodeList_append(self, car(iter));
  return self;
}

Set_t Set_Make(node_ptr list)
{
  Set_t res = Set_MakeEmpty();
  for (; list != nullptr; list = cdr(list)) res = Set_AddMember(res, car(list));
  return res;
}

// For UNION(a, 2..4) the members are added in the order a, 2, 3, 4. A TWODOTS whose bounds are not
// both NUMBER nodes is added whole, and null branches are skipped.
Set_t Set_MakeFromUnion(NodeMgr_ptr nodemgr, node_ptr expr)
{
  Set_t res = Set_MakeEmpty();
  // An explicit stack: union chains of a model can be very long.
  std::vector<node_ptr> todo;
  if (expr != nullptr) todo.push_back(expr);
  try {
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n == nullptr) continue;
      const int type = node_get_type(n);
      if (type == UNION) {
        // The right child is pushed first so that the left one is popped, and added, first.
        todo.push_back(cdr(n));
        todo.push_back(car(n));
      }
      else if (type == TWODOTS && car(n) != nullptr && cdr(n) != nullptr &&
               node_get_type(car(n)) == NUMBER &&
               node_get_type(cdr(n)) == NUMBER) {
        // 64-bit bounds keep the count from overflowing even when a range spans all of int.
        const int64_t lo = NODE_TO_INT(car(car(n)));
        const int64_t hi = NODE_TO_INT(car(cdr(n)));
        // For 2..4 the count is 4 - 2 + 1 = 3. A reversed range such as 5..3 fails the first test,
        // and the loop below then adds nothing.
        if (hi >= lo && hi - lo + 1 > SET_MAX_RANGE_MEMBERS) {
          TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(nodemgr));
          ErrorMgr_rpterr(
              ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
              "The range %" PRId64 "..%" PRId64 " has %" PRId64
              " values, more than the %" PRId64 " a set may hold\n",
              lo, hi, hi - lo + 1, (int64_t)SET_MAX_RANGE_MEMBERS);
        }
        for (int64_t i = lo; i <= hi; ++i) {
          res = Set_AddMember(
              res, NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(i), nullptr));
        }
      }
      else {
        res = Set_AddMember(res, n);
      }
    }
  }
  catch (...) {
    // An error raised while expanding would otherwise leak the partly built set; the same
    // exception then goes on to the caller.
    Set_ReleaseSet(res);
    throw;
  }
  return res;
}

node_ptr Set_Set2Node(Set_t set, NodeMgr_ptr nodemgr)
{
  node_ptr res = nullptr;
  SET_FOREACH(set, iter) { res = NodeMgr_cons(nodemgr, Set_GetMember(set, iter), res); }
  return res;
}

// Members iterated as a, b, c give UNION(c, UNION(b, a)). A single member is returned bare,
// without a UNION around it, and an empty set gives null.
node_ptr Set_Set2Union(Set_t set, NodeMgr_ptr nodemgr)
{
  node_ptr res = nullptr;
  SET_FOREACH(set, iter)
  {
    node_ptr m = Set_GetMember(set, iter);
    res = (res == nullptr) ? m : NodeMgr_find_node(nodemgr, UNION, m, res);
  }
  return res;
}

void Set_PrintSet(MasterPrinter_ptr printer, FILE *file, Set_t set,
                  SetPrintElemFun printer_fun, void *arg)
{
  fprintf(file, "{");
  bool first = true;
  SET_FOREACH(set, iter)
  {
    if (!first) fprintf(file, ", ");
    first = false;
    Set_Element_t e = Set_GetMember(set, iter);
    if (printer_fun != nullptr) printer_fun(file, e, arg);
    else print_node(printer, file, e);
  }
  fprintf(file, "}");
}

node_ptr assoc_get_keys(hash_ptr hash, NodeMgr_ptr nodemgr, bool ignore_nils)
{
  node_ptr result = nullptr;
  st_generator *gen = st_init_gen(hash);
  void *key;
  void *value;
  while (st_gen(gen, &key, &value)) {
    if (ignore_nils && value == nullptr) continue;
    result = NodeMgr_cons(nodemgr, (node_ptr)key, result);
  }
  // The generator is separate from the table and has to be freed once the iteration ends.
  st_free_gen(gen);
  return result;
}

// AND(AND(a, b), c) gives a, b, c, because the left child is pushed last and so handled first. Any
// other node type is kept whole, and a null e gives an empty vector.
std::vector<node_ptr> node_conjuncts(node_ptr e, bool through_cons)
{
  std::vector<node_ptr> out, todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    const int t = node_get_type(n);
    if (t == AND || (through_cons && t == CONS)) {
      todo.push_back(cdr(n));
      todo.push_back(car(n));
    } else {
      out.push_back(n);
    }
  }
  return out;
}
