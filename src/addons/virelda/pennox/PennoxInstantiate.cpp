// Instantiation of a Pennox specification into HRELTL for a bounded world:
// the declared objects and n extra objects per class. Quantifiers are
// expanded over the finite domains, attribute accesses become variables
// (or definitions choosing among them by the object term), and a frozen
// Boolean array per class says which extra objects exist.
#include "addons/virelda/pennox/pennoxInt.h"

#include <algorithm>
#include <map>
#include <set>

#include "addons/virelda/hreltl/hreltl.h"
#include "addons/virelda/pennox/pennoxNodes.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"

namespace {

// Length that run() puts in place of an open upper bound (PENNOX_STAR) in an attribute array type:
// a range from 0 to PENNOX_STAR is handled as 0..10 from then on, both for the variables declared
// and for the copies a quantifier makes.
const int kUnboundedSize = 10;
// Quantifier ranges and array sizes expand into one copy of the body per
// value: past this many the expansion is refused.
const int kMaxValues = 100000;
// Nested quantifiers multiply: each value of an outer one copies the whole
// expansion of its body. Past this many body copies in one instantiation
// the expansion is refused before it is made.
const long long kMaxInstances = 1000000;

// Holds the state of one instantiation. run() fills the domains, expands the quantifiers of each
// constraint, declares the variables and then replaces object terms by names. The stages meet
// through domains_ and types_, and through names: declare() and access() must spell a variable the
// same way, since nothing but the interned text links a use to its declaration. Nodes are compared
// by pointer and used as map keys throughout, so lookup keys are built with find(), which shares
// equal nodes.
class Instantiation {
 public:
  Instantiation(TamrixEnv_ptr env, Pennox_ptr spec, int n)
      : env_(env), spec_(spec), n_(n),
        nm_((NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR)),
        em_((ExprMgr_ptr)TamrixEnv_get_value(env, ENV_EXPR_MANAGER)),
        st_(TamrixEnv_has_value(env, ENV_SYMB_TABLE) ? SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE))
                                                      : nullptr),
        errors_((ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
        streams_((StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER))
  {
    size_ = sym_intern(env, "size");
  }

  // Meant to be called once per object: the lists of variables, definitions and constraints grow
  // during the call and are not cleared, and neither is instances_.
  Hreltl_ptr run(bool *exhaustive);

 private:
  node_ptr find(int t, node_ptr l, node_ptr r) { return NodeMgr_find_node(nm_, t, l, r); }
  node_ptr num(int v) { return find(NUMBER, NODE_FROM_INT(v), nullptr); }
  node_ptr simp(int t, node_ptr l, node_ptr r) { return ExprMgr_resolve(em_, st_, t, l, r); }
  node_ptr quoted(node_ptr n);
  // True also for a class whose domain is empty, because run() makes an entry for each class of
  // the specification.
  bool is_class(node_ptr t) const { return t != nullptr && domains_.count(t) != 0; }
  bool is_object_array(node_ptr x) const;
  bool in_domain(node_ptr cls, node_ptr t) const;
  node_ptr type_of(node_ptr n);
  node_ptr type_entry(node_ptr name) const
  {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second;
  }
  int number_of(node_ptr n, const char *what);
  node_ptr remove_quantifiers(node_ptr f);
  node_ptr expand(node_ptr q, node_ptr body, long long inner, long long *made);
  node_ptr substitute(node_ptr f, node_ptr x, node_ptr v);
  node_ptr remove_objects(node_ptr f);
  node_ptr access(node_ptr written, node_ptr cls, node_ptr key, node_ptr term);
  void declare();
  node_ptr domain_scalar(node_ptr cls);

  TamrixEnv_ptr env_;
  Pennox_ptr spec_;
  int n_;
  NodeMgr_ptr nm_;
  ExprMgr_ptr em_;
  SymbTable_ptr st_;
  ErrorMgr_ptr errors_;
  StreamMgr_ptr streams_;
  node_ptr size_;
  // Objects of each class, in the order of the choices made in access(): quoted names of declared
  // objects first, then the extra objects as plain numbers. The same number node serves as an
  // extra object in several classes, so a number alone does not tell its class.
  std::unordered_map<node_ptr, std::vector<node_ptr>> domains_;
  // Types of objects, of attributes (keyed by DOT(class, attribute)) and of quantified variables.
  // It starts as a copy of the specification's table, so entries can be added or replaced here
  // without changing the specification.
  std::unordered_map<node_ptr, node_ptr> types_;
  // Pairs of name and type for the first two lists, of name and defining expression for defines_.
  std::vector<std::pair<node_ptr, node_ptr>> vars_, frozenvars_, defines_;
  // Names already present in defines_, so that an access written twice gets one definition.
  std::set<node_ptr> defined_;
  std::vector<node_ptr> ltlspecs_;
  // Body copies made so far over all constraints; the limit kMaxInstances holds for this total,
  // not for each constraint.
  long long instances_ = 0;
};

// Turns a term into one atom by printing it between double quotes. Quotes inside the text are
// dropped, since a term may contain names that were quoted before, and newlines become spaces, so
// the result has exactly one opening and one closing quote.
node_ptr Instantiation::quoted(node_ptr n)
{
  std::string text = pennox_sprint(env_, n);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') continue;
    out += c == '\n' ? ' ' : c;
  }
  out += '"';
  return sym_intern(env_, out.c_str());
}

// True for a declared object whose type is an array. An attribute that is an array is not an atom
// and gives false, which is how expand() and remove_objects() tell the two kinds of array apart.
bool Instantiation::is_object_array(node_ptr x) const
{
  if (x == nullptr || node_get_type(x) != ATOM) return false;
  bool declared = false;
  for (node_ptr l = Pennox_get_object(spec_); l != nullptr && !declared; l = cdr(l)) declared = car(l) == x;
  node_ptr t = type_entry(x);
  return declared && t != nullptr && node_get_type(t) == ARRAY;
}

// Compares by pointer, so a declared object is found by its quoted name and not by the bare atom;
// remove_objects() quotes it before access() asks.
bool Instantiation::in_domain(node_ptr cls, node_ptr t) const
{
  auto it = domains_.find(cls);
  if (it == domains_.end()) return false;
  for (node_ptr d : it->second)
    if (d == t) return true;
  return false;
}

int Instantiation::number_of(node_ptr n, const char *what)
{
  // The error call must not return: the line after it reads an integer from the node, which may be
  // null or of another kind here.
  if (n == nullptr || node_get_type(n) != NUMBER)
    ErrorMgr_rpterr_node(errors_, n, "%s must be a number or a name of range type: ", what);
  return node_get_int(n);
}

// The type of a term; accesses are walked down to their base first, so a
// long chain needs no recursion.
node_ptr Instantiation::type_of(node_ptr n)
{
  std::vector<node_ptr> path;
  node_ptr base = n;
  while (base != nullptr) {
    const int t = node_get_type(base);
    if (t == DOT || t == ARRAY) {
      // For x.a[2] the path receives the array access and then the DOT, leaving x as the base. The
      // second loop runs backwards, so it starts from the class of x, takes the type of attribute
      // a and ends with the element type.
      path.push_back(base);
      base = car(base);
    }
    else if (t == CASE) base = cdr(car(base));
    else if (t == COLON) base = cdr(base);
    else break;
  }
  node_ptr type = nullptr;
  if (base != nullptr) {
    if (node_get_type(base) == ATOM) type = type_entry(base);
    else if (node_get_type(base) == PENNOX_TYPED_OBJECT) type = car(base);
  }
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    node_ptr p = *it;
    if (node_get_type(p) == ARRAY) {
      type = type != nullptr && node_get_type(type) == ARRAY ? cdr(type) : nullptr;
      continue;
    }
    // An attribute declared in the class is tried before the built-in length, and the length of an
    // array has the array's index range as its type.
    node_ptr entry = type != nullptr ? type_entry(find(DOT, type, cdr(p))) : nullptr;
    if (entry != nullptr) type = entry;
    else if (cdr(p) == size_ && type != nullptr && node_get_type(type) == ARRAY) type = car(type);
    else {
      StreamMgr_print_error(streams_, "The following expression is not correct: %s\nThe class \"%s\" has no "
                                      "attribute \"%s\"\n",
                            pennox_sprint(env_, p).c_str(), type != nullptr ? pennox_sprint(env_, type).c_str() : "",
                            pennox_sprint(env_, cdr(p)).c_str());
      ErrorMgr_tamrix_exit(errors_, 1);
    }
  }
  return type;
}

// Replaces x by v in f. The first callback lists the operands to visit, the second builds the new
// node from the rebuilt operands. An occurrence of x is cut off in both, so v itself is not
// searched. Boolean, relational and arithmetic nodes are built through simp(), while temporal,
// access and quantifier nodes are rebuilt as they are.
node_ptr Instantiation::substitute(node_ptr f, node_ptr x, node_ptr v)
{
  return pennox_rebuild(
      f,
      [&](node_ptr n, std::vector<node_ptr> &out) {
        if (n == x) return;
        switch (node_get_type(n)) {
          case FAILURE: case FALSE: case TRUE: case ATOM: case NUMBER: case BIT: case NUMBER_FRAC: case NUMBER_REAL:
          case NUMBER_EXP: case PENNOX_STAR:
            return;
          case UMINUS: case NOT: case X: case G: case F: case Y: case H: case O: case NEXT: case HRELTL_DER: case FLOOR:
            out.push_back(car(n));
            return;
          default:
            out.push_back(car(n));
            out.push_back(cdr(n));
            return;
        }
      },
      [&](node_ptr n, auto &get) -> node_ptr {
        if (n == x) return v;
        const int t = node_get_type(n);
        switch (t) {
          case FAILURE: case FALSE: case TRUE: case ATOM: case NUMBER: case BIT: case NUMBER_FRAC: case NUMBER_REAL:
          case NUMBER_EXP: case PENNOX_STAR:
            return n;
          case ARRAY: case TWODOTS: case CASE: case COLON: case S: case U: case T: case V: case X: case G: case F:
          case Y: case H: case O: case NEXT: case DOT: case HRELTL_DER: case PENNOX_FORALL: case PENNOX_EXISTS:
          case PENNOX_IN: case PENNOX_OF_TYPE: case PENNOX_TYPED_OBJECT: case PENNOX_CLASS_OF: case PENNOX_APPLY:
            return find(t, get(car(n)), get(cdr(n)));
          case IMPLIES: case IFF: case OR: case AND: case NOT: case EQUAL: case NOTEQUAL: case LT: case GT:
          case LE: case GE: case PLUS: case MINUS: case TIMES: case DIVIDE: case UMINUS: case FLOOR:
            return simp(t, get(car(n)), get(cdr(n)));
          default:
            ErrorMgr_rpterr_node(errors_, n, "pennox_substitute_var: unexpected symbol: %d\n", t);
        }
      });
}

// The body's quantifiers are already expanded; `inner` is the number of body
// copies they made. The values are gathered first so that the copies this
// expansion would make are counted before any is made.
node_ptr Instantiation::expand(node_ptr q, node_ptr body, long long inner, long long *made)
{
  const bool all = node_get_type(q) == PENNOX_FORALL;
  node_ptr binding = car(q);
  node_ptr x = car(binding);
  // Neutral element of the fold, and so the result when there are no values: a universal
  // quantifier over an empty class or range gives true, an existential one gives false.
  node_ptr acc = all ? ExprMgr_true(em_) : ExprMgr_false(em_);
  // One value for x with the condition under which it counts. A null guard means it counts
  // unconditionally; plain keeps the guard and the body joined by a raw node instead of going
  // through the ExprMgr operations.
  struct Value {
    node_ptr guard, value;
    bool plain;
  };
  std::vector<Value> values;
  auto add = [&](node_ptr guard, node_ptr value, bool plain) { values.push_back({guard, value, plain}); };
  auto make = [&]() {
    // inner <= kMaxInstances and fewer than kMaxValues values: no overflow.
    const long long copies = (long long)values.size() * (1 + inner);
    if (copies > kMaxInstances - instances_)
      ErrorMgr_rpterr(errors_, "Pennox quantifier expansion too large: more than %lld instances", kMaxInstances);
    instances_ += copies;
    *made = copies;
    for (const Value &v : values) {
      node_ptr b = substitute(body, x, v.value);
      node_ptr item;
      if (v.guard == nullptr) item = b;
      else if (v.plain) item = find(all ? IMPLIES : AND, v.guard, b);
      else item = all ? ExprMgr_implies(em_, v.guard, b) : ExprMgr_and(em_, v.guard, b);
      acc = all ? ExprMgr_and(em_, acc, item) : ExprMgr_or(em_, acc, item);
    }
    return acc;
  };
  if (node_get_type(binding) == PENNOX_OF_TYPE) {
    node_ptr cls = cdr(binding);
    // Recorded for later calls of type_of() on terms that contain x.
    types_[x] = cls;
    auto it = domains_.find(cls);
    if (it != domains_.end())
      for (node_ptr d : it->second) add(find(PENNOX_CLASS_OF, d, cls), find(PENNOX_TYPED_OBJECT, cls, d), false);
    return make();
  }
  node_ptr r = cdr(binding);
  if (r != nullptr && node_get_type(r) == TWODOTS) {
    node_ptr low = car(r), high = cdr(r);
    // A bound that is not a number must have a range type, and then the widest possible range is
    // expanded: the lowest value of the lower bound's type up to the highest value of the upper
    // one's. If low has type 2..5 and high is 7, x takes 2 to 7 and each copy is guarded by v >=
    // low, which removes the values below the actual bound.
    node_ptr lt = low != nullptr && node_get_type(low) != NUMBER ? type_of(low) : nullptr;
    node_ptr ht = high != nullptr && node_get_type(high) != NUMBER ? type_of(high) : nullptr;
    const bool lr = lt != nullptr && node_get_type(lt) == TWODOTS;
    const bool hr = ht != nullptr && node_get_type(ht) == TWODOTS;
    const int L = number_of(lr ? car(lt) : low, "A quantifier bound");
    const int H = number_of(hr ? cdr(ht) : high, "A quantifier bound");
    // Subtracts in long long because the difference of two int bounds may not fit an int. The
    // range 1..100000 passes with a difference of 99999, while 1..100001 is refused.
    if ((long long)H - L >= kMaxValues) ErrorMgr_rpterr(errors_, "Quantifier range %d..%d is too large", L, H);
    types_[x] = find(TWODOTS, num(L), num(H));
    for (int v = L; v <= H; ++v) {
      node_ptr g = ExprMgr_true(em_);
      if (lr) g = ExprMgr_and(em_, g, simp(GE, num(v), low));
      if (hr) g = ExprMgr_and(em_, g, simp(LE, num(v), high));
      add(g, num(v), false);
    }
    return make();
  }
  if (is_object_array(r)) {
    node_ptr t = type_entry(r);
    types_[x] = cdr(t);
    const int k = number_of(cdr(car(t)), "An object array size");
    if (k >= kMaxValues) ErrorMgr_rpterr(errors_, "Object array size %d is too large", k);
    // Elements of a declared object array are declared objects themselves, so they need no guard.
    for (int i = 1; i <= k; ++i) add(nullptr, find(ARRAY, r, num(i)), false);
    return make();
  }
  // What remains is an array-valued term such as an attribute, whose current length is a variable.
  // The upper end of its range sets the number of copies, and the guard i <= size leaves out the
  // elements beyond the length.
  node_ptr t = type_of(r);
  if (t == nullptr || node_get_type(t) != ARRAY || car(t) == nullptr || node_get_type(car(t)) != TWODOTS)
    ErrorMgr_rpterr_node(errors_, r, "A quantifier ranges over an array or a range, not over ");
  types_[x] = cdr(t);
  const int k = number_of(cdr(car(t)), "An array size");
  if (k >= kMaxValues) ErrorMgr_rpterr(errors_, "Array size %d is too large", k);
  // The size access in the guard is still an unresolved DOT here; remove_objects() replaces it by
  // the length variable or by a definition.
  for (int i = 1; i <= k; ++i) add(find(LE, num(i), find(DOT, r, size_)), find(ARRAY, r, num(i)), true);
  return make();
}

// Expands quantifiers from the inside out: the body arrives through get() already free of
// quantifiers, so expand() copies finished text. Operators are rebuilt with find(), and accesses
// and atoms are returned untouched for remove_objects().
node_ptr Instantiation::remove_quantifiers(node_ptr f)
{
  // Body copies made inside each walked node (shared operands counted once
  // per use: an overestimate, never an underestimate).
  std::unordered_map<node_ptr, long long> made;
  auto made_in = [&](node_ptr n) -> long long {
    auto it = n == nullptr ? made.end() : made.find(n);
    return it == made.end() ? 0 : it->second;
  };
  auto sum = [&](node_ptr n) {
    // The cap one above the limit keeps the sums small however often a node is shared, and still
    // marks the node as too large.
    const long long m = std::min(made_in(car(n)) + made_in(cdr(n)), kMaxInstances + 1);
    if (m != 0) made[n] = m;
  };
  return pennox_rebuild(
      f,
      [&](node_ptr n, std::vector<node_ptr> &out) {
        switch (node_get_type(n)) {
          case IMPLIES: case IFF: case OR: case AND: case S: case U: case T: case V: case EQUAL: case NOTEQUAL:
          case LT: case GT: case LE: case GE: case PLUS: case MINUS: case TIMES: case DIVIDE:
            out.push_back(car(n));
            out.push_back(cdr(n));
            return;
          case NOT: case X: case G: case F: case Y: case H: case O: case UMINUS: case NEXT: case FLOOR:
            out.push_back(car(n));
            return;
          case PENNOX_FORALL: case PENNOX_EXISTS: out.push_back(cdr(n)); return;
          default: return;
        }
      },
      [&](node_ptr n, auto &get) -> node_ptr {
        const int t = node_get_type(n);
        switch (t) {
          case ARRAY: case FALSE: case TRUE: case ATOM: case NUMBER: case DOT: case HRELTL_DER: case PENNOX_TYPED_OBJECT:
            return n;
          case IMPLIES: case IFF: case OR: case AND: case S: case U: case T: case V: case EQUAL: case NOTEQUAL:
          case LT: case GT: case LE: case GE: case PLUS: case MINUS: case TIMES: case DIVIDE: case NOT: case X:
          case G: case F: case Y: case H: case O: case UMINUS: case NEXT: case FLOOR:
            sum(n);
            return find(t, get(car(n)), get(cdr(n)));
          case PENNOX_FORALL: case PENNOX_EXISTS: {
            long long m = 0;
            // Capping inner at kMaxInstances keeps the product in expand() small without letting
            // an oversized body through: a single value already counts 1 + 1000000 copies, over
            // the limit.
            node_ptr r = expand(n, get(cdr(n)), std::min(made_in(cdr(n)), kMaxInstances), &m);
            if (m != 0) made[n] = m;
            return r;
          }
          default:
            StreamMgr_print_error(streams_, "Warning: a case is not considered in pennox_remove_quantifiers_recur: %s\n",
                                  pennox_sprint(env_, n).c_str());
            return n;
        }
      });
}

// The value of an attribute (key = DOT(C, a), or DOT(DOT(C, a), size) for
// the length) of the object term: its variable when the term is an object
// of C, else a definition choosing by the term among C's objects.
node_ptr Instantiation::access(node_ptr written, node_ptr cls, node_ptr key, node_ptr term)
{
  // This name must match the one declare() builds from the same attribute and object, for the
  // value as well as for the length.
  if (in_domain(cls, term)) return quoted(find(PENNOX_APPLY, key, term));
  // The definition is named after the access as written, not after the resolved term, so equal
  // accesses in different constraints share it.
  node_ptr name = quoted(written);
  if (defined_.count(name) != 0) return name;
  auto it = domains_.find(cls);
  if (it == domains_.end() || it->second.empty())
    ErrorMgr_rpterr_node(errors_, written, "No object of the class can be accessed by ");
  const std::vector<node_ptr> &dom = it->second;
  node_ptr chain = quoted(find(PENNOX_APPLY, key, dom[0]));
  // The first object is the final else branch and needs no test. For objects d0, d1, d2 the result
  // reads: if term = d2 then a(d2), else if term = d1 then a(d1), else a(d0).
  for (std::size_t i = 1; i < dom.size(); ++i)
    chain = ExprMgr_ite(em_, simp(EQUAL, term, dom[i]), quoted(find(PENNOX_APPLY, key, dom[i])), chain, st_);
  defined_.insert(name);
  defines_.push_back({name, chain});
  return name;
}

// Replaces object terms, accesses and class tests by names of variables and definitions. Classes
// are looked up on the nodes as written, while the values passed on are the rebuilt ones, because
// rebuilding strips the class from typed objects.
node_ptr Instantiation::remove_objects(node_ptr f)
{
  // Matches the length of an attribute, x.a.size. The object x is then visited directly and the
  // access x.a in between is skipped, so no definition is made for the whole array just to read
  // its length.
  auto is_size = [&](node_ptr n) {
    return node_get_type(n) == DOT && cdr(n) == size_ && car(n) != nullptr && node_get_type(car(n)) == DOT;
  };
  return pennox_rebuild(
      f,
      [&](node_ptr n, std::vector<node_ptr> &out) {
        switch (node_get_type(n)) {
          case ARRAY:
            // An element of an object array is an object, not an array read: the whole term is
            // quoted into one name, the same one run() puts in the domain.
            if (is_object_array(car(n))) return;
            out.push_back(car(n));
            out.push_back(cdr(n));
            return;
          case DOT:
            out.push_back(is_size(n) ? car(car(n)) : car(n));
            return;
          case PENNOX_TYPED_OBJECT: out.push_back(cdr(n)); return;
          case CASE: case COLON: case S: case U: case T: case V: case IMPLIES: case IFF: case OR: case AND:
          case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case PLUS: case MINUS: case TIMES:
          case DIVIDE:
            out.push_back(car(n));
            out.push_back(cdr(n));
            return;
          case X: case G: case F: case Y: case H: case O: case NEXT: case HRELTL_DER: case NOT: case UMINUS:
            out.push_back(car(n));
            return;
          default: return;
        }
      },
      [&](node_ptr n, auto &get) -> node_ptr {
        const int t = node_get_type(n);
        switch (t) {
          case ARRAY:
            if (is_object_array(car(n))) return quoted(n);
            return find(ARRAY, get(car(n)), get(cdr(n)));
          case CASE: case COLON: case S: case U: case T: case V: case X: case G: case F: case Y: case H: case O:
          case NEXT: case HRELTL_DER:
            return find(t, get(car(n)), get(cdr(n)));
          case ATOM: {
            node_ptr ty = type_entry(n);
            bool object = false;
            // Quotes an atom when it is a declared object of a class type, which gives the
            // spelling used in domains_; other atoms pass unchanged.
            for (node_ptr l = Pennox_get_object(spec_); l != nullptr && !object; l = cdr(l)) object = car(l) == n;
            return object && is_class(ty) ? quoted(n) : n;
          }
          case IMPLIES: case IFF: case OR: case AND: case NOT: case EQUAL: case NOTEQUAL: case LT: case GT:
          case LE: case GE: case PLUS: case MINUS: case TIMES: case DIVIDE: case UMINUS:
            return simp(t, get(car(n)), get(cdr(n)));
          case DOT: {
            // Validates the access (an unknown attribute is reported here).
            (void)type_of(n);
            if (is_size(n)) {
              node_ptr y = car(car(n));
              node_ptr cls = type_of(y);
              return access(n, cls, find(DOT, find(DOT, cls, cdr(car(n))), size_), get(y));
            }
            // Taken from the original operand: after get() an extra object would be a bare number
            // with no type.
            node_ptr cls = type_of(car(n));
            return access(n, cls, find(DOT, cls, cdr(n)), get(car(n)));
          }
          case PENNOX_TYPED_OBJECT: return get(cdr(n));
          case PENNOX_CLASS_OF: {
            node_ptr term = car(n), cls = cdr(n);
            // A number is an extra object, whose existence is read from the class's Boolean array;
            // a declared object exists unconditionally, so its test becomes true when it belongs
            // to the class.
            if (node_get_type(term) == NUMBER)
              return find(ARRAY, sym_intern(env_, ("pred_" + pennox_sprint(env_, cls)).c_str()), term);
            return in_domain(cls, term) ? ExprMgr_true(em_) : ExprMgr_false(em_);
          }
          default: return n;
        }
      });
}

// Enumeration type made of the objects of cls. The class must have an entry in domains_, as at()
// throws otherwise. Consing from the back keeps the list in domain order.
node_ptr Instantiation::domain_scalar(node_ptr cls)
{
  node_ptr list = nullptr;
  const std::vector<node_ptr> &dom = domains_.at(cls);
  for (auto it = dom.rbegin(); it != dom.rend(); ++it) list = NodeMgr_cons(nm_, *it, list);
  return find(SCALAR, list, nullptr);
}

// Makes one variable per attribute and object of its class, frozen or not according to the
// attribute's mode. An attribute that holds an object ranges over the objects of the target class
// and gets no variable when there are none.
void Instantiation::declare()
{
  for (node_ptr l = Pennox_get_class_attr(spec_); l != nullptr; l = cdr(l)) {
    node_ptr attr = car(l);
    node_ptr cls = car(attr);
    node_ptr type = type_entry(attr);
    auto &out = Pennox_get_mode(spec_, attr) == PENNOX_MODE_FROZEN ? frozenvars_ : vars_;
    auto it = domains_.find(cls);
    if (it == domains_.end() || type == nullptr) continue;
    for (node_ptr t : it->second) {
      node_ptr var = quoted(find(PENNOX_APPLY, attr, t));
      if (node_get_type(type) == ATOM && is_class(type)) {
        if (!domains_.at(type).empty()) out.push_back({var, domain_scalar(type)});
      }
      else if (node_get_type(type) == ARRAY && car(type) != nullptr && node_get_type(car(type)) == TWODOTS) {
        node_ptr elem = cdr(type);
        if (node_get_type(elem) == ATOM && is_class(elem)) elem = domain_scalar(elem);
        // An array attribute becomes two variables. The array is indexed from 1 to the upper end
        // of the range, and the length takes the declared range itself: with 2..5 there are
        // elements 1 to 5 and a length between 2 and 5.
        out.push_back({var, find(ARRAY, find(TWODOTS, num(1), cdr(car(type))), elem)});
        out.push_back({quoted(find(PENNOX_APPLY, find(DOT, attr, size_), t)), car(type)});
      }
      else out.push_back({var, type});
    }
  }
  // The existence arrays are frozen, so the set of extra objects is chosen once and stays the same
  // along the whole trace.
  if (n_ > 0)
    for (node_ptr l = Pennox_get_class(spec_); l != nullptr; l = cdr(l))
      frozenvars_.push_back({sym_intern(env_, ("pred_" + pennox_sprint(env_, car(l))).c_str()),
                             find(ARRAY, find(TWODOTS, num(1), num(n_)), find(BOOLEAN, nullptr, nullptr))});
}

Hreltl_ptr Instantiation::run(bool *exhaustive)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env_, ENV_OPTS_HANDLER));
  if (opt_verbose_level_gt(opts, 0)) {
    Logger_ptr logger = (Logger_ptr)TamrixEnv_get_value(env_, ENV_LOGGER);
    Logger_log(logger, "\nPennox spec to be istantiated:\n");
    Pennox_print(spec_, Logger_get_stream(logger));
    Logger_log(logger, "\n");
  }
  for (node_ptr l = Pennox_get_class(spec_); l != nullptr; l = cdr(l)) {
    // Creates the entry even when n_ is 0, which is what makes is_class() recognise a class
    // without objects.
    std::vector<node_ptr> &dom = domains_[car(l)];
    // Extra objects are stored in descending order. With n = 3 and objects a, b declared in that
    // order, the domain ends up as b, a, 3, 2, 1.
    for (int i = n_; i >= 1; --i) dom.push_back(num(i));
  }
  types_ = spec_->types;
  // Declared objects go in front of the extra ones, the last declared
  // first: gathered in declaration order and put in front once, so that
  // many objects cost linear time.
  std::map<node_ptr, std::vector<node_ptr>> declared;
  for (node_ptr l = Pennox_get_object(spec_); l != nullptr; l = cdr(l)) {
    node_ptr o = car(l);
    node_ptr t = type_entry(o);
    if (t == nullptr) continue;
    if (node_get_type(t) == ARRAY) {
      const int k = node_get_int(car(car(t)));
      if (k >= kMaxValues) ErrorMgr_rpterr_node(errors_, o, "Object array size %d is too large: ", k);
      if (domains_.find(cdr(t)) == domains_.end()) continue;
      std::vector<node_ptr> &front = declared[cdr(t)];
      for (int i = 1; i <= k; ++i) front.push_back(quoted(find(ARRAY, o, num(i))));
    }
    else if (domains_.find(t) != domains_.end()) declared[t].push_back(quoted(o));
  }
  for (auto &d : declared) {
    std::vector<node_ptr> &dom = domains_[d.first];
    dom.insert(dom.begin(), d.second.rbegin(), d.second.rend());
  }
  for (node_ptr l = Pennox_get_constraint_id(spec_); l != nullptr; l = cdr(l))
    ltlspecs_.push_back(Pennox_get_constraint_from_id(spec_, car(l)));
  // Must come before the quantifiers are expanded and the variables declared, as both read the
  // upper end of the range as a number.
  for (node_ptr l = Pennox_get_class_attr(spec_); l != nullptr; l = cdr(l)) {
    node_ptr t = type_entry(car(l));
    if (t != nullptr && node_get_type(t) == ARRAY && car(t) != nullptr && node_get_type(car(t)) == TWODOTS &&
        cdr(car(t)) != nullptr && node_get_type(cdr(car(t))) == PENNOX_STAR)
      types_[car(l)] = find(ARRAY, find(TWODOTS, car(car(t)), num(kUnboundedSize)), cdr(t));
  }
  for (node_ptr &f : ltlspecs_) f = remove_quantifiers(f);
  declare();
  for (node_ptr &f : ltlspecs_) f = remove_objects(f);
  // An attribute may take any object of its target class as value, including an extra one that the
  // frozen array marks as absent. These constraints exclude that. For n = 2 and an attribute value
  // v they state, in each state, that v = 1 implies pred[1] and v = 2 implies pred[2].
  if (n_ > 0) {
    std::vector<node_ptr> exist;
    for (node_ptr l = Pennox_get_class_attr(spec_); l != nullptr; l = cdr(l)) {
      node_ptr attr = car(l);
      node_ptr type = type_entry(attr);
      if (type == nullptr) continue;
      node_ptr target = nullptr;
      int high = 0;
      if (node_get_type(type) == ATOM && is_class(type)) target = type;
      else if (node_get_type(type) == ARRAY && cdr(type) != nullptr && is_class(cdr(type))) {
        target = cdr(type);
        high = number_of(cdr(car(type)), "An array size");
      }
      if (target == nullptr) continue;
      node_ptr pred = sym_intern(env_, ("pred_" + pennox_sprint(env_, target)).c_str());
      for (node_ptr t : domains_.at(car(attr))) {
        node_ptr var = quoted(find(PENNOX_APPLY, attr, t));
        // A single-valued attribute takes one pass with j = 0 and uses the variable itself. An
        // array of 3 takes passes 1 to 3, one constraint per element, whatever its current length
        // is.
        for (int j = high == 0 ? 0 : 1; j <= high; ++j) {
          node_ptr value = high == 0 ? var : find(ARRAY, var, num(j));
          node_ptr conj = ExprMgr_true(em_);
          for (int i = 1; i <= n_; ++i)
            conj = ExprMgr_and(em_, conj,
                               ExprMgr_implies(em_, simp(EQUAL, value, num(i)), find(ARRAY, pred, num(i))));
          exist.push_back(find(G, conj, nullptr));
        }
      }
    }
    // Added after remove_objects() has run, since these formulas are already written in terms of
    // the final variable names.
    ltlspecs_.insert(ltlspecs_.begin(), exist.begin(), exist.end());
  }
  Hreltl_ptr h = Hreltl_create(env_);
  for (auto &v : vars_) Hreltl_add_state_var(h, v.first, v.second);
  for (auto &v : frozenvars_) Hreltl_add_frozen_var(h, v.first, v.second);
  for (auto &d : defines_) Hreltl_add_define(h, d.first, d.second);
  for (node_ptr f : ltlspecs_) Hreltl_add_constraint(h, f);
  *exhaustive = false;
  return h;
}

}  // namespace

// Uses a fresh Instantiation for each call, so nothing carries over between two bounds n. The flag
// exhaustive is written unconditionally and must point to a valid bool.
Hreltl_ptr Pennox_instantiate(TamrixEnv_ptr env, Pennox_ptr spec, int n, bool *exhaustive)
{
  Instantiation inst(env, spec, n);
  return inst.run(exhaustive);
}
