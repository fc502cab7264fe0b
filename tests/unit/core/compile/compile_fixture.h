// A started framework with a "model" layer and builders of declarations
// for the flattener, dependency and flat-hierarchy tests; a small evaluator
// of flat expressions over an assignment of the variables.
#ifndef QORVY_TESTS_UNIT_CORE_COMPILE_COMPILE_FIXTURE_H
#define QORVY_TESTS_UNIT_CORE_COMPILE_COMPILE_FIXTURE_H

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/NFunction.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/WordNumber.h"
#include "type_checking/tc_fixture.h"
#include "core/node/node_errors.h"

namespace qorvy_test {

// Declares symbols in the model layer, runs the flattener on expressions over them and evaluates
// what comes out. Declarations return the resolved name, while atom() gives the name as written in
// a source expression, which the flattener still has to resolve. Results pass through normal() so
// that equal expressions share one node and can be compared by pointer. FlatEvaluator then
// computes a flat expression's Value under an assignment keyed by those same shared nodes.
class CompileEnv : public TcEnv {
 protected:
  ErrorMgr_ptr errmgr() { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
  node_ptr atom(const char *text) { return sym_intern(env, text); }
  node_ptr input(const char *name, SymbTypeTag tag = SYMB_TYPE_BOOLEAN, node_ptr body = nullptr)
  {
    node_ptr v = var(name);
    SymbLayer_declare_input_var(model, v, SymbType_create(env, tag, body));
    return v;
  }
  node_ptr frozen(const char *name, SymbTypeTag tag = SYMB_TYPE_BOOLEAN, node_ptr body = nullptr)
  {
    node_ptr v = var(name);
    SymbLayer_declare_frozen_var(model, v, SymbType_create(env, tag, body));
    return v;
  }
  // ctx is the module instance in which names inside body are resolved; null stands for the main
  // module.
  node_ptr define(const char *name, node_ptr body, node_ptr ctx = nullptr)
  {
    node_ptr d = var(name);
    SymbLayer_declare_define(model, d, ctx, body);
    return d;
  }
  node_ptr constant(const char *name)
  {
    node_ptr c = atom(name);
    SymbLayer_declare_constant(model, c);
    return c;
  }
  // An array lower..upper of the element type, its elements declared too.
  node_ptr array(const char *name, int lower, int upper, SymbTypeTag tag = SYMB_TYPE_BOOLEAN,
                 node_ptr body = nullptr)
  {
    node_ptr a = var(name);
    SymbLayer_declare_variable_array(model, a,
                                     SymbType_create_array(SymbType_create(env, tag, body), lower, upper));
    // The elements are state variables of their own, ARRAY(a, k) with both bounds included, so
    // 0..2 declares three.
    for (int k = lower; k <= upper; ++k)
      SymbLayer_declare_state_var(model, node(ARRAY, a, num(k)), SymbType_create(env, tag, body));
    return a;
  }
  node_ptr function(const char *name, SymbTypeTag arg, SymbTypeTag ret)
  {
    // These two types stay owned by this method and are released once the function type has been
    // built from them and declared.
    SymbType_ptr a = SymbType_create(env, arg, nullptr);
    SymbType_ptr r = SymbType_create(env, ret, nullptr);
    SymbType_ptr args[] = {a};
    node_ptr f = var(name);
    SymbLayer_declare_function(model, f, nullptr,
                               SymbType_create_nfunction(env, NFunction_create_uninterpreted(1, args, r)));
    SymbType_destroy(a);
    SymbType_destroy(r);
    return f;
  }
  node_ptr normal(node_ptr n)
  {
    return MasterNormalizer_normalize_node(MASTER_NORMALIZER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER)), n);
  }
  std::string text(node_ptr n)
  {
    // The printer returns a malloc'ed string, copied and freed here; a null result becomes empty
    // text.
    char *t = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string s = t != nullptr ? t : "";
    std::free(t);
    return s;
  }
  template <class Work>
  bool fails(Work &&work)
  {
    // ErrorMgr_protect returns false when work raises an error, hence the negation.
    return !ErrorMgr_protect(errmgr(), work);
  }
  // The shared form of the flattened expression (defines kept / expanded).
  node_ptr flat(node_ptr e, node_ptr ctx = nullptr) { return normal(Compile_FlattenSexp(table(), e, ctx)); }
  node_ptr flat_expanded(node_ptr e, node_ptr ctx = nullptr)
  {
    return normal(Compile_FlattenSexpExpandDefine(table(), e, ctx));
  }
  // What the error stream received while work ran (which must fail).
  template <class Work>
  std::string error_of(Work &&work)
  {
    // The error stream accumulates over a test, so only the text added after this position belongs
    // to work.
    const size_t before = err().size();
    EXPECT_TRUE(fails(work));
    return err().substr(before);
  }
};

// The value of a flat expression: a Boolean, an integer, a word (value and
// width) or a failure.
struct Value {
  enum Kind { kBool, kInt, kWord, kFailure } kind = kFailure;
  int64_t v = 0;
  int width = 0;
  int failure_kind = -1;
  // Compares all four fields, so those a kind does not use must keep their defaults; integer 3 and
  // a 4-bit word 3 differ in kind and width.
  bool operator==(const Value &o) const
  {
    return kind == o.kind && v == o.v && width == o.width && failure_kind == o.failure_kind;
  }
};

// Evaluates the operators flattening produces; variables take their value
// from the assignment (by shared name).
class FlatEvaluator {
 public:
  // The assignment is kept by reference and must outlive the evaluator.
  FlatEvaluator(ErrorMgr_ptr errors, const std::map<node_ptr, Value> &assignment)
      : d_errors(errors), d_assignment(assignment)
  {
  }

  Value eval(node_ptr e)
  {
    Value r;
    switch (node_get_type(e)) {
      case TRUE: return boolean(true);
      case FALSE: return boolean(false);
      case NUMBER: r.kind = Value::kInt; r.v = node_get_int(e); return r;
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD: {
        WordNumber_ptr w = WORD_NUMBER(car(e));
        r.kind = Value::kWord;
        r.width = WordNumber_get_width(w);
        // Words are held as their unsigned bits even when signed: a 3-bit signed -2 is stored as
        // 6. Sign handling is left to the expression being evaluated.
        r.v = static_cast<int64_t>(WordNumber_get_unsigned_value(w));
        return r;
      }
      case FAILURE: r.kind = Value::kFailure; r.failure_kind = ErrorMgr_failure_get_kind(d_errors, e); return r;
      case DOT:
      case ARRAY: {
        // The lookup is by node pointer, so both the expression and the map keys must use the
        // shared form of the variable.
        auto it = d_assignment.find(e);
        if (it == d_assignment.end()) ADD_FAILURE() << "no value for a variable";
        return it == d_assignment.end() ? r : it->second;
      }
      case CASE:
      case IFTHENELSE: {
        node_ptr arm = car(e);
        // A first child that is not a COLON holds no condition and is itself the value.
        if (node_get_type(arm) != COLON) return eval(arm);
        Value c = eval(car(arm));
        // A failing condition makes the whole case fail instead of choosing a branch.
        if (c.kind == Value::kFailure) return c;
        return c.v != 0 ? eval(cdr(arm)) : eval(cdr(e));
      }
      case NOT: return boolean(eval(car(e)).v == 0);
      // Logical operators and comparisons look at v alone and yield a Boolean; kind and width play
      // no part.
      case AND: return boolean(eval(car(e)).v != 0 && eval(cdr(e)).v != 0);
      case OR: return boolean(eval(car(e)).v != 0 || eval(cdr(e)).v != 0);
      case EQUAL: return boolean(eval(car(e)).v == eval(cdr(e)).v);
      case NOTEQUAL: return boolean(eval(car(e)).v != eval(cdr(e)).v);
      case PLUS: r.kind = Value::kInt; r.v = eval(car(e)).v + eval(cdr(e)).v; return r;
      case MINUS: r.kind = Value::kInt; r.v = eval(car(e)).v - eval(cdr(e)).v; return r;
      case UMINUS: r.kind = Value::kInt; r.v = -eval(car(e)).v; return r;
      case BIT_SELECTION: {
        Value w = eval(car(e));
        const int high = node_get_int(car(cdr(e))), low = node_get_int(cdr(cdr(e)));
        r.kind = Value::kWord;
        r.width = high - low + 1;
        // With w = 13 (binary 1101), high 2 and low 1, the width is 2, the shift gives 6 and the
        // mask 3 leaves 2.
        r.v = (w.v >> low) & ((int64_t{1} << r.width) - 1);
        return r;
      }
      default: ADD_FAILURE() << "unexpected node type " << node_get_type(e); return r;
    }
  }

 private:
  static Value boolean(bool b)
  {
    Value r;
    r.kind = Value::kBool;
    r.v = b ? 1 : 0;
    return r;
  }
  ErrorMgr_ptr d_errors;
  const std::map<node_ptr, Value> &d_assignment;
};

inline Value word_value(int64_t unsigned_value, int width)
{
  Value v;
  v.kind = Value::kWord;
  v.width = width;
  // Keeps the low width bits: -1 at width 4 becomes 15. From width 63 up the mask is 0 - 1, all
  // ones, which avoids shifting into the sign bit.
  v.v = unsigned_value & ((width >= 63 ? 0 : (int64_t{1} << width)) - 1);
  return v;
}
inline Value int_value(int64_t i)
{
  Value v;
  v.kind = Value::kInt;
  v.v = i;
  return v;
}
inline Value bool_value(bool b)
{
  Value v;
  v.kind = Value::kBool;
  v.v = b ? 1 : 0;
  return v;
}

}  // namespace qorvy_test

#endif
