// Pattern properties: the compilation of each pattern kind into an LTL
// formula (chains of X steps for the bounded forms, an until-window for
// the event forms) and the printers that show the pattern as written.
#include "addons/patterns/PropPattern.h"

#include <cstring>

#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/parser/parser.h"
#include "core/prop/Prop_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

// Extends a property with the pattern it was written as. A pattern is a tree of car/cdr pairs,
// possibly wrapped in a module context; compiling walks the tree, builds the LTL formula and
// stores it in the base property, while the printers walk the same tree to show the source form. A
// property therefore gets its pattern first, is compiled next and is added to a database last.
// Without a pattern the printers fall back to those of the base property.
typedef struct PropPattern_TAG {
  struct Prop_TAG parent;
  node_ptr pattern;
} PropPattern;

namespace {

TamrixEnv_ptr env_of(const Prop_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }
MasterPrinter_ptr wff_printer(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }
ErrorMgr_ptr errmgr(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }

// Splits a stored pattern: the body is what lies under the context node, or the pattern itself if
// it has none. The compiler and the printers switch on the type of the body, so a CONTEXT node
// must be stripped first.
node_ptr pattern_body(node_ptr p) { return p != nullptr && node_get_type(p) == CONTEXT ? cdr(p) : p; }
node_ptr pattern_context(node_ptr p) { return p != nullptr && node_get_type(p) == CONTEXT ? car(p) : nullptr; }

// The base copy of Prop, taken once from a fresh property: the pattern copy
// lets it copy the Prop part (machines, shared cone) and moves that part
// into a record large enough for the pattern.
Object_CopyMethod base_copy = nullptr;

Object_ptr pattern_copy(const Object_ptr object);
void pattern_finalize(Object_ptr object, void *dummy);
void pattern_print(const Prop_ptr self, FILE *file);
void pattern_print_truncated(const Prop_ptr self, FILE *file);
void pattern_print_db_tabular(const Prop_ptr self, FILE *file);
void pattern_print_db_xml(const Prop_ptr self, FILE *file);

// The base initialiser runs first and the methods are replaced afterwards; in the other order it
// would overwrite them.
void pattern_init(PropPattern_ptr self, TamrixEnv_ptr env)
{
  prop_init(PROP(self), env);
  // The base copy method must be saved before the next lines replace it. Every pattern property
  // passes through here, so it is set before a copy can be requested.
  if (base_copy == nullptr) base_copy = OBJECT(self)->copy;
  OBJECT(self)->finalize = pattern_finalize;
  OBJECT(self)->copy = pattern_copy;
  PROP(self)->print = pattern_print;
  PROP(self)->print_truncated = pattern_print_truncated;
  PROP(self)->print_db_tabular = pattern_print_db_tabular;
  PROP(self)->print_db_xml = pattern_print_db_xml;
  self->pattern = nullptr;
}

void pattern_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  // The pattern tree is not freed: the record only points to it, and copies of the property share
  // it.
  prop_deinit(PROP(object));
  FREE(object);
}

// The base copy is only large enough for a Prop, so its bytes are moved into a full-size record.
// Afterwards just the empty shell is freed; finalizing it would release members that now belong to
// the new record.
Object_ptr pattern_copy(const Object_ptr object)
{
  Object_ptr base = base_copy(object);
  PropPattern_ptr self = ALLOC(PropPattern, 1);
  std::memcpy(static_cast<void *>(self), static_cast<const void *>(base), sizeof(struct Prop_TAG));
  FREE(base);
  self->pattern = PROP_PATTERN(object)->pattern;
  return OBJECT(self);
}

// The error report does not come back, which is why the callers need no result after their default
// case.
[[noreturn]] void unknown_kind(TamrixEnv_ptr env, int kind)
{
  ErrorMgr_rpterr(errmgr(env), "\nUnknown property pattern type: %d\n", kind);
}

// ---- Compilation ---------------------------------------------------------

struct Builder {
  TamrixEnv_ptr env;
  NodeMgr_ptr nodes;
  node_ptr mk(int type, node_ptr l, node_ptr r = nullptr) const { return NodeMgr_find_node(nodes, type, l, r); }
  node_ptr Next(node_ptr a) const { return mk(X, a); }
  node_ptr Glob(node_ptr a) const { return mk(G, a); }
  node_ptr Until(node_ptr a, node_ptr b) const { return mk(U, a, b); }
  node_ptr And(node_ptr a, node_ptr b) const { return mk(AND, a, b); }
  node_ptr Or(node_ptr a, node_ptr b) const { return mk(OR, a, b); }
  node_ptr Not(node_ptr a) const { return mk(NOT, a); }
  node_ptr Implies(node_ptr a, node_ptr b) const { return mk(IMPLIES, a, b); }

  // Accepts only a NUMBER node from 0 to PATTERN_MAX_CHAIN. The upper limit also caps the depth of
  // the formulas, since each step of a bound or delay adds a nested X.
  int bound(node_ptr n) const
  {
    if (n == nullptr || node_get_type(n) != NUMBER)
      ErrorMgr_rpterr(errmgr(env), "Property pattern bounds and delays must be integer constants\n");
    const int v = node_get_int(n);
    if (v < 0 || v > PATTERN_MAX_CHAIN)
      ErrorMgr_rpterr(errmgr(env), "Property pattern bound %d is out of the range 0..%d\n", v, PATTERN_MAX_CHAIN);
    return v;
  }
  // With times at 0 the formula is returned unchanged.
  node_ptr nexts(node_ptr r, int times) const
  {
    for (int i = 0; i < times; ++i) r = Next(r);
    return r;
  }
  // HoldChain (conjunction) or OccurChain (disjunction) of p over lo..hi.
  // A window with hi below lo holds no step: it is refused rather than
  // read as the single step lo.
  node_ptr chain(node_ptr p, node_ptr lo_n, node_ptr hi_n, bool hold) const
  {
    const int lo = bound(lo_n);
    const int hi = bound(hi_n);
    if (hi < lo)
      ErrorMgr_rpterr(errmgr(env), "Property pattern window %d..%d is empty: its upper bound is below its lower bound\n",
                      lo, hi);
    // The window is built from its last step inwards and then shifted by lo. For lo = 1 and hi = 3
    // the loop runs twice and gives p & X(p & X p), and the shift gives X(p & X(p & X p)): p at
    // steps 1, 2 and 3. With lo equal to hi only the shifted p remains.
    node_ptr r = p;
    for (int i = 0; i < hi - lo; ++i) r = hold ? And(p, Next(r)) : Or(p, Next(r));
    return nexts(r, lo);
  }
  node_ptr window(node_ptr q, node_ptr e1, node_ptr g) const
  {
    // Whenever q holds, g must hold at the first e1 from that step on, where an e1 in the same
    // step as q counts. The last part accepts paths on which e1 never comes, because a plain until
    // would demand it.
    return Glob(Implies(q, Or(Until(Not(e1), And(e1, g)), Glob(Not(e1)))));
  }
};

node_ptr compile(TamrixEnv_ptr env, node_ptr pattern)
{
  // Expects the pattern without its context. The tree is (P : (low : high)), or ((P : Q) : (low :
  // high)) for the kinds with a condition, and the printers rely on the same layout.
  const Builder b{env, nodes_of(env)};
  const int kind = node_get_type(pattern);
  switch (kind) {
    case INITIALLY_HOLDS:
    case INITIALLY_OCCURS:
      return b.chain(car(pattern), car(cdr(pattern)), cdr(cdr(pattern)), kind == INITIALLY_HOLDS);
    case INITIALLY_HOLDS_AFTER:
    case INITIALLY_OCCURS_AFTER:
      // There is no G around this implication, so Q is tested at the initial step only and the
      // window is counted from there.
      return b.Implies(cdr(car(pattern)),
                       b.chain(car(car(pattern)), car(cdr(pattern)), cdr(cdr(pattern)), kind == INITIALLY_HOLDS_AFTER));
    case ALWAYS_HOLDS_AFTER:
    case ALWAYS_OCCURS_AFTER: {
      node_ptr p = car(car(pattern));
      node_ptr q = cdr(car(pattern));
      node_ptr a = car(cdr(pattern));
      node_ptr e = cdr(cdr(pattern));
      const bool hold = kind == ALWAYS_HOLDS_AFTER;
      // Two numbers make a window of steps relative to Q. The G repeats the demand at every step
      // where Q holds, unlike the INITIALLY kinds.
      if (node_get_type(a) == NUMBER && node_get_type(e) == NUMBER) return b.Glob(b.Implies(q, b.chain(p, a, e, hold)));
      const bool delayed = node_get_type(a) == DELAY_EVENT;
      // The test compares two booleans, so it fires when exactly one of the two events is delayed.
      if (delayed != (node_get_type(e) == DELAY_EVENT))
        ErrorMgr_rpterr(errmgr(env), "\nProperty pattern with one delayed event: both events or neither must be "
                                     "DELAY_EVENT(E,t)\n");
      if (delayed) {
        if (!hold)
          ErrorMgr_rpterr(errmgr(env), "\nALWAYS_OCCURS_AFTER pattern with delayed events DC(E,t) are not yet supported\n");
        // The window starts t1 steps after E1 and ends t2 steps after the
        // first E2 from its start, that step excluded: with both delays 0
        // it is the window of the plain events.
        const int t1 = b.bound(cdr(a));
        const int t2 = b.bound(cdr(e));
        node_ptr end = car(e);
        // For t2 = 3 the loop runs twice and m becomes p & X(p & X p), which asks for p at the
        // step of E2 and the two after it. For t2 = 0 the end is E2 alone and p is not required at
        // that step.
        if (t2 > 0) {
          node_ptr m = p;
          for (int i = 1; i < t2; ++i) m = b.And(p, b.Next(m));
          end = b.And(end, m);
        }
        // P must hold at the first step of the window even if E2 comes right there. If E2 never
        // comes, P has to hold forever. The delay t1 then moves this whole demand t1 steps past
        // E1.
        node_ptr g0 = b.And(p, b.Or(b.Until(p, end), b.Glob(p)));
        return b.window(q, car(a), b.nexts(g0, t1));
      }
      // HOLDS: P from E1 up to E2. OCCURS: P at some step from E1 up to and
      // including E2, or E2 never comes (the event sibling of OccurChain).
      node_ptr g = hold ? b.And(p, b.Or(b.Until(b.And(p, b.Not(e)), e), b.Glob(b.And(p, b.Not(e)))))
                        : b.Or(b.Until(b.Not(e), p), b.Glob(b.Not(e)));
      return b.window(q, a, g);
    }
    default: unknown_kind(env, kind);
  }
}

// ---- Printing ------------------------------------------------------------

void pattern_print(const Prop_ptr self, FILE *file)
{
  node_ptr stored = PROP_PATTERN(self)->pattern;
  // A property made without a pattern prints as an ordinary one.
  if (stored == nullptr) {
    prop_print(self, file);
    return;
  }
  TamrixEnv_ptr env = env_of(self);
  MasterPrinter_ptr wff = wff_printer(env);
  node_ptr p = pattern_body(stored);
  auto n = [&](node_ptr e) { print_node(wff, file, e); };
  auto s = [&](const char *t) { std::fputs(t, file); };
  const int kind = node_get_type(p);
  switch (kind) {
    case INITIALLY_HOLDS:
    case INITIALLY_OCCURS:
      s(kind == INITIALLY_HOLDS ? "INITIALLY_HOLDS(" : "INITIALLY_OCCURS(");
      // The arguments come out in source order: the property, then the condition where there is
      // one, then the two bounds.
      n(car(p)); s(", "); n(car(cdr(p))); s(", "); n(cdr(cdr(p))); s(")");
      break;
    case INITIALLY_HOLDS_AFTER:
    case INITIALLY_OCCURS_AFTER:
      s(kind == INITIALLY_HOLDS_AFTER ? "INITIALLY_HOLDS_AFTER(" : "INITIALLY_OCCURS_AFTER(");
      n(car(car(p))); s(", "); n(cdr(car(p))); s(", "); n(car(cdr(p))); s(", "); n(cdr(cdr(p))); s(")");
      break;
    case ALWAYS_HOLDS_AFTER:
    case ALWAYS_OCCURS_AFTER: {
      s(kind == ALWAYS_HOLDS_AFTER ? "ALWAYS_HOLDS_AFTER(" : "ALWAYS_OCCURS_AFTER(");
      n(car(car(p))); s(", "); n(cdr(car(p))); s(", ");
      node_ptr a = car(cdr(p));
      node_ptr e = cdr(cdr(p));
      // The delayed form is spelled out by hand only if both events have it; otherwise each goes
      // to the expression printer as it is.
      if (node_get_type(a) == DELAY_EVENT && node_get_type(e) == DELAY_EVENT) {
        s("DELAY_EVENT("); n(car(a)); s(", "); n(cdr(a)); s("), ");
        s("DELAY_EVENT("); n(car(e)); s(", "); n(cdr(e)); s("))");
      }
      else {
        n(a); s(", "); n(e); s(")");
      }
      break;
    }
    default: unknown_kind(env, kind);
  }
  // The context is printed as a suffix, matching the way a pattern is tied to a module instance.
  if (pattern_context(stored) != nullptr) {
    s(" IN ");
    n(pattern_context(stored));
  }
}

void pattern_print_truncated(const Prop_ptr self, FILE *file)
{
  node_ptr stored = PROP_PATTERN(self)->pattern;
  if (stored == nullptr) {
    prop_print_truncated(self, file);
    return;
  }
  TamrixEnv_ptr env = env_of(self);
  const int kind = node_get_type(pattern_body(stored));
  const char *name = nullptr;
  switch (kind) {
    case INITIALLY_HOLDS: name = "INITIALLY_HOLDS"; break;
    case INITIALLY_HOLDS_AFTER: name = "INITIALLY_HOLDS_AFTER"; break;
    case INITIALLY_OCCURS: name = "INITIALLY_OCCURS"; break;
    case INITIALLY_OCCURS_AFTER: name = "INITIALLY_OCCURS_AFTER"; break;
    case ALWAYS_HOLDS_AFTER: name = "ALWAYS_HOLDS_AFTER"; break;
    case ALWAYS_OCCURS_AFTER: name = "ALWAYS_OCCURS_AFTER"; break;
    default: unknown_kind(env, kind);
  }
  // The name is set by now, since an unknown kind does not get past the switch.
  std::fprintf(file, "%s( [...] )", name);
  if (pattern_context(stored) != nullptr) {
    std::fputs(" IN ", file);
    print_node(wff_printer(env), file, pattern_context(stored));
  }
}

void pattern_print_db_tabular(const Prop_ptr self, FILE *file)
{
  // The index is padded with zeros to three digits, so 7 appears as 007.
  std::fprintf(file, "%.3d :", self->index);
  pattern_print(self, file);
  std::fputc('\n', file);
  // The second line shows the compiled formula under the pattern. Without a pattern the first line
  // has already printed the formula, so it is not repeated.
  if (PROP_PATTERN(self)->pattern != nullptr) {
    std::fputs("    :", file);
    prop_print(self, file);
    std::fputc('\n', file);
  }
  std::fprintf(file, "  [%-15s", Prop_get_type_as_string(self));
  // A Compute property has a number as its result instead of a status. That string belongs to the
  // caller and is freed here.
  if (self->type == Prop_Compute) {
    char *number = Prop_get_number_as_string(self);
    std::fprintf(file, "%-15s", number);
    FREE(number);
  }
  else {
    std::fprintf(file, "%-15s", Prop_get_status_as_string(self));
  }
  // A trace number of 0 means there is no trace. The filler text is seven characters wide, like
  // the number field, to keep the columns aligned.
  if (self->trace != 0) std::fprintf(file, "%-7d", self->trace);
  else std::fputs("N/A    ", file);
  if (self->name != nullptr) print_node(wff_printer(env_of(self)), file, self->name);
  else std::fputs("N/A", file);
  std::fputs("]\n", file);
}

void pattern_print_db_xml(const Prop_ptr self, FILE *file)
{
  (void)file;
  ErrorMgr_rpterr(errmgr(env_of(self)), "\nDump in XML not yet implemented\n");
}

}  // namespace

PropPattern_ptr PropPattern_create(TamrixEnv_ptr env)
{
  PropPattern_ptr self = ALLOC(PropPattern, 1);
  pattern_init(self, env);
  return self;
}

// Gives a property that has its pattern but no formula yet; PropPattern_CompilePattern supplies
// that later. The index -1 marks it as not being in a database.
PropPattern_ptr PropPattern_create_partial(TamrixEnv_ptr env, node_ptr pattern)
{
  PropPattern_ptr self = PropPattern_create(env);
  self->pattern = pattern;
  PROP(self)->index = -1;
  PROP(self)->status = Prop_Unchecked;
  return self;
}

void PropPattern_destroy(PropPattern_ptr self) { Object_destroy(OBJECT(self), nullptr); }

unsigned PropPattern_get_kind(const PropPattern_ptr self)
{
  // With no pattern the result is the largest unsigned value, so callers must compare against -1
  // cast to unsigned.
  if (self->pattern == nullptr) return static_cast<unsigned>(-1);
  return static_cast<unsigned>(node_get_type(pattern_body(self->pattern)));
}

node_ptr PropPattern_get_pattern(const PropPattern_ptr self) { return self->pattern; }

// The pattern must be set beforehand. Errors in it are raised inside compile, before a field is
// written, so a refused pattern leaves the property as it was; when the call returns, the result
// is 0.
int PropPattern_CompilePattern(PropPattern_ptr self)
{
  TamrixEnv_ptr env = env_of(PROP(self));
  node_ptr formula = compile(env, pattern_body(self->pattern));
  // The pattern's arguments are written in its module: the formula keeps
  // that context, as every property of a module instance does.
  PROP(self)->expr = NodeMgr_find_node(nodes_of(env), CONTEXT, pattern_context(self->pattern), formula);
  // Compiling resets the index and the status, so a property is to be compiled before it is added
  // to a database, not after.
  PROP(self)->index = -1;
  PROP(self)->status = Prop_Unchecked;
  PROP(self)->type = Prop_Ltl;
  return 0;
}
