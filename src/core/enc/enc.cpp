// Encoding package entry points and the names of the variable-ordering
// settings (options vars_order_type and bdd_static_order_heuristics).
#include "core/enc/enc.h"

#include <utility>
#include <vector>

#include "core/node/node.h"
#include "core/utils/NodeList.h"
#include "core/utils/utils.h"

void Enc_init_encodings(void) {}

// The Boolean, BDD and Boolean-expression encodings are made by the
// encoding commands; none exists before the encoders are linked.
void Enc_quit_encodings(TamrixEnv_ptr env) { (void)env; }

const char *Enc_vars_ord_to_string(int code)
{
  switch (code) {
    case VARS_ORD_INPUTS_BEFORE: return "inputs_before";
    case VARS_ORD_INPUTS_AFTER: return "inputs_after";
    case VARS_ORD_TOPOLOGICAL: return "topological";
    case VARS_ORD_INPUTS_BEFORE_BI: return "inputs_before_bi";
    case VARS_ORD_INPUTS_AFTER_BI: return "inputs_after_bi";
    case VARS_ORD_TOPOLOGICAL_BI: return "topological_bi";
    default: error_unreachable_code();
  }
}

const char *Enc_bdd_static_order_heuristics_to_string(int code)
{
  switch (code) {
    case BDD_STATIC_ORDER_HEURISTICS_NONE: return "none";
    case BDD_STATIC_ORDER_HEURISTICS_BASIC: return "basic";
    default: error_unreachable_code();
  }
}

// The keys present, highest first, each with the element inserted last
// under it. There are at most as many keys as the widest word has bits,
// plus one.
typedef struct EncSortMarks_TAG {
  std::vector<std::pair<int, ListIter_ptr>> marks;
} EncSortMarks;

EncSortMarks_ptr EncSortMarks_create(void) { return new EncSortMarks; }

void EncSortMarks_destroy(EncSortMarks_ptr marks) { delete marks; }

void Enc_append_bit_to_sorted_list(SymbTable_ptr, NodeList_ptr list, node_ptr var, EncSortMarks_ptr marks)
{
  const int key = node_get_type(var) == BIT ? NODE_TO_INT(cdr(var)) : 0x7fff;
  auto &m = marks->marks;
  // The first key below ours: the marks before it hold keys not below ours.
  size_t pos = 0;
  while (pos < m.size() && m[pos].first >= key) ++pos;
  ListIter_ptr inserted;
  if (pos == 0) {
    NodeList_prepend(list, var);
    inserted = NodeList_get_first_iter(list);
  } else {
    ListIter_ptr after = m[pos - 1].second;
    NodeList_insert_after(list, after, var);
    inserted = ListIter_get_next(after);
  }
  if (pos > 0 && m[pos - 1].first == key) m[pos - 1].second = inserted;
  else m.insert(m.begin() + static_cast<std::ptrdiff_t>(pos), {key, inserted});
}
