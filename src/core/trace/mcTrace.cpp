// Traces from BDD paths. Each BDD gives one sparse satisfying cube; every
// listed variable the cube constrains is read off it by restricting the
// variable's ADD encoding to the cube, so writing a step is linear in the
// number of variables (no minterm enumeration).
#include "core/trace/mcTrace.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/AddArray.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/utils/WordNumber.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

// The values a cube gives its variables, read once per step: asking the
// diagram package for supports and differences against the whole cube for
// every variable costs the square of the number of variables.
class CubeValues {
 public:
  CubeValues(DDMgr_ptr dd, add_ptr cube) : d_dd(dd)
  {
    add_ptr no = add_false(dd);
    add_ptr n = cube;
    while (!add_isleaf(n)) {
      add_ptr t = add_then(dd, n);
      const bool value = t != no;
      d_values[add_index(dd, n)] = value;
      n = value ? t : add_else(dd, n);
    }
    d_valid = n != no;
    add_free(dd, no);
  }

  // False when the cube is empty: the callers then take the general way.
  bool valid() const { return d_valid; }

  // Whether the cube gives a value to some variable of f.
  bool touches(add_ptr f) const
  {
    bool any = false;
    walk(f, [&](int index) { any = any || d_values.count(index) != 0; });
    return any;
  }

  // The leaf f takes under the cube when the cube fixes every variable of
  // f, else null.
  node_ptr value(add_ptr f) const
  {
    bool all = true;
    walk(f, [&](int index) { all = all && d_values.count(index) != 0; });
    if (!all) return nullptr;
    while (!add_isleaf(f)) f = d_values.at(add_index(d_dd, f)) ? add_then(d_dd, f) : add_else(d_dd, f);
    return add_value(d_dd, f);
  }

 private:
  template <class Visit>
  void walk(add_ptr f, Visit visit) const
  {
    std::unordered_set<add_ptr> seen;
    std::vector<add_ptr> todo{f};
    while (!todo.empty()) {
      add_ptr n = todo.back();
      todo.pop_back();
      if (add_isleaf(n) || !seen.insert(n).second) continue;
      visit(add_index(d_dd, n));
      todo.push_back(add_then(d_dd, n));
      todo.push_back(add_else(d_dd, n));
    }
  }

  DDMgr_ptr d_dd;
  std::unordered_map<int, bool> d_values;
  bool d_valid = false;
};

// The leaf f takes under the cube when the cube fixes every variable of
// f, else null.
node_ptr value_under_cube(DDMgr_ptr dd, add_ptr a, add_ptr cube, add_ptr f)
{
  add_ptr support = add_support(dd, f);
  add_ptr left = add_cube_diff(dd, support, cube);
  const bool fixed = add_isleaf(left);
  add_free(dd, left);
  add_free(dd, support);
  if (!fixed) return nullptr;
  add_ptr restricted = add_if_then(dd, a, f);
  node_ptr value = add_value(dd, restricted);
  add_free(dd, restricted);
  return value;
}

} // namespace

Trace_ptr Mc_create_trace_from_bdd_state_input_list(const BddEnc_ptr bdd_enc, const NodeList_ptr symbols,
                                                    const char *desc, const TraceType type, node_ptr path)
{
  if (path == nullptr) return nullptr;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc));
  Trace_ptr trace = Trace_create(st, desc, type, symbols, false);
  return Mc_fill_trace_from_bdd_state_input_list(bdd_enc, trace, path);
}

Trace_ptr Mc_fill_trace_from_bdd_state_input_list(const BddEnc_ptr bdd_enc, Trace_ptr trace, node_ptr path)
{
  TraceIter step = Trace_first_iter(trace);
  if (path == nullptr) return trace;
  Mc_trace_step_put_state_from_bdd(trace, step, bdd_enc, reinterpret_cast<bdd_ptr>(car(path)));
  // The list alternates states and inputs: walked in a loop.
  for (node_ptr rest = cdr(path); rest != nullptr && cdr(rest) != nullptr; rest = cdr(cdr(rest))) {
    step = Trace_append_step(trace);
    Mc_trace_step_put_input_from_bdd(trace, step, bdd_enc, reinterpret_cast<bdd_ptr>(car(rest)));
    Mc_trace_step_put_state_from_bdd(trace, step, bdd_enc, reinterpret_cast<bdd_ptr>(car(cdr(rest))));
  }
  return trace;
}

void Mc_trace_step_put_state_from_bdd(Trace_ptr trace, TraceIter step, BddEnc_ptr bdd_enc, bdd_ptr bdd)
{
  mc_trace_step_put_values(trace, step, bdd_enc, bdd, Trace_get_sf_vars(trace));
}

void Mc_trace_step_put_input_from_bdd(Trace_ptr trace, TraceIter step, BddEnc_ptr bdd_enc, bdd_ptr bdd)
{
  mc_trace_step_put_values(trace, step, bdd_enc, bdd, Trace_get_i_vars(trace));
}

void mc_trace_step_put_values(Trace_ptr trace, TraceIter step, BddEnc_ptr bdd_enc, bdd_ptr bdd,
                              NodeList_ptr symbols)
{
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc));
  TamrixEnv_ptr env = SymbTable_get_environment(st);
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd_enc);
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  WordNumberMgr_ptr words = WORD_NUMBER_MGR(TamrixEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  const bool keep_single = opt_keep_single_value_vars(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)));

  bdd_ptr cube = bdd_get_one_sparse_sat(dd, bdd);
  add_ptr a = bdd_to_add(dd, cube);
  add_ptr support = add_support(dd, a);
  bdd_free(dd, cube);
  const CubeValues values(dd, a);
  auto value_of = [&](add_ptr f) { return values.valid() ? values.value(f) : value_under_cube(dd, a, support, f); };

  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(symbols, it);
    node_ptr name = node_get_type(v) == NEXT ? car(v) : v;
    SymbType_ptr type;
    if (SymbTable_is_symbol_var(st, name))
      type = SymbTable_get_var_type(st, name);
    else if (SymbTable_is_symbol_define(st, name))
      type = TypeChecker_get_expression_type(BaseEnc_get_type_checker(BASE_ENC(bdd_enc)), name, nullptr);
    else
      error_unreachable_code();

    if (!Compile_is_expr_booleanizable(st, v, false, nullptr)) continue;
    AddArray_ptr encoding = BddEnc_expr_to_addarray(bdd_enc, v, nullptr);
    if (!keep_single) {
      bool in_cube = false;
      if (values.valid()) {
        for (int b = AddArray_get_size(encoding); b-- > 0 && !in_cube;)
          in_cube = values.touches(AddArray_get_n(encoding, b));
      }
      else {
        in_cube = BddEnc_is_var_in_cube(bdd_enc, v, support);
      }
      if (!in_cube) {
        AddArray_destroy(dd, encoding);
        continue;
      }
    }

    node_ptr value = nullptr;
    if (SymbType_is_word(type)) {
      const int width = AddArray_get_size(encoding);
      uint64_t w = 0;
      bool determined = true;
      for (int b = width - 1; b >= 0 && determined; --b) {
        node_ptr bit = value_of(AddArray_get_n(encoding, b));
        determined = bit != nullptr;
        if (width > 1) w <<= 1;
        if (determined && ExprMgr_is_true(exprs, bit)) w += 1;
      }
      if (determined) {
        WordNumber_ptr number = WordNumberMgr_integer_to_word_number(words, w, width);
        value = NodeMgr_find_node(nodes, SymbType_is_signed_word(type) ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
                                  reinterpret_cast<node_ptr>(number), nullptr);
      }
    }
    else {
      // A variable whose bits the cube leaves free has no single value
      // under it (only with keep_single_value_vars): it gets none.
      value = value_of(AddArray_get_add(encoding));
    }
    if (value != nullptr) (void)Trace_step_put_value(trace, step, v, value);
    AddArray_destroy(dd, encoding);
  }
  add_free(dd, a);
  add_free(dd, support);
}
