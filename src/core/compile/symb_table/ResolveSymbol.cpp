// Name resolution: a name written in a module context is qualified by a
// walk over the forms a name can take (identifiers, dotted names, array
// accesses, bits, SELF), module parameters are replaced by their actual
// parameters, and the result is classified by the symbol table.
#include "core/compile/symb_table/ResolveSymbol.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/node/node_line.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"

struct ResolveSymbol_TAG {
  bool is_resolved;
  bool is_var;
  bool is_define;
  bool is_array_def;
  bool is_array;
  bool is_parameter;
  bool is_constant_name;      // the last component (or the name) is a constant
  bool is_constant_resolved;  // the qualified name is a constant
  bool is_function;
  node_ptr resolved_name;
  node_ptr name;  // as written, for the error message
  node_ptr context;
};

namespace {

ErrorMgr_ptr errors_of(SymbTable_ptr table)
{
  return ERROR_MGR(TamrixEnv_get_value(SymbTable_get_environment(table), ENV_ERROR_MANAGER));
}

// One qualification walk. It remembers the parameters whose actual
// parameters are being followed, so that a chain of parameters that leads
// back to one of them is reported instead of followed forever.
class Qualifier {
 public:
  explicit Qualifier(SymbTable_ptr table)
      : d_table(table),
        d_nodes(static_cast<NodeMgr_ptr>(
            TamrixEnv_get_value(SymbTable_get_environment(table), ENV_NODE_MGR)))
  {
  }

  // The qualified name of n in context c, or NULL when n cannot form a name
  // (d_failed is then set). NULL is also the name of the top level (self in
  // the main module), which is no failure.
  node_ptr qualify(node_ptr n, node_ptr c)
  {
    if (n == nullptr) return fail();
    switch (node_get_type(n)) {
      case CONTEXT: return qualify(cdr(n), car(n));
      case ATOM: return find(DOT, c, NodeMgr_find_atom(d_nodes, n));
      case NUMBER: return NodeMgr_find_atom(d_nodes, n);
      case SELF: return c;
      case DOT: {
        node_ptr l = nullptr;
        if (car(n) != nullptr) {
          d_failed = false;
          l = unfold(qualify(car(n), c));
          if (d_failed) ErrorMgr_rpterr(errors_of(d_table), "error in name resolution, operator = .");
        }
        return find(DOT, l, NodeMgr_find_atom(d_nodes, cdr(n)));
      }
      case ARRAY: {
        node_ptr l = qualify(car(n), c);
        if (l == nullptr) return fail();
        l = unfold(l);
        if (l == nullptr) return fail();
        return find(ARRAY, l, index_of(cdr(n)));
      }
      case BIT: {
        node_ptr l = qualify(car(n), c);
        if (l == nullptr) ErrorMgr_rpterr(errors_of(d_table), "error in name resolution, operator bit");
        return find(BIT, l, cdr(n));
      }
      case BIT_SELECTION: {
        node_ptr range = cdr(n);
        if (range == nullptr || node_get_type(range) != COLON) return fail();
        node_ptr word = qualify(car(n), c);
        node_ptr high = qualify(car(range), c);
        node_ptr low = qualify(cdr(range), c);
        if (word == nullptr || high == nullptr || low == nullptr) return fail();
        return find(BIT_SELECTION, word, find(COLON, high, low));
      }
      default: return fail();
    }
  }

 private:
  node_ptr find(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(d_nodes, type, l, r); }

  // Constant indices are made shared, a negated constant folded; any other
  // index stays as written.
  node_ptr index_of(node_ptr index)
  {
    if (index == nullptr) return nullptr;
    if (node_get_type(index) == NUMBER) return NodeMgr_find_atom(d_nodes, index);
    if (node_get_type(index) == UMINUS && car(index) != nullptr && node_get_type(car(index)) == NUMBER) {
      // The least integer has no negation among the constants.
      const int v = node_get_int(car(index));
      if (v == INT_MIN) return index;
      return find(NUMBER, NODE_FROM_INT(-v), nullptr);
    }
    return index;
  }

  // Follows parameters to the name their actual parameters stand for.
  node_ptr unfold(node_ptr name)
  {
    const size_t mark = d_unfolding.size();
    while (name != nullptr && SymbTable_is_symbol_parameter(d_table, name)) {
      if (std::find(d_unfolding.begin(), d_unfolding.end(), name) != d_unfolding.end())
        ErrorMgr_error_circular(errors_of(d_table), name);
      d_unfolding.push_back(name);
      node_ptr actual = SymbTable_get_actual_parameter(d_table, name);
      NodeLineScope line(actual != nullptr ? node_get_lineno(actual) : tamrix_yylineno);
      name = qualify(SymbTable_get_flatten_actual_parameter(d_table, name), nullptr);
    }
    d_unfolding.resize(mark);
    return name;
  }

  node_ptr fail()
  {
    d_failed = true;
    return nullptr;
  }

  SymbTable_ptr d_table;
  NodeMgr_ptr d_nodes;
  std::vector<node_ptr> d_unfolding;
  bool d_failed = false;
};

void clear(ResolveSymbol_ptr self)
{
  self->is_resolved = false;
  self->is_var = false;
  self->is_define = false;
  self->is_array_def = false;
  self->is_array = false;
  self->is_parameter = false;
  self->is_constant_name = false;
  self->is_constant_resolved = false;
  self->is_function = false;
  self->resolved_name = nullptr;
  self->name = nullptr;
  self->context = nullptr;
}

int kinds(ResolveSymbol_ptr self)
{
  return self->is_var + self->is_define + self->is_array_def + self->is_array + self->is_parameter +
         self->is_constant_name + self->is_constant_resolved + self->is_function;
}

// The printed node, never NULL (the printer may refuse a node).
std::string text_of(MasterPrinter_ptr printer, node_ptr n)
{
  char *text = sprint_node(printer, n);
  if (text == nullptr) return std::string();
  std::string out = text;
  FREE(text);
  return out;
}

}  // namespace

ResolveSymbol_ptr ResolveSymbol_create(void)
{
  ResolveSymbol_ptr self = ALLOC(struct ResolveSymbol_TAG, 1);
  clear(self);
  return self;
}

void ResolveSymbol_destroy(ResolveSymbol_ptr self) { FREE(self); }

node_ptr ResolveSymbol_resolve(ResolveSymbol_ptr self, SymbTable_ptr table, node_ptr name,
                               node_ptr context)
{
  clear(self);
  if (name == nullptr) ErrorMgr_internal_error(errors_of(table), "ResolveSymbol: no name to resolve");
  TamrixEnv_ptr env = SymbTable_get_environment(table);
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));

  node_ptr n = NodeMgr_find_atom(nodes, name);
  node_ptr s;
  if (node_get_type(n) == ATOM) {
    s = NodeMgr_find_node(nodes, DOT, context, n);
  }
  else {
    // The shared copy carries the line of whoever made it first: report at
    // the line of the name as written.
    NodeLineScope line(node_get_lineno(name));
    Qualifier walk(table);
    s = walk.qualify(n, context);
  }
  self->name = n;
  self->context = context;

  if (s != nullptr) {
    self->is_var = SymbTable_is_symbol_var(table, s);
    self->is_define = SymbTable_is_symbol_define(table, s);
    self->is_array = SymbTable_is_symbol_variable_array(table, s);
    self->is_array_def = SymbTable_is_symbol_array_define(table, s);
    self->is_parameter = SymbTable_is_symbol_parameter(table, s);
    self->is_function = SymbTable_is_symbol_function(table, s);

    node_ptr last = s;
    while (node_get_type(last) == DOT && cdr(last) != nullptr) last = cdr(last);
    if (node_get_type(last) == ATOM) self->is_constant_name = SymbTable_is_symbol_constant(table, last);
    self->is_constant_resolved = SymbTable_is_symbol_constant(table, s);
  }
  if (n != s && SymbTable_is_symbol_constant(table, n)) self->is_constant_name = true;

  self->is_resolved = true;
  self->resolved_name = self->is_constant_name ? n : s;
  return self->resolved_name;
}

node_ptr ResolveSymbol_get_resolved_name(ResolveSymbol_ptr self) { return self->resolved_name; }

bool ResolveSymbol_is_var(ResolveSymbol_ptr self) { return self->is_var; }
bool ResolveSymbol_is_define(ResolveSymbol_ptr self) { return self->is_define; }
bool ResolveSymbol_is_array_def(ResolveSymbol_ptr self) { return self->is_array_def; }
bool ResolveSymbol_is_array(ResolveSymbol_ptr self) { return self->is_array; }
bool ResolveSymbol_is_parameter(ResolveSymbol_ptr self) { return self->is_parameter; }
bool ResolveSymbol_is_function(ResolveSymbol_ptr self) { return self->is_function; }

bool ResolveSymbol_is_constant(ResolveSymbol_ptr self)
{
  return self->is_constant_name != self->is_constant_resolved;
}

bool ResolveSymbol_is_undefined(ResolveSymbol_ptr self) { return kinds(self) == 0; }
bool ResolveSymbol_is_defined(ResolveSymbol_ptr self) { return kinds(self) > 0; }
bool ResolveSymbol_is_ambiguous(ResolveSymbol_ptr self) { return kinds(self) > 1; }

bool ResolveSymbol_is_error(ResolveSymbol_ptr self)
{
  return ResolveSymbol_is_ambiguous(self) || ResolveSymbol_is_undefined(self);
}

char *ResolveSymbol_get_error_message(ResolveSymbol_ptr self, MasterPrinter_ptr printer)
{
  std::string message;
  if (ResolveSymbol_is_ambiguous(self)) {
    message.append("Symbol \"").append(text_of(printer, self->name));
    message.append("\" is ambiguous in \"").append(text_of(printer, self->context)).append("\"");
  }
  else if (ResolveSymbol_is_undefined(self)) {
    // A name that could not be qualified has no resolved name: name it as
    // it was written.
    node_ptr shown = self->resolved_name != nullptr ? self->resolved_name : self->name;
    message.append("\"").append(text_of(printer, shown)).append("\" undefined");
  }
  else {
    return nullptr;
  }
  return util_strsav(message.c_str());
}

void ResolveSymbol_throw_error(ResolveSymbol_ptr self, TamrixEnv_ptr env)
{
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  char *message = ResolveSymbol_get_error_message(self, MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)));
  if (message == nullptr) ErrorMgr_internal_error(errors, "ResolveSymbol: no resolution error to report");
  const std::string text = message;
  FREE(message);
  ErrorMgr_rpterr(errors, "%s", text.c_str());
}

void ResolveSymbol_print_error_message(ResolveSymbol_ptr self, MasterPrinter_ptr printer, FILE *file)
{
  char *message = ResolveSymbol_get_error_message(self, printer);
  if (message == nullptr) return;
  std::fprintf(file, "%s\n", message);
  FREE(message);
}
