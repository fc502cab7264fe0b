// PSL checking by Boolean abstraction and prime implicants: the abstraction
// over fresh atoms, its BDD, the essentials, and the rounds over prime
// implicants with a growing BMC bound (the lazy, "offline" scheme of SMT
// solvers, applied to temporal subformulas).
#include "addons/bapsl/bapslBa.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "addons/bapsl/bapslFair.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileLayers.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/FairnessList.h"
#include "core/fsm/bdd/bdd.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/psl/pslNode.h"
#include "core/prop/Prop.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/array.h"

namespace {

// Decides whether a formula holds on some fair path of the model. The formula is split into its
// Boolean skeleton and atoms standing for comparisons and temporal subformulas; the skeleton
// becomes a BDD over the atoms. BaPsl_Ba_check takes prime implicants of that BDD, turns each back
// into PSL and asks bapsl_ba_fair_states about it, removing those that fail and stopping at the
// first that succeeds. BaPsl_Ba_check_noba asks once about the whole formula instead. The calls
// have to run in order: set the property, then the quantifier, then generate the abstraction, then
// check.
const char *const kBaLayer = "__BAPSL_BA_BA_LAYER";
// Indexed by AtomKind, so the order here has to match the enum values.
const char *const bapsl_ba_atom_qualifiers[] = {"SAT", "THEORY"};
// Largest bound an int can hold. No larger one can follow, so an answer that is still undecided at
// this bound ends the check.
const int kMaxBound = 2147483647;

OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }
MasterPrinter_ptr printer_of(TamrixEnv_ptr env)
{
  return static_cast<MasterPrinter_ptr>(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
}

bool verbose_ge(TamrixEnv_ptr env, int level) { return opt_verbose_level_ge(opts_of(env), level); }

// Text straight to the logger, no time stamp, when verbose enough.
void direct(TamrixEnv_ptr env, int level, const char *text)
{
  if (verbose_ge(env, level)) std::fputs(text, Logger_get_stream(logger_of(env)));
}
void direct_node(TamrixEnv_ptr env, int level, node_ptr n)
{
  if (verbose_ge(env, level)) print_node(printer_of(env), Logger_get_stream(logger_of(env)), n);
}

// Logs the entry on construction and the exit on destruction, so early returns are logged too. Two
// of them in one scope close in reverse order, which keeps the log nested.
struct EntryExit {
  TamrixEnv_ptr env;
  const char *name;
  bool is_private;
  EntryExit(TamrixEnv_ptr e, const char *n, bool p) : env(e), name(n), is_private(p)
  {
    BaPsl_Log_entryexit(env, name, false, is_private);
  }
  ~EntryExit() { BaPsl_Log_entryexit(env, name, true, is_private); }
};

enum AtomKind { ATOM_SAT = 0, ATOM_THEORY = 1 };

}  // namespace

// The symbol table, encoders and DD manager are borrowed from the environment. The record itself
// answers for its atom layer and the two cons lists.
struct BaPsl_Ba_TAG {
  TamrixEnv_ptr env = nullptr;
  Prop_ptr property = nullptr;
  // Tells which form the formula field is in: 1 for the negated property, 0 for the property as
  // written.
  int path_quantifier = 1;
  node_ptr formula = nullptr;
  node_ptr ba_formula = nullptr;
  // Kept in order of creation, which fixes the order in which variables are declared, listed and
  // printed.
  std::vector<node_ptr> sat_atoms, theory_atoms;
  // Inverse maps that are filled together. They are keyed by node address and rely on the node
  // manager returning the same node for the same contents.
  std::unordered_map<node_ptr, node_ptr> map_atom_expr, map_expr_atom;
  SymbLayer_ptr ba_layer = nullptr;
  SymbTable_ptr st = nullptr;
  BoolEnc_ptr bool_enc = nullptr;
  BddEnc_ptr bdd_enc = nullptr;
  BeEnc_ptr be_enc = nullptr;
  DDMgr_ptr dd = nullptr;
  uint32_t atom_counter = 0;
  uint32_t construction_timeout = 0, search_timeout = 0;
  // Cons lists handed out by the getters, rebuilt when asked.
  node_ptr sat_list = nullptr, theory_list = nullptr;
};

// ---- Package log -----------------------------------------------------------------

void BaPsl_Log(TamrixEnv_ptr env, int level, const char *format, ...)
{
  // Tested before anything is formatted, so suppressed messages cost little.
  if (!verbose_ge(env, level)) return;
  Logger_ptr logger = logger_of(env);
  if (verbose_ge(env, 3)) {
    // The stamp has 10 characters of date, a space, 8 of time and a space, 20 in all, plus the
    // terminator. If strftime returns 0 the contents are unspecified, hence the reset to an empty
    // string.
    char stamp[21];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S ", &local) == 0) stamp[0] = '\0';
    Logger_log(logger, "%s", stamp);
  }
  // Longer messages are cut to 1001 characters. The result is then logged through a "%s" format,
  // so per cent signs in the expanded text are not read as conversions.
  char buffer[1002];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buffer, sizeof(buffer), format, ap);
  va_end(ap);
  Logger_log(logger, "%s", buffer);
}

void BaPsl_Log_entryexit(TamrixEnv_ptr env, const char *name, bool exiting, bool is_private)
{
  BaPsl_Log(env, 3, "%s %s function %s\n", exiting ? "exiting" : "entering", is_private ? "private" : "public", name);
}

// ---- Creation and fields ----------------------------------------------------------

static void bapsl_ba_remove_ba_layer(BaPsl_Ba_ptr self)
{
  EntryExit trace(self->env, "bapsl_ba_remove_ba_layer", true);
  // Nothing was declared when the run did without abstraction, or when the layer has already been
  // removed.
  if (self->ba_layer == nullptr) return;
  // Leaves the encoders in the reverse of the order of commitment, Boolean last, and before the
  // symbol table drops the layer whose symbols they encode. The occurrence test skips an encoder
  // that never received it.
  for (BaseEnc_ptr enc : {BASE_ENC(self->be_enc), BASE_ENC(self->bdd_enc), BASE_ENC(self->bool_enc)})
    if (enc != nullptr && BaseEnc_layer_occurs(enc, kBaLayer)) BaseEnc_remove_layer(enc, kBaLayer);
  SymbTable_remove_layer(self->st, self->ba_layer);
  self->ba_layer = nullptr;
}

BaPsl_Ba_ptr BaPsl_Ba_create(TamrixEnv_ptr env)
{
  EntryExit trace(env, "BaPsl_Ba_create", false);
  BaPsl_Ba_ptr self = new BaPsl_Ba_TAG();
  EntryExit init(env, "bapsl_ba_init", true);
  self->env = env;
  // The command checks the encodings first; absent ones stay null here.
  auto value = [env](const char *key) { return TamrixEnv_has_value(env, key) ? TamrixEnv_get_value(env, key) : nullptr; };
  self->st = static_cast<SymbTable_ptr>(value(ENV_SYMB_TABLE));
  self->bool_enc = static_cast<BoolEnc_ptr>(value(ENV_BOOL_ENCODER));
  self->bdd_enc = static_cast<BddEnc_ptr>(value(ENV_BDD_ENCODER));
  self->be_enc = static_cast<BeEnc_ptr>(value(ENV_BE_ENCODER));
  // Stays null without a BDD encoder; the checks use this manager, so they need the encoder to be
  // there.
  self->dd = self->bdd_enc != nullptr ? BddEnc_get_dd_manager(self->bdd_enc) : nullptr;
  return self;
}

void BaPsl_Ba_destroy(BaPsl_Ba_ptr self)
{
  if (self == nullptr) return;
  // Copied out because the two trace objects log their exit at the end of the scope, after self
  // has been deleted.
  TamrixEnv_ptr env = self->env;
  EntryExit trace(env, "BaPsl_Ba_destroy", false);
  EntryExit deinit(env, "bapsl_ba_deinit", true);
  bapsl_ba_remove_ba_layer(self);
  NodeMgr_ptr nodes = nodes_of(env);
  free_list(nodes, self->sat_list);
  free_list(nodes, self->theory_list);
  delete self;
}

void BaPsl_Ba_set_psl_prop(BaPsl_Ba_ptr self, Prop_ptr property)
{
  EntryExit trace(self->env, "BaPsl_Ba_set_psl_prop", false);
  NodeMgr_ptr nodes = nodes_of(self->env);
  self->property = property;
  // A new property starts from the negated form again, so a quantifier chosen earlier does not
  // carry over.
  self->path_quantifier = 1;
  node_ptr e = Prop_get_expr(property);
  node_ptr context = nullptr, f = e;
  if (e != nullptr && node_get_type(e) == CONTEXT) {
    context = car(e);
    f = cdr(e);
  }
  // CONTEXT(m, p) becomes CONTEXT(m, NOT p). A property without a context still gets the wrapper,
  // with a null context, so later code can take car and cdr of the formula without a test.
  self->formula = NodeMgr_find_node(nodes, CONTEXT, context, NodeMgr_find_node(nodes, NOT, f, nullptr));
}

void BaPsl_Ba_set_path_quantifier(BaPsl_Ba_ptr self, int q)
{
  EntryExit trace(self->env, "BaPsl_Ba_set_path_quantifier", false);
  // With no formula yet there is nothing to rewrite, and for an unchanged value a rewrite would
  // strip or add a negation too many.
  if (q == self->path_quantifier || self->formula == nullptr) {
    self->path_quantifier = q;
    return;
  }
  NodeMgr_ptr nodes = nodes_of(self->env);
  node_ptr g = cdr(self->formula);
  // From 1 to 0 the body NOT p gives back p through car; from 0 to 1 the negation is put on again.
  node_ptr body = self->path_quantifier == 1 ? car(g) : NodeMgr_find_node(nodes, NOT, g, nullptr);
  self->formula = NodeMgr_find_node(nodes, CONTEXT, car(self->formula), body);
  self->path_quantifier = q;
}

// Plus one per cent, rounded up, in unsigned 32-bit arithmetic.
static uint32_t with_margin(uint32_t seconds) { return (seconds * 101u + 99u) / 100u; }

// Stores the limit with its margin: 10 seconds become (1010 + 99) / 100 = 11, and 100 become 101.
// Zero gives 99 / 100 = 0, so an unset limit stays unset.
void BaPsl_Ba_set_construction_timeout(BaPsl_Ba_ptr self, uint32_t seconds)
{
  self->construction_timeout = with_margin(seconds);
}
void BaPsl_Ba_set_search_timeout(BaPsl_Ba_ptr self, uint32_t seconds) { self->search_timeout = with_margin(seconds); }
void BaPsl_Ba_set_timeouts(BaPsl_Ba_ptr self, uint32_t construction, uint32_t search)
{
  BaPsl_Ba_set_construction_timeout(self, construction);
  BaPsl_Ba_set_search_timeout(self, search);
}
uint32_t BaPsl_Ba_get_construction_timeout(const BaPsl_Ba_ptr self) { return self->construction_timeout; }
uint32_t BaPsl_Ba_get_search_timeout(const BaPsl_Ba_ptr self) { return self->search_timeout; }

node_ptr BaPsl_Ba_get_formula(const BaPsl_Ba_ptr self) { return self->formula; }
node_ptr BaPsl_Ba_get_ba_formula(const BaPsl_Ba_ptr self) { return self->ba_formula; }

static node_ptr as_list(BaPsl_Ba_ptr self, const std::vector<node_ptr> &atoms, node_ptr *cache)
{
  NodeMgr_ptr nodes = nodes_of(self->env);
  // Frees the list returned by the previous call of the same getter, so callers must not keep it
  // across calls.
  free_list(nodes, *cache);
  node_ptr l = nullptr;
  // Cons puts elements in front, so walking backwards gives a list in order of creation.
  for (auto it = atoms.rbegin(); it != atoms.rend(); ++it) l = NodeMgr_cons(nodes, *it, l);
  *cache = l;
  return l;
}
// The const applies to the pointer and not to the object behind it, which is why the cached list
// can be replaced here.
node_ptr BaPsl_Ba_get_ba_sat_atoms(const BaPsl_Ba_ptr self) { return as_list(self, self->sat_atoms, &self->sat_list); }
node_ptr BaPsl_Ba_get_ba_theory_atoms(const BaPsl_Ba_ptr self)
{
  return as_list(self, self->theory_atoms, &self->theory_list);
}
node_ptr BaPsl_Ba_atom_expr(const BaPsl_Ba_ptr self, node_ptr atom)
{
  // Uses find rather than the index operator, which would add an empty entry for an unknown atom.
  // The result is null for a node that is not an atom.
  auto it = self->map_atom_expr.find(atom);
  return it == self->map_atom_expr.end() ? nullptr : it->second;
}
node_ptr BaPsl_Ba_expr_atom(const BaPsl_Ba_ptr self, node_ptr expr)
{
  auto it = self->map_expr_atom.find(expr);
  return it == self->map_expr_atom.end() ? nullptr : it->second;
}

// ---- Abstraction -------------------------------------------------------------------

static bool is_atomic_op(int t)
{
  // These are taken whole: for x = 3 the comparison becomes the atom, and its operands are looked
  // at only to see whether they are constant.
  switch (t) {
    case FALSE: case TRUE: case ARRAY: case ATOM: case DOT: case BIT: case EQUAL: case NOTEQUAL:
    case PSL_OP_EQUALS: case LT: case GT: case LE: case GE: case SETIN:
      return true;
    default:
      return false;
  }
}

static bool is_temporal_op(int t)
{
  switch (t) {
    case X: case G: case F: case U:
    case PSL_OP_ALWAYS: case PSL_OP_NEVER: case PSL_OP_EVENTUALLY_S: case PSL_OP_X_S: case PSL_OP_X:
    case PSL_OP_WEAK_UNTIL: case PSL_OP_ABORT: case PSL_IMPL_OVERLAP: case PSL_IMPL_NEXT: case PSL_SERE_BLOCK:
      return true;
    // The two range tests rely on the numeric order of the parser's PSL tokens, so renumbering
    // those tokens changes what counts as temporal.
    default:
      // within and whilenot, the next forms, before and until.
      return (t >= PSL_OP_WITHIN_S && t <= PSL_OP_WHILENOT_INC) || (t >= PSL_OP_NEXT_EVENT_ALL_S && t <= PSL_OP_UNTIL_INC);
  }
}

// Constants, comparisons and arithmetic over constants; any other operator
// (a word constant, a case expression) makes the proposition non-constant,
// so it gets an atom of its own, which is always sound.
static bool bapsl_ba_is_primitive_const(TamrixEnv_ptr env, node_ptr p)
{
  EntryExit trace(env, "bapsl_ba_is_primitive_const", true);
  std::vector<node_ptr> todo{p};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    // A missing operand counts as not constant, so the expression gets an atom.
    if (n == nullptr) return false;
    switch (node_get_type(n)) {
      // With these leaves 2 + 1 = 3 is constant and stays in the abstraction as it is, while x = 3
      // meets a name and is refused by the default case.
      case TRUE: case FALSE: case NUMBER: case NUMBER_REAL:
        break;
      case EQUAL: case NOTEQUAL: case PSL_OP_EQUALS: case LT: case GT: case LE: case GE: case SETIN:
      case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE:
        todo.push_back(car(n));
        todo.push_back(cdr(n));
        break;
      default:
        return false;
    }
  }
  return true;
}

static node_ptr bapsl_ba_make_atom(BaPsl_Ba_ptr self, AtomKind kind)
{
  EntryExit trace(self->env, "bapsl_ba_make_atom", true);
  // Five digits name 100000 atoms; more would repeat names.
  if (self->atom_counter > 99999u)
    ErrorMgr_rpterr(errors_of(self->env), "check_pslspec_ba: more than 100000 atoms in one abstraction\n");
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%05u", self->atom_counter);
  // The counter is shared by both kinds: a first SAT atom is __BAPSL_BA__SAT00000, and a theory
  // atom made next is __BAPSL_BA__THEORY00001.
  std::string name = std::string("__BAPSL_BA__") + bapsl_ba_atom_qualifiers[kind] + digits;
  ++self->atom_counter;
  return sym_intern(self->env, name.c_str());
}

static node_ptr bapsl_ba_replace_expr_with_atom(BaPsl_Ba_ptr self, node_ptr expr, AtomKind kind)
{
  // Equal subformulas must share an atom, or the link between them is lost. With it, G p & !(G p)
  // becomes a & !a, whose BDD is false, and no model check is needed.
  auto it = self->map_expr_atom.find(expr);
  if (it != self->map_expr_atom.end()) return it->second;
  EntryExit trace(self->env, "bapsl_ba_fresh_atom", true);
  node_ptr atom = bapsl_ba_make_atom(self, kind);
  (kind == ATOM_SAT ? self->sat_atoms : self->theory_atoms).push_back(atom);
  self->map_expr_atom[expr] = atom;
  self->map_atom_expr[atom] = expr;
  return atom;
}

// abs(p), iteratively: connectives are walked with an explicit stack so
// that a long chain of conjunctions does not exhaust the call stack.
static node_ptr bapsl_generate_ba(BaPsl_Ba_ptr self, node_ptr root)
{
  TamrixEnv_ptr env = self->env;
  NodeMgr_ptr nodes = nodes_of(env);
  // Results by node, so a subformula that occurs in several places is translated once.
  std::unordered_map<node_ptr, node_ptr> done;
  struct Frame {
    node_ptr n;
    bool expanded;
  };
  // A connective is visited twice: the first visit pushes its operands, and the second, with
  // expanded set, combines their results.
  std::vector<Frame> stack{{root, false}};
  auto unary = [](int t) { return t == NOT || t == PSL_OP_BITWISE_NOT; };
  auto binary = [](int t) {
    return t == IMPLIES || t == IFF || t == OR || t == XOR || t == AND || t == PSL_OP_WORD_OR || t == PSL_OP_HAT;
  };
  while (!stack.empty()) {
    // Taken by value, because pushing operands can move the vector's storage and leave a reference
    // dangling.
    Frame fr = stack.back();
    node_ptr p = fr.n;
    // A node can be on the stack twice, as in p & p, and may have been finished in the meantime.
    if (done.count(p)) {
      stack.pop_back();
      continue;
    }
    const int t = p == nullptr ? -1 : node_get_type(p);
    if (p != nullptr && is_atomic_op(t)) {
      EntryExit c(env, "bapsl_ba_is_primitive_sat", true);
      done[p] = bapsl_ba_is_primitive_const(env, p) ? p : bapsl_ba_replace_expr_with_atom(self, p, ATOM_SAT);
      stack.pop_back();
      continue;
    }
    // The operands of a temporal operator are not visited: G (p & q) becomes one theory atom.
    if (p != nullptr && is_temporal_op(t)) {
      EntryExit c(env, "bapsl_ba_is_primitive_theory", true);
      done[p] = bapsl_ba_replace_expr_with_atom(self, p, ATOM_THEORY);
      stack.pop_back();
      continue;
    }
    if (p != nullptr && (unary(t) || binary(t))) {
      if (!fr.expanded) {
        EntryExit c(env, "bapsl_ba_is_compound", true);
        stack.back().expanded = true;
        stack.push_back({car(p), false});
        if (binary(t)) stack.push_back({cdr(p), false});
        continue;
      }
      // The BDD encoder reads the core connectives; ~, word or and ^ are
      // the same functions on Booleans.
      int op = t == PSL_OP_BITWISE_NOT ? NOT : t == PSL_OP_WORD_OR ? OR : t == PSL_OP_HAT ? XOR : t;
      // Both operands have been pushed above this frame, so their results are ready when it comes
      // up again.
      node_ptr l = done[car(p)];
      node_ptr r = unary(t) ? cdr(p) : done[cdr(p)];
      done[p] = NodeMgr_find_node(nodes, op, l, r);
      stack.pop_back();
      continue;
    }
    // Tested after the connectives, because a & b is propositional too and would otherwise become
    // one atom instead of two joined by AND.
    if (p != nullptr && PslNode_is_propositional(p)) {
      // Other Boolean propositions (casts, case expressions, bit
      // selections) are atomic too: an atom of their own is sound.
      done[p] = bapsl_ba_replace_expr_with_atom(self, p, ATOM_SAT);
      stack.pop_back();
      continue;
    }
    // No other case applies. The text is copied to a string so that the C buffer can be released
    // before the error is raised. The frame is still on the stack, so the loop relies on that call
    // not returning.
    char *text = p == nullptr ? nullptr : sprint_node(printer_of(env), p);
    std::string shown = text != nullptr ? text : "(none)";
    std::free(text);
    ErrorMgr_internal_error(errors_of(env), "bapsl_generate_ba_recur: encountered unexpected expr\n%s\n",
                            shown.c_str());
  }
  return done[root];
}

static void bapsl_ba_create_ba_layer_declare_vars(BaPsl_Ba_ptr self, node_ptr context)
{
  EntryExit trace(self->env, "bapsl_ba_create_ba_layer_declare_vars", true);
  NodeMgr_ptr nodes = nodes_of(self->env);
  // The atoms need real variables, since the BDD and the SAT encodings can only work with declared
  // symbols.
  self->ba_layer = SymbTable_create_layer(self->st, kBaLayer, SYMB_LAYER_POS_BOTTOM);
  for (const auto *list : {&self->sat_atoms, &self->theory_atoms})
    for (node_ptr atom : *list)
      SymbLayer_declare_state_var(self->ba_layer, NodeMgr_find_node(nodes, DOT, context, atom),
                                  SymbType_create(self->env, SYMB_TYPE_BOOLEAN, nullptr));
  // The Boolean encoder comes first because the BDD and SAT encoders build on its encoding; the
  // SAT encoder may be absent.
  BaseEnc_commit_layer(BASE_ENC(self->bool_enc), kBaLayer);
  BaseEnc_commit_layer(BASE_ENC(self->bdd_enc), kBaLayer);
  if (self->be_enc != nullptr) BaseEnc_commit_layer(BASE_ENC(self->be_enc), kBaLayer);
}

void BaPsl_Ba_generate_ba(BaPsl_Ba_ptr self)
{
  TamrixEnv_ptr env = self->env;
  EntryExit trace(env, "BaPsl_Ba_generate_ba", false);
  NodeMgr_ptr nodes = nodes_of(env);
  node_ptr context = car(self->formula);
  // Translates first and declares afterwards, since the atoms are known only once the whole
  // formula has been walked.
  self->ba_formula = NodeMgr_find_node(nodes, CONTEXT, context, bapsl_generate_ba(self, cdr(self->formula)));
  bapsl_ba_create_ba_layer_declare_vars(self, context);
  if (!verbose_ge(env, 1)) return;
  direct(env, 1, "\n\nThe formula:\n\n");
  direct_node(env, 1, self->formula);
  direct(env, 1, "\n\nhas been abstracted to:\n\n");
  direct_node(env, 1, self->ba_formula);
  direct(env, 1, "\n\n\nThe correspondence between ba variables and subformulas is as follows:\n\n");
  for (const auto *list : {&self->sat_atoms, &self->theory_atoms})
    for (node_ptr atom : *list) {
      direct_node(env, 1, atom);
      direct(env, 1, " := ");
      direct_node(env, 1, self->map_atom_expr[atom]);
      direct(env, 1, "\n\n");
    }
  FILE *log = Logger_get_stream(logger_of(env));
  std::fprintf(log, "There are %d ba SAT variables.\n\n", static_cast<int>(self->sat_atoms.size()));
  std::fprintf(log, "There are %d ba theory variables.\n\n", static_cast<int>(self->theory_atoms.size()));
  std::fputs("\n", log);
}

// ---- From implicant to PSL -----------------------------------------------------------

static std::vector<BaPslPair> bapsl_ba_convert_pi_bdd_to_listpairs(BaPsl_Ba_ptr self, bdd_ptr cube)
{
  EntryExit trace(self->env, "bapsl_ba_convert_pi_bdd_to_listpairs", true);
  NodeMgr_ptr nodes = nodes_of(self->env);
  node_ptr context = car(self->formula);
  std::vector<BaPslPair> pairs;
  for (const auto *list : {&self->sat_atoms, &self->theory_atoms})
    for (node_ptr atom : *list) {
      bdd_ptr v = BddEnc_expr_to_bdd(self->bdd_enc, NodeMgr_find_node(nodes, DOT, context, atom), nullptr);
      bdd_ptr nv = bdd_not(self->dd, v);
      // A cube below v contains the literal v, and a cube below its negation contains the negated
      // literal. If neither holds, the implicant leaves the atom open and no pair is made. For a &
      // !c over a, b, c the result is (c, 0), (a, 1).
      if (bdd_leq(self->dd, cube, v)) pairs.push_back({atom, 1});
      else if (bdd_leq(self->dd, cube, nv)) pairs.push_back({atom, 0});
      bdd_free(self->dd, nv);
      bdd_free(self->dd, v);
    }
  // Each new pair goes in front.
  return std::vector<BaPslPair>(pairs.rbegin(), pairs.rend());
}

static node_ptr bapsl_ba_convert_pi_listpairs_to_pslnode(BaPsl_Ba_ptr self, const std::vector<BaPslPair> &pairs,
                                                         bool feedback)
{
  EntryExit trace(self->env, "bapsl_ba_convert_pi_listpairs_to_pslnode", true);
  NodeMgr_ptr nodes = nodes_of(self->env);
  node_ptr conj = nullptr;
  for (const BaPslPair &pr : pairs) {
    node_ptr sub = self->map_atom_expr[pr.atom];
    node_ptr lit = pr.value ? sub : NodeMgr_find_node(nodes, NOT, sub, nullptr);
    // With feedback the literals become implications: a true atom a for G p gives a -> G p, and a
    // false atom c for F q gives !c -> !(F q). The atoms then stay in the formula, and the answer
    // also tells which atom values have fair paths.
    if (feedback) {
      node_ptr a = pr.value ? pr.atom : NodeMgr_find_node(nodes, NOT, pr.atom, nullptr);
      lit = NodeMgr_find_node(nodes, IMPLIES, a, lit);
    }
    // Each literal goes in front, so the reversed pairs (c, 0), (a, 1) end up as A & !C, in order
    // of creation again.
    conj = conj == nullptr ? lit : NodeMgr_find_node(nodes, AND, lit, conj);
  }
  // No pairs means no constraint. The callers for the TRUE formula rely on this.
  if (conj == nullptr) conj = NodeMgr_find_node(nodes, TRUE, nullptr, nullptr);
  return NodeMgr_find_node(nodes, CONTEXT, car(self->formula), conj);
}

static void bapsl_ba_print_ba_listpairs(BaPsl_Ba_ptr self, const std::vector<BaPslPair> &pairs)
{
  EntryExit trace(self->env, "bapsl_ba_print_ba_listpairs", true);
  StreamMgr_ptr streams = streams_of(self->env);
  FILE *err = StreamMgr_get_error_stream(streams);
  for (const BaPslPair &pr : pairs) {
    if (pr.value == 0) std::fputs("-", err);
    print_node(printer_of(self->env), err, pr.atom);
    std::fputs(", ", err);
  }
}

// The model variables a PSL form reads: its identifiers resolved in the
// context, the atoms' variables left out.
static int bapsl_ba_get_vars_pi(BaPsl_Ba_ptr self, node_ptr form)
{
  EntryExit trace(self->env, "bapsl_ba_get_vars_pi", true);
  NodeMgr_ptr nodes = nodes_of(self->env);
  node_ptr context = car(form);
  std::unordered_map<node_ptr, bool> seen, vars;
  std::vector<node_ptr> todo{cdr(form)};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    // Subformulas can be shared, so visited nodes are skipped rather than counted or walked again.
    if (n == nullptr || seen.count(n)) continue;
    seen[n] = true;
    const int t = node_get_type(n);
    if (t == NUMBER || t == TRUE || t == FALSE) continue;
    // A plain name is looked up within the context, while a dotted or indexed name is taken as it
    // stands; none of them is walked further.
    if (t == ATOM || t == DOT || t == ARRAY) {
      node_ptr name = t == ATOM ? NodeMgr_find_node(nodes, DOT, context, n) : n;
      if (!BaPsl_Ba_atom_expr(self, t == ATOM ? n : nullptr) && SymbTable_is_symbol_var(self->st, name))
        vars[name] = true;
      continue;
    }
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return static_cast<int>(vars.size());
}

// ---- The check -----------------------------------------------------------------------------

namespace {

// Puts the saved options back on each return from a check. A null pointer means that nothing was
// changed and nothing has to be restored.
struct ElfwdGuard {
  TamrixEnv_ptr env;
  Bdd_elfwd_SavedOptions_ptr saved = nullptr;
  ~ElfwdGuard()
  {
    if (saved != nullptr) Bdd_elfwd_restore_options(env, BDD_ELFWD_OPT_ALL, saved);
  }
};

bool no_compassion(TamrixEnv_ptr env)
{
  if (!TamrixEnv_has_value(env, ENV_FLAT_HIERARCHY)) return true;
  return FlatHierarchy_get_compassion(FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY))) == nullptr;
}

// Acts under the same conditions that the command tests before refusing feedback: BDDs in use, no
// compassion and this algorithm selected.
void set_elfwd(TamrixEnv_ptr env, bool use_bdd, ElfwdGuard &g)
{
  if (use_bdd && no_compassion(env) && get_oreg_justice_emptiness_bdd_algorithm(opts_of(env)) == 1)
    g.saved = Bdd_elfwd_check_set_and_save_options(env, BDD_ELFWD_OPT_ALL);
}

// Owns one reference to a BDD and frees it at the end of the scope. Copying is deleted because two
// owners would free the same reference twice.
struct BddHold {
  DDMgr_ptr dd;
  bdd_ptr b;
  BddHold(DDMgr_ptr d, bdd_ptr x) : dd(d), b(x) {}
  ~BddHold()
  {
    if (b != nullptr) bdd_free(dd, b);
  }
  BddHold(const BddHold &) = delete;
  BddHold &operator=(const BddHold &) = delete;
  // Frees the old value before taking the new one, so the argument has to be a fresh reference.
  // B.reset(bdd_forsome(dd, B.b, ...)) works because the argument is computed before the call.
  void reset(bdd_ptr x)
  {
    if (b != nullptr) bdd_free(dd, b);
    b = x;
  }
};

void undecided_message(TamrixEnv_ptr env)
{
  StreamMgr_print_error(streams_of(env), "check_pslspec_ba: the property could not be decided\n");
}

// Whether some fair path starts in an initial state: 1 yes, 0 no, -1 not
// decided. By the BDD machine's fair states when it is built and has no
// compassion, else by the fair-state computation on the formula TRUE.
int model_has_fair_path(BaPsl_Ba_ptr self, bool use_bdd, BaPslFlags flags)
{
  TamrixEnv_ptr env = self->env;
  DDMgr_ptr dd = self->dd;
  BddFsm_ptr fsm = TamrixEnv_has_value(env, ENV_BDD_FSM) ? BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM)) : nullptr;
  if (fsm != nullptr && FairnessList_is_empty(FAIRNESS_LIST(BddFsm_get_compassion(fsm)))) {
    BddHold init(dd, BddFsm_get_init(fsm));
    BddHold fair(dd, BddFsm_get_fair_states(fsm));
    // Replaces fair.b in place, so the holder's own pointer is passed and the holder then frees
    // the new value.
    bdd_and_accumulate(dd, &fair.b, init.b);
    return bdd_is_false(dd, fair.b) ? 0 : 1;
  }
  // An empty list of pairs turns into the formula TRUE in the property's context.
  const std::vector<BaPslPair> none;
  node_ptr form = bapsl_ba_convert_pi_listpairs_to_pslnode(self, none, false);
  BaPslFairResult r = bapsl_ba_fair_states(env, self->construction_timeout, self->search_timeout, form, use_bdd,
                                           &none, nullptr, false, flags, kMaxBound, self->bdd_enc, self->ba_layer);
  if (r.status != BAPSL_FAIR_DECIDED) {
    if (r.status != BAPSL_FAIR_TIMEOUT && r.status != BAPSL_FAIR_REFUSED && r.status != BAPSL_FAIR_STOPPED) undecided_message(env);
    // The caller owns the result set whatever the status, so it is released on the failing path as
    // well.
    if (r.fair != nullptr) bdd_free(dd, r.fair);
    return -1;
  }
  const bool empty = bdd_is_false(dd, r.fair);
  bdd_free(dd, r.fair);
  return empty ? 0 : 1;
}

}  // namespace

BaPslVerdict BaPsl_Ba_check(BaPsl_Ba_ptr self, bool use_bdd, bool feedback, bool tacas07, bool not_monolithic,
                            bool ltl2smv4psl, bool automata_library)
{
  TamrixEnv_ptr env = self->env;
  EntryExit trace(env, "BaPsl_Ba_check", false);
  DDMgr_ptr dd = self->dd;
  NodeMgr_ptr nodes = nodes_of(env);
  // Declared before the BDD holders, so the options are restored after the holders have been
  // released.
  ElfwdGuard elfwd{env};
  set_elfwd(env, use_bdd, elfwd);
  const BaPslFlags flags{tacas07, not_monolithic, ltl2smv4psl, automata_library};

  BddHold B(dd, BddEnc_expr_to_bdd(self->bdd_enc, cdr(self->ba_formula), car(self->ba_formula)));
  SymbLayer_ptr model = SymbTable_get_layer(self->st, MODEL_LAYER_NAME);
  // Cube of the model's variables, used with feedback to quantify them away and leave a set over
  // the atoms. Without a model layer the cube is TRUE and nothing is quantified.
  BddHold C(dd, model != nullptr ? BddEnc_get_layer_vars_cube(self->bdd_enc, model, 15) : bdd_true(dd));
  // Minterms are counted over the atoms: a | b with two atoms has 3.
  const int N = static_cast<int>(self->sat_atoms.size() + self->theory_atoms.size());
  int total_pis = 0;
  double total = 0, remaining = 0;
  if (verbose_ge(env, 1)) {
    if (verbose_ge(env, 3)) {
      // The full cover is computed for the log message alone, then released; the search finds its
      // implicants one by one.
      array_t *primes = bdd_compute_primes(dd, B.b);
      total_pis = array_size(primes);
      for (int i = 0; i < array_size(primes); ++i) bdd_free(dd, array_fetch(bdd_ptr, primes, i));
      array_free(primes);
      std::fprintf(Logger_get_stream(logger_of(env)),
                   "The Boolean abstraction is covered by %d prime implicant(s).\n\n", total_pis);
    }
    total = bdd_count_minterm(dd, B.b, N);
    remaining = total;
    std::fprintf(Logger_get_stream(logger_of(env)), "The Boolean abstraction is covered by %f minterm(s).\n\n",
                 total);
  }

  bool satisfiable = false;
  // Stays at -1 until the first round has ended, so the log reports the implicants of that round
  // and later rounds do not change the number.
  int looked = -1;
  // Captures by reference and so reports the counts as they stand at the call. With total 4 and
  // remaining 1 it prints 3 covered, 75 per cent.
  auto finish = [&](bool sat) {
    if (verbose_ge(env, 1)) {
      FILE *log = Logger_get_stream(logger_of(env));
      std::fprintf(log, "The search stopped with %f remaining minterm(s).\n", remaining);
      std::fprintf(log, "The search covered %f minterm(s).\n", total - remaining);
      std::fprintf(log, "The search covered %f %% of all minterm(s).\n\n",
                   total > 0 ? 100.0 * (total - remaining) / total : 0.0);
    }
    const char *word = sat ? "satisfiable" : "unsatisfiable";
    const int n = looked < 0 ? 0 : looked;
    if (verbose_ge(env, 3))
      BaPsl_Log(env, 0, "The formula is %s after looking at %d out of originally %d prime implicants.\n\n\n", word,
                n, total_pis);
    else if (verbose_ge(env, 1))
      BaPsl_Log(env, 0, "The formula is %s after looking at %d prime implicants.\n\n\n", word, n);
    else
      BaPsl_Log(env, 0, "The formula is %s.\n\n\n", word);
    StreamMgr_flush_streams(streams_of(env));
    return sat ? BAPSL_SAT : BAPSL_UNSAT;
  };

  if (bdd_is_true(dd, B.b)) {
    BaPsl_Log(env, 1, "The formula is equivalent to TRUE.\n\n\n");
    // TRUE holds on every path, but the model may have no fair one (no
    // initial state, JUSTICE FALSE): then TRUE is unsatisfiable.
    const int fair = model_has_fair_path(self, use_bdd, flags);
    if (fair < 0) return BAPSL_UNDECIDED;
    // No implicant was examined, which the closing message then reports as 0.
    looked = 0;
    return finish(fair == 1);
  }
  if (bdd_is_false(dd, B.b)) {
    BaPsl_Log(env, 1, "The formula is equivalent to FALSE.\n\n\n");
    looked = 0;
    return finish(false);
  }

  // Essentials: the literals every implicant shares, checked once.
  BddHold E(dd, bdd_compute_essentials(dd, B.b));
  // Starts as TRUE, so it can be joined to each implicant below even when there are no essentials.
  node_ptr essentials = NodeMgr_find_node(nodes, CONTEXT, nullptr, NodeMgr_find_node(nodes, TRUE, nullptr, nullptr));
  if (!bdd_is_true(dd, E.b)) {
    std::vector<BaPslPair> pairs = bapsl_ba_convert_pi_bdd_to_listpairs(self, E.b);
    node_ptr form = bapsl_ba_convert_pi_listpairs_to_pslnode(self, pairs, false);
    // Runs with the largest bound and without feedback, since this question is asked once and is
    // not taken up again in a later round.
    BaPslFairResult r = bapsl_ba_fair_states(self->env, self->construction_timeout,
                                             self->search_timeout, form, use_bdd, &pairs, nullptr, false, flags,
                                             kMaxBound, self->bdd_enc, self->ba_layer);
    if (r.status != BAPSL_FAIR_DECIDED) {
      if (r.status != BAPSL_FAIR_TIMEOUT && r.status != BAPSL_FAIR_REFUSED && r.status != BAPSL_FAIR_STOPPED) undecided_message(env);
      if (r.fair != nullptr) bdd_free(dd, r.fair);
      return BAPSL_UNDECIDED;
    }
    const bool empty = bdd_is_false(dd, r.fair);
    bdd_free(dd, r.fair);
    // Each implicant contains these literals, so if they have no fair path together, no implicant
    // has one.
    if (empty) {
      BaPsl_Log(env, 2, "The essentials are unsatisfiable.\n\n\n");
      looked = 0;
      return finish(false);
    }
    BaPsl_Log(env, 2, "The essentials are satisfiable.\n\n\n");
    BddHold evars(dd, bdd_support(dd, E.b));
    // Quantifies the essential atoms away: a & (b | c) has the essential a and leaves b | c, whose
    // implicants are joined with a again before each query.
    B.reset(bdd_forsome(dd, B.b, evars.b));
    essentials = form;
    // The abstraction is the essentials' cube alone: its one implicant,
    // TRUE, would ask again what was just decided (for a single atom, a
    // second fixpoint as costly as the first).
    if (bdd_is_true(dd, B.b)) {
      BaPsl_Log(env, 2, "The prime implicant 1 is the essentials, satisfiable.\n\n\n");
      looked = 1;
      return finish(true);
    }
  }

  // All holds the assignments not yet refuted in any round; Current holds those still to be looked
  // at in this round. B itself does not change during the search.
  BddHold All(dd, bdd_dup(B.b));
  BddHold Current(dd, nullptr);
  int k = 5;
  int round = 0;
  FILE *log = Logger_get_stream(logger_of(env));
  auto count = [&](const char *what, bdd_ptr f, bool current) {
    if (!verbose_ge(env, 2)) return;
    const double c = bdd_count_minterm(dd, f, N);
    std::fprintf(log, what, c);
    // Current is refilled at the start of a round, so the smallest count seen is kept and the
    // reported progress does not go backwards.
    if (current && c < remaining) remaining = c;
  };
  while (!bdd_is_false(dd, All.b)) {
    ++round;
    // The bounds run 11, 23, 47 and so on. The comparison comes before the doubling, so 2 * k + 1
    // cannot overflow: the largest k that is still doubled is 1073741823, which gives exactly
    // kMaxBound.
    k = k > (kMaxBound - 1) / 2 ? kMaxBound : 2 * k + 1;
    Current.reset(bdd_dup(All.b));
    BaPsl_Log(env, 2, "\n\nEntering round %d with maximum k=%d.\n\n", round, k);
    int i = 0;
    int round_k = k;
    while (!bdd_is_false(dd, Current.b)) {
      ++i;
      BddHold P(dd, bdd_compute_prime_low(dd, B.b, Current.b));
      std::vector<BaPslPair> pairs = bapsl_ba_convert_pi_bdd_to_listpairs(self, P.b);
      node_ptr pform = bapsl_ba_convert_pi_listpairs_to_pslnode(self, pairs, feedback);
      // Only the body of the essentials is used here; the context comes from the implicant, so the
      // null context of the initial TRUE does no harm.
      pform = NodeMgr_find_node(nodes, CONTEXT, car(pform), NodeMgr_find_node(nodes, AND, cdr(essentials), cdr(pform)));
      int kk = round_k;
      if (!use_bdd) {
        BddHold rest(dd, bdd_not(dd, P.b));
        bdd_and_accumulate(dd, &rest.b, All.b);
        // Nothing is left outside this implicant, so putting it off to a later round would gain
        // nothing, and it gets the largest bound at once.
        if (bdd_is_false(dd, rest.b)) {
          kk = kMaxBound;
          BaPsl_Log(env, 2, "\n\nOnly one prime implicant left. Setting maximum k=%d.\n\n", kk);
        }
      }
      if (verbose_ge(env, 2)) {
        BaPsl_Log(env, 2,
                  "Computing the set of fair states for abstract prime implicant %d in round %d with maximum "
                  "k=%d:\n\n",
                  i, round, kk);
        bapsl_ba_print_ba_listpairs(self, pairs);
        direct(env, 2, "\n\ncorresponding to concrete prime implicant:\n\n");
        direct_node(env, 2, pform);
        direct(env, 2, "\n\n");
        // The atoms are declared as variables too, so their number is subtracted to count the
        // model's own.
        std::fprintf(log, "The number of model variables in the prime implicant is %d out of %d.\n\n",
                     bapsl_ba_get_vars_pi(self, pform), static_cast<int>(SymbTable_get_vars_num(self->st)) - N);
      }
      BaPslFairResult r = bapsl_ba_fair_states(self->env, self->construction_timeout,
                                               self->search_timeout, pform, use_bdd, &pairs, P.b, feedback, flags,
                                               kk, self->bdd_enc, self->ba_layer);
      // These end the whole check: with one implicant unresolved, the formula cannot be called
      // unsatisfiable.
      if (r.status == BAPSL_FAIR_TIMEOUT || r.status == BAPSL_FAIR_REFUSED ||
          r.status == BAPSL_FAIR_STOPPED) {
        if (r.fair != nullptr) bdd_free(dd, r.fair);
        return BAPSL_UNDECIDED;
      }
      if (r.status != BAPSL_FAIR_DECIDED) {
        // Undecided within k, or a failed run: back in the next round.
        if (r.fair != nullptr) bdd_free(dd, r.fair);
        if (kk == kMaxBound) {
          // Nothing larger to try: the rounds would repeat for ever.
          undecided_message(env);
          return BAPSL_UNDECIDED;
        }
        BaPsl_Log(env, 2, "The prime implicant %d is undecided in round %d with maximum k=%d.\n\n\n", i, round, kk);
        BddHold notp(dd, bdd_not(dd, P.b));
        // Taken out of Current but left in All, so the implicant can come up again in the next
        // round with a larger bound.
        bdd_and_accumulate(dd, &Current.b, notp.b);
        continue;
      }
      // Ownership passes to the holder here; the paths above had to free the set themselves.
      BddHold fair(dd, r.fair);
      // Leaves the atom assignments for which some fair path exists.
      if (feedback) fair.reset(bdd_forsome(dd, fair.b, C.b));
      // With feedback the query consists of implications, which assignments outside the implicant
      // can satisfy as well. Only those inside P show that this implicant is satisfiable.
      BddHold R(dd, feedback ? bdd_and(dd, fair.b, P.b) : bdd_dup(fair.b));
      const bool sat = !bdd_is_false(dd, R.b);
      if (sat) {
        BaPsl_Log(env, 2, "The prime implicant %d is satisfiable in round %d with maximum k=%d.\n\n\n", i, round, kk);
        satisfiable = true;
      }
      else {
        BaPsl_Log(env, 2, "The prime implicant %d is unsatisfiable in round %d with maximum k=%d.\n\n\n", i, round,
                  kk);
        count("The number of remaining minterms in all rounds before removing the current pi is %f.\n\n", All.b, false);
        count("The number of remaining minterms in the current round before removing the current pi is %f.\n\n",
              Current.b, true);
        // Refuted in every assignment it covers, so it leaves both sets. After b fails in b | c,
        // what remains is c & !b, and the search ends once All is empty.
        BddHold notp(dd, bdd_not(dd, P.b));
        bdd_and_accumulate(dd, &Current.b, notp.b);
        bdd_and_accumulate(dd, &All.b, notp.b);
        count("The number of remaining minterms in all rounds after removing the current pi is %f.\n\n", All.b, false);
        count("The number of remaining minterms in the current round after removing the current pi is %f.\n\n",
              Current.b, true);
      }
      // Drops assignments that the answer shows to have no fair path, which can remove several
      // implicants with one query. After a satisfiable answer it runs only for the counts in the
      // log, since the loop is then left.
      if (feedback && (!sat || verbose_ge(env, 2)) && !bdd_is_false(dd, All.b)) {
        count("The number of remaining minterms in all rounds before feedback is %f.\n\n", All.b, false);
        count("The number of remaining minterms in the current round before feedback is %f.\n\n", Current.b, true);
        bdd_and_accumulate(dd, &Current.b, fair.b);
        bdd_and_accumulate(dd, &All.b, fair.b);
        count("The number of remaining minterms in all rounds after feedback is %f.\n\n", All.b, false);
        count("The number of remaining minterms in the current round after feedback is %f.\n\n", Current.b, true);
      }
      if (sat) break;
    }
    if (looked < 0) looked = i;
    BaPsl_Log(env, 2, "\n\nExiting round %d after looking at %d prime implicants.\n\n", round, i);
    if (satisfiable) break;
  }
  // Reached with satisfiable still false when All has become empty, meaning that each implicant
  // was refuted.
  return finish(satisfiable);
}

// Needs the property but not the abstraction: no pairs, no implicant and no atom layer are passed,
// and the formula goes to a single query with the largest bound.
BaPslVerdict BaPsl_Ba_check_noba(BaPsl_Ba_ptr self, bool use_bdd, bool tacas07, bool not_monolithic,
                                 bool ltl2smv4psl, bool automata_library)
{
  TamrixEnv_ptr env = self->env;
  EntryExit trace(env, "BaPsl_Ba_check_noba", false);
  ElfwdGuard elfwd{env};
  set_elfwd(env, use_bdd, elfwd);
  const BaPslFlags flags{tacas07, not_monolithic, ltl2smv4psl, automata_library};
  BaPslFairResult r = bapsl_ba_fair_states(env, self->construction_timeout, self->search_timeout,
                                           self->formula, use_bdd, nullptr, nullptr, false, flags, kMaxBound,
                                           self->bdd_enc, nullptr);
  if (r.status != BAPSL_FAIR_DECIDED) {
    if (r.status != BAPSL_FAIR_TIMEOUT && r.status != BAPSL_FAIR_REFUSED && r.status != BAPSL_FAIR_STOPPED) undecided_message(env);
    if (r.fair != nullptr) bdd_free(self->dd, r.fair);
    return BAPSL_UNDECIDED;
  }
  // A non-empty set means that some fair path satisfies the formula. This has to be read before
  // the set is freed.
  const bool sat = !bdd_is_false(self->dd, r.fair);
  bdd_free(self->dd, r.fair);
  BaPsl_Log(env, 0, "The formula is %s.\n\n\n", sat ? "satisfiable" : "unsatisfiable");
  StreamMgr_flush_streams(streams_of(env));
  return sat ? BAPSL_SAT : BAPSL_UNSAT;
}
