// The object-model specification record, its translation into a flat model
// (objects become slot numbers of their class, attributes arrays indexed by
// slot, quantifiers expanded, comparisons abstracted into predicates) and
// the printers of that model in the SMV language.
#include "addons/virelda/omwtc/omwtc.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "addons/virelda/omwtc/omwtcNodes.h"
#include "core/compile/compile.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/ustring.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_arith.h"

namespace {

// Rewrites recurse over formulas; deeper trees are refused before any walk.
constexpr int kMaxDepth = 3000;

using NodeMap = std::unordered_map<node_ptr, node_ptr>;

// State that outlives a single bound. The first translation fills it by expanding quantifiers,
// counting slots and naming predicates; later calls with another bound start from it again. The
// maps are keyed by node pointer, so they rely on NodeMgr_find_node giving back the same node for
// the same kind and children.
struct Translation {
  node_ptr tree = nullptr;
  std::vector<node_ptr> classes;
  std::deque<node_ptr> attributes;
  // Kind of the section a declaration stood in, OMWTC_ATTRIBUTE or OMWTC_FROZENATTRIBUTE. It
  // decides later whether the generated variable is frozen.
  std::unordered_map<node_ptr, int> attribute_kinds;
  // Slots a class gets when no bound cuts it: those of its declared objects plus one for each
  // distinct reference to the class that range_of finds in the constraints.
  std::unordered_map<node_ptr, int> class_ranges;
  // Slots taken by declared objects. An entry here is also what makes a node a class for is_class,
  // so the entry with value 0 matters.
  std::unordered_map<node_ptr, int> class_counts;
  std::deque<node_ptr> objects;
  std::unordered_set<node_ptr> object_set;
  // First slot of each object, counted from 1 within its class. An object array owns the
  // consecutive slots that follow.
  std::unordered_map<node_ptr, int> object_indices;
  std::deque<node_ptr> predicates;
  // Names of the predicates that read the next state. They become Boolean variables, while the
  // other predicates go to defines.
  std::vector<node_ptr> pred_vars;
  // One table for several sorts of key: object names, DOT nodes of class and attribute, quantified
  // variables, predicate names and the generated variables. The last are overwritten on each
  // translation, since their ranges depend on the bound.
  NodeMap types;
  std::vector<node_ptr> defines;
  std::vector<node_ptr> trans;
  std::deque<node_ptr> constraints;
};

}  // namespace

// The handle behind Omwtc_ptr. It owns the translation but not the tree or other nodes, which
// omwtc_destroy leaves alone. The vectors hold the result of the last successful translation and
// feed the printers; the accessors hand out list copies of them.
struct Omwtc_TAG {
  TamrixEnv_ptr env = nullptr;
  node_ptr tree = nullptr;
  Translation *translation = nullptr;
  // True when the last translation gave every class its full range, so that no bound cut any
  // slots.
  bool complete = false;
  std::vector<node_ptr> vars, ivars, frozen_vars;
  NodeMap var_types;
  std::vector<node_ptr> defines, inits, trans, fairness, ltl_specs;
  // The lists handed out by the accessors, rebuilt by each translation.
  node_ptr l_vars = nullptr, l_frozen = nullptr, l_defines = nullptr, l_trans = nullptr, l_specs = nullptr;
};

namespace {

NodeMgr_ptr nm_of(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }
ExprMgr_ptr em_of(TamrixEnv_ptr env) { return (ExprMgr_ptr)TamrixEnv_get_value(env, ENV_EXPR_MANAGER); }
StreamMgr_ptr sm_of(TamrixEnv_ptr env) { return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER); }
MasterPrinter_ptr wff_of(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }

// Thrown by fail() once the message is written. It carries nothing, and omwtc_translate_with_bound
// turns it into return code 1.
struct Failed {};

// Runs the translation in two phases: first_call once per specification, then every_call for each
// bound. The memo tables and variable maps live in the instance and hold bound-dependent results,
// so each phase gets a fresh Translator and what must survive goes into Translation.
class Translator {
 public:
  Translator(Omwtc_ptr spec, Translation &t)
      : d_env(spec->env), d_nm(nm_of(d_env)), d_em(em_of(d_env)), d_t(t), d_err(StreamMgr_get_error_stream(sm_of(d_env)))
  {
  }

  // ---- messages ---------------------------------------------------------------

  void say(const char *text) { std::fputs(text, d_err); }
  void say_node(node_ptr n) { print_node(wff_of(d_env), d_err, n); }
  [[noreturn]] void fail() { throw Failed{}; }

  // ---- small constructors ------------------------------------------------------

  node_ptr find(int t, node_ptr l, node_ptr r) { return NodeMgr_find_node(d_nm, t, l, r); }
  node_ptr num(int v) { return find(NUMBER, NODE_FROM_INT(v), nullptr); }
  node_ptr atom(const char *text)
  {
    UStringMgr_ptr strings = (UStringMgr_ptr)TamrixEnv_get_value(d_env, ENV_STRING_MGR);
    return find(ATOM, (node_ptr)UStringMgr_find_string(strings, text), nullptr);
  }
  static const char *atom_text(node_ptr a) { return UStringMgr_get_string_text((string_ptr)car(a)); }
  bool is_atom(node_ptr n, const char *text) const
  {
    return n != nullptr && node_get_type(n) == ATOM && std::strcmp(atom_text(n), text) == 0;
  }
  // Copies the printed text and frees the buffer from sprint_node, so callers own nothing. A null
  // print becomes an empty string.
  std::string text_of(node_ptr n)
  {
    char *s = sprint_node(wff_of(d_env), n);
    std::string r = s != nullptr ? s : "";
    std::free(s);
    return r;
  }
  // Builds a variable name from a prefix and the printed key: with "fun_" and a key printed as
  // C.next the name is fun_C.next. The name does not depend on the bound, so repeated translations
  // reuse it.
  node_ptr named(const char *prefix, node_ptr key) { return sym_intern(d_env, (prefix + text_of(key)).c_str()); }

  // ---- depth guard -------------------------------------------------------------

  void check_depth(node_ptr root)
  {
    // An explicit stack, because recursion here would overflow on the very trees this check is
    // meant to refuse.
    std::vector<std::pair<node_ptr, int>> todo{{root, 1}};
    std::unordered_map<node_ptr, int> seen;
    while (!todo.empty()) {
      auto [n, d] = todo.back();
      todo.pop_back();
      // Leaves are not entered: an ATOM keeps a string and a NUMBER an integer where other nodes
      // keep children.
      if (n == nullptr || is_leaf(node_get_type(n))) continue;
      auto it = seen.find(n);
      // Nodes can be shared, so a node is walked again when it is reached by a longer path than
      // before. The depth tested is thus that of the longest path, not of the first one found.
      if (it != seen.end() && it->second >= d) continue;
      seen[n] = d;
      if (d > kMaxDepth) {
        say("omwtc: the specification is nested deeper than 3000 levels\n");
        fail();
      }
      // CONS spines are lists: walking them does not deepen the rewrites.
      const int step = node_get_type(n) == CONS ? 0 : 1;
      todo.push_back({car(n), d + 1});
      todo.push_back({cdr(n), d + step});
    }
  }

  // ---- process input -----------------------------------------------------------

  template <class F>
  void each(node_ptr list, F &&f)
  {
    // Lists are walked iteratively: they are as long as the input.
    std::vector<node_ptr> todo{list};
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n != nullptr && node_get_type(n) == CONS) {
        // The tail is pushed before the head, so the head is popped first and elements reach f in
        // list order.
        if (cdr(n) != nullptr) todo.push_back(cdr(n));
        if (car(n) == nullptr) {
          say("omwtc_process_input: unexpected symbol: 0\n");
          fail();
        }
        todo.push_back(car(n));
        continue;
      }
      // An empty list arrives here as a null node, which is why the callbacks test for null first.
      f(n);
    }
  }

  void process_input(node_ptr tree)
  {
    // Order matters: process_object accepts a type only if its class is already in class_counts,
    // so a class has to come before the objects that use it.
    each(tree, [&](node_ptr n) {
      if (n == nullptr) return;
      switch (node_get_type(n)) {
        case OMWTC_CLASS: {
          node_ptr c = car(n);
          // Inserting at the front leaves classes, like attributes and constraints, in reverse
          // order of reading.
          d_t.classes.insert(d_t.classes.begin(), c);
          d_t.class_counts[c] = 0;
          process_attribute(c, cdr(n));
          break;
        }
        case OMWTC_OBJECT: process_object(car(n)); break;
        case OMWTC_CONSTRAINT: d_t.constraints.push_front(car(n)); break;
        default:
          std::fprintf(d_err, "omwtc_process_input: unexpected symbol: %d\n", node_get_type(n));
          say_node(n);
          say("\n");
          fail();
      }
    });
  }

  void process_attribute(node_ptr c, node_ptr sections)
  {
    std::vector<std::pair<node_ptr, int>> todo{{sections, 0}};
    while (!todo.empty()) {
      // The kind travels down with each entry: a section node sets it for the declarations below
      // it.
      auto [n, kind] = todo.back();
      todo.pop_back();
      if (n == nullptr) continue;
      const int t = node_get_type(n);
      if (t == CONS) {
        todo.push_back({cdr(n), kind});
        todo.push_back({car(n), kind});
      } else if (t == OMWTC_ATTRIBUTE || t == OMWTC_FROZENATTRIBUTE) {
        todo.push_back({car(n), t});
      } else if (t == COLON) {
        // Attributes are keyed by class and name together, so two classes may use the same
        // attribute name while a repeat within one class is refused.
        node_ptr key = find(DOT, c, car(n));
        if (d_t.types.count(key) != 0) {
          say("redefining variable: ");
          say_node(key);
          say(";\n");
          fail();
        }
        d_t.attributes.push_front(key);
        d_t.types[key] = cdr(n);
        d_t.attribute_kinds[key] = kind;
        if (node_get_type(cdr(n)) == ARRAY) {
          node_ptr size = find(DOT, key, atom("size"));
          d_t.types[size] = car(cdr(n));
          d_t.attribute_kinds[size] = kind;
        }
      } else {
        std::fprintf(d_err, "omwtc_process_attribute: unexpected symbol: %d\n", t);
        say_node(n);
        say("\n");
        fail();
      }
    }
  }

  bool is_class(node_ptr c) const { return c != nullptr && d_t.class_counts.count(c) != 0; }

  void process_object(node_ptr decls)
  {
    each(decls, [&](node_ptr n) {
      if (n == nullptr) return;
      if (node_get_type(n) != COLON) {
        std::fprintf(d_err, "omwtc_process_object: unexpected symbol: %d\n", node_get_type(n));
        say_node(n);
        say("\n");
        fail();
      }
      node_ptr o = car(n), type = cdr(n);
      if (d_t.types.count(o) != 0) {
        say("redefining object: ");
        say_node(o);
        say(";\n");
        fail();
      }
      node_ptr cls = nullptr;
      int size = 1;
      // An array of objects is recognised by a range of two literal numbers. Any other type is
      // taken as the class itself and must pass the is_class test below.
      if (node_get_type(type) == ARRAY && node_get_type(car(type)) == TWODOTS &&
          node_get_type(car(car(type))) == NUMBER && node_get_type(cdr(car(type))) == NUMBER) {
        if (node_get_int(car(car(type))) != 1) {
          say("Ranges of object arrays must start from 1\n");
          fail();
        }
        size = node_get_int(cdr(car(type)));
        cls = cdr(type);
      } else {
        cls = type;
      }
      if (node_get_type(o) != ATOM || !is_class(cls) || size < 1) {
        say("omwtc: object ");
        say_node(o);
        say(" is not declared with a class type\n");
        fail();
      }
      d_t.objects.push_front(o);
      d_t.object_set.insert(o);
      d_t.types[o] = type;
      // Slots are handed out consecutively. If the class already has 2 objects, an array 1..3 gets
      // first slot 3 and raises the count to 5, so its element k sits in slot 2 + k.
      const int first = d_t.class_counts[cls] + 1;
      d_t.object_indices[o] = first;
      d_t.class_counts[cls] += size;
    });
  }

  // ---- types -------------------------------------------------------------------

  node_ptr find_type(node_ptr e, bool report = true)
  {
    // Gives the declared type of a reference, or null for expressions without one, such as
    // numbers. Callers that try several readings pass report as false to keep the error stream
    // quiet.
    if (e == nullptr) return nullptr;
    switch (node_get_type(e)) {
      case ATOM: {
        auto it = d_t.types.find(e);
        return it == d_t.types.end() ? nullptr : it->second;
      }
      case DOT: {
        node_ptr x = find_type(car(e), report);
        if (x == nullptr) return nullptr;
        // The type of an object is its class node, so replacing the owner by its type gives the
        // key under which process_attribute filed the attribute.
        auto it = d_t.types.find(find(DOT, x, cdr(e)));
        if (it != d_t.types.end()) return it->second;
        // The size of an array is typed by the index range of that array. A declared attribute of
        // that name has been looked up first and wins.
        if (is_atom(cdr(e), "size") && node_get_type(x) == ARRAY) return car(x);
        if (report) {
          say("The following expression is not correct: ");
          say_node(e);
          say("\nThe class \"");
          say_node(x);
          say("\" has no attribute \"");
          say_node(cdr(e));
          say("\"\n");
        }
        return nullptr;
      }
      case ARRAY: {
        node_ptr x = find_type(car(e), report);
        return x != nullptr && node_get_type(x) == ARRAY ? cdr(x) : nullptr;
      }
      case COLON: return find_type(cdr(e), report);
      // A case takes the type of its first branch: CASE leads to the COLON, and COLON to its
      // value.
      case CASE: return find_type(car(e), report);
      default: return nullptr;
    }
  }

  static bool is_temporal(int t)
  {
    switch (t) {
      case S: case U: case T: case V: case X: case G: case F: case Y: case H: case O: case Z: return true;
      default: return false;
    }
  }
  static bool is_comparison(int t)
  {
    return t == EQUAL || t == NOTEQUAL || t == LT || t == GT || t == LE || t == GE;
  }
  static bool is_leaf(int t)
  {
    switch (t) {
      case ATOM: case NUMBER: case TRUE: case FALSE: case FAILURE: case BIT: case NUMBER_FRAC: case NUMBER_REAL:
      case NUMBER_EXP: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case SELF:
        return true;
      default: return false;
    }
  }

  // The simplifying constructors where the framework has one.
  node_ptr build(int t, node_ptr l, node_ptr r)
  {
    switch (t) {
      case AND: return ExprMgr_and(d_em, l, r);
      case OR: return ExprMgr_or(d_em, l, r);
      case NOT: return ExprMgr_not(d_em, l);
      case IMPLIES: return ExprMgr_implies(d_em, l, r);
      case IFF: return ExprMgr_iff(d_em, l, r);
      case EQUAL: return ExprMgr_equal(d_em, l, r, nullptr);
      case NOTEQUAL: return ExprMgr_notequal(d_em, l, r, nullptr);
      case LE: return ExprMgr_le(d_em, l, r, nullptr);
      case GE: return ExprMgr_ge(d_em, l, r, nullptr);
      case LT: return ExprMgr_lt(d_em, l, r);
      case GT: return ExprMgr_gt(d_em, l, r);
      case PLUS: return ExprMgr_plus(d_em, l, r);
      case MINUS: return ExprMgr_minus(d_em, l, r);
      case TIMES: return ExprMgr_times(d_em, l, r);
      case DIVIDE: return ExprMgr_divide(d_em, l, r);
      default: return find(t, l, r);
    }
  }

  // ---- quantifiers -------------------------------------------------------------

  node_ptr substitute(node_ptr f, node_ptr x, node_ptr v)
  {
    // The memo is valid for one pair of x and v, so it is local to the call. It keeps shared
    // subformulas shared and visited once.
    NodeMap memo;
    std::function<node_ptr(node_ptr)> go = [&](node_ptr n) -> node_ptr {
      if (n == nullptr) return nullptr;
      // Has to come before the leaf test, since x is itself a leaf when it is an atom and would be
      // returned unchanged.
      if (n == x) return v;
      const int t = node_get_type(n);
      if (is_leaf(t)) return n;
      auto it = memo.find(n);
      if (it != memo.end()) return it->second;
      node_ptr r = build(t, go(car(n)), go(cdr(n)));
      memo[n] = r;
      return r;
    };
    return go(f);
  }

  // Gives the extreme value a quantifier bound can take. A typed bound yields the low or high end
  // of its range, and an untyped one must be a literal number. With n declared 0..3, an upper
  // bound n gives 3.
  int const_of(node_ptr bound, node_ptr type, bool low)
  {
    if (type != nullptr) {
      if (node_get_type(type) != TWODOTS || node_get_type(car(type)) != NUMBER || node_get_type(cdr(type)) != NUMBER)
        unsupported_domain(bound);
      return node_get_int(low ? car(type) : cdr(type));
    }
    if (node_get_type(bound) != NUMBER) unsupported_domain(bound);
    return node_get_int(bound);
  }

  [[noreturn]] void unsupported_domain(node_ptr d)
  {
    say("omwtc: unsupported quantifier domain");
    if (d != nullptr) {
      say(" ");
      say_node(d);
    }
    say("\n");
    fail();
  }

  // Expands quantifiers into conjunctions or disjunctions over a finite domain. The body is
  // expanded before x is substituted, so inner quantifiers are gone by then. An empty domain
  // leaves the starting value: true for forall, false for exists.
  node_ptr remove_quantifiers(node_ptr f)
  {
    if (f == nullptr) return nullptr;
    const int t = node_get_type(f);
    if (is_leaf(t)) return f;
    if (t != OMWTC_QUANTIFIED) {
      auto it = d_rq_memo.find(f);
      if (it != d_rq_memo.end()) return it->second;
      node_ptr r = find(t, remove_quantifiers(car(f)), remove_quantifiers(cdr(f)));
      // Stored while the current constraint has shown no quantifier yet, so the memo holds
      // quantifier-free formulas. Results under a quantifier depend on the type its variable has
      // at that moment and must not be reused elsewhere.
      if (!d_quantifier_seen) d_rq_memo[f] = r;
      return r;
    }
    d_quantifier_seen = true;
    node_ptr head = car(f);
    const bool all = node_get_type(head) == OMWTC_FORALL;
    node_ptr x = car(head), dom = cdr(head);
    node_ptr result = all ? ExprMgr_true(d_em) : ExprMgr_false(d_em);
    if (node_get_type(dom) == TWODOTS) {
      node_ptr lo = car(dom), hi = cdr(dom);
      node_ptr lt = find_type(lo, false), ht = find_type(hi, false);
      // The expansion covers the widest span the bounds can reach, and guards cut it to the actual
      // values. For i in 1..n with n declared 0..3 there are instances for 1, 2 and 3, each
      // guarded by k <= n.
      const int L = const_of(lo, lt, true), H = const_of(hi, ht, false);
      // Compared as long, so that the subtraction does not overflow int where long is wider.
      if ((long)H - (long)L > 100000) unsupported_domain(dom);
      // The variable needs its type before the body is expanded, because an inner domain or bound
      // may mention it.
      d_t.types[x] = find(TWODOTS, num(L), num(H));
      node_ptr body = remove_quantifiers(cdr(f));
      for (long k = L; k <= H; ++k) {
        node_ptr kk = num((int)k);
        node_ptr guard = ExprMgr_true(d_em);
        // A literal bound needs no guard, as the loop already respects it.
        if (lt != nullptr) guard = ExprMgr_and(d_em, guard, find(GE, kk, lo));
        if (ht != nullptr) guard = ExprMgr_and(d_em, guard, find(LE, kk, hi));
        node_ptr el = substitute(body, x, kk);
        result = all ? ExprMgr_and(d_em, result, ExprMgr_implies(d_em, guard, el))
                     : ExprMgr_or(d_em, result, ExprMgr_and(d_em, guard, el));
      }
      return result;
    }
    node_ptr dt = find_type(dom, false);
    if (dt == nullptr || node_get_type(dt) != ARRAY || node_get_type(car(dt)) != TWODOTS ||
        node_get_type(cdr(car(dt))) != NUMBER || node_get_type(car(car(dt))) != NUMBER)
      unsupported_domain(dom);
    // All slots of a declared object array exist, so its elements are taken without a guard. An
    // array attribute has a variable used size, and element k counts when k <= size.
    const bool object_array = d_t.object_set.count(dom) != 0;
    // Elements of an array attribute are counted from 1 by its used size.
    if (!object_array && node_get_int(car(car(dt))) != 1) unsupported_domain(dom);
    const int N = node_get_int(cdr(car(dt)));
    // Lets an inner quantifier range over an attribute of x, whose type is found through the
    // element type.
    d_t.types[x] = cdr(dt);
    node_ptr body = remove_quantifiers(cdr(f));
    node_ptr size = find(DOT, dom, atom("size"));
    for (int k = 1; k <= N; ++k) {
      node_ptr el = substitute(body, x, find(ARRAY, dom, num(k)));
      if (object_array)
        result = all ? ExprMgr_and(d_em, result, el) : ExprMgr_or(d_em, result, el);
      else if (all)
        result = ExprMgr_and(d_em, result, find(IMPLIES, find(LE, num(k), size), el));
      else
        result = ExprMgr_or(d_em, result, find(AND, find(LE, num(k), size), el));
    }
    return result;
  }

  // ---- ranges ------------------------------------------------------------------

  int range_of(node_ptr c, node_ptr f, std::unordered_set<node_ptr> &visited)
  {
    // Counts the references in f whose type is class c, as each may denote an object that needs
    // its own slot. A result of -1 means an undeclared name was reported.
    if (f == nullptr) return 0;
    // The set is shared by all constraints of one class, so a reference that occurs several times
    // is counted once.
    if (!visited.insert(f).second) return 0;
    const int t = node_get_type(f);
    if (t == ARRAY || t == DOT) {
      // An element of a declared object array is one of its slots.
      if (t == ARRAY && d_t.object_set.count(car(f)) != 0) return 0;
      // Just the owner is walked, since an attribute name has no declaration of its own. For a
      // declared object o and next of type c, o.next.next counts o as 0 and adds 1 for each step,
      // giving 2.
      const int below = range_of(c, car(f), visited);
      if (below < 0) return -1;
      node_ptr ty = find_type(f, false);
      if (ty == nullptr) {
        say("Missing declaration for \"");
        say_node(f);
        say("\"\n");
        return -1;
      }
      return below + (ty == c ? 1 : 0);
    }
    if (t == ATOM) {
      if (d_t.object_set.count(f) != 0) return 0;
      node_ptr ty = find_type(f, false);
      if (ty == nullptr) {
        say("Missing declaration for \"");
        say_node(f);
        say("\"\n");
        return -1;
      }
      if (node_get_type(ty) == ARRAY) ty = cdr(ty);
      return ty == c ? 1 : 0;
    }
    if (is_leaf(t)) return 0;
    const int a = range_of(c, car(f), visited);
    if (a < 0) return -1;
    const int b = range_of(c, cdr(f), visited);
    if (b < 0) return -1;
    return a + b;
  }

  // ---- Boolean abstraction -----------------------------------------------------

  node_ptr abstract(node_ptr f)
  {
    if (f == nullptr) return nullptr;
    const int t = node_get_type(f);
    // A comparison is replaced as a whole by a name and not entered, which leaves a formula over
    // Boolean atoms. Repeats are queued again here and dropped in first_call.
    if (is_comparison(t)) {
      d_t.predicates.push_front(f);
      return pred_name(f);
    }
    if (t == IMPLIES || t == IFF || t == OR || t == AND || t == NOT || is_temporal(t) || t == NEXT) {
      auto it = d_abs_memo.find(f);
      if (it != d_abs_memo.end()) return it->second;
      // Left first: the predicates are numbered in the order of writing.
      node_ptr l = abstract(car(f));
      node_ptr r = find(t, l, abstract(cdr(f)));
      d_abs_memo[f] = r;
      return r;
    }
    return f;
  }

  // The name is the printed comparison in double quotes, with line breaks turned into blanks. It
  // must be a pure function of the comparison: abstract puts it in the formula and first_call
  // defines it later.
  node_ptr pred_name(node_ptr cmp)
  {
    std::string s = text_of(cmp);
    for (char &ch : s)
      if (ch == '\n') ch = ' ';
    return sym_intern(d_env, ("\"" + s + "\"").c_str());
  }

  bool next_present(node_ptr f)
  {
    std::vector<node_ptr> todo{f};
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n == nullptr) continue;
      const int t = node_get_type(n);
      if (t == NEXT) return true;
      if (t == CASE || t == COLON || is_comparison(t) || t == PLUS || t == MINUS || t == TIMES || t == DIVIDE) {
        todo.push_back(car(n));
        todo.push_back(cdr(n));
      }
    }
    return false;
  }

  // ---- bound-dependent rewriting -------------------------------------------------

  node_ptr class_of(node_ptr e)
  {
    // Has to be given the expression as written, before objects become slot numbers, because types
    // are recorded for the original names.
    node_ptr ty = find_type(e);
    if (ty == nullptr || !is_class(ty)) {
      if (ty != nullptr) {
        say("omwtc: ");
        say_node(e);
        say(" does not denote an object\n");
      }
      fail();
    }
    return ty;
  }

  // Replaces objects by slot numbers and attributes by arrays over slots. If o has slot 2 in class
  // C, o.next becomes fun_C.next[2], and o.next.val, with next again of class C, becomes
  // fun_C.val[fun_C.next[2]]. The variables must have been registered by every_call beforehand.
  node_ptr remove_objects(node_ptr f)
  {
    if (f == nullptr) return nullptr;
    const int t = node_get_type(f);
    if (t == ATOM) {
      auto it = d_t.object_indices.find(f);
      return it != d_t.object_indices.end() ? num(it->second) : f;
    }
    if (is_leaf(t)) return f;
    auto it = d_ro_memo.find(f);
    if (it != d_ro_memo.end()) return it->second;
    node_ptr r;
    if (t == ARRAY) {
      node_ptr x = remove_objects(car(f)), i = remove_objects(cdr(f));
      // Element i of an object array is its first slot minus 1 plus i: with first slot 3, p[2]
      // becomes 3 - 1 + 2 = 4. Other arrays remain arrays.
      if (node_get_type(car(f)) == ATOM && d_t.object_set.count(car(f)) != 0)
        r = ExprMgr_plus(d_em, num(node_get_int(x) - 1), i);
      else
        r = find(ARRAY, x, i);
    } else if (t == DOT && is_atom(cdr(f), "size") && node_get_type(car(f)) == DOT) {
      // The size of an array attribute has its own variable, read at the owner's slot. This case
      // precedes the general DOT case, which would ask for the class of an array and fail.
      node_ptr y = car(car(f)), a = cdr(car(f));
      node_ptr key = find(DOT, class_of(y), a);
      r = find(ARRAY, generated(d_size, key), remove_objects(y));
    } else if (t == DOT) {
      node_ptr key = find(DOT, class_of(car(f)), cdr(f));
      if (d_t.types.count(key) == 0) {
        // Called for the message it writes about the unknown attribute.
        find_type(f);
        fail();
      }
      r = find(ARRAY, generated(d_fun, key), remove_objects(car(f)));
    } else if (t == OMWTC_QUANTIFIED || t == OMWTC_FORALL || t == OMWTC_EXISTS) {
      unsupported_domain(nullptr);
    } else {
      r = build(t, remove_objects(car(f)), remove_objects(cdr(f)));
    }
    d_ro_memo[f] = r;
    return r;
  }

  node_ptr generated(NodeMap &names, node_ptr key)
  {
    auto it = names.find(key);
    if (it != names.end()) return it->second;
    // Slots of a class the bound left empty have no variable to read.
    say("omwtc: ");
    say_node(key);
    say(" has no variable in the translated model (its class has no slots)\n");
    fail();
  }

  node_ptr index_at(node_ptr x, node_ptr k)
  {
    const int t = node_get_type(x);
    // The index is pushed into the branches, so that it ends up on array variables instead of on a
    // conditional: (c ? a : b)[k] becomes c ? a[k] : b[k].
    if (t == CASE || t == IFTHENELSE)
      return ExprMgr_ite(d_em, car(car(x)), index_at(cdr(car(x)), k), index_at(cdr(x), k), nullptr);
    return find(ARRAY, x, k);
  }

  // Removes computed indices: a read becomes a conditional over the constant positions of the
  // array. It looks up the types of the generated variables, so it runs after remove_objects and
  // after those types are recorded.
  node_ptr simplify_arrays(node_ptr f)
  {
    if (f == nullptr) return nullptr;
    const int t = node_get_type(f);
    if (is_leaf(t)) return f;
    auto it = d_sa_memo.find(f);
    if (it != d_sa_memo.end()) return it->second;
    node_ptr r;
    if (t == ARRAY) {
      // Asked of the operand as it stood before simplification, whose shape find_type can still
      // follow.
      node_ptr ty = find_type(car(f), false);
      if (ty == nullptr || node_get_type(ty) != ARRAY) {
        say("errore in ");
        say_node(f);
        say("\n");
        fail();
      }
      const int lo = node_get_int(car(car(ty))), hi = node_get_int(cdr(car(ty)));
      node_ptr x = simplify_arrays(car(f)), i = simplify_arrays(cdr(f));
      if (node_get_type(i) == NUMBER && (node_get_int(i) < lo || node_get_int(i) > hi)) {
        // Folding would read another element in silence.
        say("omwtc: index out of range in ");
        say_node(f);
        say("\n");
        fail();
      }
      // The lowest position serves as the final else and gets no test of its own. For 1..3 the
      // result is i = 3 ? x[3] : (i = 2 ? x[2] : x[1]).
      r = index_at(x, num(lo));
      for (int k = lo + 1; k <= hi; ++k)
        r = ExprMgr_ite(d_em, ExprMgr_equal(d_em, i, num(k), nullptr), index_at(x, num(k)), r, nullptr);
    } else if (t == PLUS || t == MINUS || t == TIMES || t == DIVIDE || t == EQDEF || t == CASE || t == COLON ||
               t == IMPLIES || t == IFF || t == OR || t == AND || t == NOT || is_temporal(t) ||
               is_comparison(t) || t == NEXT) {
      r = build(t, simplify_arrays(car(f)), simplify_arrays(cdr(f)));
    } else {
      r = find(t, simplify_arrays(car(f)), simplify_arrays(cdr(f)));
    }
    d_sa_memo[f] = r;
    return r;
  }

  // ---- entry -------------------------------------------------------------------

  void first_call()
  {
    check_depth(d_t.tree);
    process_input(d_t.tree);
    for (node_ptr &c : d_t.constraints) {
      // Reset per constraint, so that a quantifier in one does not stop memoising in the next.
      d_quantifier_seen = false;
      c = remove_quantifiers(c);
      // Checked again because expansion adds depth: the instances are chained, each one level
      // further out, and the recursive passes below walk that chain.
      check_depth(c);
    }
    for (node_ptr c : d_t.classes) {
      // Catches a class that was declared twice and is therefore listed twice.
      if (d_t.class_ranges.count(c) != 0) {
        say("omwtc_compute_ranges: double definition of class ");
        say_node(c);
        say("\n");
        fail();
      }
      // With one declared object o and the reference o.next.next in the constraints, the range is
      // 1 + 2 = 3.
      int range = d_t.class_counts[c];
      std::unordered_set<node_ptr> visited;
      for (node_ptr f : d_t.constraints) {
        const int r = range_of(c, f, visited);
        if (r < 0) fail();
        range += r;
      }
      d_t.class_ranges[c] = range;
    }
    // Must follow the range count: abstraction hides the comparisons behind names, and the
    // references to be counted are inside them.
    for (node_ptr &c : d_t.constraints) c = abstract(c);
    std::unordered_set<node_ptr> done;
    // Oldest first, so that definitions come out in the order of writing.
    for (auto p = d_t.predicates.rbegin(); p != d_t.predicates.rend(); ++p) {
      if (!done.insert(*p).second) continue;
      node_ptr name = pred_name(*p);
      // A comparison over the current state becomes a definition. One that contains next becomes a
      // Boolean variable tied to it by a transition constraint, as for next(o.a) = o.a.
      if (next_present(*p)) {
        d_t.pred_vars.push_back(name);
        d_t.types[name] = find(BOOLEAN, nullptr, nullptr);
        d_t.trans.push_back(find(IFF, name, *p));
      } else {
        d_t.defines.push_back(find(EQDEF, name, *p));
      }
    }
  }

  // Gives the number of slots of c under the bound; zero or a negative bound means no limit.
  // Declared objects keep their slots: with range 7 and 2 objects, bound 3 gives 3 and bound 1
  // gives 2. The flag is cleared here and not set again, so one cut class marks the whole model
  // incomplete.
  int cut(node_ptr c, int bound, bool &complete)
  {
    int u = d_t.class_ranges[c];
    if (bound > 0 && bound < u) {
      complete = false;
      u = std::max(bound, d_t.class_counts[c]);
    }
    return u;
  }

  // Builds the model for one bound from the stored constraints without changing them, so it can
  // run again with another. The variables come first, because rewriting the formulas looks up
  // their names and types.
  void every_call(Omwtc_ptr spec, int bound)
  {
    bool complete = true;
    std::vector<node_ptr> vars, frozen;
    NodeMap var_types;
    node_ptr boolean = find(BOOLEAN, nullptr, nullptr);
    for (node_ptr key : d_t.attributes) {
      node_ptr c = car(key);
      const int u = cut(c, bound, complete);
      // A class without slots gets no variables. A formula that still reads one of its attributes
      // is stopped in generated.
      if (u <= 0) continue;
      node_ptr T = d_t.types[key];
      const bool is_array = node_get_type(T) == ARRAY;
      node_ptr E = is_array ? cdr(T) : T;
      node_ptr R = is_array ? car(T) : nullptr;
      std::vector<node_ptr> &into = d_t.attribute_kinds[key] == OMWTC_FROZENATTRIBUTE ? frozen : vars;
      node_ptr slots = find(TWODOTS, num(1), num(u));
      auto add = [&](NodeMap &names, const char *prefix, node_ptr type) {
        node_ptr v = named(prefix, key);
        names[key] = v;
        into.push_back(v);
        var_types[v] = type;
        // simplify_arrays finds the index range of a variable through this entry, so it has to be
        // replaced whenever the bound changes.
        d_t.types[v] = type;
      };
      // An atom as element type names a class. Such an attribute holds the slot number of another
      // object, so its range is 1 up to the slots of the target class under the same bound.
      if (node_get_type(E) == ATOM) {
        if (!is_class(E)) {
          say("omwtc: the type of ");
          say_node(key);
          say(" is not a class\n");
          fail();
        }
        const int d = cut(E, bound, complete);
        node_ptr refs = find(TWODOTS, num(1), num(d > 0 ? d : 1));
        if (!is_array) {
          if (d > 0) add(d_fun, "fun_", find(ARRAY, slots, refs));
        } else {
          // Elements are numbered from 1 up to the upper end of R, whatever its lower end, while R
          // itself is the type of the size. If the target class has no slots there is nothing to
          // refer to, and just the size is declared.
          if (d > 0)
            add(d_fun, "fun_", find(ARRAY, slots, find(ARRAY, find(TWODOTS, num(1), cdr(R)), refs)));
          add(d_size, "size_", find(ARRAY, slots, R));
        }
      } else {
        add(d_fun, "fun_", find(ARRAY, slots, T));
        if (is_array) add(d_size, "size_", find(ARRAY, slots, R));
      }
    }
    for (node_ptr p : d_t.pred_vars) {
      vars.push_back(p);
      var_types[p] = boolean;
    }
    std::vector<node_ptr> specs, trans, defines;
    for (node_ptr c : d_t.constraints) specs.push_back(simplify_arrays(remove_objects(c)));
    for (node_ptr c : d_t.trans) trans.push_back(simplify_arrays(remove_objects(c)));
    for (node_ptr c : d_t.defines) defines.push_back(simplify_arrays(remove_objects(c)));
    // The results were collected in locals and are stored once all rewriting has succeeded, so a
    // failure above leaves the previous model in place.
    spec->complete = complete;
    spec->vars = vars;
    spec->frozen_vars = frozen;
    spec->ivars.clear();
    spec->var_types = var_types;
    spec->ltl_specs = specs;
    spec->trans = trans;
    spec->defines = defines;
    spec->inits.clear();
    spec->fairness.clear();
  }

 private:
  TamrixEnv_ptr d_env;
  NodeMgr_ptr d_nm;
  ExprMgr_ptr d_em;
  Translation &d_t;
  FILE *d_err;
  // d_fun and d_size map a class attribute to its variable for the current bound. The other four
  // are memos of the rewrites, two letters for each pass.
  NodeMap d_rq_memo, d_abs_memo, d_ro_memo, d_sa_memo, d_fun, d_size;
  bool d_quantifier_seen = false;
};

// Conses from the back so that the list keeps the order of the vector. An empty vector gives null.
node_ptr to_list(NodeMgr_ptr nm, const std::vector<node_ptr> &v)
{
  node_ptr l = nullptr;
  for (auto it = v.rbegin(); it != v.rend(); ++it) l = NodeMgr_cons(nm, *it, l);
  return l;
}

}  // namespace

Omwtc_ptr omwtc_create(TamrixEnv_ptr env, node_ptr tree)
{
  Omwtc_ptr self = new Omwtc_TAG;
  self->env = env;
  self->tree = tree;
  return self;
}

void omwtc_destroy(Omwtc_ptr self)
{
  if (self == nullptr) return;
  delete self->translation;
  delete self;
}

// Returns 0 on success and 1 on failure. The first call prepares the translation; later ones reuse
// it and redo just the bound-dependent part. Without a tree it succeeds with an empty, complete
// model.
int omwtc_translate_with_bound(Omwtc_ptr self, int bound)
{
  TamrixEnv_ptr env = self->env;
  const bool first = self->translation == nullptr;
  if (first) {
    self->translation = new Translation;
    if (self->tree == nullptr) {
      self->complete = true;
      return 0;
    }
  } else if (self->translation->tree == nullptr && self->tree == nullptr) {
    self->complete = true;
    return 0;
  }
  Translation &t = *self->translation;
  ErrorMgr_ptr errmgr = (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
  bool ok = true;
  const bool ran = ErrorMgr_protect(errmgr, [&] {
    // The exception is caught inside the callback, so it does not pass through ErrorMgr_protect.
    // Errors raised by the framework itself show up as a false return value instead.
    try {
      if (first) {
        // Measured before the normaliser walks the tree. first_call measures the normalised tree
        // again, as that is the one the later passes recurse over.
        Translator(self, t).check_depth(self->tree);
        MasterNormalizer_ptr norm = MASTER_NORMALIZER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER));
        t.tree = MasterNormalizer_normalize_node(norm, self->tree);
        Translator(self, t).first_call();
      }
      // Uses a new instance, so no variable or memo entry left by another phase or bound can leak
      // into this model.
      Translator(self, t).every_call(self, bound);
    } catch (const Failed &) {
      ok = false;
    }
  });
  if (!ran || !ok) {
    // A failed first call leaves nothing half-built for a later one.
    if (first) {
      delete self->translation;
      self->translation = nullptr;
    }
    return 1;
  }
  NodeMgr_ptr nm = nm_of(env);
  // The lists are rebuilt after success alone, so after a failure the accessors still return those
  // of the last good translation.
  self->l_vars = to_list(nm, self->vars);
  self->l_frozen = to_list(nm, self->frozen_vars);
  self->l_defines = to_list(nm, self->defines);
  self->l_trans = to_list(nm, self->trans);
  self->l_specs = to_list(nm, self->ltl_specs);
  return 0;
}

// Bound 0 means no limit, so each class gets its full range.
int omwtc_translate(Omwtc_ptr self) { return omwtc_translate_with_bound(self, 0); }

bool omwtc_is_complete(const Omwtc_ptr self) { return self->complete; }
node_ptr omwtc_get_vars(const Omwtc_ptr self) { return self->l_vars; }
node_ptr omwtc_get_frozen_vars(const Omwtc_ptr self) { return self->l_frozen; }
node_ptr omwtc_get_ivars(const Omwtc_ptr) { return nullptr; }
node_ptr omwtc_get_var_type(const Omwtc_ptr self, node_ptr var)
{
  auto it = self->var_types.find(var);
  return it == self->var_types.end() ? nullptr : it->second;
}
node_ptr omwtc_get_defines(const Omwtc_ptr self) { return self->l_defines; }
node_ptr omwtc_get_trans(const Omwtc_ptr self) { return self->l_trans; }
node_ptr omwtc_get_ltl_specs(const Omwtc_ptr self) { return self->l_specs; }

// ---- printers -------------------------------------------------------------------

int omwtc_print_type_node(Omwtc_ptr self, FILE *file, node_ptr type)
{
  if (type == nullptr) return 0;
  switch (node_get_type(type)) {
    case BOOLEAN: std::fputs("boolean", file); return 0;
    case INTEGER: std::fputs("integer", file); return 0;
    case REAL: std::fputs("real", file); return 0;
    // Nested arrays are handled by the recursion on the element type, giving text such as "array
    // 1..3 of array 1..2 of boolean".
    case ARRAY:
      std::fputs("array ", file);
      omwtc_print_node(self, file, car(type));
      std::fputs(" of ", file);
      omwtc_print_type_node(self, file, cdr(type));
      return 0;
    case SCALAR:
      std::fputs(" { ", file);
      omwtc_print_type_node(self, file, car(type));
      std::fputs(" }", file);
      return 0;
    case MODTYPE:
      omwtc_print_node(self, file, car(type));
      omwtc_print_node(self, file, cdr(type));
      return 0;
    default: print_node(wff_of(self->env), file, type); return 1;
  }
}

// Prints a node in SMV syntax. The result is 0 when the kind is handled here and 1 when it is
// passed to the framework's printer; a null node prints nothing. Results of nested calls are
// dropped, so 0 says nothing about the children.
int omwtc_print_node(Omwtc_ptr self, FILE *file, node_ptr n)
{
  if (n == nullptr) return 0;
  MasterPrinter_ptr wff = wff_of(self->env);
  const int t = node_get_type(n);
  auto section = [&](const char *kw) {
    std::fputs(kw, file);
    print_node(wff, file, car(n));
    std::fputs("\n", file);
  };
  switch (t) {
    case TRANS: section("TRANS\n"); return 0;
    case INIT: section("INIT\n"); return 0;
    case INVAR: section("INVAR\n"); return 0;
    case FAIRNESS: section("FAIRNESS\n"); return 0;
    case LTLSPEC: section("LTLSPEC\n"); return 0;
    case DEFINE: std::fputs("DEFINE\n", file); return omwtc_print_node(self, file, car(n)), 0;
    case MODULE:
      std::fputs("MODULE ", file);
      omwtc_print_node(self, file, car(n));
      std::fputs("\n", file);
      omwtc_print_node(self, file, cdr(n));
      return 0;
    case VAR: case IVAR:
      std::fputs(t == VAR ? "VAR\n" : "IVAR\n", file);
      omwtc_print_node(self, file, car(n));
      return 0;
    case CONS: case MODTYPE: {
      // Lists are printed element by element, without recursion down the spine.
      for (node_ptr l = n; l != nullptr && node_get_type(l) == t; l = cdr(l)) {
        omwtc_print_node(self, file, car(l));
        // A list may end in a node of another kind instead of null. It is printed here, because
        // the loop stops before reaching it.
        if (cdr(l) != nullptr && node_get_type(cdr(l)) != t) omwtc_print_node(self, file, cdr(l));
      }
      return 0;
    }
    case ARRAY:
      omwtc_print_node(self, file, car(n));
      std::fputs("[", file);
      omwtc_print_node(self, file, cdr(n));
      std::fputs("]", file);
      return 0;
    case EQDEF:
      print_node(wff, file, car(n));
      std::fputs(" := ", file);
      print_node(wff, file, cdr(n));
      std::fputs(";\n", file);
      return 0;
    case COLON:
      omwtc_print_node(self, file, car(n));
      std::fputs(" : ", file);
      omwtc_print_type_node(self, file, cdr(n));
      std::fputs(";\n", file);
      return 0;
    case ATOM: std::fputs(UStringMgr_get_string_text((string_ptr)car(n)), file); return 0;
    case NUMBER: std::fprintf(file, "%d", node_get_int(n)); return 0;
    case IMPLIES: case OR: case AND:
      std::fputs("( ", file);
      omwtc_print_node(self, file, car(n));
      std::fputs(t == IMPLIES ? " ) -> ( " : t == OR ? " ) | ( " : " ) & ( ", file);
      omwtc_print_node(self, file, cdr(n));
      std::fputs(")\n", file);
      return 0;
    case DOT:
      omwtc_print_node(self, file, car(n));
      std::fputs(".", file);
      omwtc_print_node(self, file, cdr(n));
      return 0;
    case OMWTC_QUANTIFIED:
      omwtc_print_node(self, file, car(n));
      std::fputs(" (", file);
      omwtc_print_node(self, file, cdr(n));
      std::fputs(")", file);
      return 0;
    case OMWTC_FORALL: case OMWTC_EXISTS:
      std::fputs(t == OMWTC_FORALL ? "forall " : "exists ", file);
      omwtc_print_node(self, file, car(n));
      std::fputs(" in ", file);
      omwtc_print_node(self, file, cdr(n));
      return 0;
    case BOOLEAN: case SCALAR: case INTEGER: case REAL: {
      FILE *err = StreamMgr_get_error_stream(sm_of(self->env));
      std::fputs("Warning: unexpected type symbol: ", err);
      omwtc_print_type_node(self, err, car(n));
      omwtc_print_type_node(self, file, car(n));
      return 0;
    }
    default: print_node(wff, file, n); return 1;
  }
}

namespace {

void print_vars(Omwtc_ptr self, FILE *file, const char *kw, const std::vector<node_ptr> &vars)
{
  // Without variables the keyword is left out too, so no empty section appears.
  if (vars.empty()) return;
  std::fputs(kw, file);
  for (node_ptr v : vars) {
    print_node(wff_of(self->env), file, v);
    std::fputs(" : ", file);
    auto it = self->var_types.find(v);
    omwtc_print_type_node(self, file, it != self->var_types.end() ? it->second : nullptr);
    std::fputs(";\n", file);
  }
}

// Prints from the vectors of the last successful translation; before one there is just the module
// header. Variables and definitions share one keyword per section, while each formula below gets
// its own.
void print_model(FILE *file, Omwtc_ptr self, bool specs)
{
  MasterPrinter_ptr wff = wff_of(self->env);
  std::fputs("MODULE main\n", file);
  print_vars(self, file, "VAR\n", self->vars);
  print_vars(self, file, "IVAR\n", self->ivars);
  print_vars(self, file, "FROZENVAR\n", self->frozen_vars);
  if (!self->defines.empty()) {
    std::fputs("DEFINE\n", file);
    for (node_ptr d : self->defines) {
      print_node(wff, file, d);
      std::fputs(";\n", file);
    }
  }
  const std::pair<const char *, const std::vector<node_ptr> *> sections[] = {
      {"INIT\n", &self->inits}, {"TRANS\n", &self->trans}, {"FAIRNESS\n", &self->fairness},
      {"LTLSPEC\n", &self->ltl_specs}};
  for (const auto &s : sections) {
    // The section is recognised by the address of its vector, not by its contents.
    if (!specs && s.second == &self->ltl_specs) continue;
    for (node_ptr f : *s.second) {
      std::fputs(s.first, file);
      print_node(wff, file, f);
      std::fputs("\n", file);
    }
  }
}

}  // namespace

int omwtc_print(FILE *file, Omwtc_ptr self)
{
  print_model(file, self, true);
  return 0;
}

int omwtc_print_fsm(FILE *file, Omwtc_ptr self)
{
  print_model(file, self, false);
  return 0;
}
