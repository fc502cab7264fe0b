// Contracts (an assumption and a guarantee under a name) and operations (a
// provided or required call turned into event and value ports), with the
// environment helpers the add-on's files share.
#include "addons/kesto/KestoSpec.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "addons/kesto/kestoInt.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"

// ---- Helpers ----------------------------------------------------------------

NodeMgr_ptr kesto_nodes(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }
ExprMgr_ptr kesto_exprs(TamrixEnv_ptr env) { return (ExprMgr_ptr)TamrixEnv_get_value(env, ENV_EXPR_MANAGER); }
StreamMgr_ptr kesto_streams(TamrixEnv_ptr env)
{
  return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
}
MasterPrinter_ptr kesto_printer(TamrixEnv_ptr env)
{
  return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
}

// The printer's buffer is copied into a std::string and freed here, so callers have nothing to
// release. A null buffer becomes an empty string.
std::string kesto_node_text(TamrixEnv_ptr env, node_ptr n)
{
  char *t = sprint_node(kesto_printer(env), n);
  std::string r = t != nullptr ? t : "";
  std::free(t);
  return r;
}

std::string kesto_type_text(TamrixEnv_ptr env, SymbType_ptr t)
{
  if (t == nullptr) return "unknown";
  char *p = SymbType_sprint(t, kesto_printer(env));
  std::string r = p != nullptr ? p : "";
  std::free(p);
  return r;
}
ErrorMgr_ptr kesto_errmgr_of(TamrixEnv_ptr env)
{
  return (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
}
OptsHandler_ptr kesto_opts(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
Logger_ptr kesto_logger(TamrixEnv_ptr env) { return (Logger_ptr)TamrixEnv_get_value(env, ENV_LOGGER); }
bool kesto_verbose(TamrixEnv_ptr env, int level) { return opt_verbose_level_ge(kesto_opts(env), level); }
bool kesto_opt(TamrixEnv_ptr env, const char *name)
{
  OptsHandler_ptr opts = kesto_opts(env);
  // Registration is tested first, so an option that was not registered reads as false and its
  // value is not queried.
  return OptsHandler_is_option_registered(opts, name) && OptsHandler_get_bool_option_value(opts, name);
}

// Normalised nodes are compared by pointer and used as table keys, for instance when parameter
// types or component names are matched. Null passes through, so optional parts such as a return
// type need no test at the call.
node_ptr kesto_norm(TamrixEnv_ptr env, node_ptr n)
{
  if (n == nullptr) return nullptr;
  return MasterNormalizer_normalize_node(
      (MasterNormalizer_ptr)TamrixEnv_get_value(env, ENV_NODE_NORMALIZER), n);
}

node_ptr kesto_find(TamrixEnv_ptr env, int type, node_ptr l, node_ptr r)
{
  return NodeMgr_find_node(kesto_nodes(env), type, l, r);
}

node_ptr kesto_atom(TamrixEnv_ptr env, const char *text) { return sym_intern(env, text); }

// Callers put this in the default case of a switch with no return after it, so it must end in the
// exit call and not come back.
void kesto_malformed_name(TamrixEnv_ptr env, const char *what, node_ptr name)
{
  StreamMgr_nprint_error(kesto_streams(env), kesto_printer(env),
                         "Error at line %d: %s \"%N\" cannot be an indexed or bit-selected name\n",
                         node_get_lineno(name), what, name);
  ErrorMgr_tamrix_exit(kesto_errmgr_of(env), 1);
}

// ---- Contracts ----------------------------------------------------------------

KestoContract_ptr KestoContract_create(TamrixEnv_ptr env)
{
  KestoContract_ptr self = new KestoContract_TAG();
  self->env = env;
  return self;
}

// The id is not set here: KestoContract_set_id has to follow before the contract is printed or
// named by its id.
KestoContract_ptr KestoContract_create_from_assertions(TamrixEnv_ptr env, node_ptr assumption,
                                                       node_ptr guarantee)
{
  KestoContract_ptr self = KestoContract_create(env);
  self->assumption = assumption;
  self->guarantee = guarantee;
  return self;
}

// The copy shares its nodes with the original, since only pointers are copied. Replacing a field
// of one through a setter leaves the other as it was.
KestoContract_ptr KestoContract_copy(KestoContract_ptr self)
{
  KestoContract_ptr c = KestoContract_create(self->env);
  c->id = self->id;
  c->assumption = self->assumption;
  c->guarantee = self->guarantee;
  return c;
}

void KestoContract_destroy(KestoContract_ptr self) { delete self; }
node_ptr KestoContract_get_id(KestoContract_ptr self) { return self->id; }
node_ptr KestoContract_get_assumption(KestoContract_ptr self) { return self->assumption; }
node_ptr KestoContract_get_guarantee(KestoContract_ptr self) { return self->guarantee; }
void KestoContract_set_id(KestoContract_ptr self, node_ptr id) { self->id = id; }
void KestoContract_set_assumption(KestoContract_ptr self, node_ptr a) { self->assumption = a; }
void KestoContract_set_guarantee(KestoContract_ptr self, node_ptr g) { self->guarantee = g; }

// The caller owns the returned text and releases it with free, as kesto_node_text does.
char *KestoContract_get_id_as_string(KestoContract_ptr self)
{
  return sprint_node(kesto_printer(self->env), self->id);
}

void KestoContract_normalize(KestoContract_ptr self)
{
  self->id = kesto_norm(self->env, self->id);
  self->assumption = kesto_norm(self->env, self->assumption);
  self->guarantee = kesto_norm(self->env, self->guarantee);
}

// Builds "assumption implies guarantee" from the fields as they are at the call, so a later setter
// or KestoContract_normalize shows in the next result.
node_ptr KestoContract_get_norm_guarantee(KestoContract_ptr self)
{
  return kesto_find(self->env, IMPLIES, self->assumption, self->guarantee);
}

node_ptr KestoContract_get_named_norm_guarantee(KestoContract_ptr self)
{
  // The property name comes from the contract id and a suffix, so the id must be set by now. It
  // becomes the right child of the LTLSPEC node, with the formula on the left.
  node_ptr name = Compile_Util_symbol_from_expr(self->env, self->id, "", "_norm_guarantee");
  return kesto_find(self->env, LTLSPEC, KestoContract_get_norm_guarantee(self), name);
}

node_ptr KestoContract_nnf_guarantee(KestoContract_ptr self)
{
  ExprMgr_ptr e = kesto_exprs(self->env);
  // "A implies G" written as "G or not A": with A false the result holds whatever G is, with A
  // true it is G. The negation covers the assumption as a whole and is not pushed inward here.
  return ExprMgr_or(e, self->guarantee, ExprMgr_not(e, self->assumption));
}

void KestoContract_print(KestoContract_ptr self, FILE *file)
{
  MasterPrinter_ptr p = kesto_printer(self->env);
  std::fputs("CONTRACT ", file);
  print_node(p, file, self->id);
  std::fputs("\nassume:\n", file);
  print_node(p, file, self->assumption);
  std::fputs(";\nguarantee:\n", file);
  print_node(p, file, self->guarantee);
  std::fputs(";\n", file);
}

// ---- Operations ---------------------------------------------------------------

KestoOperation_ptr KestoOperation_create(TamrixEnv_ptr env, node_ptr declaration)
{
  KestoOperation_ptr self = new KestoOperation_TAG();
  // The left child of the declaration is the signature. For f(x, y) returning t, car(r) is f,
  // car(cdr(r)) is the list of x and y, and cdr(cdr(r)) is t.
  node_ptr r = car(declaration);
  self->type = node_get_type(declaration);
  self->name = kesto_norm(env, car(r));
  // The order is kept because KestoOperation_is_equal_to compares parameters by position. A null
  // list leaves the vector empty.
  for (node_ptr l = car(cdr(r)); l != nullptr; l = cdr(l)) self->parameters.push_back(kesto_norm(env, car(l)));
  self->return_type = kesto_norm(env, cdr(cdr(r)));
  return self;
}

void KestoOperation_destroy(KestoOperation_ptr self) { delete self; }
KestoOperation_ptr KestoOperation_copy(KestoOperation_ptr self) { return new KestoOperation_TAG(*self); }
node_ptr KestoOperation_get_name(KestoOperation_ptr self) { return self->name; }
void KestoOperation_set_name(KestoOperation_ptr self, node_ptr name) { self->name = name; }
node_ptr KestoOperation_get_return_type(KestoOperation_ptr self) { return self->return_type; }
void KestoOperation_set_return_type(KestoOperation_ptr self, node_ptr t) { self->return_type = t; }
int KestoOperation_get_type(KestoOperation_ptr self) { return self->type; }
void KestoOperation_set_type(KestoOperation_ptr self, int type) { self->type = type; }
const std::vector<node_ptr> &KestoOperation_get_parameters(KestoOperation_ptr self)
{
  return self->parameters;
}
const std::vector<node_ptr> &KestoOperation_get_generated_symbols(KestoOperation_ptr self)
{
  return self->generated_symbols;
}
bool KestoOperation_type_is(KestoOperation_ptr self, int t) { return self->type == t; }
bool KestoOperation_ret_type_is(KestoOperation_ptr self, int t)
{
  // An operation without a return type matches no node type, and the null is never dereferenced.
  return self->return_type != nullptr && node_get_type(self->return_type) == t;
}

// The type of a parameter: a directed port over a PORT of name and type.
static node_ptr param_type(node_ptr p)
{
  node_ptr port = node_get_type(p) == KESTO_DIRECTED_PORT ? cdr(p) : p;
  return cdr(port);
}

// Compares signatures only: return type, number of parameters and their types in order. Names,
// port directions and the kind of operation play no part, so f(x : t) and g(y : t) with the same
// return type are equal. Types are compared as pointers, which relies on the normalisation done at
// creation.
bool KestoOperation_is_equal_to(KestoOperation_ptr self, KestoOperation_ptr other)
{
  if (self->return_type != other->return_type) return false;
  if (self->parameters.size() != other->parameters.size()) return false;
  for (size_t i = 0; i < self->parameters.size(); ++i)
    if (param_type(self->parameters[i]) != param_type(other->parameters[i])) return false;
  return true;
}

// The order of insertion matters: KestoSpec_declare_operation_defines pairs the symbols of two
// connected operations by index.
void KestoOperation_add_generated_symbol(KestoOperation_ptr self, node_ptr name)
{
  self->generated_symbols.push_back(name);
}
void KestoOperation_add_callee_controlled(KestoOperation_ptr self, node_ptr name)
{
  self->callee_controlled.insert(name);
}
bool KestoOperation_is_callee_controlled(KestoOperation_ptr self, node_ptr name)
{
  // The set is keyed by node pointer, so the query needs the same unprefixed node that was added,
  // not one qualified with an instance.
  return self->callee_controlled.count(name) != 0;
}
// The port names are derived from the current name at each call. After KestoOperation_set_name
// they change, while symbols already recorded as generated keep their old names.
node_ptr KestoOperation_get_call_port(KestoOperation_ptr self, TamrixEnv_ptr env)
{
  return Compile_Util_symbol_from_expr(env, self->name, "", "_call");
}
node_ptr KestoOperation_get_ret_port(KestoOperation_ptr self, TamrixEnv_ptr env)
{
  return Compile_Util_symbol_from_expr(env, self->name, "", "_ret");
}
node_ptr KestoOperation_get_ret_value_port(KestoOperation_ptr self, TamrixEnv_ptr env)
{
  return Compile_Util_symbol_from_expr(env, self->name, "", "_ret_value");
}
// Parameters are left out because creation has normalised them already. The result is the
// normalised return type, null when there is none.
node_ptr KestoOperation_normalize(KestoOperation_ptr self, TamrixEnv_ptr env)
{
  self->name = kesto_norm(env, self->name);
  self->return_type = kesto_norm(env, self->return_type);
  return self->return_type;
}
