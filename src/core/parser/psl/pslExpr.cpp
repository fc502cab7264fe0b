// Typed PSL expression constructors: each checks the classes of its operands
// and builds the shared PSL node through the token-to-PSL correspondence.
#include "core/parser/psl/pslExpr.h"

#include <initializer_list>

#include "core/utils/TamrixEnv.h"
#include "core/parser/psl/pslTokens.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/ustring.h"

namespace {

// Builds the typed values that stand for PSL expressions: a class paired with a node. A
// constructor typically checks its operands' classes through require, turns a grammar token into a
// node operator in node, and returns a new pair whose class the enclosing construct can check in
// turn. The checks all come down to klass_accepted, which decides what class may stand where
// another is required. A mismatch is reported and ends the parse through the error manager, so the
// lines after a require count on accepted operands. The managers are fetched from env on each
// call; no mutable state is kept here.
NodeMgr_ptr nodemgr_of(TamrixEnv_ptr env)
{
  return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
}

// Pairs class and node without checking that they agree; the caller answers for the match, as
// later checks mostly look at the class alone.
PslExpr make(int klass, PslNode_ptr node)
{
  PslExpr r;
  r.klass = klass;
  r.psl_node = node;
  return r;
}

// Takes a grammar token, not a PslOp: the cast only satisfies the signature of psl_conv_op, which
// does the mapping. Passing an operator that is already converted would map it a second time.
PslNode_ptr node(TamrixEnv_ptr env, int token, PslNode_ptr l, PslNode_ptr r)
{
  PslOp op = psl_conv_op(env, PSL_CONV_TOKEN_TO_PSL, (PslOp)token);
  return psl_new_node(nodemgr_of(env), op, l, r);
}

bool in(int k, std::initializer_list<int> set)
{
  for (int x : set)
    if (x == k) return true;
  return false;
}

void require(TamrixEnv_ptr env, PslExpr e, int required)
{
  psl_expr_require_klass(env, e.klass, e.psl_node, required);
}

}  // namespace

// The table is indexed by the class value, so its order must follow PslExprKlass. A new class
// needs a name at the same position, and the bound test relies on KLASS_NUMERIC_RANGE being the
// last one.
const char *psl_expr_klass_name(int klass)
{
  static const char *const names[] = {
      "Numeric", "Boolean", "Word", "Identifier", "Numeric or Boolean or Word",
      "Numeric or Boolean", "Boolean or Word", "Numeric or Word", "Property",
      "FL Property", "OBE Property", "Sequence", "Replicator", "None", "Range",
      "List", "Numeric or Range"};
  if (klass < 0 || klass > KLASS_NUMERIC_RANGE) return "Unknown";
  return names[klass];
}

void psl_expr_print_klass(FILE *stream, int klass)
{
  fputs(psl_expr_klass_name(klass), stream);
}

// Property classes count as Boolean too, so requiring KLASS_BOOLEAN does not keep an FL or OBE
// property out. Comparisons therefore need the separate test in psl_expr_is_valid_flproperty.
bool psl_expr_is_boolean(int klass, PslNode_ptr node)
{
  if (in(klass, {KLASS_BOOLEAN, KLASS_IDENTIFIER, KLASS_NUMERIC_BOOLEAN_WORD,
                 KLASS_NUMERIC_BOOLEAN, KLASS_BOOLEAN_WORD, KLASS_PROPERTY,
                 KLASS_FL_PROPERTY, KLASS_OBE_PROPERTY}))
    return true;
  // The literals 0 and 1 have class Numeric but may serve as Booleans: 1 passes here, 2 does not.
  // This is why the node is needed besides the class.
  return node != nullptr && node->type == NUMBER &&
         (NODE_TO_INT(node->left) == 0 || NODE_TO_INT(node->left) == 1);
}

// Acceptance is not symmetric: a Sequence may stand for an FL Property, but an FL Property stands
// for a Sequence only if its node is propositional. KLASS_NONE appears in no list, so an empty
// operand is refused whatever is required; constructors with optional operands must test for it
// first.
static bool klass_accepted(int klass, PslNode_ptr node, int required)
{
  const bool boolean_like = psl_expr_is_boolean(klass, node);
  switch (required) {
    // An arithmetic result is 'Numeric or Word' (-4, n + 1) until the type
    // checker sees its operands, as an identifier is: both pass here.
    case KLASS_NUMERIC: return in(klass, {KLASS_NUMERIC, KLASS_IDENTIFIER, KLASS_NUMERIC_WORD});
    case KLASS_BOOLEAN: return boolean_like;
    case KLASS_WORD: return in(klass, {KLASS_WORD, KLASS_IDENTIFIER, KLASS_NUMERIC_WORD});
    case KLASS_IDENTIFIER: return klass == KLASS_IDENTIFIER;
    case KLASS_NUMERIC_BOOLEAN_WORD:
      return boolean_like || in(klass, {KLASS_NUMERIC, KLASS_WORD, KLASS_NUMERIC_BOOLEAN,
                                        KLASS_NUMERIC_WORD});
    case KLASS_NUMERIC_BOOLEAN:
      return boolean_like || in(klass, {KLASS_NUMERIC, KLASS_BOOLEAN_WORD, KLASS_NUMERIC_WORD});
    case KLASS_BOOLEAN_WORD:
      return boolean_like || in(klass, {KLASS_WORD, KLASS_NUMERIC_WORD});
    // Unlike the three cases above, this one does not use boolean_like: a plain Boolean is refused
    // as an index or bit position, while 'Boolean or Word' passes because it may still turn out to
    // be a word.
    case KLASS_NUMERIC_WORD:
      return in(klass, {KLASS_NUMERIC_WORD, KLASS_NUMERIC, KLASS_WORD, KLASS_IDENTIFIER,
                        KLASS_BOOLEAN_WORD});
    // Both property logics are accepted here, but a Sequence is not. The next two cases each leave
    // out the other logic's class, so an FL property cannot be an operand of an OBE operator, nor
    // the reverse.
    case KLASS_PROPERTY:
      return in(klass, {KLASS_PROPERTY, KLASS_BOOLEAN, KLASS_IDENTIFIER, KLASS_FL_PROPERTY,
                        KLASS_OBE_PROPERTY, KLASS_BOOLEAN_WORD});
    case KLASS_FL_PROPERTY:
      return in(klass, {KLASS_FL_PROPERTY, KLASS_BOOLEAN, KLASS_IDENTIFIER,
                        KLASS_BOOLEAN_WORD, KLASS_SEQUENCE});
    case KLASS_OBE_PROPERTY:
      return in(klass, {KLASS_OBE_PROPERTY, KLASS_IDENTIFIER, KLASS_BOOLEAN,
                        KLASS_BOOLEAN_WORD});
    case KLASS_SEQUENCE:
      // The class alone is not enough for a Boolean operand: the property classes are Boolean-like
      // too, and the propositional test on the node keeps temporal formulas out of a SERE.
      return klass == KLASS_SEQUENCE || (boolean_like && PslNode_is_propositional(node));
    case KLASS_REPLICATOR:
    case KLASS_RANGE:
    case KLASS_LIST:
      return klass == required;
    case KLASS_NUMERIC_RANGE:
      return in(klass, {KLASS_NUMERIC_RANGE, KLASS_NUMERIC, KLASS_IDENTIFIER, KLASS_RANGE});
    default:
      return false;
  }
}

// Returns only when the class is accepted. The message names both classes, so a Word given where a
// Boolean is due prints "expected 'Boolean', got 'Word' instead".
void psl_expr_require_klass(TamrixEnv_ptr env, int klass, PslNode_ptr node, int required)
{
  if (klass_accepted(klass, node, required)) return;
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
  ErrorMgr_ptr errmgr = (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
  StreamMgr_print_error(streams, "\nType error: expected '%s', got '%s' instead.\n",
                        psl_expr_klass_name(required), psl_expr_klass_name(klass));
  psl_yyerror("wrong type.");
  ErrorMgr_tamrix_exit(errmgr, 1);
}

// Refuses an FL property on either side of an equality or inequality. Other operators return at
// once, so it can be called for every binary operator.
void psl_expr_is_valid_flproperty(TamrixEnv_ptr env, int op, PslExpr left, PslExpr right)
{
  if (op != PSL_TOK_EQEQ && op != PSL_TOK_NE && op != PSL_TOK_EQ) return;
  if (left.klass != KLASS_FL_PROPERTY && right.klass != KLASS_FL_PROPERTY) return;
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
  ErrorMgr_ptr errmgr = (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
  StreamMgr_print_error(streams,
                        "\nType error: unexpected expression type '%s', used with "
                        "operator '=' or '!=' or '=='.",
                        psl_expr_klass_name(KLASS_FL_PROPERTY));
  ErrorMgr_tamrix_exit(errmgr, 1);
}

// Stands for an absent operand: class None and a null node. Code that takes optional operands
// tests one or the other.
PslExpr psl_expr_make_empty(void) { return make(KLASS_NONE, nullptr); }
PslExpr psl_expr_make_true(TamrixEnv_ptr env)
{
  return make(KLASS_BOOLEAN, node(env, PSL_TOK_TRUE, nullptr, nullptr));
}
PslExpr psl_expr_make_false(TamrixEnv_ptr env)
{
  return make(KLASS_BOOLEAN, node(env, PSL_TOK_FALSE, nullptr, nullptr));
}
PslExpr psl_expr_make_boolean_value(TamrixEnv_ptr env, int val)
{
  return val != 0 ? psl_expr_make_true(env) : psl_expr_make_false(env);
}
// Names a type rather than a value, hence class None: it fails every class check and cannot be
// used as an operand where one is made.
PslExpr psl_expr_make_boolean_type(TamrixEnv_ptr env)
{
  return make(KLASS_NONE, node(env, PSL_TOK_BOOLEAN, nullptr, nullptr));
}
PslExpr psl_expr_make_inf(TamrixEnv_ptr env)
{
  return make(KLASS_NUMERIC, node(env, PSL_TOK_INF, nullptr, nullptr));
}
PslExpr psl_expr_make_number(TamrixEnv_ptr env, int val)
{
  return make(KLASS_NUMERIC, node(env, PSL_TOK_INTEGER, NODE_FROM_INT(val), nullptr));
}
// The node keeps the pointer returned by the string manager, not a number, so the constant stays
// as text at this stage.
PslExpr psl_expr_make_real_number(TamrixEnv_ptr env, const char *text)
{
  UStringMgr_ptr strings = (UStringMgr_ptr)TamrixEnv_get_value(env, ENV_STRING_MGR);
  return make(KLASS_NUMERIC, node(env, PSL_TOK_REAL,
                                  (node_ptr)UStringMgr_find_string(strings, text), nullptr));
}
PslExpr psl_expr_make_word_number(TamrixEnv_ptr env, const char *text)
{
  WordNumberMgr_ptr words = (WordNumberMgr_ptr)TamrixEnv_get_value(env, ENV_WORD_NUMBER_MGR);
  char *error = nullptr;
  WordNumber_ptr w = WordNumberMgr_parsed_string_to_word_number(words, text, &error);
  // error is still null if the parser gave no message, hence the fallback text.
  if (w == nullptr) {
    ErrorMgr_ptr errmgr = (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
    ErrorMgr_rpterr(errmgr, "%s", error != nullptr ? error : "invalid word constant");
  }
  // The second character of the constant selects the token: text starting with 0s gives
  // PSL_TOK_SWORD, any other PSL_TOK_UWORD.
  const int token = text[1] == 's' ? PSL_TOK_SWORD : PSL_TOK_UWORD;
  return make(KLASS_WORD, node(env, token, (node_ptr)w, nullptr));
}
PslExpr psl_expr_make_atom(TamrixEnv_ptr env, const char *text)
{
  UStringMgr_ptr strings = (UStringMgr_ptr)TamrixEnv_get_value(env, ENV_STRING_MGR);
  return make(KLASS_IDENTIFIER,
              node(env, PSL_TOK_ID, (node_ptr)UStringMgr_find_string(strings, text), nullptr));
}
// Neither part is checked here; the result is an Identifier whatever the classes of prefix and
// component.
PslExpr psl_expr_make_id(TamrixEnv_ptr env, PslExpr prefix, PslExpr component)
{
  return make(KLASS_IDENTIFIER,
              node(env, PSL_TOK_DOTNAME, prefix.psl_node, component.psl_node));
}
// The result is an Identifier again, so selections can be chained: a[1][2] becomes ARRAY(ARRAY(a,
// 1), 2). The index may be a number, a word or another identifier.
PslExpr psl_expr_make_id_array(TamrixEnv_ptr env, PslExpr id, PslExpr index)
{
  require(env, id, KLASS_IDENTIFIER);
  require(env, index, KLASS_NUMERIC_WORD);
  return make(KLASS_IDENTIFIER, node(env, PSL_TOK_ARRAY, id.psl_node, index.psl_node));
}
// Only the context is checked; e goes in as it is. The context is first rewritten by
// psl_node_context_to_main_context, so the node holds that form and not the one passed in.
PslExpr psl_expr_make_context(TamrixEnv_ptr env, PslExpr context, PslExpr e)
{
  require(env, context, KLASS_IDENTIFIER);
  PslNode_ptr ctx = psl_node_context_to_main_context(nodemgr_of(env), context.psl_node);
  return make(KLASS_IDENTIFIER, node(env, PSL_TOK_CONTEXT, ctx, e.psl_node));
}
PslExpr psl_expr_make_failure(TamrixEnv_ptr env, const char *msg, int kind)
{
  return make(KLASS_BOOLEAN, psl_node_make_failure(env, msg, kind));
}
PslExpr psl_expr_make_cons(TamrixEnv_ptr env, PslExpr head, PslExpr tail)
{
  return make(KLASS_LIST, node(env, PSL_TOK_CONS, head.psl_node, tail.psl_node));
}
PslExpr psl_expr_make_cons_new(TamrixEnv_ptr env, PslExpr head, PslExpr tail)
{
  return make(KLASS_LIST,
              psl_node_make_cons_new(nodemgr_of(env), head.psl_node, tail.psl_node));
}
PslExpr psl_expr_make_concatenation(TamrixEnv_ptr env, PslExpr list)
{
  require(env, list, KLASS_LIST);
  return make(KLASS_LIST, node(env, PSL_TOK_CONCATENATION, list.psl_node, nullptr));
}
// Uses the same operator as the plain concatenation, with the count in the right slot that is null
// there: a list repeated 3 times is CONCATENATION(list, 3). The count's class is not checked here.
PslExpr psl_expr_make_multiple_concatenation(TamrixEnv_ptr env, PslExpr count, PslExpr list)
{
  require(env, list, KLASS_LIST);
  return make(KLASS_LIST, node(env, PSL_TOK_CONCATENATION, list.psl_node, count.psl_node));
}
// Shares its operator with the list forms but has a word, not a list, on the left, so readers of a
// CONCATENATION node must look at its operands to tell the forms apart.
PslExpr psl_expr_make_word_concatenation(TamrixEnv_ptr env, PslExpr l, PslExpr r)
{
  require(env, l, KLASS_WORD);
  require(env, r, KLASS_NUMERIC_WORD);
  return make(KLASS_WORD, node(env, PSL_TOK_CONCATENATION, l.psl_node, r.psl_node));
}
// Nodes have two children, so the bounds are paired under a COLON: w[7:0] becomes SELECT(w,
// COLON(7, 0)). The order of i and j is not tested.
PslExpr psl_expr_make_bit_selection(TamrixEnv_ptr env, PslExpr w, PslExpr i, PslExpr j)
{
  require(env, w, KLASS_WORD);
  require(env, i, KLASS_NUMERIC_WORD);
  require(env, j, KLASS_NUMERIC_WORD);
  return make(KLASS_WORD, node(env, PSL_TOK_SELECT, w.psl_node,
                               node(env, PSL_TOK_COLON, i.psl_node, j.psl_node)));
}
// Checks only the classes of the bounds. Their order is tested in psl_expr_make_repeated_sere, for
// repetition counts alone.
PslExpr psl_expr_make_range(TamrixEnv_ptr env, PslExpr low, PslExpr high)
{
  require(env, low, KLASS_NUMERIC);
  require(env, high, KLASS_NUMERIC);
  return make(KLASS_RANGE, node(env, PSL_TOK_BOUNDS, low.psl_node, high.psl_node));
}
// The three operands are packed as COND(COLON(c, t), e). The result takes the class of the 'then'
// branch, and the branches are not compared: c ? 1 : w is Numeric even if w is a Word.
PslExpr psl_expr_make_ite(TamrixEnv_ptr env, PslExpr c, PslExpr t, PslExpr e)
{
  require(env, c, KLASS_BOOLEAN);
  require(env, t, KLASS_NUMERIC_BOOLEAN_WORD);
  require(env, e, KLASS_NUMERIC_BOOLEAN_WORD);
  return make(t.klass, node(env, PSL_TOK_COND, node(env, PSL_TOK_COLON, c.psl_node, t.psl_node),
                            e.psl_node));
}
// The class comes from v, the value of this branch; rest is neither checked nor consulted, so in a
// chain of cases the outermost value decides.
PslExpr psl_expr_make_case(TamrixEnv_ptr env, PslExpr c, PslExpr v, PslExpr rest)
{
  require(env, c, KLASS_BOOLEAN);
  require(env, v, KLASS_NUMERIC_BOOLEAN_WORD);
  return make(v.klass, psl_node_make_case(nodemgr_of(env), c.psl_node, v.psl_node,
                                          rest.psl_node));
}
// Unary plus adds no node: +a yields the node of a, though with the class given by result. Minus
// is changed to PSL_TOK_UMINUS so that it stays distinct from binary subtraction.
PslExpr psl_expr_make_unary_op(TamrixEnv_ptr env, int op, PslExpr e, int required, int result)
{
  require(env, e, required);
  if (op == PSL_TOK_PLUS) return make(result, e.psl_node);
  if (op == PSL_TOK_MINUS) return make(result, node(env, PSL_TOK_UMINUS, e.psl_node, nullptr));
  return make(result, node(env, op, e.psl_node, nullptr));
}
PslExpr psl_expr_make_binary_op(TamrixEnv_ptr env, PslExpr l, int op, PslExpr r,
                                int required, int result)
{
  return psl_expr_make_binary_mixed_op(env, l, op, r, required, required, result);
}
PslExpr psl_expr_make_binary_mixed_op(TamrixEnv_ptr env, PslExpr l, int op, PslExpr r,
                                      int required_l, int required_r, int result)
{
  require(env, l, required_l);
  require(env, r, required_r);
  // Must come in addition to the class checks, since an FL property passes as a Boolean operand
  // above.
  psl_expr_is_valid_flproperty(env, op, l, r);
  return make(result, node(env, op, l.psl_node, r.psl_node));
}
// Builds op(e, COLON(when, condition)). The COLON is made even without a condition, its right
// child then being null, so the shape is the same in both cases. The result keeps the class of e,
// which is not checked here, nor is when.
PslExpr psl_expr_make_extended_next_op(TamrixEnv_ptr env, int op, PslExpr e, PslExpr when,
                                       PslExpr condition)
{
  if (condition.psl_node != nullptr) require(env, condition, KLASS_BOOLEAN);
  return make(e.klass, node(env, op, e.psl_node,
                            node(env, PSL_TOK_COLON, when.psl_node, condition.psl_node)));
}
PslExpr psl_expr_make_obe_unary(TamrixEnv_ptr env, int op, PslExpr e)
{
  require(env, e, KLASS_OBE_PROPERTY);
  return make(KLASS_OBE_PROPERTY, node(env, op, e.psl_node, nullptr));
}
PslExpr psl_expr_make_obe_binary(TamrixEnv_ptr env, PslExpr l, int op, PslExpr r)
{
  require(env, l, KLASS_OBE_PROPERTY);
  require(env, r, KLASS_OBE_PROPERTY);
  return make(KLASS_OBE_PROPERTY, node(env, op, l.psl_node, r.psl_node));
}
// A propositional Boolean is accepted as well, and becomes a Sequence by being wrapped here.
PslExpr psl_expr_make_sere(TamrixEnv_ptr env, PslExpr e)
{
  require(env, e, KLASS_SEQUENCE);
  return make(KLASS_SEQUENCE, node(env, PSL_TOK_SERE, e.psl_node, nullptr));
}
PslExpr psl_expr_make_sere_concat(TamrixEnv_ptr env, PslExpr l, PslExpr r)
{
  require(env, l, KLASS_SEQUENCE);
  require(env, r, KLASS_SEQUENCE);
  return make(KLASS_SEQUENCE, node(env, PSL_TOK_SERECONCAT, l.psl_node, r.psl_node));
}
// Fusion overlaps the last cycle of l with the first of r, while concatenation starts r in the
// following cycle; the separate operators must keep the two apart.
PslExpr psl_expr_make_sere_fusion(TamrixEnv_ptr env, PslExpr l, PslExpr r)
{
  require(env, l, KLASS_SEQUENCE);
  require(env, r, KLASS_SEQUENCE);
  return make(KLASS_SEQUENCE, node(env, PSL_TOK_SEREFUSION, l.psl_node, r.psl_node));
}
PslExpr psl_expr_make_sere_compound_binary_op(TamrixEnv_ptr env, PslExpr l, int op, PslExpr r)
{
  require(env, l, KLASS_SEQUENCE);
  require(env, r, KLASS_SEQUENCE);
  // psl_node_make_sere_compound is given a PSL operator, so the token is converted here instead of
  // in node.
  PslOp code = psl_conv_op(env, PSL_CONV_TOKEN_TO_PSL, (PslOp)op);
  return make(KLASS_SEQUENCE,
              psl_node_make_sere_compound(nodemgr_of(env), l.psl_node, code, r.psl_node));
}
// Both operands are optional, a repetition without a SERE or without a count being passed with
// class None. The result is SEREREPEATED(op(s), count), with a null child for whatever is absent.
PslExpr psl_expr_make_repeated_sere(TamrixEnv_ptr env, int op, PslExpr s, PslExpr count)
{
  if (s.klass != KLASS_NONE) require(env, s, KLASS_SEQUENCE);
  if (count.klass != KLASS_NONE) require(env, count, KLASS_NUMERIC_RANGE);
  // A range whose low bound is above its high one counts nothing: refused
  // rather than read as some repetition.
  PslNode_ptr c = count.psl_node;
  // Only literal bounds can be compared: 5 to 2 is refused and 2 to 2 passes, while a range with
  // an identifier or an infinite bound goes through untested. The type tests must come first, as
  // the left child holds an integer only in a NUMBER node.
  if (c != nullptr && c->type == PSL_BOUNDS && c->left != nullptr && c->right != nullptr &&
      c->left->type == NUMBER && c->right->type == NUMBER &&
      NODE_TO_INT(c->left->left) > NODE_TO_INT(c->right->left)) {
    StreamMgr_print_error((StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER),
                          "\nRepetition range [%d:%d]: the low bound is above the high one.\n",
                          NODE_TO_INT(c->left->left), NODE_TO_INT(c->right->left));
    psl_yyerror("empty repetition range.");
    ErrorMgr_tamrix_exit((ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER), 1);
  }
  return make(KLASS_SEQUENCE, node(env, PSL_TOK_SEREREPEATED, node(env, op, s.psl_node, nullptr),
                                   count.psl_node));
}
// The childless NOT in the right slot is only a mark for the strong form and negates nothing; the
// weak form leaves that slot null. The operator is the same in both, so dropping the mark would
// turn strong into weak.
PslExpr psl_expr_make_suffix_implication_strong(TamrixEnv_ptr env, PslExpr s, int op, PslExpr p)
{
  require(env, s, KLASS_SEQUENCE);
  require(env, p, KLASS_FL_PROPERTY);
  return make(KLASS_FL_PROPERTY,
              node(env, op, node(env, PSL_TOK_COLON, s.psl_node, p.psl_node),
                   node(env, PSL_TOK_NOT, nullptr, nullptr)));
}
PslExpr psl_expr_make_suffix_implication_weak(TamrixEnv_ptr env, PslExpr s, int op, PslExpr p)
{
  require(env, s, KLASS_SEQUENCE);
  require(env, p, KLASS_FL_PROPERTY);
  return make(KLASS_FL_PROPERTY,
              node(env, op, node(env, PSL_TOK_COLON, s.psl_node, p.psl_node), nullptr));
}
// The first two operands share a COMMA node, giving op(COMMA(a, b), s); the positions matter, as a
// and s are sequences and b is the Boolean.
PslExpr psl_expr_make_within(TamrixEnv_ptr env, int op, PslExpr a, PslExpr b, PslExpr s)
{
  require(env, a, KLASS_SEQUENCE);
  require(env, b, KLASS_BOOLEAN);
  require(env, s, KLASS_SEQUENCE);
  return make(KLASS_FL_PROPERTY,
              node(env, op, node(env, PSL_TOK_COMMA, a.psl_node, b.psl_node), s.psl_node));
}
PslExpr psl_expr_make_whilenot(TamrixEnv_ptr env, int op, PslExpr b, PslExpr s)
{
  require(env, b, KLASS_BOOLEAN);
  require(env, s, KLASS_SEQUENCE);
  return make(KLASS_FL_PROPERTY, node(env, op, b.psl_node, s.psl_node));
}
PslExpr psl_expr_make_abort(TamrixEnv_ptr env, PslExpr p, PslExpr b)
{
  require(env, p, KLASS_FL_PROPERTY);
  require(env, b, KLASS_BOOLEAN);
  return make(KLASS_FL_PROPERTY, node(env, PSL_TOK_ABORT, p.psl_node, b.psl_node));
}
// Builds op(id, IN(range, values)) with no class checks, so the operands must be right when they
// arrive.
PslExpr psl_expr_make_replicator(TamrixEnv_ptr env, int op, PslExpr id, PslExpr range,
                                 PslExpr values)
{
  return make(KLASS_REPLICATOR, node(env, op, id.psl_node,
                                     node(env, PSL_TOK_IN, range.psl_node, values.psl_node)));
}
// The result keeps the class of p, so a replicated property can itself be replicated, and an FL
// property stays usable where FL is required.
PslExpr psl_expr_make_replicated_property(TamrixEnv_ptr env, PslExpr r, PslExpr p)
{
  require(env, r, KLASS_REPLICATOR);
  require(env, p, KLASS_PROPERTY);
  return make(p.klass, node(env, PSL_TOK_REPLPROP, r.psl_node, p.psl_node));
}
