// Ordering groups from variable-ordering files.
#include "core/enc/encUtils.h"

#include <cstdio>

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/parser/ord/ParserOrd.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"

namespace {

// Closes the stream and destroys the reader on every path out.
struct OrderFile {
  FILE *file = nullptr;
  ParserOrd_ptr parser = nullptr;
  ~OrderFile()
  {
    // Either pointer may still be null when an error leaves the parsing early, hence both tests.
    if (parser != nullptr) ParserOrd_destroy(parser);
    if (file != nullptr) std::fclose(file);
  }
};

}  // namespace

OrdGroups_ptr enc_utils_create_vars_ord_groups(BoolEnc_ptr bool_enc, NodeList_ptr names)
{
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bool_enc));
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(SymbTable_get_environment(st), ENV_ERROR_MANAGER));
  OrdGroups_ptr groups = OrdGroups_create();
  for (ListIter_ptr it = NodeList_get_first_iter(names); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr name = NodeList_get_elem_at(names, it);
    if (!SymbTable_is_symbol_var(st, name)) {
      ErrorMgr_warning_variable_not_declared(errors, name);
      continue;
    }
    if (SymbTable_is_symbol_bool_var(st, name)) {
      // Group -1 means not yet placed. A repeated name keeps its first position.
      if (OrdGroups_get_var_group(groups, name) == -1) {
        OrdGroups_add_variable(groups, name, OrdGroups_create_group(groups));
      } else {
        ErrorMgr_warning_var_appear_twice_in_order_file(errors, name);
      }
      continue;
    }
    NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, name);
    // Looks at the whole variable before placing a bit, because one bit placed earlier switches it
    // to a group per bit.
    bool any_grouped = false;
    for (ListIter_ptr b = NodeList_get_first_iter(bits); !ListIter_is_end(b); b = ListIter_get_next(b)) {
      if (OrdGroups_get_var_group(groups, NodeList_get_elem_at(bits, b)) != -1) any_grouped = true;
    }
    // A bit named in the list itself is placed where its name stands.
    int group = -1;
    // For names w, w.1 with bits w.1 and w.0, the list names w.1 itself, so w puts w.0 alone in
    // its group and w.1 gets the next group at its own turn. For names w.1, w the bit w.1 is
    // grouped already, so a new group is made at each step and w.0 goes into the last one.
    for (ListIter_ptr b = NodeList_get_first_iter(bits); !ListIter_is_end(b); b = ListIter_get_next(b)) {
      node_ptr bit = NodeList_get_elem_at(bits, b);
      if (any_grouped || group == -1) group = OrdGroups_create_group(groups);
      if (!NodeList_belongs_to(names, bit) && OrdGroups_get_var_group(groups, bit) == -1) {
        OrdGroups_add_variable(groups, bit, group);
      }
    }
    NodeList_destroy(bits);
  }
  return groups;
}

OrdGroups_ptr enc_utils_parse_ordering_file(TamrixEnv_ptr env, const char *file_name, BoolEnc_ptr bool_enc)
{
  if (file_name == nullptr || file_name[0] == '\0') return OrdGroups_create();
  OrderFile order;
  order.parser = ParserOrd_create(env);
  order.file = std::fopen(file_name, "r");
  if (order.file == nullptr) {
    ErrorMgr_error_file_not_found(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), file_name);
  }
  ParserOrd_parse_from_file(order.parser, order.file);
  // The names are used while order is still alive; its destructor runs after the groups are built.
  return enc_utils_create_vars_ord_groups(bool_enc, ParserOrd_get_vars_list(order.parser));
}
