// Reports on the variables, defines, predicates and machine of a model.
#include "core/fsm/compileReport.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/dd/dd.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/node/node.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/object.h"
#include "core/utils/OStream.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

// Reports what the environment holds about a model: variables and their types, defines,
// predicates, the BDD machine and resource usage. The small accessors fetch the shared managers
// from the environment, so no state is kept here between calls. Variable reports gather symbols by
// kind with model_vars, turn each type into a shared descriptor node and pass that node to
// Compile_print_type, which cuts long enumerations. Bit totals take a separate path, through
// var_bits on the symbol types themselves. The symbol table has to be filled before the variable
// reports run, and the flat hierarchy before the predicate report.
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }
MasterPrinter_ptr printer_of(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
SymbTable_ptr table_of(TamrixEnv_ptr env) { return SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)); }

// Copies the printed form into a std::string and frees the C string at once, so callers can use
// the text inside a printf argument without owning anything. A null result from the printer
// becomes an empty string.
std::string text_of(TamrixEnv_ptr env, node_ptr n)
{
  char *s = sprint_node(printer_of(env), n);
  std::string out = s != nullptr ? s : "";
  std::free(s);
  return out;
}

// Follows the same ownership rule as text_of, for a symbol type instead of a node.
std::string type_text(SymbType_ptr t, MasterPrinter_ptr printer)
{
  char *s = SymbType_sprint(t, printer);
  std::string out = s != nullptr ? s : "";
  std::free(s);
  return out;
}

// The state, input and frozen variables of the default class's layers,
// layer by layer in declaration order.
std::vector<node_ptr> model_vars(SymbTable_ptr st, unsigned mask)
{
  std::vector<node_ptr> out;
  array_t *names = SymbTable_get_class_layer_names(st, nullptr);
  // A missing name array gives an empty result, and a name for which the table returns no layer is
  // skipped, so callers see a shorter list rather than a failure.
  for (int i = 0; names != nullptr && i < array_size(names); ++i) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, array_fetch(const char *, names, i));
    if (layer == nullptr) continue;
    SymbLayerIterator iter;
    for (SymbLayer_gen_iter(layer, &iter, mask); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter))
      out.push_back(SymbLayer_iter_get_symbol(layer, &iter));
  }
  return out;
}

// The caller owns the list and has to pass it to NodeList_destroy. The vector's order is kept.
NodeList_ptr to_list(const std::vector<node_ptr> &v)
{
  NodeList_ptr l = NodeList_create();
  for (node_ptr n : v) NodeList_append(l, n);
  return l;
}

// Gives the bits that one variable of this type adds to the totals. A Boolean counts 1 and a word
// counts its width, so an 8-bit word adds 8. A type outside the handled kinds, such as integer or
// real, is reported on the error stream and adds 0, so that a total can still be printed.
int var_bits(SymbTable_ptr st, TamrixEnv_ptr env, SymbType_ptr t)
{
  if (SymbType_is_boolean(t)) return 1;
  if (SymbType_is_enum(t)) {
    uint64_t n = 0;
    // The values form a linked list, so they are counted link by link. A single value still takes
    // one bit; above that the largest index decides, so five values ask for the size of 4.
    for (node_ptr v = SymbType_get_enum_type_values(t); v != nullptr; v = cdr(v)) ++n;
    return n <= 1 ? 1 : Utils_log2_round(n - 1);
  }
  if (SymbType_is_word(t)) return SymbType_get_word_width(t);
  if (SymbType_is_wordarray(t))
    return SymbType_get_wordarray_awidth(t) * var_bits(st, env, SymbType_get_wordarray_subtype(t));
  StreamMgr_print_error(streams_of(env), "**WARNING** Unknown variable type in bit counting: %s.\n",
                        type_text(t, printer_of(env)).c_str());
  return 0;
}

// A negative limit is passed on as 0, which Compile_print_type reads as no limit.
void print_type_limited(TamrixEnv_ptr env, OStream_ptr out, node_ptr type, int limit)
{
  Compile_print_type(env, out, type, limit < 0 ? 0 : limit);
}

}  // namespace

node_ptr Compile_get_var_type(TamrixEnv_ptr env, SymbType_ptr type)
{
  NodeMgr_ptr nodes = nodes_of(env);
  // Boolean is tested ahead of the enumerations, so a Boolean type gets the BOOLEAN descriptor and
  // not a list of values.
  if (SymbType_is_boolean(type)) return NodeMgr_find_node(nodes, BOOLEAN, nullptr, nullptr);
  if (SymbType_is_enum(type)) {
    // The value list is normalised first, because two lists built separately from the same values
    // could otherwise give two descriptors for one type, and the summary would count them on
    // separate lines.
    MasterNormalizer_ptr norm = MASTER_NORMALIZER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER));
    return NodeMgr_find_node(nodes, SCALAR,
                             MasterNormalizer_normalize_node(norm, SymbType_get_enum_type_values(type)), nullptr);
  }
  if (SymbType_is_integer(type)) return NodeMgr_find_node(nodes, INTEGER, nullptr, nullptr);
  if (SymbType_is_real(type)) return NodeMgr_find_node(nodes, REAL, nullptr, nullptr);
  // The width is stored in the left child as a plain integer, not as a node, so it has to be read
  // back with NODE_TO_INT, as Compile_print_type does.
  if (SymbType_is_signed_word(type))
    return NodeMgr_find_node(nodes, SIGNED_WORD, NODE_FROM_INT(SymbType_get_word_width(type)), nullptr);
  if (SymbType_is_unsigned_word(type))
    return NodeMgr_find_node(nodes, UNSIGNED_WORD, NODE_FROM_INT(SymbType_get_word_width(type)), nullptr);
  // No return follows, so this call must not come back: it raises the error for every type not
  // matched above.
  ErrorMgr_rpterr(errors_of(env), "Unsupported type found.");
}

void Compile_print_type(TamrixEnv_ptr env, OStream_ptr out, node_ptr type, int width_limit)
{
  // Each case except SCALAR and the error prints a complete line and returns, so the code after
  // the switch deals with enumerations only.
  switch (node_get_type(type)) {
    case BOOLEAN: OStream_printf(out, "boolean\n"); return;
    case INTEGER: OStream_printf(out, "integer\n"); return;
    case REAL: OStream_printf(out, "real\n"); return;
    case UNSIGNED_WORD: OStream_printf(out, "unsigned word[%d]\n", NODE_TO_INT(car(type))); return;
    case SIGNED_WORD: OStream_printf(out, "signed word[%d]\n", NODE_TO_INT(car(type))); return;
    case SCALAR: break;
    default: ErrorMgr_rpterr(errors_of(env), "Unsupported type found.");
  }
  std::vector<std::string> values;
  for (node_ptr v = car(type); v != nullptr; v = cdr(v)) values.push_back(text_of(env, car(v)));
  const long n = static_cast<long>(values.size());
  // The number of leading values that will be printed. It stays at n when there is no limit or the
  // whole list fits.
  long visible = n;
  if (width_limit > 0) {
    long width = 0;
    for (long i = 0; i < n; ++i) {
      // Every value except the last brings two more columns for its separator; the braces are not
      // counted.
      width += static_cast<long>(values[i].size()) + (i + 1 < n ? 2 : 0);
      if (width <= width_limit) continue;
      // Room for the "(other N values)" suffix.
      long j = i;
      // Steps back from the value that overflowed. With limit 71 and ten values of 10 characters,
      // the sixth brings the width to 72; dropping the sixth and fifth gives 48, which is within
      // 52, so four values stay and the suffix reports the other 6.
      while (j >= 0 && width > width_limit - 19) {
        width -= static_cast<long>(values[j].size()) + 2;
        --j;
      }
      // If even the first value leaves no room, j ends at -1 and only the suffix is printed
      // between the braces.
      visible = j + 1;
      break;
    }
  }
  OStream_printf(out, "{");
  // The separator depends on n, not on visible, so a cut list still has a comma before its suffix,
  // as in "{a, b, (other 3 values)}".
  for (long i = 0; i < visible; ++i) OStream_printf(out, "%s%s", values[i].c_str(), i + 1 < n ? ", " : "");
  if (visible < n) OStream_printf(out, "(other %ld values)", n - visible);
  OStream_printf(out, "}\n");
}

void Compile_print_summary(TamrixEnv_ptr env, OStream_ptr out, SymbTable_ptr st, NodeList_ptr vars,
                           const char *label, bool limited)
{
  // Types in order of first occurrence, so that the report repeats.
  std::vector<node_ptr> order;
  std::unordered_map<node_ptr, int> counts;
  int total = 0;
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr type = Compile_get_var_type(env, SymbTable_get_var_type(st, NodeList_get_elem_at(vars, it)));
    // The first lookup creates a count of 0, so the test succeeds once per type and order holds no
    // duplicates. Counting by pointer works because equal types share one descriptor node. For two
    // Booleans and one 8-bit word, order gets two entries, with counts 2 and 1.
    if (counts[type]++ == 0) order.push_back(type);
    ++total;
  }
  OStream_printf(out, "Number of %s: %d\n", label, total);
  for (node_ptr type : order) {
    OStream_printf(out, " %4d: ", counts[type]);
    Compile_print_type(env, out, type, limited ? 71 : 0);
  }
}

int Compile_get_bits(SymbTable_ptr st, NodeList_ptr vars)
{
  // The environment is needed only by var_bits, for its warning about types it cannot count.
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(st));
  int bits = 0;
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it))
    bits += var_bits(st, env, SymbTable_get_var_type(st, NodeList_get_elem_at(vars, it)));
  return bits;
}

void Compile_show_vars(TamrixEnv_ptr env, bool totals_only, bool defines_only, bool list_only, bool state,
                       bool frozen, bool input, OStream_ptr out, bool verbose)
{
  SymbTable_ptr st = table_of(env);
  const unsigned mask = (state ? STT_STATE_VAR : 0) | (frozen ? STT_FROZEN_VAR : 0) | (input ? STT_INPUT_VAR : 0);
  // The modes are tested in turn: totals_only wins over defines_only, and both return before
  // list_only is looked at.
  if (totals_only) {
    NodeList_ptr selected = to_list(model_vars(st, mask));
    Compile_print_summary(env, out, st, selected, "all selected variables", !verbose);
    NodeList_destroy(selected);
    return;
  }
  if (defines_only) {
    TypeChecker_ptr tc = SymbTable_get_type_checker(st);
    OStream_inc_indent_size(out);
    SymbTableIterator iter;
    // This walks the defines of the whole table, whereas the variable reports are confined to the
    // layers of the default class.
    for (SymbTable_gen_iter(st, &iter, STT_DEFINE); !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
      node_ptr d = SymbTable_iter_get_symbol(st, &iter);
      SymbType_ptr t = TypeChecker_get_expression_type(tc, d, nullptr);
      OStream_printf(out, "%s : %s\n", text_of(env, d).c_str(), type_text(t, printer_of(env)).c_str());
    }
    OStream_dec_indent_size(out);
    return;
  }
  // All three kinds are gathered whatever the state, frozen and input flags say: those flags
  // restrict the listing, but not the summaries or the bit totals around it.
  NodeList_ptr inputs = to_list(model_vars(st, STT_INPUT_VAR));
  NodeList_ptr states = to_list(model_vars(st, STT_STATE_VAR));
  NodeList_ptr frozens = to_list(model_vars(st, STT_FROZEN_VAR));
  if (!list_only) {
    Compile_print_summary(env, out, st, inputs, "Input Variables", !verbose);
    Compile_print_summary(env, out, st, states, "State Variables", !verbose);
    Compile_print_summary(env, out, st, frozens, "Frozen Variables", !verbose);
  }
  OStream_inc_indent_size(out);
  for (node_ptr v : model_vars(st, mask)) {
    if (!SymbTable_is_symbol_var(st, v)) error_unreachable_code();
    const std::string name = text_of(env, v);
    OStream_printf(out, "%s : ", name.c_str());
    // The name and the type share one line, so the name's length comes off the limit: a name of 12
    // characters leaves 65 columns for the values. Verbose output lifts the limit.
    print_type_limited(env, out, Compile_get_var_type(env, SymbTable_get_var_type(st, v)),
                       verbose ? 0 : 77 - static_cast<int>(name.size()));
  }
  OStream_dec_indent_size(out);
  if (!list_only) {
    const int f = Compile_get_bits(st, frozens), i = Compile_get_bits(st, inputs), s = Compile_get_bits(st, states);
    OStream_printf(out, "Number of bits: %d (%d frozen, %d input, %d state)\n", f + i + s, f, i, s);
  }
  NodeList_destroy(inputs);
  NodeList_destroy(states);
  NodeList_destroy(frozens);
}

void Compile_print_predicates(TamrixEnv_ptr env)
{
  SymbTable_ptr st = table_of(env);
  FlatHierarchy_ptr fh = FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
  NodeMgr_ptr nodes = nodes_of(env);
  PredicateNormaliser_ptr pn = PredicateNormaliser_create(st);
  // Passed by address while collecting, so that the set can be updated there, and released after
  // printing. Being a set, it prints a predicate that occurs in several sections once.
  Set_t preds = Set_MakeEmpty();
  // A section or assignment the model does not have arrives as null and adds nothing. Others are
  // normalised before their predicates are picked out.
  auto collect = [&](node_ptr e) {
    if (e == nullptr) return;
    PredicateNormaliser_get_predicates_only(pn, &preds, PredicateNormaliser_normalise_expr(pn, e));
  };
  collect(FlatHierarchy_get_init(fh));
  collect(FlatHierarchy_get_invar(fh));
  collect(FlatHierarchy_get_trans(fh));
  collect(FlatHierarchy_get_input(fh));
  collect(FlatHierarchy_get_justice(fh));
  collect(FlatHierarchy_get_compassion(fh));
  for (node_ptr v : model_vars(st, STT_VAR)) {
    // A variable can be assigned in three ways: its current value, its initial value and its next
    // value. Each assignment found is rebuilt as an equation between its left and right sides, so
    // that it yields predicates like the other constraints.
    node_ptr lhs[3] = {v, NodeMgr_find_node(nodes, SMALLINIT, v, nullptr), NodeMgr_find_node(nodes, NEXT, v, nullptr)};
    for (node_ptr l : lhs) {
      node_ptr rhs = FlatHierarchy_lookup_assign(fh, l);
      if (rhs != nullptr) collect(NodeMgr_find_node(nodes, EQDEF, l, rhs));
    }
  }
  OStream_ptr out = StreamMgr_get_output_ostream(streams_of(env));
  OStream_printf(out, "\nFSM consists of the following Predicates:\n");
  SET_FOREACH(preds, it) OStream_printf(out, "%s\n\n", text_of(env, Set_GetMember(preds, it)).c_str());
  Set_ReleaseSet(preds);
  PredicateNormaliser_destroy(pn);
}

int Compile_print_fsm_stats(TamrixEnv_ptr env, BddFsm_ptr fsm, FILE *file, bool with_predicates)
{
  if (fsm != nullptr) {
    OStream_ptr out = OStream_create(file);
    BddFsm_print_info(fsm, out);
    OStream_destroy_safe(out);
  }
  // The predicates go to the stream manager's output stream, not to file, which receives the
  // machine's information only.
  if (with_predicates) Compile_print_predicates(env);
  return 0;
}

int Compile_print_usage(TamrixEnv_ptr env, OStream_ptr out)
{
  const std::string hashes(70, '#');
  OStream_printf(out, "%s\n", hashes.c_str());
  // The CPU statistics are written straight to the underlying stream, so the text printed so far
  // is flushed first to keep the two in order.
  OStream_flush(out);
  util_print_cpu_stats(OStream_get_stream(out));
  OStream_printf(out, "%s\n", hashes.c_str());
  OStream_printf(out, "BDD statistics\n");
  OStream_printf(out, "--------------------\n");
  OStream_printf(out, "BDD nodes allocated: %d\n",
                 get_dd_nodes_allocated((DDMgr_ptr)TamrixEnv_get_value(env, ENV_DD_MGR)));
  OStream_printf(out, "--------------------\n");
  StreamMgr_ptr s = streams_of(env);
  // Cone of influence reduction is tested first, so with it enabled the machine is not reported
  // even if it has been built.
  if (opt_cone_of_influence(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)))) {
    StreamMgr_print_error(s, "WARNING: Model Statistics is not currently available\n");
    StreamMgr_print_error(s, "if cone of influence reduction has been enabled.\n");
  }
  else if (Compile_check_if_model_was_built(env, nullptr, false) != 0) {
    StreamMgr_print_error(s, "The BddFsm has not been built. Use the command \"go\" to build it.\n");
  }
  else {
    // Reached only when the check above reported the machine as built. That check was given a null
    // file, so it prints no hint of its own and the message above takes its place.
    BddFsm_print_info(BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM)), out);
  }
  return 0;
}
