// Implicant sets: subsumption between conjunctions of equalities
// (variable = value, ending in TRUE) and the removal of subsumed ones.
#include "addons/sa/saInt.h"
#include "core/utils/Set.h"
#include "core/utils/utils.h"

namespace {

bool same_value(node_ptr c, node_ptr d)
{
  const int t = node_get_type(c);
  if (t != node_get_type(d)) return false;
  switch (t) {
    case FALSE:
    case TRUE: return true;
    case ATOM: return car(c) == car(d);  // interned names
    case NUMBER: return node_get_int(c) == node_get_int(d);
    // Any other kind of value compares unequal, so a subsumption over such values is missed and
    // the implicant is kept.
    default: return false;
  }
}

// p holds the equality q (walks p's conjunctions without recursion depth
// beyond the chain's nesting of left operands).
bool holds_equality(node_ptr p, node_ptr q)
{
  std::vector<node_ptr> todo{p};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    switch (node_get_type(e)) {
      case AND:
        todo.push_back(cdr(e));
        todo.push_back(car(e));
        break;
      case EQUAL:
        // Variables are compared by node address, so both implicants must refer to a variable
        // through the same node.
        if (car(e) == car(q) && same_value(cdr(e), cdr(q))) return true;
        break;
      case TRUE: break;
      default: error_unreachable_code();
    }
  }
  return false;
}

}  // namespace

// Looks up each equality of q in p, so p is the more specific side: a=1 & b=0 is subsumed by a=1,
// not the reverse. A q of plain TRUE subsumes every p.
bool subsumed_elem(node_ptr p, node_ptr q)
{
  std::vector<node_ptr> todo{q};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    switch (node_get_type(e)) {
      case AND:
        todo.push_back(cdr(e));
        todo.push_back(car(e));
        break;
      case TRUE: break;
      case EQUAL:
        if (!holds_equality(p, e)) return false;
        break;
      default: error_unreachable_code();
    }
  }
  return true;
}

// Reads the given set without releasing it; {a=1 & b=0, a=1} gives {a=1}.
Set_t simplify_implicant_set(Set_t set)
{
  std::vector<node_ptr> members;
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    members.push_back(static_cast<node_ptr>(Set_GetMember(set, it)));
  std::vector<node_ptr> kept;
  for (size_t i = 0; i < members.size(); ++i) {
    bool drop = false;
    // A later member counts even if it is dropped in its own turn, because subsumption is
    // transitive and whatever covers it covers this one too. Of two equal members the earlier goes
    // here and the later can stay.
    for (size_t j = i + 1; j < members.size() && !drop; ++j) drop = subsumed_elem(members[i], members[j]);
    for (size_t j = 0; j < kept.size() && !drop; ++j) drop = subsumed_elem(members[i], kept[j]);
    if (!drop) kept.push_back(members[i]);
  }
  Set_t r = Set_MakeEmpty();
  for (node_ptr m : kept) r = Set_AddMember(r, m);
  return r;
}

void insert_tree_set(node_ptr tree, Set_t *set)
{
  node_ptr t = tree;
  while (t != nullptr) {
    switch (node_get_type(t)) {
      case TRUE:
        // Every configuration: the set is TRUE alone.
        Set_ReleaseSet(*set);
        *set = Set_MakeSingleton(t);
        return;
      case OR:
        // Recursion follows left operands and the loop right ones, so a long right-leaning OR
        // chain costs no stack depth.
        insert_tree_set(car(t), set);
        t = cdr(t);
        break;
      case AND:
      case EQUAL:
        *set = Set_AddMember(*set, t);
        return;
      // FALSE contributes no implicant, and a null tree likewise leaves the set as it was.
      case FALSE: return;
      default: error_unreachable_code();
    }
  }
}
