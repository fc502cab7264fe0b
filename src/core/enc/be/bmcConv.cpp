// Conversions between Boolean expressions and BEs. Both directions walk
// with an explicit stack (conjunctions built by the compiler can be far
// deeper than the reader's nesting bound) and memoise shared sub-terms, so
// the cost is linear in the size of the DAG.
#include "core/enc/be/bmcConv.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BitValues.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/rbc/rbc.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/wff/LogicRecognizer.h"
#include "core/wff/wff.h"
#include "core/node/node_errors.h"

namespace {

// Translates expression trees into BEs and back, splits a BE model into assignments per time, and
// drops fairness constraints that are not propositional. The encoding links the two sides: names
// become untimed variables on the way in, and variable indices become a name and a time on the way
// out. Results of the forward direction live in a hash of the symbol table under this name, so
// they outlast a call, while the backward direction memoises within one call. Fairness lists need
// filtering before conversion, because the forward walk ends in an internal error on operators it
// has no case for.
const char *const kMemoName = "bcbh";

TamrixEnv_ptr env_of(BeEnc_ptr enc) { return SymbTable_get_environment(BaseEnc_get_symb_table(BASE_ENC(enc))); }
ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }

// The hash is keyed by the expression alone and belongs to the symbol table, not to the encoding
// passed in. The clearing action on symbol removal matters because freed variable indices are
// reused: a BE kept past a removal could then stand for a different variable.
hash_ptr conversion_memo(BeEnc_ptr enc)
{
  return SymbTable_get_handled_hash_ptr(BaseEnc_get_symb_table(BASE_ENC(enc)), kMemoName, nullptr, nullptr, nullptr,
                                        nullptr, SymbTable_clear_handled_remove_action_hash, nullptr);
}

// Callers rely on a usable variable coming back, so an unknown name is an internal error here
// rather than a null BE that would fail far from its cause.
be_ptr variable_of(BeEnc_ptr enc, node_ptr name)
{
  be_ptr v = BeEnc_name_to_untimed(enc, name);
  if (v == nullptr) {
    TamrixEnv_ptr env = env_of(enc);
    char *text = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), name);
    // The printed name is copied so that its buffer can be freed before the error call, which need
    // not return.
    const std::string shown = text != nullptr ? text : "";
    std::free(text);
    ErrorMgr_internal_error(errmgr_of(env), "bmc_conv_bexp2be_recur: variable %s is not in the encoding\n",
                            shown.c_str());
  }
  return v;
}

// One pending node of the conversion; stage counts the children done.
struct Frame {
  node_ptr e;
  // 0 means nothing has been converted yet. Binary operators go through 1 (right operand ready)
  // and 2 (both ready); a case goes through 1 (condition), 2 (rest) and 3 (value), or jumps to 10
  // when its condition is constant.
  int stage;
  // Operands that must survive the conversion of a sibling, since the shared last result is
  // overwritten by each finished frame: a keeps the condition of a case, b the right operand or
  // the rest of the case.
  be_ptr a;
  be_ptr b;
};

}  // namespace

// The stored BEs belong to the manager of the encoding that made them, and a lookup cannot tell
// which one that was.
void Bmc_Conv_clear_memo(BeEnc_ptr be_enc) { clear_assoc(conversion_memo(be_enc)); }

// Each pass of the loop looks at the top frame and either finishes it or advances its stage and
// pushes one child. When the child is popped, its result is in last and the parent resumes at the
// new stage. For AND(a, b): b is converted and saved in the frame, then a, then both are combined
// and stored under the AND node.
be_ptr Bmc_Conv_Bexp2Be(BeEnc_ptr be_enc, node_ptr bexp)
{
  if (bexp == nullptr) return Be_Truth(BeEnc_get_be_manager(be_enc));
  TamrixEnv_ptr env = env_of(be_enc);
  ErrorMgr_ptr errors = errmgr_of(env);
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  hash_ptr memo = conversion_memo(be_enc);

  std::vector<Frame> stack;
  stack.push_back(Frame{bexp, 0, nullptr, nullptr});
  be_ptr last = nullptr;  // the result of the frame popped last
  auto push = [&](node_ptr e) { stack.push_back(Frame{e, 0, nullptr, nullptr}); };
  // Finishes the top frame. The expression is read before the pop, and the stored result lets
  // later occurrences of the same node, in this call or another, skip the walk.
  auto done = [&](be_ptr r, bool store) {
    node_ptr e = stack.back().e;
    if (store) insert_assoc(memo, e, r);
    last = r;
    stack.pop_back();
  };

  while (!stack.empty()) {
    // This reference dies when push makes the vector grow, so every case updates the frame's stage
    // and operands first and pushes last.
    Frame &f = stack.back();
    node_ptr e = f.e;
    if (e == nullptr) {
      // A missing operand (the end of a list) is TRUE, not memoised.
      last = Be_Truth(be);
      stack.pop_back();
      continue;
    }
    // The lookup is needed just on the first visit: a frame that is already waiting for a child
    // cannot have its own result stored yet, because expressions are acyclic.
    if (f.stage == 0) {
      be_ptr known = static_cast<be_ptr>(find_assoc(memo, e));
      if (known != nullptr) {
        last = known;
        stack.pop_back();
        continue;
      }
    }
    const int type = node_get_type(e);
    switch (type) {
      case ASSIGN:
      case IFF:
      case EQUAL:
      case CONS:
      case AND:
      case OR:
      case IMPLIES:
      case XOR:
      case XNOR:
        // The right operand first.
        if (f.stage == 0) {
          f.stage = 1;
          push(cdr(e));
          break;
        }
        if (f.stage == 1) {
          // Saved now, because converting the left operand overwrites last.
          f.b = last;
          f.stage = 2;
          push(car(e));
          break;
        }
        {
          be_ptr l = last, r = f.b, res;
          switch (type) {
            // A CONS list is read as the conjunction of its elements. The null at its end converts
            // to TRUE, so (p q) gives p and (q and TRUE).
            case CONS:
            case AND: res = Be_And(be, l, r); break;
            case OR: res = Be_Or(be, l, r); break;
            case IMPLIES: res = Be_Implies(be, l, r); break;
            case XOR: res = Be_Xor(be, l, r); break;
            case XNOR: res = Be_Not(be, Be_Xor(be, l, r)); break;
            default: res = Be_Iff(be, l, r); break;
          }
          done(res, true);
        }
        break;

      case NOT:
        if (f.stage == 0) {
          f.stage = 1;
          push(car(e));
          break;
        }
        done(Be_Not(be, last), true);
        break;

      case CASE:
      case IFTHENELSE: {
        // The node holds a (condition, value) pair on the left and the remaining cases on the
        // right, so a chain of cases is walked through its right side.
        node_ptr branch = car(e);
        if (f.stage == 0) {
          f.stage = 1;
          push(car(branch));
          break;
        }
        if (f.stage == 1) {
          f.a = last;  // the condition
          // With a constant condition just the selected side is converted. Besides saving work,
          // this keeps a FAILURE node on the other side from being visited: a case whose last
          // condition is TRUE gives no warning about missing cases.
          if (Be_IsTrue(be, f.a)) {
            f.stage = 10;
            push(cdr(branch));
          }
          else if (Be_IsFalse(be, f.a)) {
            f.stage = 10;
            push(cdr(e));
          }
          else {
            f.stage = 2;
            push(cdr(e));
          }
          break;
        }
        if (f.stage == 2) {
          f.b = last;  // the rest, converted before the branch's value
          f.stage = 3;
          push(cdr(branch));
          break;
        }
        if (f.stage == 3) {
          done(Be_Ite(be, f.a, last, f.b), true);
          break;
        }
        done(last, true);  // stage 10
        break;
      }

      case TRUE: done(Be_Truth(be), true); break;
      case FALSE: done(Be_Falsity(be), true); break;

      case NUMBER: {
        // Numbers stand for truth values here, so 0 and 1 are the accepted ones; a 2, for example,
        // means that the expression was not fully booleanised.
        const int v = node_get_int(e);
        if (v == 0)
          done(Be_Falsity(be), true);
        else if (v == 1)
          done(Be_Truth(be), true);
        else
          ErrorMgr_internal_error(errors, "bmc_conv_bexp2be_recur: Unexpected number value [%d]\n", v);
        break;
      }

      case FAILURE:
        switch (ErrorMgr_failure_get_kind(errors, e)) {
          case FAILURE_DIV_BY_ZERO: ErrorMgr_warning_possible_div_by_zero(errors, e); break;
          case FAILURE_CASE_NOT_EXHAUSTIVE: ErrorMgr_warning_case_not_exhaustive(errors, e); break;
          case FAILURE_ARRAY_OUT_OF_BOUNDS: ErrorMgr_warning_possible_array_out_of_bounds(errors, e); break;
          default: ErrorMgr_report_failure_node(errors, e);
        }
        done(Be_Truth(be), true);
        break;

      case NEXT: {
        node_ptr operand = car(e);
        const int k = operand != nullptr ? node_get_type(operand) : 0;
        // A name under NEXT is looked up together with its NEXT, as next-state variables have
        // their own untimed entries. Any other operand takes the shifting path, including a null
        // one, which converts to TRUE and stays unchanged.
        if (k != DOT && k != ARRAY && k != BIT && k != ATOM) {
          // The next value of a formula (a rewriting may push next outwards):
          // the formula shifted to the next state. Next cannot nest, so the
          // inner conversion is shallow.
          done(BeEnc_shift_curr_to_next(be_enc, Bmc_Conv_Bexp2Be(be_enc, operand)), true);
          break;
        }
        // Frozen variables have no next form.
        done(SymbTable_is_symbol_frozen_var(st, operand) ? variable_of(be_enc, operand) : variable_of(be_enc, e),
             true);
        break;
      }

      case DOT:
      case ARRAY:
      case BIT: done(variable_of(be_enc, e), true); break;

      // No break follows this call or the next one: the code counts on an internal error not
      // returning.
      case ATOM: ErrorMgr_internal_error(errors, "Not DOT node as variable has been found!\n");
      case UNSIGNED_WORD: ErrorMgr_internal_error(errors, "Words cannot be met in boolean expressions!\n");

      default: {
        MasterPrinter_ptr sexp = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_SEXP_PRINTER));
        print_node(sexp, stderr, e);
        std::fprintf(stderr, "\n");
        ErrorMgr_internal_error(errors, "bmc_conv_bexp2be_recur: Unexpected case value. Node type = %d\n", type);
      }
    }
  }
  return last;
}

node_ptr Bmc_Conv_BexpList2BeList(BeEnc_ptr be_enc, node_ptr bexp_list)
{
  TamrixEnv_ptr env = env_of(be_enc);
  NodeMgr_ptr nodes = nodes_of(env);
  std::vector<node_ptr> items;
  // The list is singly linked, so its elements are gathered first to be able to go through them
  // backwards. An empty list gives null, and a null element becomes TRUE.
  for (node_ptr l = bexp_list; l != nullptr; l = cdr(l)) items.push_back(car(l));
  node_ptr result = nullptr;
  // The tail first, the head consed in front: the same order.
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    result = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(Bmc_Conv_Bexp2Be(be_enc, *it)), result);
  return result;
}

// Walks the vertex graph in post-order: a vertex is expanded on its first visit and built on its
// second, when its sons are in the memo. Negation is not a vertex but the lowest bit of an edge
// pointer, which has to be masked off before a vertex is dereferenced.
node_ptr Bmc_Conv_Be2Bexp(BeEnc_ptr be_enc, be_ptr be)
{
  TamrixEnv_ptr env = env_of(be_enc);
  NodeMgr_ptr nodes = nodes_of(env);
  ErrorMgr_ptr errors = errmgr_of(env);
  Be_Manager_ptr manager = BeEnc_get_be_manager(be_enc);
  Rbc root = static_cast<Rbc>(Be_Manager_Be2Spec(manager, be));
  auto regular = [](Rbc f) { return reinterpret_cast<Dag_Vertex *>(reinterpret_cast<uintptr_t>(f) & ~uintptr_t{1}); };
  auto negated = [](Rbc f) { return (reinterpret_cast<uintptr_t>(f) & 1) != 0; };

  // The expression of each vertex reached positively; a negated edge wraps
  // it in NOT.
  std::unordered_map<Dag_Vertex *, node_ptr> memo;
  auto signed_of = [&](Rbc f) {
    // Throws when the vertex has not been converted, so it may be called only after the sons, or
    // the root, are done.
    node_ptr n = memo.at(regular(f));
    return negated(f) ? Wff_make_not(nodes, n) : n;
  };
  std::vector<std::pair<Dag_Vertex *, bool>> stack{{regular(root), false}};
  while (!stack.empty()) {
    // A copy, not a reference, since pushing the sons below can reallocate the stack.
    auto [v, expanded] = stack.back();
    // A vertex shared by two parents can be on the stack twice; the later entry finds the finished
    // result and is dropped.
    if (memo.count(v) != 0) {
      stack.pop_back();
      continue;
    }
    if (v->symbol == RBCTOP) {
      memo[v] = Wff_make_truth(nodes);
      stack.pop_back();
      continue;
    }
    if (v->symbol == RBCVAR) {
      const int index = static_cast<int>(v->data);
      const int time = BeEnc_index_to_time(be_enc, index);
      node_ptr name = BeEnc_index_to_name(be_enc, BeEnc_index_to_untimed_index(be_enc, index));
      // A state variable x in frame 2 becomes X X x. Untimed variables have time -1 and get no X,
      // so x untimed and x at frame 0 give the same expression. Frozen variables get none either,
      // as their index is untimed in every frame.
      memo[v] = Wff_make_opnext_times(nodes, name, time < 0 ? 0 : time);
      stack.pop_back();
      continue;
    }
    if (v->symbol != RBCAND && v->symbol != RBCIFF && v->symbol != RBCITE)
      ErrorMgr_internal_error(errors, "rbc had an invalid value.\n");
    if (!expanded) {
      stack.back().second = true;
      // Pushed last to first, so that the first son is converted first.
      for (int i = v->numSons - 1; i >= 0; --i) stack.emplace_back(regular(v->outList[i]), false);
      continue;
    }
    stack.pop_back();
    if (v->symbol == RBCITE) {
      node_ptr c = signed_of(v->outList[0]);
      node_ptr t = signed_of(v->outList[1]);
      node_ptr e = signed_of(v->outList[2]);
      memo[v] = NodeMgr_find_node(nodes, OR, NodeMgr_find_node(nodes, AND, c, t),
                                  NodeMgr_find_node(nodes, AND, Wff_make_not(nodes, c), e));
    }
    else {
      memo[v] = NodeMgr_find_node(nodes, v->symbol == RBCAND ? AND : IFF, signed_of(v->outList[0]),
                                  signed_of(v->outList[1]));
    }
  }
  // A constant root is answered directly, so falsity comes back as the FALSE node and not as NOT
  // around TRUE.
  if (regular(root)->symbol == RBCTOP) return negated(root) ? Wff_make_falsity(nodes) : Wff_make_truth(nodes);
  return signed_of(root);
}

// Works in two passes: the literals are first sorted into lists by kind and time, then, if asked,
// each list is rewritten in terms of scalar variables. The second pass needs complete lists,
// because the bits of one scalar may be scattered through the model.
void Bmc_Conv_get_BeModel2SymbModel(const BeEnc_ptr be_enc, const Slist_ptr be_model, int k,
                                    bool convert_to_scalars, node_ptr *frozen, array_t **states,
                                    array_t **inputs)
{
  TamrixEnv_ptr env = env_of(be_enc);
  NodeMgr_ptr nodes = nodes_of(env);
  Be_Manager_ptr manager = BeEnc_get_be_manager(be_enc);
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc));
  *frozen = nullptr;
  *states = array_do_alloc(sizeof(node_ptr), k + 1);
  *inputs = array_do_alloc(sizeof(node_ptr), k + 1);
  // Gives each time from 0 to k an empty list, so the fetches below find a valid list even for
  // times the model does not mention.
  for (int t = 0; t <= k; ++t) {
    array_insert(node_ptr, *states, t, static_cast<node_ptr>(nullptr));
    array_insert(node_ptr, *inputs, t, static_cast<node_ptr>(nullptr));
  }
  // The cells are created new instead of being looked up with find_node, because the scalar pass
  // frees them one by one.
  auto prepend = [&](node_ptr entry, node_ptr list) { return NodeMgr_new_node(nodes, AND, entry, list); };
  for (Siter it = Slist_first(be_model); !Siter_is_end(it); it = Siter_next(it)) {
    const int literal = static_cast<int>(reinterpret_cast<intptr_t>(Siter_element(it)));
    // Zero carries no sign and cannot denote a variable.
    if (literal == 0) continue;
    const int index = Be_BeLiteral2BeIndex(manager, literal);
    const int untimed = BeEnc_index_to_untimed_index(be_enc, index);
    const int time = BeEnc_index_to_time(be_enc, index);
    node_ptr name = BeEnc_index_to_name(be_enc, untimed);
    node_ptr entry = Be_BeLiteral_IsSignPositive(manager, literal) ? name : Wff_make_not(nodes, name);
    // The frames may reach beyond the bound, so the time is tested before it is used as an array
    // index: with k = 2, a state literal of frame 3 is dropped. Untimed state and input literals
    // have time -1 and are dropped too, while frozen ones are kept without a time test because
    // they are always untimed.
    if (BeEnc_is_index_untimed_curr(be_enc, untimed) && time >= 0 && time <= k)
      array_insert(node_ptr, *states, time, prepend(entry, array_fetch(node_ptr, *states, time)));
    else if (BeEnc_is_index_untimed_input(be_enc, untimed) && time >= 0 && time <= k)
      array_insert(node_ptr, *inputs, time, prepend(entry, array_fetch(node_ptr, *inputs, time)));
    else if (BeEnc_is_index_untimed_frozen(be_enc, untimed))
      *frozen = prepend(entry, *frozen);
  }
  if (!convert_to_scalars) return;

  node_ptr true_node = Wff_make_truth(nodes), false_node = Wff_make_falsity(nodes);
  auto convert = [&](node_ptr list) {
    std::unordered_map<node_ptr, BitValues_ptr> scalars;
    // The map is keyed by pointer and has no dependable iteration order; this vector keeps the
    // output order tied to the input list.
    std::vector<node_ptr> order;  // scalar variables in the order first met
    node_ptr result = nullptr;
    for (node_ptr l = list; l != nullptr; l = cdr(l)) {
      node_ptr entry = car(l);
      const bool positive = node_get_type(entry) != NOT;
      node_ptr var = positive ? entry : car(entry);
      if (BoolEnc_is_var_bit(bool_enc, var)) {
        node_ptr scalar = BoolEnc_get_scalar_var_from_bit(bool_enc, var);
        auto found = scalars.find(scalar);
        if (found == scalars.end()) {
          found = scalars.emplace(scalar, BitValues_create(bool_enc, scalar)).first;
          order.push_back(scalar);
        }
        // Bits of the same scalar meet in one record: s0 and NOT s1 set bit 0 to true and bit 1 to
        // false, and later yield a single EQUAL for s. Bits absent from the list stay as
        // BitValues_create left them.
        BitValues_set(found->second, BoolEnc_get_index_from_bit(bool_enc, var),
                      positive ? BIT_VALUE_TRUE : BIT_VALUE_FALSE);
      }
      else {
        result = prepend(NodeMgr_find_node(nodes, EQUAL, var, positive ? true_node : false_node), result);
      }
    }
    // A scalar's value is read only now that every entry of the list has been seen. The bit
    // records were created in this function and are released here after use.
    for (node_ptr scalar : order) {
      BitValues_ptr bits = scalars.at(scalar);
      result = prepend(NodeMgr_find_node(nodes, EQUAL, scalar, BoolEnc_get_value_from_var_bits(bool_enc, bits)),
                       result);
      BitValues_destroy(bits);
    }
    for (node_ptr l = list; l != nullptr;) {
      // Read before the cell is freed. Only the chain cells go; the names and NOT nodes they point
      // to remain.
      node_ptr next = cdr(l);
      NodeMgr_free_node(nodes, l);
      l = next;
    }
    return result;
  };
  for (int t = 0; t <= k; ++t) {
    array_insert(node_ptr, *states, t, convert(array_fetch(node_ptr, *states, t)));
    array_insert(node_ptr, *inputs, t, convert(array_fetch(node_ptr, *inputs, t)));
  }
  *frozen = convert(*frozen);
}

// ---- Fairness ------------------------------------------------------------------

bool bmc_is_propositional_formula_aux(TamrixEnv_ptr env, node_ptr wff, int, void *)
{
  // True means propositional, which Bmc_WffListMatchProperty counts as no match. Passed there as
  // the check, it therefore selects the formulas with temporal operators.
  MasterLogicRecognizer_ptr recognizer =
      MASTER_LOGIC_RECOGNIZER(TamrixEnv_get_value(env, ENV_MASTER_LOGIC_RECOGNIZER));
  return MasterLogicRecognizer_recognize(recognizer, wff, nullptr) == LOGIC_PROPOSITIONAL;
}

bool bmc_check_if_wff_is_valid(TamrixEnv_ptr, node_ptr, int index, void *arg)
{
  // The argument is an array of indexes ended by -1, which no list position can equal. Despite the
  // function's name, true just means that the index is listed; the fairness check below passes the
  // offending ones and skips on true.
  for (const int *p = static_cast<const int *>(arg); *p != -1; ++p)
    if (*p == index) return true;
  return false;
}

void bmc_add_valid_wff_to_list(TamrixEnv_ptr env, node_ptr wff, int, void *arg)
{
  // The caller must initialise the cell, normally to null. Each formula goes to the front, so the
  // list grows in reverse.
  node_ptr *cell = static_cast<node_ptr *>(arg);
  *cell = NodeMgr_cons(nodes_of(env), wff, *cell);
}

int Bmc_WffListMatchProperty(TamrixEnv_ptr env, node_ptr wffList, BMC_PF_MATCH check, void *check_arg,
                             int max_matches, int *matched_indexes, BMC_PF_MATCH_ANSWER answer, void *answer_arg)
{
  // The index array needs room for one more entry than the possible matches, for the closing -1:
  // with the default that is 2048 entries, or the list length plus one if that is smaller. Even a
  // limit of 0 writes the -1 into the first entry.
  if (max_matches == -1) max_matches = 2047;
  int matches = 0;
  if (max_matches >= 1) {
    int index = 0;
    for (node_ptr l = wffList; l != nullptr && matches < max_matches; l = cdr(l), ++index) {
      if (check(env, car(l), index, check_arg)) continue;
      if (matched_indexes != nullptr) matched_indexes[matches] = index;
      if (answer != nullptr) answer(env, car(l), index, answer_arg);
      ++matches;
    }
  }
  if (matched_indexes != nullptr) matched_indexes[matches] = -1;
  return matches;
}

// For the list (p, F q, r, G s) the offending indexes are 1 and 3, the text is "1, 3", and p and r
// are kept. The first pass collects all offending indexes and the second filters by them.
node_ptr Bmc_CheckFairnessListForPropositionalFormulae(TamrixEnv_ptr env, node_ptr wffList)
{
  // Every offending index is collected (no fixed bound: a constraint past
  // one would otherwise be kept and reach the conversion).
  std::vector<int> offending;
  int index = 0;
  for (node_ptr l = wffList; l != nullptr; l = cdr(l), ++index)
    if (!bmc_is_propositional_formula_aux(env, car(l), index, nullptr)) offending.push_back(index);
  std::string text;
  for (size_t i = 0; i < offending.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(offending[i]);
  }
  // The terminator lets the array be searched by bmc_check_if_wff_is_valid. It is added after the
  // text is built, so it does not show up in the message, and it is subtracted again from the
  // count below.
  offending.push_back(-1);

  node_ptr kept = nullptr;
  index = 0;
  for (node_ptr l = wffList; l != nullptr; l = cdr(l), ++index)
    if (bmc_check_if_wff_is_valid(env, car(l), index, offending.data())) continue;
    else bmc_add_valid_wff_to_list(env, car(l), index, &kept);
  // The helper prepends, so p and r were gathered as (r, p).
  kept = reverse(kept);

  const int count = static_cast<int>(offending.size()) - 1;
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  // Verbosity governs the message alone; at level 0 the offending constraints are dropped
  // silently.
  if (count > 0 && opt_verbose_level_gt(opts, 0)) {
    Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
    if (count == 1) {
      Logger_log(logger,
                 "Warning!\n  One offending fairness formula contains one or more temporal operators.\n"
                 "  The offending formula has been found at index [%s] into the fairness list.\n"
                 "  (The first formula is located at index zero.)\n  The invalid formula will be ignored.\n",
                 text.c_str());
    }
    else {
      Logger_log(logger,
                 "Warning!\n  %d offending fairness formulae contain one or more temporal operators.\n"
                 "  The offending formulae have been found at indexes [%s] into the fairness list.\n"
                 "  (The first formula is located at index zero.)\n  All invalid formulae will be ignored.\n",
                 count, text.c_str());
    }
  }
  return kept;
}
