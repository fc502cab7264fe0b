// Declarations of one module instance: symbol types built from type nodes,
// variables (bounded arrays with their elements), functions, the constants
// of enumerations, ranges and CONSTANTS sections, and array defines.
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/compileInstantiate.h"
#include "core/compile/symb_table/NFunction.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

// The element of a word or integer array: its type record is never freed
// with the array (copies of the array share the body), so a type that its
// shared instance stands for exactly is replaced by that instance.
SymbType_ptr array_element(SymbType_ptr element)
{
  switch (SymbType_get_tag(element)) {
    case SYMB_TYPE_BOOLEAN:
    case SYMB_TYPE_INTEGER:
    case SYMB_TYPE_REAL:
    case SYMB_TYPE_CONTINUOUS:
    case SYMB_TYPE_SIGNED_WORD:
    case SYMB_TYPE_UNSIGNED_WORD: {
      SymbType_ptr shared = SymbType_make_memory_shared(element);
      SymbType_destroy(element);
      return shared;
    }
    default: return element;
  }
}

struct Env {
  explicit Env(SymbTable_ptr st) : st(st), env(SymbTable_get_environment(st))
  {
    nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
    errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
    streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
    printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  }
  node_ptr find(int type, node_ptr l, node_ptr r) const { return NodeMgr_find_node(nodes, type, l, r); }
  node_ptr number(int v) const { return find(NUMBER, NODE_FROM_INT(v), nullptr); }
  node_ptr resolve(node_ptr name, node_ptr ctx) const
  {
    return ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, name, ctx));
  }

  SymbTable_ptr st;
  TamrixEnv_ptr env;
  NodeMgr_ptr nodes;
  ErrorMgr_ptr errors;
  StreamMgr_ptr streams;
  MasterPrinter_ptr printer;
};

bool allowed_in_function(SymbType_ptr t)
{
  return SymbType_is_boolean(t) || SymbType_is_integer(t) || SymbType_is_real(t) || SymbType_is_signed_word(t) ||
         SymbType_is_unsigned_word(t);
}

[[noreturn]] void bad_function_type(const Env &e, node_ptr name, const char *what)
{
  ErrorMgr_start_parsing_err(e.errors);
  StreamMgr_nprint_error(e.streams, e.printer, "Declaration of function '%N':\n", name);
  StreamMgr_print_error(e.streams, "Error: Currently allowed %s types are boolean, integer, real and (un)signed words\n",
                        what);
  ErrorMgr_finish_parsing_err(e.errors);
}

// The refusals shared by variables and functions.
void check_declarable(const Env &e, SymbLayer_ptr layer, node_ptr resolved)
{
  if (resolved != nullptr && node_get_type(resolved) == DOT && car(resolved) == nullptr &&
      !SymbLayer_can_declare_constant(layer, cdr(resolved)))
    ErrorMgr_error_ambiguous(e.errors, resolved);
  if (!SymbLayer_can_declare_var(layer, resolved)) {
    if (SymbTable_is_symbol_parameter(e.st, resolved)) ErrorMgr_error_shadowing(e.errors, resolved);
    ErrorMgr_error_redefining(e.errors, resolved);
  }
}

// A bound of an array type: a constant, or the expected-number error.
int array_bound(const Env &e, node_ptr bound, node_ptr context)
{
  node_ptr v = CompileFlatten_resolve_number(e.st, bound, context);
  if (v == nullptr) {
    StreamMgr_nprint_error(e.streams, e.printer, "Unexpected value at token '%N'\n", bound);
    if (bound != nullptr) tamrix_yylineno = node_get_lineno(bound);
    ErrorMgr_error_expected_number(e.errors);
  }
  return compile_flatten_get_int(v);
}

// The element variables of an array type, its nested arrays expanded.
long long array_elements(SymbType_ptr type)
{
  if (!SymbType_is_array(type)) return 1;
  const long long low = SymbType_get_array_lower_bound(type), high = SymbType_get_array_upper_bound(type);
  if (high < low) return 0;
  return (high - low + 1) * array_elements(SymbType_get_array_subtype(type));
}

[[noreturn]] void too_large_array(const Env &e, node_ptr name, long long size)
{
  ErrorMgr_start_parsing_err(e.errors);
  StreamMgr_nprint_error(e.streams, e.printer, "Array size %lld of '%N' is too large (at most %d elements)\n", size,
                         name, COMPILE_MAX_ARRAY_ELEMENTS);
  ErrorMgr_finish_parsing_err(e.errors);
}

}  // namespace

SymbType_ptr Compile_InstantiateType(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, node_ptr type,
                                     node_ptr context, bool expand_bounded_arrays)
{
  Env e(st);
  tamrix_yylineno = node_get_lineno(type);
  switch (node_get_type(type)) {
    case BOOLEAN: return SymbType_create(e.env, SYMB_TYPE_BOOLEAN, nullptr);
    case INTEGER: return SymbType_create(e.env, SYMB_TYPE_INTEGER, nullptr);
    case REAL: return SymbType_create(e.env, SYMB_TYPE_REAL, nullptr);
    case CONTINUOUS: return SymbType_create(e.env, SYMB_TYPE_CONTINUOUS, nullptr);

    case SCALAR: {
      node_ptr values = CompileFlatten_normalise_value_list(e.env, car(type));
      node_ptr selector = e.find(DOT, nullptr, sym_intern(e.env, "_process_selector_"));
      for (node_ptr l = values; l != nullptr; l = cdr(l)) {
        node_ptr v = car(l);
        if (node_get_type(v) == DOT && name != selector) {
          tamrix_yylineno = node_get_lineno(v);
          ErrorMgr_rpterr(e.errors, "unexpected \".\" in a costant name \n");
        }
        if (node_get_type(v) == TRUE || node_get_type(v) == FALSE) ErrorMgr_error_invalid_enum_value(e.errors, v);
      }
      flatten_declare_constants_within_list(st, layer, values);
      return SymbType_create(e.env, SYMB_TYPE_ENUM, values);
    }

    case TWODOTS: {
      node_ptr lo = CompileFlatten_resolve_number(st, car(type), context);
      node_ptr hi = CompileFlatten_resolve_number(st, cdr(type), context);
      if (lo == nullptr || hi == nullptr || node_get_type(lo) != NUMBER || node_get_type(hi) != NUMBER) {
        tamrix_yylineno = node_get_lineno(type);
        ErrorMgr_error_invalid_subrange(e.errors, type);
      }
      const int low = node_get_int(lo), high = node_get_int(hi);
      if (low > high) ErrorMgr_error_empty_range(e.errors, name, low, high);
      // The range is expanded into its list of values.
      if ((long long)high - low >= COMPILE_MAX_RANGE_VALUES) {
        ErrorMgr_start_parsing_err(e.errors);
        StreamMgr_nprint_error(e.streams, e.printer, "Range %d..%d of '%N' is too large (at most %d values)\n", low,
                               high, name, COMPILE_MAX_RANGE_VALUES);
        ErrorMgr_finish_parsing_err(e.errors);
      }
      node_ptr range = CompileFlatten_expand_range(e.env, low, high);
      flatten_declare_constants_within_list(st, layer, range);
      return SymbType_create(e.env, SYMB_TYPE_ENUM, range);
    }

    case UNSIGNED_WORD:
    case SIGNED_WORD: {
      node_ptr w = CompileFlatten_resolve_number(st, car(type), context);
      if (w == nullptr || node_get_type(w) != NUMBER) ErrorMgr_error_not_constant_width_of_word_type(e.errors, name);
      return SymbType_create(e.env, node_get_type(type) == UNSIGNED_WORD ? SYMB_TYPE_UNSIGNED_WORD : SYMB_TYPE_SIGNED_WORD,
                             w);
    }

    case ARRAY_TYPE: {
      node_ptr range = car(type);
      const int low = array_bound(e, car(range), context);
      const int high = array_bound(e, cdr(range), context);
      // Every element becomes a variable of its own: a size the encodings
      // cannot hold is refused before anything is allocated for it.
      const long long size = high >= low ? (long long)high - low + 1 : 0;
      if (size > COMPILE_MAX_ARRAY_ELEMENTS) too_large_array(e, name, size);
      SymbType_ptr element = Compile_InstantiateType(st, layer, e.find(ARRAY, name, e.number(low)), cdr(type),
                                                     context, false);
      const long long inner = SymbType_is_array(element) ? array_elements(element) : 1;
      if (size * inner > COMPILE_MAX_ARRAY_ELEMENTS) {
        SymbType_destroy(element);
        too_large_array(e, name, size * inner);
      }
      return SymbType_create_array(element, low, high);
    }

    case NFUNCTION_TYPE: {
      SymbType_ptr ret = Compile_InstantiateType(st, layer, name, cdr(type), context, false);
      std::vector<SymbType_ptr> args;
      for (node_ptr l = car(type); l != nullptr; l = cdr(l))
        args.push_back(Compile_InstantiateType(st, layer, name, car(l), context, false));
      // Released on every way out: the function record keeps copies.
      struct Release {
        SymbType_ptr ret;
        std::vector<SymbType_ptr> &args;
        ~Release()
        {
          SymbType_destroy(ret);
          for (SymbType_ptr a : args) SymbType_destroy(a);
        }
      } release{ret, args};
      if (!allowed_in_function(ret)) bad_function_type(e, name, "return");
      for (SymbType_ptr a : args)
        if (!allowed_in_function(a)) bad_function_type(e, name, "arguments");
      NFunction_ptr f = NFunction_create_uninterpreted(static_cast<int>(args.size()), args.data(), ret);
      return SymbType_create_nfunction(e.env, f);
    }

    case WORDARRAY_TYPE: {
      node_ptr w = CompileFlatten_resolve_number(st, car(type), context);
      if (w == nullptr || node_get_type(w) != NUMBER)
        ErrorMgr_error_not_constant_width_of_word_array_type(e.errors, name);
      // Expanding a word array into elements is not supported: an
      // ordinary error, not an internal one.
      if (expand_bounded_arrays)
        ErrorMgr_error_not_supported_feature(e.errors, "Array expansion of word arrays (flatten_hierarchy -e)");
      SymbType_ptr element = array_element(Compile_InstantiateType(st, layer, e.find(WORDARRAY, name, w), cdr(type),
                                                                   context, expand_bounded_arrays));
      return SymbType_create(e.env, SYMB_TYPE_WORDARRAY, NodeMgr_cons(e.nodes, w, NODE_PTR(element)));
    }

    case INTARRAY_TYPE: {
      SymbType_ptr element =
          Compile_InstantiateType(st, layer, e.find(INTARRAY, name, car(type)), car(type), context, false);
      if (SymbType_is_enum(element)) {
        SymbType_destroy(element);
        StreamMgr_nprint_error(e.streams, e.printer,
                               "Enum/Range as element type for unbounded arrays not supported '%N'\n", type);
        ErrorMgr_error_not_supported_feature(e.errors, "");
      }
      return SymbType_create(e.env, SYMB_TYPE_INTARRAY, NodeMgr_cons(e.nodes, NODE_PTR(array_element(element)), nullptr));
    }

    default:
      ErrorMgr_internal_error(e.errors, "Compile_InstantiateType: type = %d", node_get_type(type));
  }
}

bool Compile_DeclareVariable(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, SymbType_ptr type,
                             node_ptr context, int kind)
{
  Env e(st);
  node_ptr resolved = e.resolve(name, context);
  // A refused declaration must not leak the type it was given.
  struct Guard {
    SymbType_ptr type;
    ~Guard()
    {
      if (type != nullptr) SymbType_destroy(type);
    }
  } guard{type};
  check_declarable(e, layer, resolved);
  if (type == nullptr) return false;

  switch (SymbType_get_tag(type)) {
    case SYMB_TYPE_BOOLEAN:
    case SYMB_TYPE_INTEGER:
    case SYMB_TYPE_REAL:
    case SYMB_TYPE_CONTINUOUS:
    case SYMB_TYPE_SIGNED_WORD:
    case SYMB_TYPE_UNSIGNED_WORD:
    case SYMB_TYPE_WORDARRAY:
    case SYMB_TYPE_INTARRAY: break;

    case SYMB_TYPE_ARRAY: {
      guard.type = nullptr;
      SymbLayer_declare_variable_array(layer, resolved, type);
      const long long high = SymbType_get_array_upper_bound(type);
      for (long long k = SymbType_get_array_lower_bound(type); k <= high; ++k) {
        node_ptr index = e.number(static_cast<int>(k));
        if (SymbLayer_can_declare_constant(layer, index) && !SymbTable_is_symbol_declared(st, index))
          SymbLayer_declare_constant(layer, index);
        Compile_DeclareVariable(st, layer, e.find(ARRAY, resolved, index), SymbType_copy(SymbType_get_array_subtype(type)),
                                context, kind);
      }
      return true;
    }

    case SYMB_TYPE_ENUM: {
      node_ptr values = SymbType_get_enum_type_values(type);
      OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(e.env, ENV_OPTS_HANDLER));
      if (!opt_keep_single_value_vars(opts) && values != nullptr && cdr(values) == nullptr) {
        SymbLayer_declare_define(layer, resolved, context, car(values));
        StreamMgr_nprint_error(e.streams, e.printer, "WARNING: single-value variable '%N' has been stored as a constant\n",
                               resolved);
        return false;
      }
      break;
    }

    default: error_unreachable_code();
  }

  guard.type = nullptr;
  switch (kind) {
    case 0: SymbLayer_declare_state_var(layer, resolved, type); break;
    case 1: SymbLayer_declare_frozen_var(layer, resolved, type); break;
    case 2: SymbLayer_declare_input_var(layer, resolved, type); break;
    default: SymbType_destroy(type); error_unreachable_code();
  }
  return true;
}

bool Compile_DeclareFunction(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, SymbType_ptr type,
                             node_ptr context, int mode)
{
  Env e(st);
  node_ptr resolved = e.resolve(name, context);
  struct Guard {
    SymbType_ptr type;
    ~Guard()
    {
      if (type != nullptr) SymbType_destroy(type);
    }
  } guard{type};
  check_declarable(e, layer, resolved);
  if (resolved != nullptr && node_get_type(resolved) == DOT && !SymbLayer_can_declare_function(layer, cdr(resolved)))
    ErrorMgr_error_ambiguous(e.errors, resolved);
  if (type == nullptr) return false;
  if (mode != 1) error_unreachable_code();
  guard.type = nullptr;
  SymbLayer_declare_function(layer, resolved, context, type);
  return true;
}

node_ptr CompileFlatten_expand_range(TamrixEnv_ptr env, int low, int high)
{
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  node_ptr list = nullptr;
  for (long long k = high; k >= low; --k)
    list = NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(static_cast<int>(k)), nullptr), list);
  return list;
}

node_ptr CompileFlatten_normalise_value_list(TamrixEnv_ptr env, node_ptr list)
{
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  node_ptr copy = nullptr;
  for (node_ptr l = list; l != nullptr; l = cdr(l))
    copy = NodeMgr_new_lined_node(nodes, CONS, car(l), copy, node_get_lineno(l));
  return copy;
}

void flatten_declare_constants_within_list(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr list)
{
  Env e(st);
  for (node_ptr l = list; l != nullptr; l = cdr(l)) {
    node_ptr v = car(l);
    node_ptr c = node_get_type(v) == DOT ? e.resolve(v, nullptr) : NodeMgr_find_atom(e.nodes, v);
    if (SymbTable_is_symbol_constant(st, c)) continue;
    if (SymbTable_is_symbol_declared(st, c)) ErrorMgr_error_redefining(e.errors, c);
    if (SymbLayer_can_declare_constant(layer, c)) SymbLayer_declare_constant(layer, c);
  }
}

void instantiate_array_define(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, node_ptr context, node_ptr body)
{
  Env e(st);
  if (!SymbLayer_can_declare_define(layer, name)) ErrorMgr_error_redefining(e.errors, name);
  if (body == nullptr || node_get_type(body) != ARRAY_DEF) {
    SymbLayer_declare_define(layer, name, context, body);
    return;
  }
  SymbLayer_declare_array_define(layer, name, context, body);
  int i = 0;
  for (node_ptr l = car(body); l != nullptr; l = cdr(l), ++i)
    instantiate_array_define(st, layer, e.find(ARRAY, name, e.number(i)), context, car(l));
}
