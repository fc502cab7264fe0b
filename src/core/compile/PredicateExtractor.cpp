// The predicate extractor. Results of evaluation are pointer-sized: the
// codes below, or a value set (a Set_t, the empty set being null).
#include "core/compile/PredicateExtractor.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/array.h"
#include "core/utils/object_private.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"

namespace {

// Evaluates expressions abstractly and collects the predicates that comparisons over non-Boolean
// values give rise to. Each evaluation yields a truth code or the set of values the expression may
// take; a comparison pairs the values of both sides, and the resulting formulas that are not
// constants join the predicate sets. Results are memoised by context and expression, and the value
// sets among them live until the extractor is destroyed. Clusters, groups of variables linked by
// common predicates, are brought up to date when they are asked for, from the predicates added
// since the last request.
typedef Set_t Res;

// Small integers disguised as set pointers. They must be told apart by comparison before a set
// operation sees them, since there is no set behind them.
Res const PE_TRUE = (Res)(uintptr_t)1;
Res const PE_FALSE = (Res)(uintptr_t)2;
Res const PE_UNKNOWN = (Res)(uintptr_t)3;
// Marks a result whose expansion was given up because it would need too many pairs.
Res const PE_OVER = (Res)(uintptr_t)4;

// Null is not a code: it is the empty value set.
bool is_code(Res r) { return r == PE_TRUE || r == PE_FALSE || r == PE_UNKNOWN || r == PE_OVER; }

// Bound on the product of two set sizes, applied in approximate mode: 700 by 800 values (560000
// pairs) are expanded, 800 by 800 (640000) are not.
const uint64_t kMaxPairs = 600000;

// Memo key: (context, expression), hashed without making a node for it.
struct ContextExprHash {
  size_t operator()(const std::pair<node_ptr, node_ptr> &k) const
  {
    // The context is multiplied before mixing so that swapping the two pointers changes the hash.
    // In the return expression multiplication binds tighter than the shift, so the low 17 bits of
    // the product are dropped.
    const uint64_t c = reinterpret_cast<uintptr_t>(k.first), e = reinterpret_cast<uintptr_t>(k.second);
    return static_cast<size_t>((e ^ (c * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull >> 17);
  }
};

}  // namespace

// Owns its sets and maps but borrows the symbol table, type checker and managers. Value sets reach
// the memo through several entries, so they are released through the owned registry and not
// through the memo.
typedef struct PredicateExtractor_TAG {
  INHERITS_FROM(EnvObject);
  Set_t all_preds;
  // The members of all_preds that no cluster computation has processed yet.
  Set_t unclustered_preds;
  Set_t all_clusters;
  // Several variables map to the same set pointer; the cluster sets themselves are released
  // through all_clusters.
  std::unordered_map<node_ptr, Set_t> *var2cluster;
  // Keyed by the address of the cluster set, which therefore has to stay the same while the
  // cluster grows.
  std::unordered_map<Set_t, Set_t> *cluster2preds;
  std::unordered_map<std::pair<node_ptr, node_ptr>, Res, ContextExprHash> *memo;
  // Every value set the memo holds, once, for the release.
  std::unordered_set<Set_t> *owned;
  // Shared constants {0}, {1} and {0, 1}, released separately by the finalizer. Registering one
  // with own would release it twice, hence the Set_Copy before such calls.
  Set_t set_zero, set_one, set_zero_one;
  // The same three sets as one-bit unsigned words.
  Set_t set_w0, set_w1, set_w0_w1;
  TypeChecker_ptr checker;
  SymbTable_ptr st;
  bool use_approx;
  NodeMgr_ptr nodes;
  ExprMgr_ptr exprs;
} PredicateExtractor;

namespace {

void pred_extract_finalize(Object_ptr object, void *arg);

Res eval(PredicateExtractor_ptr self, node_ptr e, node_ptr c);

// Hands the set to the extractor until destruction; callers must not release it afterwards.
// Registering the same pointer twice is harmless because the registry is a set, and null needs no
// release.
Res own(PredicateExtractor_ptr self, Set_t s)
{
  if (s != nullptr) self->owned->insert(s);
  return s;
}

// A Boolean code where a value set is needed.
Set_t to_int_set(PredicateExtractor_ptr self, Res r)
{
  // The sets returned for codes are the extractor's own, so callers may read them but must copy
  // before changing or registering them. FALSE gives {0}, TRUE {1} and unknown {0, 1}.
  if (r == PE_FALSE) return self->set_zero;
  if (r == PE_TRUE) return self->set_one;
  if (r == PE_UNKNOWN || r == PE_OVER) return self->set_zero_one;
  return r;
}

// Anything other than a definite code widens to both one-bit words.
Set_t to_word1_set(PredicateExtractor_ptr self, Res r)
{
  if (r == PE_FALSE) return self->set_w0;
  if (r == PE_TRUE) return self->set_w1;
  return self->set_w0_w1;
}

node_ptr resolve(PredicateExtractor_ptr self, int k, node_ptr l, node_ptr r)
{
  return ExprMgr_resolve(self->exprs, self->st, k, l, r);
}

// Applies a unary operator to each value: {a, b} under UMINUS gives the negations of a and b.
// Expects a value set or PE_OVER, which is passed on.
Res rebuild1(PredicateExtractor_ptr self, int k, Res s)
{
  if (s == PE_OVER) return PE_OVER;
  Set_t out = Set_MakeEmpty();
  SET_FOREACH(s, it) out = Set_AddMember(out, resolve(self, k, Set_GetMember(s, it), nullptr));
  return own(self, out);
}

// The new set is not registered: callers either own it or record it.
Res rebuild2_raw(PredicateExtractor_ptr self, int k, Res s1, Res s2)
{
  // An operand that was given up makes the whole result given up.
  if (s1 == PE_OVER || s2 == PE_OVER) return PE_OVER;
  // Tested before the loops because their cost is this product. Without approximation there is no
  // limit.
  if (self->use_approx && Set_GiveCardinality(s1) * Set_GiveCardinality(s2) > kMaxPairs) return PE_OVER;
  Set_t out = Set_MakeEmpty();
  SET_FOREACH(s1, i)
  {
    node_ptr a = Set_GetMember(s1, i);
    // Builds the cross product: {x} and {1, 2} under EQUAL give x = 1 and x = 2. Formulas that
    // come out as the same node are kept once.
    SET_FOREACH(s2, j) out = Set_AddMember(out, resolve(self, k, a, Set_GetMember(s2, j)));
  }
  return out;
}

Res rebuild2(PredicateExtractor_ptr self, int k, Res s1, Res s2)
{
  Res r = rebuild2_raw(self, k, s1, s2);
  // PE_OVER must stay out of the registry, whose entries the finalizer releases as sets.
  return r == PE_OVER ? r : own(self, r);
}

// Stores the formulas of a comparison as predicates and sums them up as a truth code. It consumes
// the set, so it must be given one that was not registered with own.
Res record(PredicateExtractor_ptr self, Res s)
{
  if (s == PE_OVER) return PE_UNKNOWN;
  bool seen_true = false, seen_false = false, seen_pred = false;
  SET_FOREACH(s, it)
  {
    node_ptr p = Set_GetMember(s, it);
    // Constant formulas say nothing about a variable; they influence the returned code but are not
    // stored as predicates.
    if (ExprMgr_is_false(self->exprs, p)) seen_false = true;
    else if (ExprMgr_is_true(self->exprs, p)) seen_true = true;
    else {
      // Checking all_preds keeps a predicate that was already clustered from being queued a second
      // time.
      if (!Set_IsMember(self->all_preds, p)) {
        self->all_preds = Set_AddMember(self->all_preds, p);
        self->unclustered_preds = Set_AddMember(self->unclustered_preds, p);
      }
      seen_pred = true;
    }
  }
  Set_ReleaseSet(s);
  // One real predicate, or both constants together, leaves the truth open. A definite code needs
  // all formulas to be the same constant.
  if (seen_pred || (seen_true && seen_false)) return PE_UNKNOWN;
  if (seen_false) return PE_FALSE;
  if (seen_true) return PE_TRUE;
  // Reached with an empty set.
  return PE_UNKNOWN;
}

bool is_bool_type(SymbType_ptr t)
{
  return t != nullptr && (SymbType_is_boolean(t) || SymbType_get_tag(t) == SYMB_TYPE_SET_BOOL);
}

SymbType_ptr type_of(PredicateExtractor_ptr self, node_ptr e, node_ptr c)
{
  return TypeChecker_get_expression_type(self->checker, e, c);
}

// True when the checker types EQDEF e as the left side's Boolean type
// without a violation: the right side, as a scalar, is that very type.
bool is_bool_assignment(PredicateExtractor_ptr self, node_ptr e, node_ptr c)
{
  SymbType_ptr lhs = type_of(self, car(e), c);
  // Sets of Booleans are refused on the left, though the right side may be one: its set type is
  // reduced to the scalar type before the comparison.
  if (lhs == nullptr || !SymbType_is_boolean(lhs)) return false;
  SymbType_ptr rhs = type_of(self, cdr(e), c);
  return rhs != nullptr && SymbType_make_from_set_type(rhs) == lhs;
}

// Three-valued truth tables over TRUE, FALSE and unknown. PE_OVER and value sets have to go
// through as_code first, because the equality rules compare the codes directly.
Res bool_rule(int k, Res l, Res r)
{
  switch (k) {
    case AND:
      // One FALSE settles a conjunction even if the other side is unknown.
      if (l == PE_FALSE || r == PE_FALSE) return PE_FALSE;
      return (l == PE_TRUE && r == PE_TRUE) ? PE_TRUE : PE_UNKNOWN;
    case OR:
      if (l == PE_TRUE || r == PE_TRUE) return PE_TRUE;
      return (l == PE_FALSE && r == PE_FALSE) ? PE_FALSE : PE_UNKNOWN;
    case IMPLIES:
      if (l == PE_FALSE || r == PE_TRUE) return PE_TRUE;
      return (l == PE_TRUE && r == PE_FALSE) ? PE_FALSE : PE_UNKNOWN;
    case XOR:
    case NOTEQUAL:
      // Two unknown sides are not assumed equal, so comparing a Boolean variable with itself stays
      // unknown.
      if (l == PE_UNKNOWN || r == PE_UNKNOWN) return PE_UNKNOWN;
      return l == r ? PE_FALSE : PE_TRUE;
    case IFF:
    case XNOR:
    case EQDEF:
    case EQUAL:
    case SETIN:
      if (l == PE_UNKNOWN || r == PE_UNKNOWN) return PE_UNKNOWN;
      return l == r ? PE_TRUE : PE_FALSE;
    case LT:
      // Booleans are ordered FALSE below TRUE. Nothing is below FALSE and TRUE is below nothing,
      // so one such side is enough to refute the comparison.
      if (r == PE_FALSE || l == PE_TRUE) return PE_FALSE;
      return (l == PE_FALSE && r == PE_TRUE) ? PE_TRUE : PE_UNKNOWN;
    // Swapped operands: TRUE > FALSE becomes FALSE < TRUE, which is TRUE.
    case GT: return bool_rule(LT, r, l);
    case LE:
      if (r == PE_TRUE || l == PE_FALSE) return PE_TRUE;
      return (l == PE_TRUE && r == PE_FALSE) ? PE_FALSE : PE_UNKNOWN;
    case GE: return bool_rule(LE, r, l);
    default: error_unreachable_code();
  }
}

// Codes only: a value set met in a Boolean position counts as unknown.
Res as_code(Res r) { return is_code(r) ? (r == PE_OVER ? PE_UNKNOWN : r) : PE_UNKNOWN; }

Res eval_bool_binary(PredicateExtractor_ptr self, node_ptr e, node_ptr c)
{
  const int k = node_get_type(e);
  Res l = as_code(eval(self, car(e), c));
  // When the left side decides, the right one is not evaluated, and comparisons inside it
  // contribute no predicates from here.
  if (k == AND && l == PE_FALSE) return PE_FALSE;
  if (k == OR && l == PE_TRUE) return PE_TRUE;
  if (k == IMPLIES && l == PE_FALSE) return PE_TRUE;
  Res r = as_code(eval(self, cdr(e), c));
  return bool_rule(k, l, r);
}

Res eval_symbol(PredicateExtractor_ptr self, node_ptr e, node_ptr c)
{
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(self->st, e, c);
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  // Raised before the symbol kinds are examined, so the branches below work on a name that
  // resolved without error.
  if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, SymbTable_get_environment(self->st));
  if (ResolveSymbol_is_var(rs)) {
    // A Boolean variable is not a predicate by itself; it just has an unknown truth. Other
    // variables stand for themselves as a one-element set.
    if (SymbTable_is_symbol_bool_var(self->st, name)) return PE_UNKNOWN;
    return own(self, Set_MakeSingleton(name));
  }
  if (ResolveSymbol_is_define(rs)) {
    node_ptr body = SymbTable_get_define_body(self->st, name);
    node_ptr ctx = SymbTable_get_define_context(self->st, name);
    // Defines are expanded: the body is evaluated in the context it was written in, not in that of
    // the reference.
    Res r = eval(self, body, ctx);
    // An element reference can reach a define whose body gave a truth code although the reference
    // is not Boolean. TRUE then becomes a registered copy of {1}, so that the caller sees a value
    // set.
    if (node_get_type(e) == ARRAY && is_code(r) && !is_bool_type(type_of(self, e, c)))
      return own(self, Set_Copy(to_int_set(self, r)));
    return r;
  }
  if (ResolveSymbol_is_parameter(rs)) {
    // An actual parameter belongs to the scope of the instantiation, hence its own context in
    // place of c.
    return eval(self, SymbTable_get_actual_parameter(self->st, name),
                SymbTable_get_actual_parameter_context(self->st, name));
  }
  if (ResolveSymbol_is_array_def(rs)) {
    return eval(self, SymbTable_get_array_define_body(self->st, name),
                SymbTable_get_array_define_context(self->st, name));
  }
  if (ResolveSymbol_is_constant(rs) || ResolveSymbol_is_function(rs)) return own(self, Set_MakeSingleton(name));
  // A variable array as a whole.
  return own(self, Set_MakeSingleton(name));
}

Res union_of(PredicateExtractor_ptr self, Res a, Res b)
{
  // The operands may be memoised or shared, so the union is built in a copy. TRUE joined with {x}
  // gives {1, x}.
  Set_t out = Set_Copy(to_int_set(self, a));
  out = Set_Union(out, to_int_set(self, b));
  return own(self, out);
}

Res eval_case(PredicateExtractor_ptr self, node_ptr e, node_ptr c, SymbType_ptr type)
{
  node_ptr cond = car(car(e));
  node_ptr then_part = cdr(car(e));
  node_ptr else_part = cdr(e);
  // The condition is flattened and simplified first, which removes the context; that is why the
  // next call passes null.
  node_ptr flat = ExprMgr_simplify(self->exprs, self->st, Compile_FlattenSexp(self->st, cond, c));
  Res k = eval(self, flat, nullptr);
  // A FAILURE else part ends a chain of cases and has no value: evaluating it would reach the
  // error branch of eval_kind. The condition has been evaluated by now, so its predicates are
  // recorded even here.
  if (k == PE_TRUE || node_get_type(else_part) == FAILURE) return eval(self, then_part, c);
  // A branch that cannot be taken is skipped and adds no predicates.
  if (k == PE_FALSE) return eval(self, else_part, c);
  Res t = eval(self, then_part, c);
  Res f = eval(self, else_part, c);
  if (is_bool_type(type)) {
    t = as_code(t);
    f = as_code(f);
    // Two Boolean branches keep their code if they agree; otherwise the result is unknown.
    return t == f ? t : PE_UNKNOWN;
  }
  // With an undecided condition both branches remain possible: one giving 1 and the other 2 yield
  // {1, 2}.
  return union_of(self, t, f);
}

// Leaves and symbols are settled first, without asking for a type. Operators follow, where the
// type decides between truth codes and value sets.
Res eval_kind(PredicateExtractor_ptr self, node_ptr e, node_ptr c)
{
  const int k = node_get_type(e);
  switch (k) {
    case CONTEXT:
      // Evaluation goes on below the CONTEXT node with its context appended to the current one.
      return eval(self, cdr(e), CompileFlatten_concat_contexts(SymbTable_get_environment(self->st), c, car(e)));
    case TWODOTS: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
    case NUMBER_REAL: case NUMBER_EXP: case UWCONST: case SWCONST:
      return own(self, Set_MakeSingleton(resolve(self, k, car(e), cdr(e))));
    case TRUE: return PE_TRUE;
    case FALSE: return PE_FALSE;
    case ATOM: case DOT: case BIT: return eval_symbol(self, e, c);
    case ARRAY: {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(self->st, e, c);
      // An indexed reference that is no symbol as it stands is flattened and evaluated again, with
      // a null context since the names are then complete.
      if (ResolveSymbol_is_undefined(rs)) return eval(self, Compile_FlattenSexp(self->st, e, c), nullptr);
      return eval_symbol(self, e, c);
    }
    default: break;
  }

  // An assignment of a Boolean to a Boolean types as Boolean and its
  // check raises nothing; its own type is not used below, so the query
  // (a miss for each assignment the hierarchy holds) is skipped.
  // Both sides of such an assignment were typed Boolean just now: they
  // are not asked for again below.
  const bool bool_assignment = k == EQDEF && is_bool_assignment(self, e, c);
  // The type is null for a Boolean assignment; the EQDEF case tests the flag and does not read the
  // type.
  SymbType_ptr type = bool_assignment ? nullptr : type_of(self, e, c);
  switch (k) {
    case EQDEF: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN: {
      Res l = eval(self, car(e), c);
      // A side that was given up records no predicate, and the comparison counts as unknown.
      if (l == PE_OVER) return PE_UNKNOWN;
      Res r = eval(self, cdr(e), c);
      if (r == PE_OVER) return PE_UNKNOWN;
      if (bool_assignment || (is_bool_type(type_of(self, car(e), c)) && is_bool_type(type_of(self, cdr(e), c))))
        return bool_rule(k, as_code(l), as_code(r));
      // At least one side is not Boolean, so truth codes turn into 0 and 1. The raw product is
      // passed because record releases it. For x = 3 the sets {x} and {3} give one predicate, x =
      // 3, and the result unknown.
      return record(self, rebuild2_raw(self, k, to_int_set(self, l), to_int_set(self, r)));
    }
    case AND: case OR: case IMPLIES: case IFF: case XOR: case XNOR:
      // The same operators work bitwise on words, where each pair of operand values is rebuilt as
      // a new expression.
      if (is_bool_type(type)) return eval_bool_binary(self, e, c);
      return rebuild2(self, k, eval(self, car(e), c), eval(self, cdr(e), c));
    case NOT: {
      // Evaluated before the type test, so that predicates under a Boolean negation are collected
      // although its own result is unknown.
      Res r = eval(self, car(e), c);
      if (is_bool_type(type)) return PE_UNKNOWN;
      return rebuild1(self, NOT, r);
    }
    case EX: case AX: case EF: case AF: case EG: case AG: case EBF: case EBG: case ABF: case ABG:
    case EBU: case ABU: case X: case G: case F: case Y: case Z: case H: case O:
      // Temporal operators have no truth value here; the operand is visited for the predicates it
      // records.
      eval(self, car(e), c);
      return PE_UNKNOWN;
    case EU: case AU: case S: case U: case T: case V: case CONS:
      eval(self, car(e), c);
      if (cdr(e) != nullptr) eval(self, cdr(e), c);
      return PE_UNKNOWN;
    case CASE: case IFTHENELSE: return eval_case(self, e, c, type);
    case ATTIME: {
      Res r = eval(self, car(e), c);
      if (is_bool_type(type)) return r;
      // A temporary one-element set that carries the time into the pairing. It is not registered,
      // so it is released here once the result has been built.
      Set_t t = Set_MakeSingleton(NodeMgr_find_atom(self->nodes, cdr(e)));
      Res out = rebuild2(self, ATTIME, r, t);
      Set_ReleaseSet(t);
      return out;
    }
    case NEXT: case SMALLINIT: {
      Res r = eval(self, car(e), c);
      // A truth code needs no wrapping, as an unknown Boolean stays unknown in the next or initial
      // state. A value set {x} becomes {next(x)} under NEXT.
      if (is_code(r)) return r;
      return rebuild1(self, k, r);
    }
    case UNION: return union_of(self, eval(self, car(e), c), eval(self, cdr(e), c));
    case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE: case LSHIFT: case RSHIFT: case LROTATE:
    case RROTATE: case EXTEND: case WAREAD: case WRESIZE: case CONSTARRAY: {
      Res l = to_int_set(self, eval(self, car(e), c));
      Res r = to_int_set(self, eval(self, cdr(e), c));
      return rebuild2(self, k, l, r);
    }
    case UMINUS: case CAST_SIGNED: case CAST_UNSIGNED: case FLOOR: case TYPEOF:
      return rebuild1(self, k, eval(self, car(e), c));
    case CAST_TOINT: {
      Res r = eval(self, car(e), c);
      // The copy is essential: own on the shared set would make the finalizer release it twice.
      if (is_code(r)) return own(self, Set_Copy(to_int_set(self, r)));
      return rebuild1(self, k, r);
    }
    case BIT_SELECTION: {
      // The bounds travel as a single value, so each word value is paired with the same selection.
      Set_t bounds = Set_MakeSingleton(NodeMgr_find_atom(self->nodes, cdr(e)));
      Res out = rebuild2(self, k, eval(self, car(e), c), bounds);
      Set_ReleaseSet(bounds);
      return out;
    }
    case CONCATENATION: case CAST_TO_UNSIGNED_WORD:
      return rebuild2(self, k, eval(self, car(e), c), eval(self, cdr(e), c));
    case CAST_BOOL: {
      Res r = eval(self, car(e), c);
      // The cast is treated as a comparison with the one-bit word 1, which is what gets recorded
      // as predicate.
      return record(self, rebuild2_raw(self, EQUAL, r, self->set_w1));
    }
    case CAST_WORD1: {
      Res r = eval(self, car(e), c);
      return own(self, Set_Copy(to_word1_set(self, as_code(r))));
    }
    case WAWRITE: {
      Res a = to_int_set(self, eval(self, car(e), c));
      Res i = to_int_set(self, eval(self, car(cdr(e)), c));
      Res v = to_int_set(self, eval(self, cdr(cdr(e)), c));
      // A write has three operands but the pairing takes two, so index and value are paired first,
      // in the node's own layout. Array {a}, indices {1, 2} and value {5} give two inner pairs and
      // then two writes.
      Res iv = rebuild2_raw(self, WAWRITE, i, v);
      Res out = rebuild2(self, WAWRITE, a, iv);
      // The intermediate set was not registered and must be released here, unless it is the code
      // PE_OVER.
      if (iv != PE_OVER) Set_ReleaseSet(iv);
      return out;
    }
    case WSIZEOF: {
      // The operand is typed but not evaluated: an 8-bit word gives {8} and no predicates.
      SymbType_ptr wt = type_of(self, car(e), c);
      return own(self, Set_MakeSingleton(ExprMgr_number(self->exprs, SymbType_get_word_width(wt))));
    }
    case NFUNCTION: {
      // The arguments are visited for their predicates. The call itself is not expanded: a
      // non-Boolean one stands for itself as a value.
      for (node_ptr a = cdr(e); a != nullptr; a = cdr(a)) eval(self, car(a), c);
      if (is_bool_type(type)) return PE_UNKNOWN;
      return own(self, Set_MakeSingleton(e));
    }
    case COUNT: {
      Set_t out = Set_MakeEmpty();
      for (node_ptr a = car(e); a != nullptr; a = cdr(a)) {
        Res r = eval(self, car(a), c);
        if (is_code(r)) out = Set_Union(out, to_int_set(self, r));
        else {
          Res rb = rebuild1(self, COUNT, r);
          out = Set_Union(out, rb);
        }
      }
      return own(self, out);
    }
    default: {
      TamrixEnv_ptr env = SymbTable_get_environment(self->st);
      StreamMgr_ptr s = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
      // FAILURE and COLON go straight to the internal error; other unexpected kinds are printed
      // first, with their number.
      if (k != FAILURE && k != COLON) {
        StreamMgr_nprint_error(s, MASTER_PRINTER(TamrixEnv_get_value(env, ENV_SEXP_PRINTER)), "%N", e);
        StreamMgr_print_error(s, "unknown token = %d\n", k);
      }
      error_unreachable_code();
    }
  }
}

Res eval(PredicateExtractor_ptr self, node_ptr e, node_ptr c)
{
  // Missing operands are accepted and carry no information.
  if (e == nullptr) return PE_UNKNOWN;
  // The slot stays valid while the walk below grows the memo.
  Res &slot = self->memo->try_emplace(std::make_pair(c, e), nullptr).first->second;
  // Null marks an entry without a stored result. An empty value set is null as well, so it is
  // computed again on the next visit.
  if (slot != nullptr) return slot;
  Res r = eval_kind(self, e, c);
  slot = r;
  return r;
}

// Merges clusters incrementally, variable by variable. If x < y built {x, y} and y = z is
// processed with z first, z starts its own cluster {z}; then y is found in {x, y}, so z and the
// predicate move there and {z} is released. A predicate without variables joins no cluster.
void compute_clusters(PredicateExtractor_ptr self)
{
  SET_FOREACH(self->unclustered_preds, it)
  {
    node_ptr p = Set_GetMember(self->unclustered_preds, it);
    Set_t deps = Formula_GetDependencies(self->st, p, nullptr);
    Set_t cluster = nullptr;
    SET_FOREACH(deps, d)
    {
      node_ptr v = Set_GetMember(deps, d);
      auto found = self->var2cluster->find(v);
      Set_t vc = found == self->var2cluster->end() ? nullptr : found->second;
      // The first variable picks the cluster, existing or new, and the predicate is stored with
      // it; the remaining variables then extend or merge it.
      if (cluster == nullptr) {
        if (vc != nullptr) {
          cluster = vc;
          Set_t &preds = (*self->cluster2preds)[cluster];
          preds = Set_AddMember(preds, p);
        }
        else {
          cluster = Set_MakeSingleton(v);
          (*self->var2cluster)[v] = cluster;
          self->all_clusters = Set_AddMember(self->all_clusters, (node_ptr)cluster);
          (*self->cluster2preds)[cluster] = Set_MakeSingleton(p);
        }
      }
      else if (vc == nullptr) {
        Set_t grown = Set_AddMember(cluster, v);
        // Growing must happen in place: the address is the key of cluster2preds, a member of
        // all_clusters and the value in var2cluster. A changed address would leave these dangling.
        if (grown != cluster) error_unreachable_code();
        (*self->var2cluster)[v] = cluster;
      }
      else if (vc != cluster) {
        // The current cluster is dissolved into the one found, and each of its variables is
        // redirected before the old set is released.
        SET_FOREACH(cluster, m)
        {
          node_ptr w = Set_GetMember(cluster, m);
          Set_t grown = Set_AddMember(vc, w);
          if (grown != vc) error_unreachable_code();
          (*self->var2cluster)[w] = vc;
        }
        Set_t &to = (*self->cluster2preds)[vc];
        // The predicates move along, including the one being processed, which was stored with the
        // old cluster.
        to = Set_Union(to, (*self->cluster2preds)[cluster]);
        Set_ReleaseSet((*self->cluster2preds)[cluster]);
        self->cluster2preds->erase(cluster);
        // Taken out of the registry before its release, or the finalizer would release it again.
        self->all_clusters = Set_RemoveMember(self->all_clusters, (node_ptr)cluster);
        Set_ReleaseSet(cluster);
        // Later variables of this predicate must join the surviving cluster.
        cluster = vc;
      }
    }
    Set_ReleaseSet(deps);
  }
  Set_ReleaseSet(self->unclustered_preds);
  // The queue starts afresh, so a repeated request without new predicates does no work.
  self->unclustered_preds = Set_MakeEmpty();
}

void pred_extract_finalize(Object_ptr object, void *)
{
  PredicateExtractor_ptr self = PREDICATE_EXTRACTOR(object);
  Set_ReleaseSet(self->set_zero);
  Set_ReleaseSet(self->set_one);
  Set_ReleaseSet(self->set_zero_one);
  Set_ReleaseSet(self->set_w0);
  Set_ReleaseSet(self->set_w1);
  Set_ReleaseSet(self->set_w0_w1);
  // Covers the value sets of the memo once each, even where several entries share a pointer.
  for (Set_t s : *self->owned) Set_ReleaseSet(s);
  delete self->owned;
  delete self->memo;
  for (auto &kv : *self->cluster2preds) Set_ReleaseSet(kv.second);
  delete self->cluster2preds;
  delete self->var2cluster;
  // The members are sets stored as node pointers, so they are released one by one before the set
  // that holds them.
  SET_FOREACH(self->all_clusters, it) Set_ReleaseSet((Set_t)Set_GetMember(self->all_clusters, it));
  Set_ReleaseSet(self->all_clusters);
  Set_ReleaseSet(self->unclustered_preds);
  Set_ReleaseSet(self->all_preds);
  env_object_deinit(ENV_OBJECT(self));
  delete self;
}

}  // namespace

PredicateExtractor_ptr PredicateExtractor_create(SymbTable_ptr st, bool use_approximation)
{
  PredicateExtractor_ptr self = new PredicateExtractor();
  TamrixEnv_ptr env = SymbTable_get_environment(st);
  env_object_init(ENV_OBJECT(self), env);
  // Set after the base initialisation so that destruction runs this class's own release.
  OBJECT(self)->finalize = pred_extract_finalize;
  self->all_preds = Set_MakeEmpty();
  self->unclustered_preds = Set_MakeEmpty();
  self->all_clusters = Set_MakeEmpty();
  self->var2cluster = new std::unordered_map<node_ptr, Set_t>();
  self->cluster2preds = new std::unordered_map<Set_t, Set_t>();
  self->memo = new std::unordered_map<std::pair<node_ptr, node_ptr>, Res, ContextExprHash>();
  self->owned = new std::unordered_set<Set_t>();
  self->st = st;
  self->checker = SymbTable_get_type_checker(st);
  self->use_approx = use_approximation;
  self->nodes = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  self->exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  node_ptr zero = ExprMgr_number(self->exprs, 0);
  node_ptr one = ExprMgr_number(self->exprs, 1);
  self->set_zero = Set_MakeSingleton(zero);
  self->set_one = Set_MakeSingleton(one);
  self->set_zero_one = Set_AddMember(Set_MakeSingleton(zero), one);
  WordNumberMgr_ptr words = WORD_NUMBER_MGR(TamrixEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  // The value 0 in a width of 1. The node is obtained from the node manager's shared nodes, like
  // the word constants evaluation compares it with.
  node_ptr w0 = NodeMgr_find_node(self->nodes, NUMBER_UNSIGNED_WORD,
                                  (node_ptr)WordNumberMgr_integer_to_word_number(words, 0, 1), nullptr);
  node_ptr w1 = NodeMgr_find_node(self->nodes, NUMBER_UNSIGNED_WORD,
                                  (node_ptr)WordNumberMgr_integer_to_word_number(words, 1, 1), nullptr);
  self->set_w0 = Set_MakeSingleton(w0);
  self->set_w1 = Set_MakeSingleton(w1);
  self->set_w0_w1 = Set_AddMember(Set_MakeSingleton(w0), w1);
  return self;
}

void PredicateExtractor_destroy(PredicateExtractor_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void PredicateExtractor_compute_preds(PredicateExtractor_ptr self, node_ptr expr)
{
  if (expr == nullptr) return;
  const int saved_line = tamrix_yylineno;
  // The global line number is suspended during the walk; the destructor of the guard below puts it
  // back on return and also when a C++ exception leaves the function.
  tamrix_yylineno = -1;
  struct Restore {
    int line;
    ~Restore() { tamrix_yylineno = line; }
  } restore{saved_line};
  // Conjunction and list spines are walked without recursion.
  std::vector<node_ptr> todo{expr};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == nullptr) continue;
    if (node_get_type(e) == AND || node_get_type(e) == CONS) {
      // The right part is pushed first so that the left one is popped and evaluated first. Because
      // top-level conjunctions are split here, a FALSE conjunct does not stop the others from
      // contributing predicates.
      todo.push_back(cdr(e));
      todo.push_back(car(e));
      continue;
    }
    // The code is dropped, since the call is made for the predicates it records. Names are
    // resolved without a context.
    eval(self, e, nullptr);
  }
}

void PredicateExtractor_compute_preds_from_hierarchy(PredicateExtractor_ptr self, FlatHierarchy_ptr fh)
{
  // Sections that are null are skipped by the callee.
  PredicateExtractor_compute_preds(self, FlatHierarchy_get_init(fh));
  PredicateExtractor_compute_preds(self, FlatHierarchy_get_invar(fh));
  PredicateExtractor_compute_preds(self, FlatHierarchy_get_trans(fh));
  PredicateExtractor_compute_preds(self, FlatHierarchy_get_input(fh));
  PredicateExtractor_compute_preds(self, FlatHierarchy_get_justice(fh));
  PredicateExtractor_compute_preds(self, FlatHierarchy_get_compassion(fh));

  array_t *layers = SymbTable_get_class_layer_names(self->st, nullptr);
  for (int i = 0; i < array_size(layers); ++i) {
    SymbLayer_ptr layer = SymbTable_get_layer(self->st, array_fetch(const char *, layers, i));
    SymbLayerIterator iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &iter);
      // Assignments are looked up under their left-hand side, so each variable is tried in its
      // plain, initial and next form.
      node_ptr lhs[3] = {v, NodeMgr_find_node(self->nodes, SMALLINIT, v, nullptr),
                         NodeMgr_find_node(self->nodes, NEXT, v, nullptr)};
      for (node_ptr l : lhs) {
        node_ptr rhs = FlatHierarchy_lookup_assign(fh, l);
        if (rhs == nullptr) continue;
        // The assignment is evaluated as an EQDEF comparison: x := y + 1 on integers makes x the
        // left value set and the sum the right one.
        PredicateExtractor_compute_preds(self, NodeMgr_find_node(self->nodes, EQDEF, l, rhs));
      }
    }
  }
}

// The set stays the extractor's, and the pointer should be fetched again after more expressions
// have been processed.
Set_t PredicateExtractor_get_all_preds(const PredicateExtractor_ptr self) { return self->all_preds; }

// Updates the clusters first. A cluster pointer kept from an earlier call may be gone after new
// predicates caused a merge.
Set_t PredicateExtractor_get_all_clusters(PredicateExtractor_ptr self)
{
  compute_clusters(self);
  return self->all_clusters;
}

// Null when the variable occurs in none of the collected predicates.
Set_t PredicateExtractor_get_var_cluster(PredicateExtractor_ptr self, node_ptr var)
{
  compute_clusters(self);
  auto it = self->var2cluster->find(var);
  return it == self->var2cluster->end() ? nullptr : it->second;
}

// Performs no update of its own, so the argument must be a cluster taken from the current state;
// an unknown one gives null.
Set_t PredicateExtractor_get_preds_of_a_cluster(const PredicateExtractor_ptr self, Set_t cluster)
{
  auto it = self->cluster2preds->find(cluster);
  return it == self->cluster2preds->end() ? nullptr : it->second;
}

void PredicateExtractor_print(PredicateExtractor_ptr self, FILE *stream, bool print_predicates, bool print_clusters)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  MasterPrinter_ptr wff = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  if (!print_predicates && !print_clusters) {
    ErrorMgr_rpterr(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                    "Function PredicateExtractor_print needs at least one of printPredicates and "
                    "printClusters to be true.");
  }
  // Predicates alone are listed flat, which needs no cluster computation.
  if (!print_clusters) {
    std::fprintf(stream, "\nPredicates are :\n-------------------------------\n");
    SET_FOREACH(self->all_preds, it)
    {
      std::fprintf(stream, "\n   ");
      print_node(wff, stream, Set_GetMember(self->all_preds, it));
    }
    std::fprintf(stream, "\n------------------------------------\n");
    return;
  }
  Set_t clusters = PredicateExtractor_get_all_clusters(self);
  // Numbers follow the iteration order of this printout and do not identify a cluster between
  // calls.
  int number = 0;
  SET_FOREACH(clusters, it)
  {
    Set_t cluster = (Set_t)Set_GetMember(clusters, it);
    std::fprintf(stream, "\n--------------------------------------------------\n---- Cluster %d \n \t [\n", number);
    SET_FOREACH(cluster, v)
    {
      node_ptr var = Set_GetMember(cluster, v);
      std::fprintf(stream, " \t   ");
      print_node(wff, stream, var);
      std::fprintf(stream, " : ");
      SymbType_print(SymbTable_get_var_type(self->st, var), wff, stream);
      std::fprintf(stream, "\n");
    }
    std::fprintf(stream, " \t ]\n");
    if (print_predicates) {
      std::fprintf(stream, " \t Predicates for Cluster %d\n \t (\n", number);
      // The clusters were updated before the loop, so this lookup matches the set being printed.
      Set_t preds = PredicateExtractor_get_preds_of_a_cluster(self, cluster);
      SET_FOREACH(preds, p)
      {
        std::fprintf(stream, " \t   ");
        print_node(wff, stream, Set_GetMember(preds, p));
        std::fprintf(stream, "\n");
      }
      std::fprintf(stream, " \t )\n\n");
    }
    ++number;
  }
}
