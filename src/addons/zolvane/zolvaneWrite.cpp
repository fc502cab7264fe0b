// The writer of the model, unrolled over a few steps, in the solver's native
// text notation: one constant per variable and step (name__AT<step>), and
// every constraint as FORMULA lines over them. Finite predicates are
// booleanised first so that the file holds only Boolean, integer, real and
// word terms. The walks over expressions use explicit stacks.
#include "core/enc/compileBEval.h"
#include "addons/zolvane/zolvaneWrite.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "addons/zolvane/enc/ZolvEnc.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/utils/AtomicFile.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/array.h"
#include "core/utils/object.h"

namespace {

// The layer is found and removed again by this name in both the BDD and the Boolean encoding, so
// creation and cleanup have to use the same constant.
const char *const kScratchLayer = "________ZOLVANE_______LAYER_____";
const char *const kWho = "addons/zolvane/zolvaneWrite";

MasterPrinter_ptr wff_of(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }
ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

// Takes ownership of a C string and frees it, so it may be given only strings allocated with
// malloc that nobody else keeps. Null gives an empty string.
std::string take(char *s)
{
  std::string r = s != nullptr ? s : "";
  std::free(s);
  return r;
}

std::string print_plain(TamrixEnv_ptr env, node_ptr n) { return take(sprint_node(wff_of(env), n)); }

// Holds what one run of the writer shares. Expressions go through booleanize, then write_formula
// splits them into lines and print turns each into text, with timed_name at the leaves. Nothing
// here is owned: the pointers must outlive the Writer, and the layer is removed by the caller.
struct Writer {
  TamrixEnv_ptr env;
  SymbTable_ptr st;
  BddEnc_ptr bdd;
  TypeChecker_ptr tc;
  SymbLayer_ptr layer;
  bool failed = false;  // a part could not be written: the file is not kept

  // ---- Timed names ---------------------------------------------------------------

  std::string timed_name(node_ptr var, int step)
  {
    std::string name;
    // Quotes already in the printed name are dropped, so that the name with its suffix can be
    // quoted once as a whole.
    for (char c : print_plain(env, var))
      if (c != '"') name.push_back(c);
    // Decided before the suffix is added. A name such as a[1] needs quotes because of its
    // brackets, and at step 2 becomes "a[1]__AT2" with the suffix inside them.
    bool quote = false;
    for (char c : name)
      if (!(std::isalnum((unsigned char)c) || c == '_' || c == '.')) quote = true;
    if (step >= 0) {
      name += "__AT" + std::to_string(step);
      return quote ? "\"" + name + "\"" : name;
    }
    // An untimed form drops a step that the name already carries, so x__AT3 at step -2 comes out
    // as x.
    const size_t cut = name.find("__AT");
    if (cut != std::string::npos) name.resize(cut);
    if (quote) name = "\"" + name + "\"";
    return step == -2 ? name : "next(" + name + ")";
  }

  // ---- Booleanisation of finite predicates ----------------------------------------

  // A predicate stays a predicate when one of its variables (through
  // defines) has an infinite or word type, or when it holds a real constant.
  bool keeps_theory(node_ptr pred)
  {
    // The dependencies may include symbols that are not variables; those are passed over. One
    // variable of a deciding type is enough, so the loop stops at the first.
    Set_t deps = Formula_GetDependencies(st, pred, nullptr);
    bool keep = false;
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it) && !keep; it = Set_GetNextIter(it)) {
      node_ptr v = static_cast<node_ptr>(Set_GetMember(deps, it));
      if (!SymbTable_is_symbol_var(st, v)) continue;
      SymbType_ptr t = SymbTable_get_var_type(st, v);
      keep = SymbType_is_infinite_precision(t) || SymbType_is_word(t) || SymbType_is_intarray(t);
    }
    Set_ReleaseSet(deps);
    // A second look, for real constants, as a comparison of literals has no variables for the loop
    // above to judge by.
    std::vector<node_ptr> stack{pred};
    while (!keep && !stack.empty()) {
      node_ptr n = stack.back();
      stack.pop_back();
      if (n == nullptr) continue;
      const int k = node_get_type(n);
      if (k == NUMBER_REAL || k == NUMBER_FRAC || k == NUMBER_EXP) keep = true;
      else if (k != ATOM && k != NUMBER && k != DOT && k != BIT) {
        stack.push_back(car(n));
        stack.push_back(cdr(n));
      }
    }
    return keep;
  }

  // Rebuilds the expression bottom-up with an explicit stack. A node is met twice: first its
  // operands are pushed, then, with these in done, the new node is made. The table also makes a
  // shared subexpression be converted once. In (c = red) & (n > 3), with c an enumeration and n an
  // integer, the first comparison becomes a Boolean formula over the bits of c and the second
  // stays a comparison.
  node_ptr booleanize(node_ptr expr)
  {
    if (expr == nullptr) return nullptr;
    std::unordered_map<node_ptr, node_ptr> done;
    std::vector<std::pair<node_ptr, bool>> stack{{expr, false}};
    // A null operand, such as the right side of NOT, stays null. For any other node the entry must
    // exist, which the order of the stack ensures.
    auto get = [&](node_ptr n) { return n == nullptr ? nullptr : done.at(n); };
    auto mk = [&](int k, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes_of(env), k, l, r); };
    while (!stack.empty()) {
      // Copies the entry, because the pushes below may move the stack's storage.
      auto [n, expanded] = stack.back();
      if (n == nullptr || done.count(n) != 0) {
        stack.pop_back();
        continue;
      }
      const int k = node_get_type(n);
      switch (k) {
      case FAILURE: case ARRAY: case FALSE: case TRUE: case COLON: case ATOM: case NUMBER: case NEXT: case DOT:
      case BIT: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL:
      case NUMBER_EXP:
        // These nodes are kept whole and their operands are not visited. COLON is one of them,
        // which is why CASE has to deal with its own arm below.
        done[n] = n;
        stack.pop_back();
        continue;
      case EQDEF: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN:
        // Finite comparisons are replaced as a whole, and their operands are not walked. The test
        // on expanded keeps a predicate that stays in the theory from being examined again on its
        // second visit.
        if (!expanded && !keeps_theory(n)) {
          done[n] = Compile_expr2bexpr(bdd, layer, n);
          stack.pop_back();
          continue;
        }
        break;
      case ATTIME: case CASE: case IFTHENELSE: case NOT: case SMALLINIT: case IMPLIES: case IFF: case OR: case XOR: case XNOR:
      case AND: case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE: case UMINUS: case LSHIFT: case RSHIFT:
      case BIT_SELECTION: case CONCATENATION: case CAST_BOOL: case CAST_WORD1: case FLOOR: case CONS:
        break;
      default:
        StreamMgr_nprint_error(streams_of(env), wff_of(env), "%s:%d:%s: Unknown expression\n%N\n", kWho, __LINE__,
                               "zolvane_booleanize_enum_preds", n);
        ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s: Unknown expression", kWho, __LINE__,
                                "zolvane_booleanize_enum_preds");
      }
      if (!expanded) {
        stack.back().second = true;
        // Steps over the COLON node and pushes condition, value and remainder separately, since
        // the walk would keep a COLON unchanged.
        if (k == CASE) {
          stack.push_back({car(car(n)), false});
          stack.push_back({cdr(car(n)), false});
          stack.push_back({cdr(n), false});
        } else if (k == ATTIME) {
          stack.push_back({car(n), false});
        } else {
          stack.push_back({car(n), false});
          stack.push_back({cdr(n), false});
        }
        continue;
      }
      stack.pop_back();
      node_ptr r;
      // Puts the arm back together with a new COLON around the converted condition and value.
      // SMALLINIT disappears here and leaves only its operand.
      if (k == CASE) r = mk(CASE, mk(COLON, get(car(car(n))), get(cdr(car(n)))), get(cdr(n)));
      else if (k == ATTIME) r = mk(ATTIME, get(car(n)), cdr(n));
      else if (k == SMALLINIT) r = get(car(n));
      else r = mk(k, get(car(n)), get(cdr(n)));
      done[n] = r;
    }
    return done.at(expr);
  }

  // ---- Expression notation ----------------------------------------------------------

  SymbType_ptr type_of(node_ptr e) { return TypeChecker_get_expression_type(tc, e, nullptr); }
  // Words of width one are singled out because an equation may pair them with a Boolean, which the
  // notation writes differently from an equation of equals.
  static bool is_w1(SymbType_ptr t)
  {
    return t != nullptr && SymbType_is_word(t) && SymbType_get_word_width(t) == 1;
  }
  static bool is_bool(SymbType_ptr t) { return t != nullptr && SymbType_is_boolean(t); }

  // Writes the expression at a step, using a stack that mixes nodes with literal pieces of text.
  // Each node carries its own step, since NEXT, ATTIME and SMALLINIT change it for their operand
  // only. At step 0, x & next(y) gives (x__AT0 & y__AT1).
  std::string print(node_ptr expr, int step)
  {
    struct Item {
      node_ptr n;
      int step;
      const char *text;  // a literal piece when non-null
      std::string owned;
    };
    std::string out;
    std::vector<Item> stack;
    stack.push_back({expr, step, nullptr, {}});
    // Only the pointer is stored, so the text must live until it is popped; the string literals
    // used here do.
    auto text = [&](const char *t) { stack.push_back({nullptr, 0, t, {}}); };
    while (!stack.empty()) {
      Item it = std::move(stack.back());
      stack.pop_back();
      if (it.text != nullptr) {
        out += it.text;
        continue;
      }
      if (!it.owned.empty()) {
        out += it.owned;
        continue;
      }
      node_ptr n = it.n;
      const int s = it.step;
      if (n == nullptr) {
        out += " Nil ";
        continue;
      }
      const int k = node_get_type(n);
      // Pieces go on the stack in reverse order of writing.
      auto bin = [&](const char *open, const char *mid, const char *close, node_ptr l, node_ptr r, int ls, int rs) {
        text(close);
        stack.push_back({r, rs, nullptr, {}});
        text(mid);
        stack.push_back({l, ls, nullptr, {}});
        text(open);
      };
      switch (k) {
      case ARRAY: case ATOM: case DOT: case BIT: out += timed_name(n, s); break;
      case FALSE: out += "FALSE"; break;
      case TRUE: out += "TRUE"; break;
      case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
        out += print_plain(env, n);
        break;
      case FAILURE: out += "_SOME_DEFAULT_VALUE_"; break;
      case CONTEXT: stack.push_back({cdr(n), s, nullptr, {}}); break;
      // One step further for the operand: from step 0 a variable gets __AT1, and from the untimed
      // -2 it gets the next(...) form.
      case NEXT: stack.push_back({car(n), s + 1, nullptr, {}}); break;
      // The operand is an initial-state expression, so it is written at step 0 whatever the
      // surrounding step.
      case SMALLINIT: stack.push_back({car(n), 0, nullptr, {}}); break;
      case ATTIME: {
        const int t = NODE_TO_INT(cdr(n));
        // A fixed time may stand under the same step or in untimed printing, but not under a
        // different one. With ATTIME 2, step 2 is accepted and step 1 is an error.
        if (s >= 0 && s != t) {
          ErrorMgr_internal_error(errmgr_of(env),
                                  "Nested ATTIME node, or an attempt to print timed expression to a different "
                                  "time value");
        }
        // Step -1 means that a NEXT was crossed in untimed printing, so next of an expression at
        // time 2 is written at time 3.
        stack.push_back({car(n), s == -1 ? t + 1 : t, nullptr, {}});
        break;
      }
      case NOT:
        text(")");
        stack.push_back({car(n), s, nullptr, {}});
        text("!(");
        break;
      case AND: bin("(", " & ", ")", car(n), cdr(n), s, s); break;
      case IMPLIES: bin("(", " implies ", ")", car(n), cdr(n), s, s); break;
      case IFF: bin("(", " iff ", ")", car(n), cdr(n), s, s); break;
      case XOR: bin("(", " xor ", ")", car(n), cdr(n), s, s); break;
      case XNOR: bin("(", " xnor ", ")", car(n), cdr(n), s, s); break;
      case OR: bin("(", " | ", ")", car(n), cdr(n), s, s); break;
      case EQUAL: case EQDEF: case NOTEQUAL: {
        // The operand types choose the operator: two Booleans take <-> or xor, a one-bit word
        // against a Boolean is first wrapped in bool(), and the rest use = or !=. With w a one-bit
        // word and b Boolean, w = b at step 0 gives (bool(w__AT0) <-> b__AT0).
        SymbType_ptr lt = type_of(car(n)), rt = type_of(cdr(n));
        const bool eq = k != NOTEQUAL;
        if (is_w1(lt) && is_bool(rt)) bin("(bool(", eq ? ") <-> " : ") xor ", ")", car(n), cdr(n), s, s);
        else if (is_bool(lt) && is_w1(rt)) bin("(", eq ? " <-> bool(" : " xor bool(", "))", car(n), cdr(n), s, s);
        else if (is_bool(lt) && is_bool(rt)) bin("(", eq ? " <-> " : " xor ", ")", car(n), cdr(n), s, s);
        else bin("(", eq ? " = " : " != ", ")", car(n), cdr(n), s, s);
        break;
      }
      case LT: bin("", " < ", "", car(n), cdr(n), s, s); break;
      case GT: bin("", " > ", "", car(n), cdr(n), s, s); break;
      case LE: bin("", " <= ", "", car(n), cdr(n), s, s); break;
      case GE: bin("", " >= ", "", car(n), cdr(n), s, s); break;
      case PLUS: bin("(", " + ", ")", car(n), cdr(n), s, s); break;
      case MINUS: bin("(", " - ", ")", car(n), cdr(n), s, s); break;
      case TIMES: bin("", " * ", "", car(n), cdr(n), s, s); break;
      case UMINUS:
        text(")");
        stack.push_back({car(n), s, nullptr, {}});
        text("( -");
        break;
      // c ? a : b has the shape of a one-arm case.
      case CASE: case IFTHENELSE:
        // When nothing but a failure follows the last arm, its condition is dropped and only its
        // value is written. The arms a : 1 and b : 2 thus become ite(a, 1, 2), with 2 standing for
        // every case where a is false.
        if (cdr(n) != nullptr && node_get_type(cdr(n)) == FAILURE) {
          stack.push_back({cdr(car(n)), s, nullptr, {}});
        } else {
          text(")");
          stack.push_back({cdr(n), s, nullptr, {}});
          text(", ");
          stack.push_back({cdr(car(n)), s, nullptr, {}});
          text(", ");
          stack.push_back({car(car(n)), s, nullptr, {}});
          text("\nite(");
        }
        break;
      case COLON: bin("", ", ", "", car(n), cdr(n), s, s); break;
      case LSHIFT: bin("(", " << ", ")", car(n), cdr(n), s, s); break;
      case RSHIFT: bin("(", " >> ", ")", car(n), cdr(n), s, s); break;
      case BIT_SELECTION:
        text("]");
        // The bounds sit in a node of their own on the right, high bound to the left, so the
        // pieces come out as x[7:4].
        stack.push_back({cdr(cdr(n)), s, nullptr, {}});
        text(":");
        stack.push_back({car(cdr(n)), s, nullptr, {}});
        text("[");
        stack.push_back({car(n), s, nullptr, {}});
        break;
      case CONCATENATION: bin("(", " :: ", ")", car(n), cdr(n), s, s); break;
      case CAST_BOOL:
        // The notation compares the word with the one-bit constant 1; the opposite cast below
        // selects between the two one-bit constants with ite.
        text(" = 0b1_1)");
        stack.push_back({car(n), s, nullptr, {}});
        text("(");
        break;
      case CAST_WORD1:
        text(", 0b1_1, 0b1_0)");
        stack.push_back({car(n), s, nullptr, {}});
        text("ite(");
        break;
      case WAREAD: bin("READ(", ", ", ")\n", car(n), cdr(n), s, s); break;
      case WAWRITE:
        text(")\n");
        stack.push_back({cdr(cdr(n)), s, nullptr, {}});
        text(", ");
        stack.push_back({car(cdr(n)), s, nullptr, {}});
        text(", ");
        stack.push_back({car(n), s, nullptr, {}});
        text("WRITE(");
        break;
      // The notation has no division, remainder, rotation or floor.
      case MOD: case DIVIDE: ErrorMgr_internal_error(errmgr_of(env), "DIVIDE AND MOD NOT ALLOWED");
      case LROTATE: case RROTATE: ErrorMgr_internal_error(errmgr_of(env), "ROTATIONAL SHIFT NOT ALLOWED");
      case FLOOR: ErrorMgr_internal_error(errmgr_of(env), "FLOOR NOT ALLOWED");
      default:
        ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s: expression cannot be written in the solver's notation",
                                kWho, __LINE__, "print_sexp_zolvane_custom");
      }
    }
    return out;
  }

  // ---- Lines -----------------------------------------------------------------------------

  void write_formula(FILE *f, node_ptr expr, int step)
  {
    if (f == nullptr || expr == nullptr) return;
    std::vector<node_ptr> stack{expr};
    while (!stack.empty()) {
      node_ptr e = stack.back();
      stack.pop_back();
      if (e == nullptr) continue;
      const int k = node_get_type(e);
      if (k == CONS || k == AND) {
        // The right side is pushed first so that the left one is written first.
        stack.push_back(cdr(e));
        stack.push_back(car(e));
      } else if (k == TRUE) {
        continue;
      } else if (k == CONTEXT) {
        node_ptr body = Compile_FlattenSexp(st, cdr(e), car(e));
        std::fprintf(f, "\n# FIX MULTIPLE INVARS\nFORMULA %s", print(body, step).c_str());
      } else {
        std::fprintf(f, "FORMULA %s\n", print(e, step).c_str());
      }
    }
  }

  void write_booleanized(FILE *f, node_ptr expr, int step)
  {
    if (f == nullptr || expr == nullptr) return;
    write_formula(f, booleanize(expr), step);
  }

  // Writes one VAR line for each variable of a type the notation knows. Symbols that are not
  // variables are skipped, and an empty list does not even write the header.
  void write_vardecls(FILE *f, const std::vector<node_ptr> &vars, int step)
  {
    if (f == nullptr || vars.empty()) return;
    std::fprintf(f, "# VARs at step %d\n", step);
    BoolEnc_ptr be = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd));
    for (node_ptr v : vars) {
      if (!SymbTable_is_symbol_var(st, v)) continue;
      SymbType_ptr t = SymbTable_get_var_type(st, v);
      // Stops the whole writing, unlike a define that cannot be flattened, which is only recorded
      // in failed.
      if (SymbType_is_signed_word(t)) ErrorMgr_internal_error(errmgr_of(env), "Signed words are not supported by zolvane\n");
      if (SymbType_is_boolean(t) || SymbType_is_integer(t) || SymbType_is_real(t) || SymbType_is_continuous(t) ||
          SymbType_is_unsigned_word(t)) {
        std::string type = take(SymbType_sprint(t, wff_of(env)));
        std::fprintf(f, "VAR %s : %s\n", timed_name(v, step).c_str(), type.c_str());
      } else {
        // An enumeration: its encoding bits, under a header of their own.
        NodeList_ptr bits = BoolEnc_get_var_bits(be, v);
        std::vector<node_ptr> list;
        for (ListIter_ptr i = NodeList_get_first_iter(bits); !ListIter_is_end(i); i = ListIter_get_next(i))
          list.push_back(NodeList_get_elem_at(bits, i));
        NodeList_destroy(bits);
        write_vardecls(f, list, step);
      }
    }
  }

  // Writes each define with the type of its flattened body. The type is taken before
  // booleanisation, from the expression as the model has it.
  void write_defines(FILE *f, const std::vector<node_ptr> &defines, int step)
  {
    if (f == nullptr) return;
    if (!defines.empty()) std::fprintf(f, "# DEFINEs at step %d\n", step);
    for (node_ptr d : defines) {
      node_ptr body = nullptr;
      // An error in one body is caught here, so the remaining defines are still tried and each
      // failure is reported in the same run. The failed flag then makes the caller return 1 and
      // discard a named file.
      const bool ok = ErrorMgr_protect(errmgr_of(env), [&] {
        body = Compile_FlattenSexp(st, SymbTable_get_define_body(st, d), SymbTable_get_define_context(st, d));
      });
      if (!ok || body == nullptr) {
        StreamMgr_print_error(streams_of(env), "write_defines_at_time: Flattening failed\n");
        failed = true;
        continue;
      }
      SymbType_ptr t = type_of(body);
      if (t == nullptr || SymbType_is_error(t))
        ErrorMgr_internal_error(errmgr_of(env), "Expression violates the type system(in write-zolvane)\n");
      std::string type = take(SymbType_sprint(t, wff_of(env)));
      std::fprintf(f, "DEFINE %s : %s := (%s)\n", timed_name(d, step).c_str(), type.c_str(),
                   print(booleanize(body), step).c_str());
    }
    std::fprintf(f, "\n");
  }
};

}  // namespace

// Returns 0 on success and 1 on failure. The global encoder must exist already, which the command
// checks beforehand. On the output stream the text appears as it is produced, so a failure there
// can leave part of a model behind; only a named file is all or nothing.
int Zolvane_write_model_flat(TamrixEnv_ptr env, const char *filename)
{
  ZolvEnc_ptr enc = Zolv_get_zolv_encoding(env);
  BddEnc_ptr bdd = ZolvEnc_get_bdd_enc(enc);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd));
  // A named file appears only when the whole model was written: an error
  // on the way (an operation the format cannot express) leaves none.
  std::unique_ptr<AtomicFile> file;
  FILE *out = nullptr;
  if (filename != nullptr) {
    file = std::make_unique<AtomicFile>(filename);
    out = file->stream();
    if (out == nullptr) {
      StreamMgr_print_error(streams_of(env), "Unable to open file \"%s\".\n", filename);
      return 1;
    }
  } else {
    out = StreamMgr_get_output_stream(streams_of(env));
  }
  // Flushes the shared output stream on return. A stream that belongs to the AtomicFile is left to
  // that object.
  struct Flush {
    FILE *f;
    bool own;
    ~Flush()
    {
      if (!own) std::fflush(f);
    }
  } flush{out, filename != nullptr};

  // Booleanisation is given this temporary layer to work with, so that the model's own layers are
  // not used for it. It has to exist before the Writer is made.
  SymbLayer_ptr layer = SymbTable_create_layer(st, kScratchLayer, SYMB_LAYER_POS_BOTTOM);
  struct Scratch {
    SymbTable_ptr st;
    BddEnc_ptr bdd;
    SymbLayer_ptr layer;
    // Takes the layer out of the encodings first and out of the symbol table last, as the last
    // call ends the layer itself. The occurrence tests are needed because a layer may not have
    // reached either encoding.
    ~Scratch()
    {
      BoolEnc_ptr be = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd));
      if (BaseEnc_layer_occurs(BASE_ENC(bdd), kScratchLayer)) BaseEnc_remove_layer(BASE_ENC(bdd), kScratchLayer);
      if (BaseEnc_layer_occurs(BASE_ENC(be), kScratchLayer)) BaseEnc_remove_layer(BASE_ENC(be), kScratchLayer);
      SymbTable_remove_layer(st, layer);
    }
  } scratch{st, bdd, layer};

  Writer w{env, st, bdd, SymbTable_get_type_checker(st), layer};
  // Symbols of the default class's layers, in declaration order.
  std::vector<node_ptr> state, inputs, defines;
  array_t *names = SymbTable_get_class_layer_names(st, nullptr);
  for (int i = 0; names != nullptr && i < names->num; ++i) {
    SymbLayer_ptr l = SymbTable_get_layer(st, array_fetch(const char *, names, i));
    if (l == nullptr) continue;
    SymbLayerIterator it;
    for (SymbLayer_gen_iter(l, &it, STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR | STT_DEFINE);
         !SymbLayer_iter_is_end(l, &it); SymbLayer_iter_next(l, &it)) {
      node_ptr s = SymbLayer_iter_get_symbol(l, &it);
      // Frozen variables are declared with the state variables: leaving
      // them out would write formulas over undeclared names.
      if (SymbTable_is_symbol_input_var(st, s)) inputs.push_back(s);
      else if (SymbTable_is_symbol_define(st, s)) defines.push_back(s);
      else state.push_back(s);
    }
  }
  SexpFsm_ptr fsm = SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM));
  // With one transition, states are declared at steps 0 and 1, because the transition relation
  // written at step 0 refers to next values as __AT1. Inputs are declared at step 0 only, where
  // that transition starts.
  const int k = 1;
  for (int s = 0; s <= k; ++s) w.write_vardecls(out, state, s);
  std::fprintf(out, "\n");
  for (int s = 0; s < k; ++s) w.write_vardecls(out, inputs, s);
  std::fprintf(out, "\n");
  std::fprintf(out, "\n");
  for (int s = 0; s <= k; ++s) w.write_defines(out, defines, s);
  std::fprintf(out, "\n# INITIAL CONDITION\n");
  // The initial condition holds at step 0 alone, while the invariant below is repeated for both
  // steps.
  w.write_booleanized(out, SexpFsm_get_init(fsm), 0);
  std::fprintf(out, "\n");
  for (int s = 0; s <= k; ++s) {
    std::fprintf(out, "\n# INVARIANT at step %d\n", s);
    w.write_booleanized(out, SexpFsm_get_invar(fsm), s);
  }
  for (int i = 0; i < k; ++i) {
    std::fprintf(out, "\n# TRANS at step %d-%d\n", i, i + 1);
    w.write_booleanized(out, SexpFsm_get_trans(fsm), i);
  }
  // On the output stream nothing can be withheld, so a recorded failure shows only in the status.
  if (file == nullptr) return w.failed ? 1 : 0;
  if (w.failed) {
    StreamMgr_print_error(streams_of(env), "The model was not written to \"%s\".\n", filename);
    return 1;
  }
  // Until this succeeds the named file does not appear. A non-zero result is an error number,
  // which strerror turns into the reason shown.
  if (const int err = file->commit(); err != 0) {
    StreamMgr_print_error(streams_of(env), "Unable to write file \"%s\": %s.\n", filename, std::strerror(err));
    return 1;
  }
  return 0;
}

// The caller owns the result and releases it with free; it is null when memory runs out. Step 3
// gives x__AT3, and a negative step gives one of the untimed forms.
char *Zolvane_sprint_var_at_time(TamrixEnv_ptr env, node_ptr var, int step)
{
  // timed_name uses only the environment, so the other members may be null here. A change that
  // makes it use the symbol table or the type checker would break this function.
  Writer w{env, nullptr, nullptr, nullptr, nullptr};
  const std::string name = w.timed_name(var, step);
  char *r = static_cast<char *>(std::malloc(name.size() + 1));
  if (r != nullptr) std::memcpy(r, name.c_str(), name.size() + 1);
  return r;
}
