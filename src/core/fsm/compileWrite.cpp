// The flat model writers. Sections are written in a fixed order: header,
// variables by kind, functions, defines, constants, assignments, INIT,
// INVAR and TRANS by conjunct, fairness, properties, PSL as comments.
#include "core/fsm/compileWrite.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileDag.h"
#include "core/compile/compileFlatten.h"
#include "core/fsm/compileWriteUdg.h"
#include "core/node/node_containers.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/NFunction.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/anonymizers/NodeAnonymizerBase.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/NodeList.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/wff/ExprMgr.h"
#include "core/enc/compileBEval.h"

namespace {

// Writes a model as text, either flattened with its own types or reduced to Boolean variables,
// with a variant that draws Boolean expressions as graph terms. One WriteContext is built per dump
// and passed by reference through the section writers; its optional fields switch on restriction,
// renaming and the naming of repeated subexpressions. Section expressions are flattened, have
// their defines resolved, and then reach print_expr, which names repeats before it maps
// identifiers. Occurrences therefore have to be counted before the first expression is printed,
// while the defines introduced for repeats are written after the model.
struct WriteContext {
  TamrixEnv_ptr env;
  SymbTable_ptr st;
  FILE *out;
  // Also flattens what has no context of its own: CONTEXT nodes with a null context and define
  // bodies declared without one. When false, these are used as they stand.
  bool force;
  const char *fsm_name;
  // Names of the layers to dump. It is null for Boolean and specification dumps: write_constants
  // tests for that, but the other sections of write_fsm index it directly.
  array_t *layers;
  FlatHierarchy_ptr hierarchy;
  // Restricted writer: the variables kept (null: all).
  Set_t restrict_to;
  // Obfuscated writer: the identifiers are mapped through it (null: plain).
  NodeAnonymizerBase_ptr anon;
  MasterPrinter_ptr printer;
  NodeMgr_ptr nodes;
  // Results of rid_of_define_chain, keyed by input node and kept for one dump. It relies on the
  // defines staying unchanged while the dump runs.
  std::unordered_map<node_ptr, node_ptr> chain_cache;
  // Daggifier tables, both null when the dump is not daggified.
  hash_ptr dag_info;
  // This table also serves as the switch: print_expr and the define writers test it for null to
  // decide whether repeats are named.
  hash_ptr dag_defines;
  // The graph-term writer's variant of the daggifier.
  bool udg_dag = false;
};

// Without an anonymizer the node itself comes back, so callers need not test for one.
node_ptr mapped(WriteContext &c, node_ptr e) { return c.anon != nullptr ? NodeAnonymizerBase_map_expr(c.anon, e) : e; }

// Printed as written (property names, PSL).
void print_raw(WriteContext &c, node_ptr e) { print_node(c.printer, c.out, e); }

// Identifiers and expressions of the model, mapped when obfuscating.
void print(WriteContext &c, node_ptr e) { print_raw(c, mapped(c, e)); }

// Expressions of the model, with repeated subexpressions named when the
// dump is daggified.
void print_expr(WriteContext &c, node_ptr e)
{
  // Naming comes before mapping because the occurrence counts were made on the model's own names,
  // which a mapped expression would no longer match. The udg_dag flag picks the converter that
  // belongs to the counts made by Compile_make_dag_info_udg, so it has to agree with how the
  // tables were filled.
  if (c.dag_defines != nullptr)
    e = c.udg_dag ? Compile_convert_to_dag_udg(c.env, c.st, e, c.dag_info, c.dag_defines)
                  : Compile_convert_to_dag(c.env, c.st, e, c.dag_info, c.dag_defines);
  print(c, e);
}

void print_type(WriteContext &c, SymbType_ptr t)
{
  // Without renaming, the type printer does everything. With it, enumeration values have to be
  // mapped one by one, so array types are unrolled here until their element type is reached: two
  // nested arrays over {a, b} print two "array ... of" prefixes and then the mapped values.
  if (c.anon == nullptr) {
    SymbType_print(t, c.printer, c.out);
    return;
  }
  // Array types nest: their element types are printed in turn.
  while (SymbType_is_array(t)) {
    std::fprintf(c.out, "array %d..%d of ", SymbType_get_array_lower_bound(t), SymbType_get_array_upper_bound(t));
    t = SymbType_get_array_subtype(t);
  }
  // Boolean is excluded explicitly so that it goes to the type printer instead of being spelled
  // out as a list of values.
  if (SymbType_is_enum(t) && !SymbType_is_boolean(t)) {
    std::fprintf(c.out, "{");
    bool first = true;
    for (node_ptr v = SymbType_get_enum_type_values(t); v != nullptr; v = cdr(v)) {
      if (!first) std::fprintf(c.out, ", ");
      first = false;
      print(c, car(v));
    }
    std::fprintf(c.out, "}");
  }
  else SymbType_print(t, c.printer, c.out);
}

node_ptr flatten_if_needed(WriteContext &c, node_ptr e)
{
  // In a CONTEXT node the left child is the context and the right child the expression. With a
  // null context and force unset, the node is returned with its wrapper; expressions of other
  // kinds always come back untouched.
  if (e != nullptr && node_get_type(e) == CONTEXT && (c.force || car(e) != nullptr))
    return Compile_FlattenSexp(c.st, cdr(e), car(e));
  return e;
}

// Kinds whose nodes carry a literal value. There is no name in them to resolve, so
// rid_of_define_chain returns them without descending.
bool is_number_kind(int k)
{
  return k == NUMBER || k == NUMBER_UNSIGNED_WORD || k == NUMBER_SIGNED_WORD || k == NUMBER_FRAC ||
         k == NUMBER_REAL || k == NUMBER_EXP;
}

// Where a reference to a define leads: the end of its chain, flattened, so
// that it is the same node as the flattened expressions it meets (a body
// of the top module has no context and comes back as written).
node_ptr resolved_define(WriteContext &c, node_ptr d)
{
  // A null end is handed on as null instead of being flattened, so callers have to cope with a
  // null result; the section and fairness writers skip such an expression.
  node_ptr end = CompileFlatten_resolve_define_chains(c.st, d, nullptr);
  return end != nullptr ? Compile_FlattenSexp(c.st, end, nullptr) : end;
}

// Names resolved, defines replaced by the ends of their chains.
node_ptr rid_of_define_chain(WriteContext &c, node_ptr e)
{
  if (e == nullptr) return e;
  const int k = node_get_type(e);
  // Handled before the cache and the recursion: these leaves have no define references, and
  // descending into a number would treat its stored value as a node.
  if (k == FAILURE || k == FALSE || k == TRUE || is_number_kind(k)) return e;
  // Subexpressions are shared nodes. Without the cache, one reached along several paths would be
  // walked again each time, which can grow exponentially with depth.
  auto hit = c.chain_cache.find(e);
  if (hit != c.chain_cache.end()) return hit->second;
  node_ptr res;
  if (k == ARRAY || k == ATOM || k == DOT || k == BIT || k == NFUNCTION) {
    // The name is looked up with a null context, so e is expected to be flattened already.
    // Constants, variables and functions become their resolved name, a define becomes the end of
    // its chain, and a name that is none of these stays as written.
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, e, nullptr);
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    if (ResolveSymbol_is_constant(rs) || ResolveSymbol_is_var(rs) || ResolveSymbol_is_function(rs)) res = name;
    else if (ResolveSymbol_is_define(rs)) res = resolved_define(c, e);
    else res = e;
  }
  else {
    // Rebuilt through the node manager, so an operator whose children did not change comes back as
    // the same shared node.
    res = NodeMgr_find_node(c.nodes, k, rid_of_define_chain(c, car(e)), rid_of_define_chain(c, cdr(e)));
  }
  c.chain_cache.emplace(e, res);
  return res;
}

const char *layer_name(WriteContext &c, int i) { return array_fetch(const char *, c.layers, i); }

bool kept(WriteContext &c, node_ptr var) { return c.restrict_to == nullptr || Set_IsMember(c.restrict_to, var); }

// The outermost variable array an element belongs to, or null.
node_ptr owning_array(WriteContext &c, node_ptr v, bool defines)
{
  // Walks from the element outwards and overwrites top at each declared array, so the last hit is
  // the outermost. For a[1][2] it tests a[1], then a; if both are declared arrays the result is a.
  // A symbol that is not an array element gives null.
  node_ptr top = nullptr;
  while (node_get_type(v) == ARRAY) {
    v = car(v);
    if (defines ? SymbTable_is_symbol_array_define(c.st, v) : SymbTable_is_symbol_variable_array(c.st, v)) top = v;
  }
  return top;
}

const char *input_name(WriteContext &c)
{
  const char *input = get_input_file(OPTS_HANDLER(TamrixEnv_get_value(c.env, ENV_OPTS_HANDLER)));
  return input != nullptr ? input : "stdin";
}

void write_header(WriteContext &c)
{
  const char *input = input_name(c);
  std::fprintf(c.out, c.anon != nullptr ? "-- Obfuscated and flattened FSM model generated from %s\n-- Dumped layers are: "
                                       : "-- Flattened FSM model generated from %s\n-- Dumped layers are: ",
               input);
  for (int i = 0; i < array_size(c.layers); ++i) std::fprintf(c.out, "%s ", layer_name(c, i));
  std::fprintf(c.out, "\n\n%s\n", c.fsm_name);
}

// Writes one block per layer. The title comment appears even for a layer with nothing to declare,
// while the keyword waits for the first variable that is really written, so no empty declaration
// section is produced.
void write_vars(WriteContext &c, unsigned int mask, const char *title, const char *keyword)
{
  for (int i = 0; i < array_size(c.layers); ++i) {
    std::fprintf(c.out, "-- %s variables from layer '%s'\n", title, layer_name(c, i));
    SymbLayer_ptr layer = SymbTable_get_layer(c.st, layer_name(c, i));
    if (layer == nullptr) continue;
    bool any = false;
    std::unordered_set<node_ptr> arrays;
    SymbLayerIterator iter;
    for (SymbLayer_gen_iter(layer, &iter, mask); !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &iter);
      if (!kept(c, v)) continue;
      node_ptr array = owning_array(c, v, false);
      // The table holds array elements as separate symbols, but the array is declared whole. For
      // a[0], a[1] and b, the first element writes the declaration of a, the second finds a in the
      // set and is skipped, and b follows.
      if (array != nullptr && !arrays.insert(array).second) continue;
      if (!any) std::fprintf(c.out, "%s\n", keyword);
      any = true;
      print(c, array != nullptr ? array : v);
      std::fprintf(c.out, " : ");
      // The type has to match the name just printed: the full array type for an array, the
      // variable's own type otherwise.
      print_type(c, array != nullptr ? SymbTable_get_variable_array_type(c.st, array) : SymbTable_get_var_type(c.st, v));
      std::fprintf(c.out, ";\n");
    }
    if (any) std::fprintf(c.out, "\n");
  }
}

// Follows the layout of write_vars. A function with two arguments is written as its name, " : ",
// the argument types joined by " * ", then " -> " and the return type.
void write_functions(WriteContext &c)
{
  for (int i = 0; i < array_size(c.layers); ++i) {
    std::fprintf(c.out, "-- Functions from layer '%s'\n", layer_name(c, i));
    SymbLayer_ptr layer = SymbTable_get_layer(c.st, layer_name(c, i));
    if (layer == nullptr) continue;
    bool any = false;
    SymbLayerIterator iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_FUNCTION); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      node_ptr f = SymbLayer_iter_get_symbol(layer, &iter);
      if (!kept(c, f)) continue;
      if (!any) std::fprintf(c.out, "FUN\n");
      any = true;
      NFunction_ptr fun = SymbTable_get_function(c.st, f);
      print(c, f);
      std::fprintf(c.out, " : ");
      NodeList_ptr args = NFunction_get_args(fun);
      bool first = true;
      for (ListIter_ptr a = NodeList_get_first_iter(args); !ListIter_is_end(a); a = ListIter_get_next(a)) {
        if (!first) std::fprintf(c.out, " * ");
        first = false;
        print_type(c, (SymbType_ptr)NodeList_get_elem_at(args, a));
      }
      std::fprintf(c.out, " -> ");
      print_type(c, NFunction_get_return_type(fun));
      std::fprintf(c.out, ";\n");
    }
    if (any) std::fprintf(c.out, "\n");
  }
}

// In a restricted dump a define stays only if everything its body depends on is among the kept
// variables; otherwise it would mention variables the dump does not declare. The dependency set is
// created for this test and released here.
bool define_kept(WriteContext &c, node_ptr body)
{
  if (c.restrict_to == nullptr) return true;
  Set_t deps = Formula_GetDependencies(c.st, body, nullptr);
  const bool inside = Set_Contains(c.restrict_to, deps);
  Set_ReleaseSet(deps);
  return inside;
}

// The body of a define as the dump prints it, or null when the dump
// leaves the define out.
node_ptr printed_define_body(WriteContext &c, node_ptr d)
{
  node_ptr body = SymbTable_get_define_body(c.st, d);
  node_ptr ctx = SymbTable_get_define_context(c.st, d);
  // The body is brought to its printed form before the dependency test in define_kept, in the same
  // steps as write_defines uses. The two have to stay alike, or a define could be registered under
  // a body that is never printed.
  if (c.force || ctx != nullptr) body = Compile_FlattenSexp(c.st, body, ctx);
  body = CompileFlatten_resolve_define_chains(c.st, body, nullptr);
  return define_kept(c, body) ? body : nullptr;
}

// The daggifier names a body by the printed define that has it, rather
// than by a name of its own: a written model read back and written again
// keeps its text. References to a define reach the dump resolved as their
// define chains end: that form names it too.
void name_printed_defines(WriteContext &c)
{
  // There is nothing to register when repeats are not named, and the graph-term writer keeps its
  // tables in its own way.
  if (c.dag_defines == nullptr || c.udg_dag) return;
  for (int i = 0; i < array_size(c.layers); ++i) {
    SymbLayer_ptr layer = SymbTable_get_layer(c.st, layer_name(c, i));
    if (layer == nullptr) continue;
    SymbLayerIterator iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_DEFINE); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      node_ptr d = SymbLayer_iter_get_symbol(layer, &iter);
      // Elements of an array define are not written one by one, so they have no printed definition
      // of their own that a body could be named after.
      if (owning_array(c, d, true) != nullptr) continue;
      node_ptr body = printed_define_body(c, d);
      if (body == nullptr) continue;
      Compile_dag_reuse_define(c.env, c.dag_defines, d, body);
      // A second registration under the form in which rid_of_define_chain delivers references to
      // d, so that both forms lead to the same name.
      Compile_dag_reuse_define(c.env, c.dag_defines, d, resolved_define(c, d));
    }
  }
}

void write_defines(WriteContext &c)
{
  // Has to run over all layers before the first define is printed, since a body may contain the
  // body of a define that comes later or lives in another layer.
  name_printed_defines(c);
  for (int i = 0; i < array_size(c.layers); ++i) {
    std::fprintf(c.out, "-- Defines from layer '%s'\n", layer_name(c, i));
    SymbLayer_ptr layer = SymbTable_get_layer(c.st, layer_name(c, i));
    if (layer == nullptr) continue;
    bool any = false;
    std::unordered_set<node_ptr> arrays;
    SymbLayerIterator iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_DEFINE); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      node_ptr d = SymbLayer_iter_get_symbol(layer, &iter);
      node_ptr array = owning_array(c, d, true);
      // As with variables, the first element met writes the whole array define, and the others are
      // dropped.
      if (array != nullptr && !arrays.insert(array).second) continue;
      node_ptr name = array != nullptr ? array : d;
      node_ptr body = array != nullptr ? SymbTable_get_array_define_body(c.st, array) : SymbTable_get_define_body(c.st, d);
      // Body and context have to come from the same symbol, either the array or the single define,
      // because the body's names are resolved in that context.
      node_ptr ctx = array != nullptr ? SymbTable_get_array_define_context(c.st, array)
                                      : SymbTable_get_define_context(c.st, d);
      if (c.force || ctx != nullptr) body = Compile_FlattenSexp(c.st, body, ctx);
      body = CompileFlatten_resolve_define_chains(c.st, body, nullptr);
      // Tested on the flattened and resolved body, so the dependencies are those of the text that
      // would be printed.
      if (!define_kept(c, body)) continue;
      if (!any) std::fprintf(c.out, "DEFINE\n");
      any = true;
      print(c, name);
      std::fprintf(c.out, " := ");
      // Each printed body was registered above under its define's name, so the ordinary conversion
      // could replace the whole body by that very name. Bodies therefore take their own
      // conversion, and print only maps the result.
      if (c.dag_defines != nullptr && !c.udg_dag)
        print(c, Compile_convert_define_body_to_dag(c.env, c.st, body, c.dag_info, c.dag_defines));
      else
        print_expr(c, body);
      std::fprintf(c.out, ";\n");
    }
    if (any) std::fprintf(c.out, "\n");
  }
}

void write_constants(WriteContext &c)
{
  // With backward compatibility on, the dump has no CONSTANTS section at all.
  if (opt_backward_comp(OPTS_HANDLER(TamrixEnv_get_value(c.env, ENV_OPTS_HANDLER)))) return;
  // In the order a reading of the dump declares them: the values of the
  // variables' types as the declarations are written, then the others.
  std::vector<node_ptr> order;
  std::unordered_set<node_ptr> seen;
  // Only symbolic constants pass, so numbers among enumeration values are left out, and the set
  // keeps the first occurrence. Types {a, 1, b} and {b, c} give the order a, b, c.
  auto add = [&](node_ptr k) {
    if ((node_get_type(k) == ATOM || node_get_type(k) == DOT) && SymbTable_is_symbol_constant(c.st, k) &&
        seen.insert(k).second)
      order.push_back(k);
  };
  // (The Boolean dump declares Boolean variables only, and has no layers here.)
  for (const int kind : {STT_INPUT_VAR, STT_STATE_VAR, STT_FROZEN_VAR}) {
    for (int i = 0; c.layers != nullptr && i < array_size(c.layers); ++i) {
      SymbLayer_ptr layer = SymbTable_get_layer(c.st, layer_name(c, i));
      if (layer == nullptr) continue;
      SymbLayerIterator iter;
      for (SymbLayer_gen_iter(layer, &iter, kind); !SymbLayer_iter_is_end(layer, &iter);
           SymbLayer_iter_next(layer, &iter)) {
        node_ptr v = SymbLayer_iter_get_symbol(layer, &iter);
        // In a restricted dump, the types of dropped variables do not influence the order, since
        // their declarations are not written either.
        if (!kept(c, v)) continue;
        node_ptr array = owning_array(c, v, false);
        SymbType_ptr t = array != nullptr ? SymbTable_get_variable_array_type(c.st, array) : SymbTable_get_var_type(c.st, v);
        while (SymbType_is_array(t)) t = SymbType_get_array_subtype(t);
        if (!SymbType_is_enum(t)) continue;
        for (node_ptr l = SymbType_get_enum_type_values(t); l != nullptr; l = cdr(l)) add(car(l));
      }
    }
  }
  SymbTableIterator iter;
  // Picks up the constants that no declared type mentioned; add drops those already seen. This
  // pass covers the whole table, not just the dumped layers.
  for (SymbTable_gen_iter(c.st, &iter, STT_CONSTANT); !SymbTable_iter_is_end(c.st, &iter);
       SymbTable_iter_next(c.st, &iter))
    add(SymbTable_iter_get_symbol(c.st, &iter));
  bool any = false;
  for (node_ptr k : order) {
    // The first constant opens the section and later ones bring their separator, so a and b give
    // "CONSTANTS", then " a, b ;". With no constants nothing is printed.
    std::fprintf(c.out, any ? ", " : "CONSTANTS\n ");
    any = true;
    print(c, k);
  }
  if (any) std::fprintf(c.out, " ;\n\n");
}

void write_assigns(WriteContext &c)
{
  for (int i = 0; i < array_size(c.layers); ++i) {
    std::fprintf(c.out, "-- Assignments from layer '%s'\n", layer_name(c, i));
    SymbLayer_ptr layer = SymbTable_get_layer(c.st, layer_name(c, i));
    if (layer == nullptr) continue;
    // Kind by kind, as the declarations are written: the model read back
    // declares them in that order, and written again gives the same text.
    for (const int kind : {STT_INPUT_VAR, STT_STATE_VAR, STT_FROZEN_VAR}) {
      SymbLayerIterator iter;
      for (SymbLayer_gen_iter(layer, &iter, kind); !SymbLayer_iter_is_end(layer, &iter);
           SymbLayer_iter_next(layer, &iter)) {
        node_ptr v = SymbLayer_iter_get_symbol(layer, &iter);
        if (!kept(c, v)) continue;
        // This is also the printing order: initial value, current value, next value. The left
        // sides are shared nodes from the node manager, used both to look the assignments up and
        // to print them.
        node_ptr lhs[3] = {NodeMgr_find_node(c.nodes, SMALLINIT, v, nullptr), v,
                           NodeMgr_find_node(c.nodes, NEXT, v, nullptr)};
        node_ptr rhs[3];
        bool any = false;
        for (int j = 0; j < 3; ++j) {
          // An absent assignment is looked up as null, and rid_of_define_chain hands null back, so
          // a null entry means there is no such assignment.
          rhs[j] = rid_of_define_chain(c, FlatHierarchy_lookup_assign(c.hierarchy, lhs[j]));
          any = any || rhs[j] != nullptr;
        }
        // The keyword is written once per variable that has an assignment. With an initial and a
        // next value, one ASSIGN is followed by two lines.
        if (!any) continue;
        std::fprintf(c.out, "ASSIGN\n");
        for (int j = 0; j < 3; ++j) {
          if (rhs[j] == nullptr) continue;
          print(c, lhs[j]);
          std::fprintf(c.out, " := ");
          // This branch uses print_raw because the expression is already mapped; going through
          // print would hand the new names to the anonymizer a second time.
          if (c.anon != nullptr && c.dag_defines != nullptr) {
            // Mapped first: the counts were made on the model's names, so only
            // parts without a mapped identifier can be named.
            print_raw(c, Compile_convert_to_dag(c.env, c.st, mapped(c, rhs[j]), c.dag_info, c.dag_defines));
          }
          else {
            print_expr(c, rhs[j]);
          }
          std::fprintf(c.out, ";\n");
        }
        std::fprintf(c.out, "\n");
      }
    }
    std::fprintf(c.out, "\n");
  }
}

// True when it wrote anything.
bool write_section(WriteContext &c, const char *keyword, node_ptr expr)
{
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(c.env, ENV_EXPR_MANAGER));
  bool any = false;
  // Every conjunct gets its own keyword: a & b under INIT is written as one INIT section with a
  // and another with b. This also gives the daggifier the same pieces that were counted.
  for (node_ptr e : node_conjuncts(expr, true)) {
    if (ExprMgr_is_true(exprs, e) && node_get_type(e) == TRUE) continue;
    node_ptr flat = rid_of_define_chain(c, flatten_if_needed(c, e));
    // Tested again after resolution, because a conjunct may be a define whose chain ends in TRUE.
    if (flat == nullptr || node_get_type(flat) == TRUE) continue;
    std::fprintf(c.out, "%s\n ", keyword);
    print_expr(c, flat);
    std::fprintf(c.out, "\n\n");
    any = true;
  }
  return any;
}

void write_constraints(WriteContext &c)
{
  const struct {
    const char *keyword;
    node_ptr expr;
  } sections[] = {{"INIT", FlatHierarchy_get_init(c.hierarchy)},
                  {"INVAR", FlatHierarchy_get_invar(c.hierarchy)},
                  {"TRANS", FlatHierarchy_get_trans(c.hierarchy)}};
  for (const auto &s : sections) {
    // A section of TRUE alone is not written, nor its blank line: read
    // back, the model has no such section.
    if (s.expr == nullptr || !write_section(c, s.keyword, s.expr)) continue;
    std::fprintf(c.out, "\n");
  }
}

void write_fairness_lists(WriteContext &c, node_ptr justice, node_ptr compassion, const char *after_compassion)
{
  // Without compassion constraints the justice ones are written as FAIRNESS; as soon as there is a
  // compassion list they become JUSTICE.
  const char *keyword = compassion != nullptr ? "JUSTICE" : "FAIRNESS";
  // Each element whole: split at its conjunctions, GF (a & b) would read
  // back as GF a & GF b.
  for (node_ptr l = justice; l != nullptr; l = cdr(l)) {
    node_ptr flat = rid_of_define_chain(c, flatten_if_needed(c, car(l)));
    // TRUE is no constraint: neither it nor its blank line is written.
    if (flat == nullptr || node_get_type(flat) == TRUE) continue;
    std::fprintf(c.out, "%s\n ", keyword);
    print_expr(c, flat);
    std::fprintf(c.out, "\n\n\n");
  }
  // The left and right children of each element are the two halves of the pair. A pair is written
  // even if one half is TRUE, since the halves only have meaning together.
  for (node_ptr l = compassion; l != nullptr; l = cdr(l)) {
    node_ptr pair = car(l);
    std::fprintf(c.out, "COMPASSION\n (");
    print_expr(c, rid_of_define_chain(c, flatten_if_needed(c, car(pair))));
    std::fprintf(c.out, ", ");
    print_expr(c, rid_of_define_chain(c, flatten_if_needed(c, cdr(pair))));
    std::fprintf(c.out, ")\n\n");
  }
  // The flat and the Boolean dump end this section with a different number of blank lines, so the
  // caller supplies the text. It is written only if there was a compassion list.
  if (compassion != nullptr) std::fprintf(c.out, "%s", after_compassion);
}

void write_fairness(WriteContext &c)
{
  write_fairness_lists(c, FlatHierarchy_get_justice(c.hierarchy), FlatHierarchy_get_compassion(c.hierarchy), "\n");
}

void write_property_list(WriteContext &c, const char *keyword, node_ptr list)
{
  if (list == nullptr) return;
  // The list is a conjunction of property nodes, each with the expression as left child and the
  // optional name as right child. TRUE may stand among them as a neutral element and is no
  // property.
  for (node_ptr p : node_conjuncts(list, true)) {
    if (node_get_type(p) == TRUE) continue;
    node_ptr expr = car(p);
    node_ptr name = cdr(p);
    std::fprintf(c.out, "%s\n ", keyword);
    if (name != nullptr) {
      std::fprintf(c.out, "NAME ");
      print_raw(c, name);
      std::fprintf(c.out, " := ");
    }
    // Unlike the model's sections, properties are not passed through rid_of_define_chain, so
    // references to defines that flattening leaves in place are printed as references.
    print_expr(c, flatten_if_needed(c, expr));
    // The closing semicolon is left out when identifiers are mapped.
    std::fprintf(c.out, c.anon != nullptr ? "\n\n" : ";\n\n");
  }
  std::fprintf(c.out, "\n");
}

void write_specs(WriteContext &c)
{
  write_property_list(c, "CTLSPEC", FlatHierarchy_get_spec(c.hierarchy));
  write_property_list(c, "COMPUTE", FlatHierarchy_get_compute(c.hierarchy));
  write_property_list(c, "LTLSPEC", FlatHierarchy_get_ltlspec(c.hierarchy));
  write_property_list(c, "INVARSPEC", FlatHierarchy_get_invarspec(c.hierarchy));

  node_ptr psl = FlatHierarchy_get_pslspec(c.hierarchy);
  // Everything below concerns PSL only, so a model without such properties triggers no warning.
  if (psl == nullptr) return;
  StreamMgr_ptr s = STREAM_MGR(TamrixEnv_get_value(c.env, ENV_STREAM_MANAGER));
  StreamMgr_print_error(s, "\n********   WARNING   ********\n");
  StreamMgr_print_error(s, "This version does not support the flattening of PSL properties.\n"
                           "However, for user's convenience all the PSL properties will be dumped\n"
                           "as comments in the output file.\n");
  StreamMgr_print_error(s, "******** END WARNING ********\n\n");
  std::fprintf(c.out, "--- Dumping of PSL properties is not supported by this version of the system.\n"
                      "--- However, the PSL properties had been dumped here for user's convenience,\n"
                      "--- as the occurred in the original model. \n");
  // Each property is put behind comment marks, so a reader of the dump passes over it. The
  // expressions are printed without flattening, as the warning announces.
  for (node_ptr p : node_conjuncts(psl, true)) {
    std::fprintf(c.out, "-- PSLSPEC\n--   ");
    if (cdr(p) != nullptr) {
      std::fprintf(c.out, "NAME ");
      print_raw(c, cdr(p));
      std::fprintf(c.out, " := ");
    }
    print_raw(c, car(p));
    std::fprintf(c.out, "\n\n");
  }
}

// The occurrence counts of everything the dump prints through the
// daggifier, taken as it will be printed.
void count_dag_info(WriteContext &c)
{
  FlatHierarchy_ptr h = c.hierarchy;
  // Counts are attached to nodes, so each expression has to go through the same steps here as in
  // its writer. One counted in another form would not be recognised when it is printed.
  auto count = [&](node_ptr e) {
    if (e != nullptr) Compile_make_dag_info(c.env, e, c.dag_info);
  };
  auto count_fair = [&](node_ptr list, bool pairs) {
    for (node_ptr l = list; l != nullptr; l = cdr(l)) {
      // A compassion element is a pair, and its halves are printed as separate expressions, so
      // they are counted separately too.
      if (pairs) {
        count(rid_of_define_chain(c, flatten_if_needed(c, car(car(l)))));
        count(rid_of_define_chain(c, flatten_if_needed(c, cdr(car(l)))));
      }
      else count(rid_of_define_chain(c, flatten_if_needed(c, car(l))));
    }
  };
  // Split into conjuncts exactly as write_section does: counting a section whole would also count
  // the conjunctions between its parts, which are never printed.
  for (node_ptr e : {FlatHierarchy_get_init(h), FlatHierarchy_get_invar(h), FlatHierarchy_get_trans(h)})
    for (node_ptr k : node_conjuncts(e, true)) count(rid_of_define_chain(c, flatten_if_needed(c, k)));
  count_fair(FlatHierarchy_get_justice(h), false);
  count_fair(FlatHierarchy_get_compassion(h), true);
  Set_t vars = FlatHierarchy_get_vars(h);
  if (vars != nullptr) {
    SET_FOREACH(vars, it) {
      node_ptr v = Set_GetMember(vars, it);
      // Absent assignments give null, which count ignores.
      for (node_ptr lhs : {v, NodeMgr_find_node(c.nodes, SMALLINIT, v, nullptr), NodeMgr_find_node(c.nodes, NEXT, v, nullptr)})
        count(rid_of_define_chain(c, FlatHierarchy_lookup_assign(h, lhs)));
    }
  }
  SymbTableIterator iter;
  for (SymbTable_gen_iter(c.st, &iter, STT_DEFINE); !SymbTable_iter_is_end(c.st, &iter); SymbTable_iter_next(c.st, &iter)) {
    node_ptr d = SymbTable_iter_get_symbol(c.st, &iter);
    node_ptr body = SymbTable_get_define_body(c.st, d);
    node_ptr ctx = SymbTable_get_define_context(c.st, d);
    if (c.force || ctx != nullptr) body = Compile_FlattenSexp(c.st, body, ctx);
    // A define body is resolved only as far as its own chain goes, the way write_defines treats
    // it, and not rewritten throughout by rid_of_define_chain.
    count(CompileFlatten_resolve_define_chains(c.st, body, nullptr));
  }
}

// Daggified dumps: counts first, the introduced defines and the statistics
// after the model, the records released even when writing fails.
struct Daggifier {
  WriteContext &c;
  explicit Daggifier(WriteContext &ctx, bool count_hierarchy = true) : c(ctx)
  {
    // When the option is off both tables stay null, and every later step, including finish and the
    // destructor, falls back to doing nothing or printing plainly.
    if (!opt_is_daggifier_enabled(OPTS_HANDLER(TamrixEnv_get_value(c.env, ENV_OPTS_HANDLER)))) return;
    // The hit counter lives outside this object, so it is reset for each dump; otherwise the
    // statistics would include earlier ones.
    dag_hits = 0;
    c.dag_info = new_assoc();
    c.dag_defines = new_assoc();
    // The Boolean writer passes false, because its expressions come from the Boolean machine and
    // not from the hierarchy; it does its own counting.
    if (count_hierarchy) count_dag_info(c);
  }
  void finish()
  {
    // Has to come after all expressions have been printed, since the names for repeated parts are
    // introduced during printing.
    write_defines();
    write_statistics();
  }
  // Obfuscated dumps print the key map between the two.
  void write_defines()
  {
    if (c.dag_defines != nullptr) Compile_write_dag_defines_anonymized(c.env, c.out, c.dag_defines, c.anon);
  }
  void write_statistics()
  {
    if (c.dag_defines == nullptr) return;
    if (opt_get_daggifier_statistics(OPTS_HANDLER(TamrixEnv_get_value(c.env, ENV_OPTS_HANDLER))))
      Compile_write_dag_statistics(c.env, c.dag_defines);
  }
  ~Daggifier()
  {
    if (c.dag_defines == nullptr) return;
    // The records kept in the tables are released first, while the tables can still be walked, and
    // the tables themselves afterwards.
    Compile_destroy_dag_info(c.env, c.dag_info, c.dag_defines);
    free_assoc(c.dag_info);
    free_assoc(c.dag_defines);
    // Cleared because the context outlives this object: print_expr would otherwise still take
    // naming as enabled and use freed tables.
    c.dag_info = c.dag_defines = nullptr;
  }
};

WriteContext make_context(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, array_t *layers, const char *fsm_name,
                          FlatHierarchy_ptr hierarchy, bool force)
{
  // The pointers have no initialisers of their own, so each of them has to be set here.
  // Restriction and mapping start switched off, and callers turn them on before writing.
  WriteContext c;
  c.env = env;
  c.st = st;
  c.out = out;
  c.force = force;
  c.fsm_name = fsm_name;
  c.layers = layers;
  c.hierarchy = hierarchy;
  c.restrict_to = nullptr;
  c.anon = nullptr;
  c.printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  c.nodes = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  c.dag_info = nullptr;
  c.dag_defines = nullptr;
  return c;
}

// The order matters beyond layout: write_defines registers the names of the printed defines, which
// the assignments and constraints after it can then use for repeated parts.
void write_fsm(WriteContext &c)
{
  write_header(c);
  write_vars(c, STT_INPUT_VAR, "Input", "IVAR");
  write_vars(c, STT_STATE_VAR, "State", "VAR");
  write_vars(c, STT_FROZEN_VAR, "Frozen", "FROZENVAR");
  write_functions(c);
  write_defines(c);
  write_constants(c);
  write_assigns(c);
  write_constraints(c);
  write_fairness(c);
}


// ---------------------------------------------------------------------
// The Boolean model

struct BoolWriter {
  WriteContext &c;
  // Gives access to the Boolean encoding of the variables and turns properties into Boolean
  // expressions.
  BddEnc_ptr enc;
  // Null when only the properties are written.
  BoolSexpFsm_ptr fsm;
  std::vector<SymbLayer_ptr> layers;
  // Receives the variables that booleanising the properties introduces; null in dumps without
  // properties.
  SymbLayer_ptr det;
};

void write_bool_var_section(WriteContext &c, BoolEnc_ptr bool_enc, SymbLayer_ptr layer, unsigned mask,
                            const char *keyword)
{
  const bool backward = opt_backward_comp(OPTS_HANDLER(TamrixEnv_get_value(c.env, ENV_OPTS_HANDLER)));
  const char *previous = nullptr;
  bool any = false;
  SymbLayerIterator iter;
  for (SymbLayer_gen_iter(layer, &iter, mask); !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
    node_ptr v = SymbLayer_iter_get_symbol(layer, &iter);
    // Boolean variables are declared, and the others become defines over their bits. For Boolean
    // b, enumerated x and Boolean c under VAR, the text is "VAR" with b, "DEFINE" with x := its
    // encoding, then "VAR" again with c.
    const bool boolean = SymbType_is_boolean(SymbTable_get_var_type(c.st, v));
    // In backward compatible mode the non-Boolean variables do not appear at all, not even as
    // defines.
    if (!boolean && backward) continue;
    const char *kind = boolean ? keyword : "DEFINE";
    // The keyword is repeated only where the kind changes, so a run of variables of one kind
    // shares a single heading.
    if (previous != kind) std::fprintf(c.out, "%s\n", kind);
    previous = kind;
    any = true;
    print(c, v);
    if (boolean) std::fprintf(c.out, " : boolean;\n");
    else {
      std::fprintf(c.out, " := ");
      print(c, BoolEnc_get_var_encoding(bool_enc, v));
      std::fprintf(c.out, ";\n");
    }
  }
  if (any) std::fprintf(c.out, "\n");
}

void write_bool_vars(BoolWriter &w)
{
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(w.enc));
  const struct {
    unsigned mask;
    const char *title;
    const char *keyword;
  } kinds[] = {{STT_INPUT_VAR, "Input", "IVAR"}, {STT_STATE_VAR, "State", "VAR"}, {STT_FROZEN_VAR, "Frozen", "FROZENVAR"}};
  // Kinds form the outer loop and layers the inner one, so all inputs come first, then the state
  // variables, then the frozen ones.
  for (const auto &k : kinds) {
    for (SymbLayer_ptr layer : w.layers) {
      std::fprintf(w.c.out, "-- %s variables from layer '%s'\n", k.title, SymbLayer_get_name(layer));
      write_bool_var_section(w.c, bool_enc, layer, k.mask, k.keyword);
    }
  }
}

// The properties of the machine's hierarchy over the bits, the
// determinisation variables going into the writer's own layer.
struct BoolSpec {
  // Points to a string literal, so it stays valid after the table it was copied from is gone.
  // Specifications from one list share the pointer, which write_bool_specs uses to find the
  // groups.
  const char *keyword;
  node_ptr name;
  node_ptr expr;
};

std::vector<BoolSpec> booleanise_specs(BoolWriter &w, FlatHierarchy_ptr h)
{
  std::vector<BoolSpec> out;
  const struct {
    const char *keyword;
    node_ptr list;
  } lists[] = {{"CTLSPEC", FlatHierarchy_get_spec(h)},
               {"COMPUTE", FlatHierarchy_get_compute(h)},
               {"LTLSPEC", FlatHierarchy_get_ltlspec(h)},
               {"INVARSPEC", FlatHierarchy_get_invarspec(h)}};
  for (const auto &l : lists) {
    for (node_ptr p : node_conjuncts(l.list, true)) {
      if (node_get_type(p) == TRUE) continue;
      node_ptr flat = flatten_if_needed(w.c, car(p));
      // Besides producing the Boolean expression, this call may add variables to w.det, so that
      // layer has to exist beforehand. The name is carried over unchanged.
      out.push_back({l.keyword, cdr(p), Compile_expr2bexpr(w.enc, w.det, flat)});
    }
  }
  return out;
}

void write_bool_specs(BoolWriter &w, const std::vector<BoolSpec> &specs, FlatHierarchy_ptr h)
{
  WriteContext &c = w.c;
  // The outer loop takes one group of equal keywords at a time and the inner loop advances i
  // through it, so the extra blank line comes once per group. With no specifications nothing is
  // written.
  for (size_t i = 0; i < specs.size();) {
    const char *keyword = specs[i].keyword;
    for (; i < specs.size() && specs[i].keyword == keyword; ++i) {
      std::fprintf(c.out, "\n%s\n ", keyword);
      if (specs[i].name != nullptr) {
        std::fprintf(c.out, "NAME ");
        print_raw(c, specs[i].name);
        std::fprintf(c.out, " := ");
      }
      print_expr(c, specs[i].expr);
      std::fprintf(c.out, "\n");
    }
    std::fprintf(c.out, "\n");
  }
  // A machine without a hierarchy is allowed here and simply has no PSL properties.
  node_ptr psl = h != nullptr ? FlatHierarchy_get_pslspec(h) : nullptr;
  if (psl != nullptr) {
    StreamMgr_ptr s = STREAM_MGR(TamrixEnv_get_value(c.env, ENV_STREAM_MANAGER));
    StreamMgr_print_error(s, "\n********   WARNING   ********\n");
    StreamMgr_print_error(s, "This version does not support the booleanization of PSL properties.\n"
                             "However, for user's convenience all the PSL properties will be dumped\n"
                             "as comments in the output file.\n");
    StreamMgr_print_error(s, "******** END WARNING ********\n\n");
    std::fprintf(c.out, "--- Dumping of PSL properties is not supported by this version of the system.\n"
                        "--- However, the PSL properties had been dumped here for user's convenience,\n"
                        "--- as the occurred in the original model. \n");
    for (node_ptr p : node_conjuncts(psl, true)) {
      std::fprintf(c.out, "-- PSLSPEC\n--   ");
      if (cdr(p) != nullptr) {
        std::fprintf(c.out, "NAME ");
        print_raw(c, cdr(p));
        std::fprintf(c.out, " := ");
      }
      print_raw(c, car(p));
      std::fprintf(c.out, "\n\n");
    }
  }
}

void write_bool_fsm_body(BoolWriter &w, bool daggify, bool with_specs)
{
  WriteContext &c = w.c;
  SexpFsm_ptr sexp = SEXP_FSM(w.fsm);
  FlatHierarchy_ptr h = SexpFsm_get_hierarchy(sexp);
  // The properties are booleanised before anything is printed, so that
  // their determinisation variables and counts are known.
  std::vector<BoolSpec> specs;
  if (with_specs && h != nullptr) specs = booleanise_specs(w, h);

  node_ptr sections[3] = {SexpFsm_get_init(sexp), SexpFsm_get_invar(sexp), SexpFsm_get_trans(sexp)};
  node_ptr justice = SexpFsm_get_justice(sexp);
  node_ptr compassion = SexpFsm_get_compassion(sexp);
  std::unique_ptr<Daggifier> dag;
  if (daggify) {
    // Held by pointer because it exists only in daggified dumps. It still lives to the end of the
    // function, so the tables stay available for all printing below.
    dag = std::make_unique<Daggifier>(c, false);
    // The tables are missing when the daggifier option is off, even if the caller asked for
    // naming, and then no counting is needed.
    if (c.dag_info != nullptr) {
      auto count = [&](node_ptr e) {
        if (e != nullptr) Compile_make_dag_info(c.env, e, c.dag_info);
      };
      for (node_ptr e : sections)
        for (node_ptr k : node_conjuncts(e, true)) count(rid_of_define_chain(c, k));
      for (node_ptr l = justice; l != nullptr; l = cdr(l)) count(rid_of_define_chain(c, car(l)));
      for (node_ptr l = compassion; l != nullptr; l = cdr(l)) {
        count(rid_of_define_chain(c, car(car(l))));
        count(rid_of_define_chain(c, cdr(car(l))));
      }
      // The property expressions are counted just as booleanise_specs left them, because
      // write_bool_specs prints them without resolving defines.
      for (const BoolSpec &p : specs) count(p.expr);
    }
  }

  // The first output. Everything above only prepares data, so an error raised there leaves the
  // file untouched.
  std::fprintf(c.out, "-- Flattened Boolean FSM model  generated from %s\n-- Dumped layers are: ",
               input_name(c));
  for (SymbLayer_ptr layer : w.layers) std::fprintf(c.out, "%s ", SymbLayer_get_name(layer));
  std::fprintf(c.out, "\n\n%s\n", c.fsm_name);
  write_bool_vars(w);
  write_constants(c);
  const char *keywords[3] = {"INIT", "INVAR", "TRANS"};
  for (int i = 0; i < 3; ++i) {
    if (sections[i] == nullptr) continue;
    write_section(c, keywords[i], sections[i]);
    std::fprintf(c.out, "\n");
  }
  write_fairness_lists(c, justice, compassion, "\n\n");
  if (with_specs) {
    write_bool_specs(w, specs, h);
    SymbLayerIterator iter;
    SymbLayer_gen_iter(w.det, &iter, STT_INPUT_VAR);
    if (!SymbLayer_iter_is_end(w.det, &iter)) {
      std::fprintf(c.out, "-- Determinization variables of specifications:\n");
      write_bool_var_section(c, BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(w.enc)), w.det, STT_INPUT_VAR, "IVAR");
    }
  }
  // Writes the introduced defines last, once every expression that may use them has been printed.
  if (dag != nullptr) dag->finish();
}

// A fresh unnamed layer for the determinisation variables of the
// properties, removed however the dump ends.
struct TempLayer {
  SymbTable_ptr st;
  SymbLayer_ptr layer;
  // The table picks the name, since none is given. The object must not be copied: every copy would
  // remove the same layer when destroyed.
  explicit TempLayer(SymbTable_ptr table) : st(table), layer(SymbTable_create_layer(table, nullptr, SYMB_LAYER_POS_DEFAULT)) {}
  ~TempLayer() { SymbTable_remove_layer(st, layer); }
};

std::vector<SymbLayer_ptr> layer_vector(NodeList_ptr layers)
{
  std::vector<SymbLayer_ptr> out;
  // The list stores layers as node pointers, hence the cast. The layers are borrowed and the list
  // is left unchanged.
  for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it); it = ListIter_get_next(it))
    out.push_back(reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it)));
  return out;
}
// The Boolean model as graph terms (see Compile_WriteBoolModel_udg).
void write_bool_fsm_udg(BoolWriter &w, bool daggify, bool with_specs)
{
  WriteContext &c = w.c;
  SexpFsm_ptr sexp = SEXP_FSM(w.fsm);
  FlatHierarchy_ptr h = SexpFsm_get_hierarchy(sexp);
  std::vector<BoolSpec> specs;
  if (with_specs && h != nullptr) specs = booleanise_specs(w, h);
  node_ptr justice = SexpFsm_get_justice(sexp);
  node_ptr compassion = SexpFsm_get_compassion(sexp);

  // This writer names repeated subexpressions whatever daggifier_enabled says.
  struct Tables {
    WriteContext &c;
    // Runs on every exit from the function. Without daggify the tables were never made, and there
    // is nothing to free.
    ~Tables()
    {
      if (c.dag_defines == nullptr) return;
      Compile_destroy_dag_info(c.env, c.dag_info, c.dag_defines);
      free_assoc(c.dag_info);
      free_assoc(c.dag_defines);
      c.dag_info = c.dag_defines = nullptr;
    }
  } tables{c};
  // Fills the tables with the counting function of the graph-term daggifier, and sets udg_dag so
  // that print_expr uses the matching converter. Expressions are counted as they come from the
  // machine, because they are also drawn without resolving defines.
  if (daggify) {
    dag_hits = 0;
    c.dag_info = new_assoc();
    c.dag_defines = new_assoc();
    c.udg_dag = true;
    auto count = [&](node_ptr e) {
      if (e != nullptr) Compile_make_dag_info_udg(c.env, e, c.dag_info);
    };
    for (node_ptr e : {SexpFsm_get_init(sexp), SexpFsm_get_invar(sexp), SexpFsm_get_trans(sexp)})
      for (node_ptr k : node_conjuncts(e, true)) count(k);
    for (node_ptr l = justice; l != nullptr; l = cdr(l)) count(car(l));
    for (node_ptr l = compassion; l != nullptr; l = cdr(l)) {
      count(car(car(l)));
      count(cdr(car(l)));
    }
    for (const BoolSpec &p : specs) count(p.expr);
  }
  // Created after the counting, because it is given the tables as they are at this point, null
  // when repeats are not named. Being declared after tables, it is destroyed before they are
  // freed.
  std::unique_ptr<CompileUdgDump_TAG, void (*)(CompileUdgDump_ptr)> terms(
      CompileUdgDump_create(c.env, c.out, c.st, c.dag_info, c.dag_defines), CompileUdgDump_destroy);

  std::fprintf(c.out, "-- Flattened Boolean FSM model  generated from %s\n-- Dumped layers are: ", input_name(c));
  for (SymbLayer_ptr layer : w.layers) std::fprintf(c.out, "%s ", SymbLayer_get_name(layer));
  std::fprintf(c.out, "\n\n%s\n", c.fsm_name);
  write_bool_vars(w);
  if (!opt_backward_comp(OPTS_HANDLER(TamrixEnv_get_value(c.env, ENV_OPTS_HANDLER)))) std::fprintf(c.out, "\n");
  const struct {
    node_ptr expr;
    const char *colour;
  } sections[] = {{SexpFsm_get_invar(sexp), "#ff8000"}, {SexpFsm_get_trans(sexp), nullptr}};
  for (const auto &sec : sections) {
    bool any = false;
    for (node_ptr k : node_conjuncts(sec.expr, true)) {
      // TRUE conjuncts are left out, and if none remain the section does not produce its line
      // break either.
      if (node_get_type(k) == TRUE) continue;
      std::fprintf(c.out, ",");
      CompileUdgDump_draw(terms.get(), k, sec.colour);
      any = true;
    }
    if (any) std::fprintf(c.out, "\n");
  }
  // Each justice constraint is drawn whole, on a line of its own, for the same reason as in
  // write_fairness_lists.
  for (node_ptr l = justice; l != nullptr; l = cdr(l)) {
    CompileUdgDump_draw(terms.get(), car(l), nullptr);
    std::fprintf(c.out, "\n");
  }
  for (node_ptr l = compassion; l != nullptr; l = cdr(l)) {
    std::fprintf(c.out, "COMPASSION\n (");
    // Compassion pairs are written as text rather than drawn, so they go through print_expr, which
    // names repeats with the graph-term converter.
    print_expr(c, car(car(l)));
    std::fprintf(c.out, ", ");
    print_expr(c, cdr(car(l)));
    std::fprintf(c.out, ")\n\n");
  }
  if (with_specs) {
    write_bool_specs(w, specs, h);
    SymbLayerIterator iter;
    SymbLayer_gen_iter(w.det, &iter, STT_INPUT_VAR);
    if (!SymbLayer_iter_is_end(w.det, &iter)) {
      std::fprintf(c.out, "-- Determinization variables of specifications:\n");
      write_bool_var_section(c, BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(w.enc)), w.det, STT_INPUT_VAR, "IVAR");
    }
  }
  // Comes last because the names are introduced while the terms and properties above are being
  // written.
  if (daggify) CompileUdgDump_write_dag_defines(terms.get());
}

}  // namespace

void Compile_WriteFlattenModel(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, array_t *layer_names,
                               const char *fsm_name, FlatHierarchy_ptr hierarchy, bool force_flattening)
{
  WriteContext c = make_context(env, out, st, layer_names, fsm_name, hierarchy, force_flattening);
  // Constructed before any output, as it does the counting. Declared after the context it refers
  // to, so it is also destroyed first.
  Daggifier dag(c);
  write_fsm(c);
  write_specs(c);
  dag.finish();
}

void Compile_WriteFlattenFsm(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, array_t *layer_names,
                             const char *fsm_name, FlatHierarchy_ptr hierarchy, bool force_flattening)
{
  // No Daggifier is created, so the tables stay null and every expression is printed in full.
  WriteContext c = make_context(env, out, st, layer_names, fsm_name, hierarchy, force_flattening);
  write_fsm(c);
}

void Compile_WriteFlattenSpecs(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, FlatHierarchy_ptr hierarchy,
                               bool force_flattening)
{
  // No layers and an empty machine name are enough here, because write_specs uses neither.
  WriteContext c = make_context(env, out, st, nullptr, "", hierarchy, force_flattening);
  write_specs(c);
}

void Compile_WriteRestrictedFlattenModel(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, array_t *layer_names,
                                         const char *fsm_name, FlatHierarchy_ptr hierarchy, bool force_flattening)
{
  WriteContext c = make_context(env, out, st, layer_names, fsm_name, hierarchy, force_flattening);
  // The hierarchy's own variables define what is kept. The set is borrowed from the hierarchy and
  // not released here.
  c.restrict_to = FlatHierarchy_get_vars(hierarchy);
  Daggifier dag(c);
  write_fsm(c);
  write_specs(c);
  dag.finish();
}

void Compile_WriteObfuscatedFlattenModel(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, array_t *layer_names,
                                         const char *fsm_name, FlatHierarchy_ptr hierarchy, bool print_map,
                                         bool force_flattening, NodeAnonymizerBase_ptr anonymizer)
{
  WriteContext c = make_context(env, out, st, layer_names, fsm_name, hierarchy, force_flattening);
  // Set before anything is printed, so that declarations and uses of an identifier are mapped by
  // the same object.
  c.anon = anonymizer;
  Daggifier dag(c);
  write_fsm(c);
  write_specs(c);
  dag.write_defines();
  // Done after the model and its introduced defines have gone through the anonymizer. The map is
  // sent to the stream manager's output stream and not to the dump itself; an empty map is not
  // printed.
  if (print_map && !NodeAnonymizerBase_is_map_empty(anonymizer))
    NodeAnonymizerBase_print_map(anonymizer,
                                 StreamMgr_get_output_stream(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER))));
  dag.write_statistics();
}

void Compile_WriteBoolModel(TamrixEnv_ptr env, FILE *out, BddEnc_ptr enc, NodeList_ptr layers, const char *fsm_name,
                            BoolSexpFsm_ptr fsm, bool force_flattening)
{
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  WriteContext c = make_context(env, out, st, nullptr, fsm_name, SexpFsm_get_hierarchy(SEXP_FSM(fsm)), force_flattening);
  // Lives until the function returns, so the layer is still there while the properties are
  // booleanised and written, and is removed from the table afterwards.
  TempLayer det(st);
  BoolWriter w{c, enc, fsm, layer_vector(layers), det.layer};
  w.layers.push_back(det.layer);
  write_bool_fsm_body(w, true, true);
}

void Compile_WriteBoolFsm(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, NodeList_ptr layers, const char *fsm_name,
                          BoolSexpFsm_ptr fsm, bool force_flattening)
{
  WriteContext c = make_context(env, out, st, nullptr, fsm_name, SexpFsm_get_hierarchy(SEXP_FSM(fsm)), force_flattening);
  // There is no determinisation layer because properties are not written: with_specs is false
  // below, and only that path uses det.
  BoolWriter w{c, nullptr, fsm, layer_vector(layers), nullptr};
  // No encoder is passed in, so the one registered in the environment is used; write_bool_vars
  // needs it to reach the Boolean encoding.
  w.enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  write_bool_fsm_body(w, false, false);
}

void Compile_WriteBoolSpecs(TamrixEnv_ptr env, FILE *out, BddEnc_ptr enc, FlatHierarchy_ptr hierarchy)
{
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  WriteContext c = make_context(env, out, st, nullptr, "", hierarchy, false);
  TempLayer det(st);
  // There is no machine and there are no layers, since only the properties are written. The
  // hierarchy has to be given, because booleanise_specs reads its lists without a test.
  BoolWriter w{c, enc, nullptr, {}, det.layer};
  write_bool_specs(w, booleanise_specs(w, hierarchy), hierarchy);
}

void Compile_WriteBoolModel_udg(TamrixEnv_ptr env, FILE *out, BddEnc_ptr enc, NodeList_ptr layers,
                                const char *fsm_name, BoolSexpFsm_ptr fsm)
{
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  // The last argument is fixed to false: this entry point offers no forced flattening.
  WriteContext c = make_context(env, out, st, nullptr, fsm_name, SexpFsm_get_hierarchy(SEXP_FSM(fsm)), false);
  TempLayer det(st);
  BoolWriter w{c, enc, fsm, layer_vector(layers), det.layer};
  w.layers.push_back(det.layer);
  write_bool_fsm_udg(w, true, true);
}

void Compile_WriteBoolFsm_udg(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, NodeList_ptr layers,
                              const char *fsm_name, BoolSexpFsm_ptr fsm)
{
  WriteContext c = make_context(env, out, st, nullptr, fsm_name, SexpFsm_get_hierarchy(SEXP_FSM(fsm)), false);
  BoolWriter w{c, BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)), fsm, layer_vector(layers), nullptr};
  // Both switches are off: repeats are drawn in full, and the null det layer is never touched.
  write_bool_fsm_udg(w, false, false);
}

void Compile_WriteBoolSpecs_udg(TamrixEnv_ptr env, FILE *out, BddEnc_ptr enc, FlatHierarchy_ptr hierarchy)
{
  // Properties have no graph-term form of their own, so this variant writes the same text as the
  // plain one.
  Compile_WriteBoolSpecs(env, out, enc, hierarchy);
}
