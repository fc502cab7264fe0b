// The compiled Pennox specification: classes, attributes with their modes
// and types, declared objects and numbered constraints; compilation of a
// parse tree, selection of constraints by identifier, the lower bound on
// extra objects and the diagnostic printer.
#include "addons/virelda/pennox/pennoxInt.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include "addons/virelda/pennox/pennoxNodes.h"
#include "core/compile/compile.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

namespace {

// Turns a parsed specification into one record and answers questions about it. Pennox_compile
// normalises the tree so that equal names are one node, and the record's maps then use node
// pointers as keys. Class constraints are first stored with their class and become quantified
// formulas once the whole tree has been read. Selection works on a copy of a record, the lower
// bound walks the class graph from the declared objects, and the printer reads the lists back. The
// counter below is shared by all records, so generated variable names do not repeat between them.
int pennox_fresh_counter = 0;

NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER); }
MasterPrinter_ptr printer_of(TamrixEnv_ptr env) { return (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER); }

// NodeMgr_find_node gives the same node for the same number, so an id made here finds the entry
// stored under an id from the tree.
node_ptr number(TamrixEnv_ptr env, int v) { return NodeMgr_find_node(nodes_of(env), NUMBER, NODE_FROM_INT(v), nullptr); }

void print_err_node(TamrixEnv_ptr env, node_ptr n)
{
  print_node(printer_of(env), StreamMgr_get_error_stream(streams_of(env)), n);
}

// The elements of a CONS list, first first.
std::vector<node_ptr> elements(node_ptr l)
{
  std::vector<node_ptr> out;
  for (; l != nullptr; l = cdr(l)) out.push_back(car(l));
  return out;
}

// Keeps next_id below the ids stored so far. Pennox_add_constraint takes next_id - 1 as its id:
// starting from -1 the first generated id is -2, which moves next_id to -3, and the next one is
// -4. Positive ids leave a negative next_id alone.
void record_id(Pennox_ptr self, node_ptr id)
{
  const int v = node_get_int(id);
  if (v <= self->next_id) self->next_id = v - 1;
}

void compile_attribute_list(Pennox_ptr self, node_ptr cls, node_ptr section)
{
  TamrixEnv_ptr env = self->env;
  NodeMgr_ptr nm = nodes_of(env);
  StreamMgr_ptr streams = streams_of(env);
  // The node kind of the section itself is stored as the mode of each attribute in it.
  const int mode = node_get_type(section);
  // The parser's lists hold the last declaration first; prepending each
  // leaves the record's lists in source order.
  std::vector<node_ptr> decls = elements(car(section));
  // A malformed declaration is reported and skipped, whereas a repeated attribute ends the
  // compilation.
  for (node_ptr d : decls) {
    if (d == nullptr || node_get_type(d) != COLON) {
      StreamMgr_print_error(streams, "pennox_compile_recur_attribute: unexpected symbol: %d\n",
                            d == nullptr ? 0 : node_get_type(d));
      print_err_node(env, d);
      StreamMgr_print_error(streams, "\n");
      continue;
    }
    // The class is part of the key, so two classes A and B may both have an attribute x, stored as
    // A.x and B.x.
    node_ptr attr = NodeMgr_find_node(nm, DOT, cls, car(d));
    if (self->types.count(attr) != 0) {
      StreamMgr_print_error(streams, "redefining variable: ");
      print_err_node(env, attr);
      StreamMgr_print_error(streams, ";");
      ErrorMgr_tamrix_exit(errors_of(env), -1);
    }
    Pennox_add_class_attr(self, attr);
    self->types[attr] = cdr(d);
    self->modes[attr] = mode;
  }
}

// Ids written in the text must be above zero. That keeps them apart from the generated ones, which
// count downwards, and lets Pennox_print tell the two kinds apart.
void compile_constraint(Pennox_ptr self, node_ptr formula, node_ptr id)
{
  ErrorMgr_ptr em = errors_of(self->env);
  if (id == nullptr) {
    Pennox_add_constraint(self, formula);
    return;
  }
  const int v = node_get_int(id);
  if (v <= 0) ErrorMgr_rpterr(em, "Identifiers must be positive: %d", v);
  Pennox_add_constraint_with_id(self, formula, id);
}

// A class constraint cannot be rewritten yet, as some attributes of the class may not have been
// read. It is stored as a CONTEXT of class and formula, which the last pass of Pennox_compile
// looks for.
void compile_class(Pennox_ptr self, node_ptr n)
{
  TamrixEnv_ptr env = self->env;
  NodeMgr_ptr nm = nodes_of(env);
  StreamMgr_ptr streams = streams_of(env);
  node_ptr cls = car(n);
  // A second body would merge silently into the first and list the class twice.
  if (!self->class_names.insert(cls).second) ErrorMgr_rpterr_node(errors_of(env), cls, "Class defined twice: ");
  Pennox_add_class(self, cls);
  std::vector<node_ptr> body = elements(cdr(n));
  for (node_ptr s : body) {
    const int t = s == nullptr ? 0 : node_get_type(s);
    if (t == PENNOX_ATTRIBUTE || t == PENNOX_FROZENATTRIBUTE) compile_attribute_list(self, cls, s);
    else if (t == PENNOX_CONSTRAINT) compile_constraint(self, NodeMgr_find_node(nm, CONTEXT, cls, car(s)), cdr(s));
    else {
      StreamMgr_print_error(streams, "pennox_compile_recur_classbody: unexpected symbol: %d\n", t);
      print_err_node(env, s);
      StreamMgr_print_error(streams, "\n");
    }
  }
}

void compile_objects(Pennox_ptr self, node_ptr n)
{
  TamrixEnv_ptr env = self->env;
  StreamMgr_ptr streams = streams_of(env);
  ErrorMgr_ptr em = errors_of(env);
  std::vector<node_ptr> decls = elements(car(n));
  for (node_ptr d : decls) {
    if (d == nullptr || node_get_type(d) != COLON) {
      StreamMgr_print_error(streams, "pennox_compile_recur_object: unexpected symbol: %d\n",
                            d == nullptr ? 0 : node_get_type(d));
      print_err_node(env, d);
      StreamMgr_print_error(streams, "\n");
      continue;
    }
    node_ptr name = car(d), type = cdr(d);
    // types also holds the variables, which are compiled before the objects, so an object named
    // like a variable is refused here too.
    if (self->types.count(name) != 0) ErrorMgr_rpterr_node(em, name, "Object defined twice: ");
    Pennox_add_object(self, name);
    self->types[name] = type;
    // An array of objects needs a fixed size, written with equal bounds: array 3..3 of C adds 3
    // objects, while array 1..3 of C is refused. Pennox_compute_min_extra_objects takes the size
    // from the lower bound and relies on this check.
    if (node_get_type(type) == ARRAY) {
      node_ptr range = car(type);
      if (range == nullptr || node_get_type(range) != TWODOTS || node_get_type(car(range)) != NUMBER ||
          cdr(range) == nullptr || node_get_type(cdr(range)) != NUMBER ||
          node_get_int(car(range)) != node_get_int(cdr(range)))
        ErrorMgr_rpterr_node(em, name, "Size of object arrays cannot be dynamic: ");
      self->num_decl_objects += node_get_int(car(range));
    }
    else self->num_decl_objects += 1;
  }
}

// Any kind other than VAR and IVAR is taken as frozen, which holds because Pennox_compile sends
// only VAR, IVAR and FROZENVAR here. Unlike in the attribute and object lists, a malformed entry
// is an internal error and is not skipped.
void compile_vars(Pennox_ptr self, node_ptr n)
{
  TamrixEnv_ptr env = self->env;
  StreamMgr_ptr streams = streams_of(env);
  ErrorMgr_ptr em = errors_of(env);
  const int kind = node_get_type(n);
  std::vector<node_ptr> decls = elements(car(n));
  for (node_ptr d : decls) {
    if (d == nullptr || node_get_type(d) != COLON) {
      StreamMgr_print_error(streams, "unexpected symbol: %d\n", d == nullptr ? 0 : node_get_type(d));
      ErrorMgr_internal_error(em, "pennox_compile_recur_var");
    }
    if (self->types.count(car(d)) != 0) {
      StreamMgr_print_error(streams, "redefining variable: ");
      print_err_node(env, car(d));
      StreamMgr_print_error(streams, ";");
      ErrorMgr_internal_error(em, "pennox_compile_recur_var");
    }
    if (kind == VAR) Pennox_add_var(self, car(d));
    else if (kind == IVAR) Pennox_add_ivar(self, car(d));
    else Pennox_add_frozenvar(self, car(d));
    self->types[car(d)] = cdr(d);
  }
}

// Rewrites the class's attribute names a in a class constraint to v.a.
node_ptr add_dot_prefix(Pennox_ptr self, node_ptr formula, node_ptr cls, node_ptr v)
{
  NodeMgr_ptr nm = nodes_of(self->env);
  // Collects the attributes of all classes. The right class is matched later by building
  // class.name for each atom, and since such nodes are shared, a lookup by pointer is enough.
  std::set<node_ptr> attrs;
  for (node_ptr l = self->class_attrs; l != nullptr; l = cdr(l)) attrs.insert(car(l));
  // The first function lists the children to be rewritten, the second builds the new node from
  // their results, fetched with get.
  return pennox_rebuild(
      formula,
      [&](node_ptr n, std::vector<node_ptr> &out) {
        switch (node_get_type(n)) {
          case FAILURE: case FALSE: case TRUE: case NUMBER: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
          case ATOM: case BIT:
            return;
          // Only the left side of a dot is visited, because the right side names a member of
          // whatever the left side denotes. With attributes x and y, the formula x.y becomes v.x.y
          // and the y is left alone.
          case DOT: out.push_back(car(n)); return;
          default: out.push_back(car(n)); out.push_back(cdr(n)); return;
        }
      },
      [&](node_ptr n, auto &get) -> node_ptr {
        switch (node_get_type(n)) {
          case FAILURE: case FALSE: case TRUE: case NUMBER: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
            return n;
          case ATOM: case BIT:
            // Names that are not attributes of this class, such as objects or variables, stay as
            // they are.
            return attrs.count(NodeMgr_find_node(nm, DOT, cls, n)) != 0 ? NodeMgr_find_node(nm, DOT, v, n) : n;
          case DOT: return NodeMgr_find_node(nm, DOT, get(car(n)), cdr(n));
          default: return NodeMgr_find_node(nm, node_get_type(n), get(car(n)), get(cdr(n)));
        }
      });
}

// Nothing may follow the number, so 12a fails. errno is cleared first because strtol sets it on
// overflow but does not reset it, and the int limits matter where long is wider than int.
bool parse_int(const std::string &s, int *out)
{
  if (s.empty()) return false;
  errno = 0;
  char *end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE || v > INT_MAX || v < INT_MIN) return false;
  *out = (int)v;
  return true;
}

// Differs from Pennox_print_node on ARRAY: here the node is a type, written with "array" and "of",
// while there the same kind is printed as an index such as a[i].
void print_type(Pennox_ptr self, FILE *file, node_ptr t)
{
  if (t == nullptr) return;
  switch (node_get_type(t)) {
    case BOOLEAN: std::fputs("boolean", file); break;
    case REAL: std::fputs("real", file); break;
    case ATOM: print_node(printer_of(self->env), file, t); break;
    case NUMBER: std::fprintf(file, "%d", node_get_int(t)); break;
    case ARRAY:
      std::fputs("array ", file);
      Pennox_print_node(self, file, car(t));
      std::fputs(" of ", file);
      print_type(self, file, cdr(t));
      break;
    default: print_node(printer_of(self->env), file, t); break;
  }
}

}  // namespace

std::string pennox_sprint(TamrixEnv_ptr env, node_ptr n)
{
  // The string from sprint_node is copied and then freed here; a null result gives an empty
  // string.
  char *s = sprint_node(printer_of(env), n);
  std::string out = s != nullptr ? s : "";
  FREE(s);
  return out;
}

// Reads items separated by commas or colons, each a number or a range: 2-4,7 gives 2, 3, 4, 7.
// Order and duplicates are kept. Text that does not fit raises an error instead of returning a
// partial list.
std::vector<int> pennox_ids_from_text(TamrixEnv_ptr env, const char *text)
{
  ErrorMgr_ptr em = errors_of(env);
  std::vector<int> out;
  const std::string all = text != nullptr ? text : "";
  std::size_t pos = 0;
  // The comparison includes the end position, so an item that starts there is read as empty and
  // refused. Both an empty text and a trailing comma are errors for this reason.
  while (pos <= all.size()) {
    std::size_t end = all.find_first_of(",:", pos);
    if (end == std::string::npos) end = all.size();
    const std::string item = all.substr(pos, end - pos);
    pos = end + 1;
    // The search starts at the second character, so a leading minus is a sign: -3 is read as a
    // number and then refused as not positive, not split as a range.
    const std::size_t dash = item.find('-', 1);
    const std::string lo = dash == std::string::npos ? item : item.substr(0, dash);
    const std::string hi = dash == std::string::npos ? item : item.substr(dash + 1);
    int a = 0, b = 0;
    if (!parse_int(lo, &a)) ErrorMgr_rpterr(em, "Error: string \"%s\" is not valid. An integer was expected.", lo.c_str());
    if (!parse_int(hi, &b)) ErrorMgr_rpterr(em, "Error: string \"%s\" is not valid. An integer was expected.", hi.c_str());
    if (b < a) ErrorMgr_rpterr(em, "Range error: %d-%d", a, b);
    if (a < 1) ErrorMgr_rpterr(em, "Identifiers must be positive: %d", a);
    // A range is expanded item by item: past this many the text is refused.
    if ((long long)b - a + out.size() > 1000000) ErrorMgr_rpterr(em, "Range error: %d-%d", a, b);
    // The counter is wider than int, so the loop also ends when b is the largest int.
    for (long long i = a; i <= b; ++i) out.push_back((int)i);
  }
  return out;
}

Pennox_ptr Pennox_create(TamrixEnv_ptr env)
{
  Pennox_ptr self = new Pennox_TAG{};
  self->env = env;
  return self;
}

void Pennox_destroy(Pennox_ptr self) { delete self; }

// The two records share their list cells at first. Adding to one puts a new cell in front and
// leaves the shared tail alone, so the other does not change.
Pennox_ptr Pennox_copy(Pennox_ptr self) { return new Pennox_TAG(*self); }

TamrixEnv_ptr Pennox_get_environment(Pennox_ptr self) { return self->env; }

// Defines get, set and add for one list field. add puts the element in front, so the list holds
// the latest one first; since the parser's lists also start with the last element, walking them
// while adding restores source order.
#define PENNOX_LIST_DEF(what, field)                                                   \
  node_ptr Pennox_get_##what(Pennox_ptr self) { return self->field; }                  \
  void Pennox_set_##what(Pennox_ptr self, node_ptr list) { self->field = list; }       \
  node_ptr Pennox_add_##what(Pennox_ptr self, node_ptr elem)                           \
  {                                                                                    \
    self->field = NodeMgr_cons(nodes_of(self->env), elem, self->field);                \
    return self->field;                                                                \
  }
PENNOX_LIST_DEF(class, classes)
PENNOX_LIST_DEF(class_attr, class_attrs)
PENNOX_LIST_DEF(object, objects)
PENNOX_LIST_DEF(var, vars)
PENNOX_LIST_DEF(ivar, ivars)
PENNOX_LIST_DEF(frozenvar, frozenvars)
PENNOX_LIST_DEF(define, defines)
PENNOX_LIST_DEF(init, inits)
PENNOX_LIST_DEF(trans, transes)
PENNOX_LIST_DEF(invar, invars)
PENNOX_LIST_DEF(fairness, fairnesses)
#undef PENNOX_LIST_DEF

void Pennox_add_constraint(Pennox_ptr self, node_ptr formula)
{
  node_ptr id = number(self->env, self->next_id - 1);
  Pennox_add_constraint_with_id(self, formula, id);
}

// The duplicate test comes before any change, so a refused id leaves the record as it was.
void Pennox_add_constraint_with_id(Pennox_ptr self, node_ptr formula, node_ptr id)
{
  if (self->constraints.count(id) != 0)
    ErrorMgr_rpterr(errors_of(self->env), "Two constraints are associated with the same id %d", node_get_int(id));
  self->constraint_ids = NodeMgr_cons(nodes_of(self->env), id, self->constraint_ids);
  self->constraints[id] = formula;
  record_id(self, id);
}

// Null stands for an unknown id; Pennox_select_constraints depends on this to report it.
node_ptr Pennox_get_constraint_from_id(Pennox_ptr self, node_ptr id)
{
  auto it = self->constraints.find(id);
  return it == self->constraints.end() ? nullptr : it->second;
}
// Does not add the id to constraint_ids, so a formula stored under a new id is not seen by code
// that walks that list, such as Pennox_print.
void Pennox_set_constraint_to_id(Pennox_ptr self, node_ptr id, node_ptr formula) { self->constraints[id] = formula; }
node_ptr Pennox_get_constraint_id(Pennox_ptr self) { return self->constraint_ids; }
void Pennox_set_constraint_id(Pennox_ptr self, node_ptr ids) { self->constraint_ids = ids; }
int Pennox_get_mode(Pennox_ptr self, node_ptr a)
{
  auto it = self->modes.find(a);
  return it == self->modes.end() ? 0 : it->second;
}
void Pennox_set_mode(Pennox_ptr self, node_ptr a, int mode) { self->modes[a] = mode; }
node_ptr Pennox_get_type(Pennox_ptr self, node_ptr name)
{
  auto it = self->types.find(name);
  return it == self->types.end() ? nullptr : it->second;
}
void Pennox_set_type(Pennox_ptr self, node_ptr name, node_ptr type) { self->types[name] = type; }

// Only makes the name; recording its type is left to the caller, as Pennox_compile does.
node_ptr Pennox_fresh_var(Pennox_ptr self)
{
  const std::string name = "__pnx_var_" + std::to_string(pennox_fresh_counter++);
  return sym_intern(self->env, name.c_str());
}

void Pennox_set_sat(Pennox_ptr self) { self->sat = true; }
bool Pennox_is_sat(Pennox_ptr self) { return self->sat; }
void Pennox_set_unsat(Pennox_ptr self) { self->unsat = true; }
bool Pennox_is_unsat(Pennox_ptr self) { return self->unsat; }
int Pennox_get_num_decl_objects(Pennox_ptr self) { return self->num_decl_objects; }

Pennox_ptr Pennox_compile(TamrixEnv_ptr env, node_ptr tree)
{
  NodeMgr_ptr nm = nodes_of(env);
  // This has to come first: classes, attributes and ids are compared by pointer from here on,
  // which works only if equal nodes are shared.
  tree = MasterNormalizer_normalize_node(MASTER_NORMALIZER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER)), tree);
  Pennox_ptr self = Pennox_create(env);
  // Errors leave as exceptions, so the half-filled record is freed before they are passed on.
  try {
    // Top level: the class list and the scenario (parser lists, last
    // element first).
    std::vector<node_ptr> classes = elements(tree != nullptr ? car(tree) : nullptr);
    for (node_ptr c : classes) {
      const int t = c == nullptr ? 0 : node_get_type(c);
      if (t == PENNOX_CLASS) compile_class(self, c);
      else if (t == VAR || t == IVAR || t == FROZENVAR) compile_vars(self, c);
      else if (t == DEFINE) Pennox_add_define(self, car(c));
      else {
        StreamMgr_print_error(streams_of(env), "unexpected symbol: %d\n", t);
        print_err_node(env, c);
        ErrorMgr_internal_error(errors_of(env), "pennox_compile_recur");
      }
    }
    node_ptr scenario = tree != nullptr ? cdr(tree) : nullptr;
    // The scenario pairs the object list with the constraint list. Each constraint entry has its
    // formula on the left and its id, or null, on the right.
    if (scenario != nullptr) {
      if (car(scenario) != nullptr) compile_objects(self, car(scenario));
      std::vector<node_ptr> cs = elements(cdr(scenario));
      for (node_ptr c : cs) compile_constraint(self, car(c), cdr(c));
    }
    // Class constraints hold for every object of their class.
    for (node_ptr l = self->constraint_ids; l != nullptr; l = cdr(l)) {
      node_ptr f = self->constraints[car(l)];
      if (f == nullptr || node_get_type(f) != CONTEXT) continue;
      node_ptr cls = car(f);
      node_ptr v = Pennox_fresh_var(self);
      self->types[v] = cls;
      node_ptr body = add_dot_prefix(self, cdr(f), cls, v);
      // The new formula replaces the old one under the same id, so the list being walked does not
      // change. In a class C with attribute x, the constraint x > 0 becomes a PENNOX_FORALL over a
      // fresh v of class C with the body v.x > 0.
      self->constraints[car(l)] =
          NodeMgr_find_node(nm, PENNOX_FORALL, NodeMgr_find_node(nm, PENNOX_OF_TYPE, v, cls), body);
    }
  }
  catch (...) {
    Pennox_destroy(self);
    throw;
  }
  return self;
}

// Gives a new record, owned by the caller, with the declarations of src but only the constraints
// named in text. A repeated id, as in 3,3, is refused by Pennox_add_constraint_with_id, and ids
// that are not positive cannot be chosen because the text reader rejects them.
Pennox_ptr Pennox_select_constraints(Pennox_ptr src, const char *text)
{
  TamrixEnv_ptr env = src->env;
  ErrorMgr_ptr em = errors_of(env);
  Pennox_ptr self = Pennox_copy(src);
  // A part of an unsatisfiable set may well be satisfiable, so this mark is not carried over; the
  // sat mark stays as copied.
  self->unsat = false;
  self->constraint_ids = nullptr;
  self->constraints.clear();
  self->next_id = -1;
  try {
    for (int i : pennox_ids_from_text(env, text)) {
      node_ptr id = number(env, i);
      node_ptr f = Pennox_get_constraint_from_id(src, id);
      if (f == nullptr) ErrorMgr_rpterr(em, "Constraint id %d is not valid", i);
      Pennox_add_constraint_with_id(self, f, id);
    }
  }
  catch (...) {
    Pennox_destroy(self);
    throw;
  }
  return self;
}

// The result is the largest single demand among the classes reachable from the declared objects,
// not a sum. An attribute of class type demands 1 if no object of that class is declared; an array
// attribute demands its lower bound if fewer are declared. With one A declared, no B, and A
// holding p : B and q : array 2..5 of B, p gives 1, q raises it to 2, and the result is 2.
int Pennox_compute_min_extra_objects(Pennox_ptr self)
{
  // Declared objects per class: 1 per plain object, the size per array.
  std::unordered_map<node_ptr, int> declared;
  std::vector<node_ptr> roots;
  for (node_ptr l = self->objects; l != nullptr; l = cdr(l)) {
    node_ptr t = Pennox_get_type(self, car(l));
    if (t == nullptr) continue;
    if (node_get_type(t) == ARRAY) {
      declared[cdr(t)] += node_get_int(car(car(t)));
      roots.push_back(cdr(t));
    }
    else {
      declared[t] += 1;
      roots.push_back(t);
    }
  }
  std::set<node_ptr> visited;
  // The class graph is user-sized: an explicit stack of (class, attribute
  // position) frames, each frame keeping its running value.
  struct Frame {
    node_ptr cls;
    node_ptr attr;
    int value;
  };
  int best = 0;
  for (node_ptr root : roots) {
    // visited is shared by all roots. The value of a class walked earlier has already gone into
    // best, so a second walk could not raise the maximum.
    if (visited.count(root) != 0) continue;
    visited.insert(root);
    std::vector<Frame> stack{{root, self->class_attrs, 0}};
    // -1 means that no finished class is waiting; any other value is handed to the frame below it
    // on the stack.
    int returned = -1;
    while (!stack.empty()) {
      Frame &f = stack.back();
      if (returned >= 0) {
        f.value = std::max(f.value, returned);
        returned = -1;
      }
      if (f.attr == nullptr) {
        returned = f.value;
        stack.pop_back();
        continue;
      }
      node_ptr a = car(f.attr);
      // The position moves on before a new frame is pushed, so this class continues with its next
      // attribute once the pushed class is done.
      f.attr = cdr(f.attr);
      if (car(a) != f.cls) continue;
      node_ptr t = Pennox_get_type(self, a);
      if (t == nullptr) continue;
      node_ptr d = nullptr;
      if (node_get_type(t) == ATOM) {
        // An atom that names no class is some other type and demands no object.
        if (self->class_names.count(t) == 0) continue;
        d = t;
        if (f.value == 0 && declared[d] == 0) f.value = 1;
      }
      else if (node_get_type(t) == ARRAY && cdr(t) != nullptr && node_get_type(cdr(t)) == ATOM) {
        d = cdr(t);
        node_ptr range = car(t);
        // A lower bound that is not a literal number counts as 0 and so demands nothing.
        const int low = range != nullptr && node_get_type(car(range)) == NUMBER ? node_get_int(car(range)) : 0;
        if (f.value < low && declared[d] < low) f.value = low;
      }
      else continue;
      if (visited.count(d) == 0) {
        // Marking the class before its frame is pushed is what ends the walk on a cycle of
        // classes. The push may move the frames in memory, so f must not be used after it; the
        // next round takes a new reference.
        visited.insert(d);
        stack.push_back({d, self->class_attrs, 0});
      }
    }
    // The root's frame is popped last, so returned now holds the maximum over the classes walked
    // from this root.
    best = std::max(best, returned);
  }
  return best;
}

void Pennox_print_node(Pennox_ptr self, FILE *file, node_ptr n)
{
  if (n == nullptr) return;
  MasterPrinter_ptr p = printer_of(self->env);
  // Lists and sections nest only as deep as the section structure; the
  // formulas go to the expression printer.
  switch (node_get_type(n)) {
    case TRANS: case INIT: case INVAR: case FAIRNESS: case CONSTRAINT: {
      const char *kw = node_get_type(n) == TRANS    ? "TRANS\n"
                       : node_get_type(n) == INIT   ? "INIT\n"
                       : node_get_type(n) == INVAR  ? "INVAR\n"
                       : node_get_type(n) == FAIRNESS ? "FAIRNESS\n"
                                                      : "CONSTRAINT\n";
      std::fputs(kw, file);
      print_node(p, file, car(n));
      std::fputs("\n", file);
      break;
    }
    case DEFINE: std::fputs("DEFINE\n", file); Pennox_print_node(self, file, car(n)); break;
    case MODULE:
      std::fputs("MODULE ", file);
      Pennox_print_node(self, file, car(n));
      std::fputs("\n", file);
      Pennox_print_node(self, file, cdr(n));
      break;
    case CONS: case MODTYPE:
      // Follows the list in a loop and recurses only into its elements, so a long list needs no
      // deep call stack. A tail that is not a list cell is printed once at the end.
      for (node_ptr l = n; l != nullptr && (node_get_type(l) == CONS || node_get_type(l) == MODTYPE); l = cdr(l)) {
        Pennox_print_node(self, file, car(l));
        if (cdr(l) != nullptr && node_get_type(cdr(l)) != CONS && node_get_type(cdr(l)) != MODTYPE)
          Pennox_print_node(self, file, cdr(l));
      }
      break;
    case VAR: case IVAR:
      std::fputs(node_get_type(n) == VAR ? "VAR\n" : "IVAR\n", file);
      Pennox_print_node(self, file, car(n));
      break;
    case BOOLEAN: std::fputs("boolean", file); break;
    case ARRAY:
      Pennox_print_node(self, file, car(n));
      std::fputs("[", file);
      Pennox_print_node(self, file, cdr(n));
      std::fputs("]", file);
      break;
    case EQDEF:
      print_node(p, file, car(n));
      std::fputs(" := ", file);
      print_node(p, file, cdr(n));
      std::fputs(";\n", file);
      break;
    case COLON:
      Pennox_print_node(self, file, car(n));
      std::fputs(" : ", file);
      Pennox_print_node(self, file, cdr(n));
      std::fputs(";\n", file);
      break;
    case ATOM: print_node(p, file, n); break;
    case NUMBER: std::fprintf(file, "%d", node_get_int(n)); break;
    case DOT:
      Pennox_print_node(self, file, car(n));
      std::fputs(".", file);
      Pennox_print_node(self, file, cdr(n));
      break;
    case REAL: std::fputs("real", file); break;
    default: print_node(p, file, n); break;
  }
}

void Pennox_print(Pennox_ptr self, FILE *file)
{
  MasterPrinter_ptr p = printer_of(self->env);
  ErrorMgr_ptr em = errors_of(self->env);
  for (node_ptr c : elements(self->classes)) {
    std::fputs("CLASS ", file);
    print_node(p, file, c);
    std::fputs("\n", file);
    for (node_ptr a : elements(self->class_attrs)) {
      // class_attrs mixes the attributes of all classes, so each class picks out its own by the
      // left side of the dotted name.
      if (car(a) != c) continue;
      const int mode = Pennox_get_mode(self, a);
      if (mode == PENNOX_MODE_CHANGEABLE) std::fputs("ATTRIBUTE\n", file);
      else if (mode == PENNOX_MODE_FROZEN) std::fputs("FROZENATTRIBUTE\n", file);
      else ErrorMgr_internal_error(em, "Mode not expected");
      print_node(p, file, cdr(a));
      std::fputs(" : ", file);
      print_type(self, file, Pennox_get_type(self, a));
      std::fputs(";\n", file);
    }
  }
  const struct { const char *title; node_ptr list; } sections[] = {
      {"VAR\n", self->vars}, {"IVAR\n", self->ivars}, {"FROZENVAR\n", self->frozenvars}};
  for (const auto &s : sections) {
    if (s.list == nullptr) continue;
    std::fputs(s.title, file);
    for (node_ptr v : elements(s.list)) {
      print_node(p, file, v);
      std::fputs(" : ", file);
      print_type(self, file, Pennox_get_type(self, v));
      std::fputs(";\n", file);
    }
  }
  if (self->defines != nullptr) {
    std::fputs("DEFINE\n", file);
    for (node_ptr d : elements(self->defines)) {
      Pennox_print_node(self, file, d);
      std::fputs(";\n", file);
    }
  }
  const struct { const char *kw; node_ptr list; } formulas[] = {
      {"INIT\n", self->inits}, {"TRANS\n", self->transes}, {"FAIRNESS\n", self->fairnesses}};
  for (const auto &s : formulas)
    for (node_ptr f : elements(s.list)) {
      std::fputs(s.kw, file);
      print_node(p, file, f);
      std::fputs("\n", file);
    }
  for (node_ptr id : elements(self->constraint_ids)) {
    // Only ids above zero are shown, since the others were generated and do not come from the
    // text.
    if (node_get_int(id) > 0) std::fprintf(file, "CONSTRAINT[%d]\n", node_get_int(id));
    else std::fputs("CONSTRAINT\n", file);
    print_node(p, file, Pennox_get_constraint_from_id(self, id));
    std::fputs("\n", file);
  }
}
