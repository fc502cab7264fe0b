// The Boolean encoding: trees and masks of enumerative variables, word
// bits, reading values back from bits, the declared bits, and the shared
// "_bool" layers of several instances. Masks and decoding are checked
// against each other over every assignment of the bits.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../enc_env.h"
#include "core/enc/bool/BitValues.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/utils/NodeList.h"
#include "core/utils/Set.h"
#include "core/utils/WordNumber.h"

namespace qorvy_test {
namespace {

// Runs the Boolean encoder on a small symbol table and compares the expressions it returns with
// expected trees, masks and decoded values. Set-up makes one encoder per test on the table that
// the base fixture starts. A test then declares variables in a scalar layer, commits that layer to
// the encoder and queries encoding, bits and mask. eval() interprets the returned expressions
// under a map from bit node to truth value, while BitValues carries the same assignment into the
// decoder, so the two can be compared. Variables are declared before the commit, and the encoder
// is destroyed before the base is torn down.
class BoolEncTest : public EncEnv {
 protected:
  void SetUp() override
  {
    EncEnv::SetUp();
    // st is null until the base set-up has run, so the instance can only be created after it.
    enc = BoolEnc_create(st);
  }

  void TearDown() override
  {
    // A test may destroy the encoder itself and clear the pointer, hence the check. The encoder
    // goes first because it was built on the table that the base fixture looks after.
    if (enc != nullptr) BoolEnc_destroy(enc);
    EncEnv::TearDown();
  }

  node_ptr bit(node_ptr v, int i) { return BoolEnc_make_var_bit(enc, v, i); }

  // Copying into a vector lets a test compare number, order and identity of the bits with one ==.
  std::vector<node_ptr> bits_of(node_ptr v)
  {
    NodeList_ptr l = BoolEnc_get_var_bits(enc, v);
    std::vector<node_ptr> r;
    for (ListIter_ptr it = NodeList_get_first_iter(l); !ListIter_is_end(it); it = ListIter_get_next(it))
      r.push_back(NodeList_get_elem_at(l, it));
    // Only the list is released; the node pointers copied out of it are still used by the callers.
    NodeList_destroy(l);
    return r;
  }

  // The value of a Boolean expression over bits under an assignment.
  std::optional<bool> eval(node_ptr e, const std::map<node_ptr, bool> &at)
  {
    // Both operands are evaluated before they are combined, so an unassigned bit on either side
    // makes the result empty, even where the other operand alone would decide it.
    auto two = [&](auto fn) -> std::optional<bool> {
      auto a = eval(car(e), at), b = eval(cdr(e), at);
      if (!a || !b) return std::nullopt;
      return fn(*a, *b);
    };
    switch (node_get_type(e)) {
      case TRUE: return true;
      case FALSE: return false;
      case NOT: {
        auto a = eval(car(e), at);
        if (!a) return std::nullopt;
        return !*a;
      }
      case AND: return two([](bool a, bool b) { return a && b; });
      case OR: return two([](bool a, bool b) { return a || b; });
      case IMPLIES: return two([](bool a, bool b) { return !a || b; });
      case IFF: return two([](bool a, bool b) { return a == b; });
      case XOR: return two([](bool a, bool b) { return a != b; });
      case IFTHENELSE:
      // The condition and the then branch hang under the node at car(e), the else branch is
      // cdr(e). Only the chosen branch is evaluated, so an unassigned bit in the other one has no
      // effect.
      case CASE: {
        auto c = eval(car(car(e)), at);
        if (!c) return std::nullopt;
        return *c ? eval(cdr(car(e)), at) : eval(cdr(e), at);
      }
      // Any other node is looked up by pointer as a bit. One that is not in the map yields no
      // value, which differs from both true and false and so fails the comparison in the test
      // instead of passing as false.
      default: {
        auto it = at.find(e);
        if (it == at.end()) return std::nullopt;
        return it->second;
      }
    }
  }

  // Owned by the fixture. A test that destroys it must set it to null or to a new instance,
  // otherwise TearDown destroys it twice.
  BoolEnc_ptr enc = nullptr;
};

TEST_F(BoolEncTest, ThreeValuesMakeATreeOverTwoBitsAndItsMask)
{
  SymbLayer_ptr m = layer("m");
  node_ptr a = atom("a"), b = atom("b"), c = atom("c");
  node_ptr v = var("v");
  SymbLayer_declare_state_var(m, v, enum_type(list({a, b, c})));
  BaseEnc_commit_layer(BASE_ENC(enc), "m");

  node_ptr v1 = bit(v, 1), v0 = bit(v, 0);
  // The tree tests v.1 first: 1x gives b, 01 gives c and 00 gives a. The comparison is by pointer,
  // so it relies on equal parts giving the same node.
  node_ptr expected = node(IFTHENELSE, node(COLON, v1, b), node(IFTHENELSE, node(COLON, v0, c), a));
  EXPECT_EQ(BoolEnc_get_var_encoding(enc, v), expected) << show(BoolEnc_get_var_encoding(enc, v));
  EXPECT_EQ(bits_of(v), (std::vector<node_ptr>{v1, v0}));
  // The enumerative variable counts as scalar; its bit, although a declared variable too, does
  // not.
  EXPECT_TRUE(BoolEnc_is_var_scalar(enc, v));
  EXPECT_FALSE(BoolEnc_is_var_scalar(enc, v1));

  // ITE(v.1, NOT v.0, TRUE): only (v.1, v.0) = (1, 1) is no value.
  node_ptr mask = BoolEnc_get_var_mask(enc, v);
  EXPECT_EQ(BoolEnc_get_var_mask(enc, v), mask) << "cached";
  // Bit 1 of x drives v.1 and bit 0 drives v.0. Both x = 2 and x = 3 lead to b in the tree, and
  // the mask keeps only x = 2, where the untested v.0 is 0.
  for (int x = 0; x < 4; ++x) {
    std::map<node_ptr, bool> at{{v1, (x & 2) != 0}, {v0, (x & 1) != 0}};
    EXPECT_EQ(eval(mask, at), std::optional<bool>(x != 3)) << show(mask) << " at " << x;
  }
  // The bits are Boolean state variables of the Boolean layer; the values
  // became constants of the scalar layer.
  SymbLayer_ptr mb = SymbTable_get_layer(st, "m_bool");
  ASSERT_NE(mb, nullptr);
  for (node_ptr bt : {v1, v0}) {
    EXPECT_TRUE(SymbLayer_is_variable_in_layer(mb, bt));
    EXPECT_TRUE(SymbTable_is_symbol_state_var(st, bt));
    EXPECT_TRUE(SymbType_is_boolean(SymbTable_get_var_type(st, bt)));
  }
  EXPECT_TRUE(SymbTable_is_symbol_constant(st, b));
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(mb), 1);
}

// With one possible value there is nothing to tell apart: the encoding is the value itself, the
// mask excludes nothing and the Boolean layer holds no variable.
TEST_F(BoolEncTest, ASingleValueNeedsNoBit)
{
  SymbLayer_ptr m = layer("m");
  node_ptr v = var("v");
  SymbLayer_declare_frozen_var(m, v, enum_type(list({num(3)})));
  BaseEnc_commit_layer(BASE_ENC(enc), "m");
  EXPECT_EQ(BoolEnc_get_var_encoding(enc, v), num(3));
  EXPECT_TRUE(bits_of(v).empty());
  EXPECT_EQ(BoolEnc_get_var_mask(enc, v), T());
  EXPECT_EQ(SymbLayer_get_vars_num(SymbTable_get_layer(st, "m_bool")), 0u);
}

// Three bits give eight assignments for five values. Two rows fix all bits and three leave bit 0
// open, which covers 2 + 3 * 2 = 8; the mask must cut these down to five.
TEST_F(BoolEncTest, FiveValuesUseThreeBitsWithDontCares)
{
  SymbLayer_ptr m = layer("m");
  node_ptr v = var("v");
  std::vector<node_ptr> values = {atom("a"), atom("b"), atom("c"), atom("d"), atom("e")};
  SymbLayer_declare_input_var(m, v, enum_type(list({values[0], values[1], values[2], values[3], values[4]})));
  BaseEnc_commit_layer(BASE_ENC(enc), "m");
  ASSERT_EQ(bits_of(v), (std::vector<node_ptr>{bit(v, 2), bit(v, 1), bit(v, 0)}));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, bit(v, 0)));
  // Read as (bit 2, bit 1, bit 0); 'x' is not tested and must be 0.
  struct Row {
    const char *bits;
    const char *value;
  } rows[] = {{"000", "a"}, {"001", "e"}, {"10x", "b"}, {"01x", "c"}, {"11x", "d"}};
  // One object serves all rows, so it is reset before each assignment.
  BitValues_ptr bv = BitValues_create(enc, v);
  EXPECT_EQ(BitValues_get_size(bv), 3);
  node_ptr mask = BoolEnc_get_var_mask(enc, v);
  for (const Row &r : rows) {
    // x supplies the open bit with 0 and then 1. Rows without an 'x' simply run twice with the
    // same assignment.
    for (int x = 0; x < 2; ++x) {
      BitValues_reset(bv);
      std::map<node_ptr, bool> at;
      for (int k = 0; k < 3; ++k) {
        const char ch = r.bits[k];
        // The text is read from the left, most significant bit first: in "001" the last character,
        // k = 2, sets index 0.
        const int index = 2 - k;
        const bool value = ch == 'x' ? x != 0 : ch == '1';
        BitValues_set(bv, index, value ? BIT_VALUE_TRUE : BIT_VALUE_FALSE);
        at[bit(v, index)] = value;
      }
      // Decoding ignores the open bit, so 100 and 101 both read as b.
      EXPECT_EQ(show(BoolEnc_get_value_from_var_bits(enc, bv)), r.value) << r.bits;
      // The mask is stricter than the decoder: 100 is allowed and 101 is not, although both decode
      // to b.
      const bool canonical = std::string(r.bits).find('x') == std::string::npos || x == 0;
      EXPECT_EQ(eval(mask, at), std::optional<bool>(canonical)) << r.bits << " " << x;
    }
  }
  // A don't-care bit reads as 1.
  BitValues_reset(bv);
  // After the reset no bit has a value. Reading all of them as 1 gives 111, which falls into row
  // 11x; reading them as 0 would give a.
  EXPECT_EQ(show(BoolEnc_get_value_from_var_bits(enc, bv)), "d");
  BitValues_destroy(bv);
}

// Sizes 1 to 9 include the powers of two, where every assignment is a value, and sizes such as 3,
// 5 and 9, where some must be masked out.
TEST_F(BoolEncTest, MaskAndDecodingAgreeForEveryNumberOfValues)
{
  SymbLayer_ptr m = layer("m");
  for (int n = 1; n <= 9; ++n) {
    node_ptr values = nullptr;
    // Built from the back so that the list ascends: n = 3 gives 10, 11, 12.
    for (int i = n - 1; i >= 0; --i) values = node(CONS, num(10 + i), values);
    node_ptr v = var(("v" + std::to_string(n)).c_str());
    SymbLayer_declare_state_var(m, v, enum_type(values));
  }
  BaseEnc_commit_layer(BASE_ENC(enc), "m");
  for (int n = 1; n <= 9; ++n) {
    node_ptr v = var(("v" + std::to_string(n)).c_str());
    std::vector<node_ptr> bits = bits_of(v);
    // The least k with 2^k >= n: 0 for one value, 3 for five and 4 for nine.
    int expected_bits = 0;
    while ((1 << expected_bits) < n) ++expected_bits;
    ASSERT_EQ(static_cast<int>(bits.size()), expected_bits) << n;
    node_ptr mask = BoolEnc_get_var_mask(enc, v);
    BitValues_ptr bv = BitValues_create(enc, v);
    std::map<int, int> hits;  // value -> assignments that satisfy the mask
    // Without bits the loop still runs once, with an empty assignment, so n = 1 is checked as
    // well.
    for (int a = 0; a < (1 << bits.size()); ++a) {
      std::map<node_ptr, bool> at;
      for (size_t k = 0; k < bits.size(); ++k) {
        const bool b = (a >> k) & 1;
        at[bits[k]] = b;
        // Position in the list and index of the bit differ, since the list starts with the most
        // significant bit: of three bits, k = 0 is index 2. The index is therefore asked for, not
        // taken from k.
        BitValues_set(bv, BoolEnc_get_index_from_bit(enc, bits[k]), b ? BIT_VALUE_TRUE : BIT_VALUE_FALSE);
      }
      // Checked before the dereference below, which is undefined on an empty optional.
      ASSERT_EQ(eval(mask, at).has_value(), true);
      if (*eval(mask, at)) ++hits[node_get_int(BoolEnc_get_value_from_var_bits(enc, bv))];
    }
    // Exactly one assignment that the mask allows per value.
    ASSERT_EQ(static_cast<int>(hits.size()), n) << n;
    for (auto [value, count] : hits) {
      EXPECT_GE(value, 10);
      EXPECT_LT(value, 10 + n);
      EXPECT_EQ(count, 1) << n << " value " << value;
    }
    BitValues_destroy(bv);
  }
}

TEST_F(BoolEncTest, WordsGetOneBitPerPositionReadMostSignificantFirst)
{
  SymbLayer_ptr m = layer("m");
  node_ptr u = var("u"), s = var("s");
  SymbLayer_declare_state_var(m, u, word_type(3));
  SymbLayer_declare_input_var(m, s, word_type(3, true));
  BaseEnc_commit_layer(BASE_ENC(enc), "m");
  node_ptr bits = node(CONS, bit(u, 2), node(CONS, bit(u, 1), node(CONS, bit(u, 0), nullptr)));
  // The word node carries the bit list on the left, ending in nullptr, and the width on the right.
  EXPECT_EQ(BoolEnc_get_var_encoding(enc, u), node(UNSIGNED_WORD, bits, num(3)));
  EXPECT_EQ(node_get_type(BoolEnc_get_var_encoding(enc, s)), UNSIGNED_WORD) << "signed words too";
  EXPECT_EQ(bits_of(u), (std::vector<node_ptr>{bit(u, 2), bit(u, 1), bit(u, 0)}));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, bit(s, 1)));
  // Each pattern of three bits is a word, so the mask excludes nothing.
  EXPECT_EQ(BoolEnc_get_var_mask(enc, u), T());

  for (node_ptr w : {u, s}) {
    BitValues_ptr bv = BitValues_create(enc, w);
    BitValues_set(bv, 2, BIT_VALUE_TRUE);
    BitValues_set(bv, 1, BIT_VALUE_FALSE);
    // The don't-care bit reads as 1, as it does for enumerations, so the pattern 1, 0, don't care
    // is 101, that is 5.
    BitValues_set(bv, 0, BIT_VALUE_DONTCARE);
    node_ptr value = BoolEnc_get_value_from_var_bits(enc, bv);
    // Both words are encoded under the same node type, so the sign has to come back from the
    // variable's type when the value is read.
    EXPECT_EQ(node_get_type(value), w == u ? NUMBER_UNSIGNED_WORD : NUMBER_SIGNED_WORD);
    WordNumber_ptr wn = reinterpret_cast<WordNumber_ptr>(car(value));
    // The unsigned reading is 5 for the signed word too, where 101 stands for -3.
    EXPECT_EQ(WordNumber_get_unsigned_value(wn), 5u);
    EXPECT_EQ(WordNumber_get_width(wn), 3);
    BitValues_destroy(bv);
  }
}

// A Boolean variable needs no separate bits, so its bit list is empty. The integer variable does
// not stop the commit; it is left without an encoding, and asking for one gives nullptr.
TEST_F(BoolEncTest, BooleanVariablesKeepTheirNameAndOtherTypesAreNotEncoded)
{
  SymbLayer_ptr m = layer("m");
  node_ptr p = var("p"), i = var("i");
  SymbLayer_declare_state_var(m, p, bool_type());
  SymbLayer_declare_state_var(m, i, SymbType_create(env, SYMB_TYPE_INTEGER, nullptr));
  BaseEnc_commit_layer(BASE_ENC(enc), "m");
  node_ptr encoding = BoolEnc_get_var_encoding(enc, p);
  ASSERT_NE(encoding, nullptr);
  EXPECT_EQ(node_get_type(encoding), BOOLEAN);
  EXPECT_FALSE(BoolEnc_is_var_scalar(enc, p));
  EXPECT_TRUE(bits_of(p).empty());
  EXPECT_EQ(BoolEnc_get_var_encoding(enc, i), nullptr);
  EXPECT_EQ(BoolEnc_get_var_mask(enc, p), T());
}

// The suffix must end the name and something must precede it: "_bool" alone and "m_boolx" are both
// refused.
TEST_F(BoolEncTest, BoolLayerNames)
{
  struct Row {
    const char *name;
    bool is_bool;
  } rows[] = {{"_bool", false}, {"m_bool", true}, {"bool", false}, {"model_bool", true}, {"m_boolx", false},
              {"", false}};
  for (const Row &r : rows) EXPECT_EQ(BoolEnc_is_bool_layer(r.name), r.is_bool) << r.name;
  const char *a = BoolEnc_scalar_layer_to_bool_layer(enc, "model");
  EXPECT_STREQ(a, "model_bool");
  // Compares the pointers, not the texts: a second request must return the same string.
  EXPECT_EQ(BoolEnc_scalar_layer_to_bool_layer(enc, "model"), a) << "interned";
}

TEST_F(BoolEncTest, InstancesShareTheBooleanLayerAndCountItsOwners)
{
  SymbLayer_ptr m = layer("m");
  node_ptr v = var("v");
  SymbLayer_declare_state_var(m, v, enum_type(list({atom("a"), atom("b")})));
  BoolEnc_ptr second = BoolEnc_create(st);
  // The counter is an integer kept in a pointer-sized entry of the environment, hence the cast. It
  // counts the fixture's instance and the second one.
  EXPECT_EQ(reinterpret_cast<intptr_t>(TamrixEnv_get_value(env, "bool_enc_counter")), 2);
  BaseEnc_commit_layer(BASE_ENC(enc), "m");
  SymbLayer_ptr mb = SymbTable_get_layer(st, "m_bool");
  BaseEnc_commit_layer(BASE_ENC(second), "m");
  EXPECT_EQ(SymbTable_get_layer(st, "m_bool"), mb) << "made once";
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(mb), 2);
  EXPECT_EQ(BoolEnc_get_var_encoding(second, v), BoolEnc_get_var_encoding(enc, v));

  // Gives up only the second instance's share: its encoding of v disappears while the first still
  // answers from the same layer.
  BaseEnc_remove_layer(BASE_ENC(second), "m");
  EXPECT_EQ(SymbTable_get_layer(st, "m_bool"), mb) << "still owned by the first";
  EXPECT_EQ(BoolEnc_get_var_encoding(second, v), nullptr);
  EXPECT_NE(BoolEnc_get_var_encoding(enc, v), nullptr);
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(second), "m"));
  // TearDown looks after enc only, so the second instance is destroyed here.
  BoolEnc_destroy(second);
  EXPECT_EQ(reinterpret_cast<intptr_t>(TamrixEnv_get_value(env, "bool_enc_counter")), 1);

  BaseEnc_remove_layer(BASE_ENC(enc), "m");
  EXPECT_EQ(SymbTable_get_layer(st, "m_bool"), nullptr) << "the last owner removed it";
  // The bit's node can still be built after the removal; what has gone is its declaration in the
  // symbol table.
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, bit(v, 0)));
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(m), 0);
}

TEST_F(BoolEncTest, DestructionRemovesTheLayersItAloneOwnsAndTheSharedKeys)
{
  SymbLayer_ptr m = layer("m");
  SymbLayer_declare_state_var(m, var("w"), word_type(2));
  BaseEnc_commit_layer(BASE_ENC(enc), "m");
  ASSERT_NE(SymbTable_get_layer(st, "m_bool"), nullptr);
  // Destroyed while the layer is still committed, so the destructor itself has to withdraw from m
  // and remove m_bool.
  BoolEnc_destroy(enc);
  enc = nullptr;
  EXPECT_EQ(SymbTable_get_layer(st, "m_bool"), nullptr);
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(m), 0);
  // Once the last instance has gone, none of the entries shared through the environment may
  // remain.
  for (const char *key : {"bool_enc_counter", "bool_enc_owned_layers", "bool_enc_boolean_type"}) {
    EXPECT_FALSE(TamrixEnv_has_value(env, key)) << key;
  }
  // A new instance starts the shared state again.
  enc = BoolEnc_create(st);
  BaseEnc_commit_layer(BASE_ENC(enc), "m");
  EXPECT_NE(SymbTable_get_layer(st, "m_bool"), nullptr);
}

TEST_F(BoolEncTest, BitValuesFromPairsInEitherOrder)
{
  SymbLayer_ptr m = layer("m");
  node_ptr w = var("w"), other = var("o");
  SymbLayer_declare_state_var(m, w, word_type(3));
  SymbLayer_declare_state_var(m, other, word_type(3));
  BaseEnc_commit_layer(BASE_ENC(enc), "m");
  BitValues_ptr bv = BitValues_create(enc, w);
  // Set beforehand so that a missing reset would show: no pair below mentions bit 1 of w.
  BitValues_set(bv, 1, BIT_VALUE_TRUE);
  // Four cases: the bit on the left, the bit on the right, a bit of another variable, which must
  // not touch index 1 of w, and a compound value that has to be simplified before it can be
  // stored.
  node_ptr pairs = list({node(CONS, bit(w, 2), T()), node(CONS, F(), bit(w, 0)),
                         node(CONS, bit(other, 1), T()), node(CONS, bit(w, 0), node(AND, F(), T()))});
  BitValues_set_from_values_list(bv, enc, pairs);
  EXPECT_EQ(BitValues_get(bv, 2), BIT_VALUE_TRUE);
  EXPECT_EQ(BitValues_get(bv, 1), BIT_VALUE_DONTCARE) << "reset, not mentioned";
  EXPECT_EQ(BitValues_get(bv, 0), BIT_VALUE_FALSE) << "simplified value";
  EXPECT_EQ(BitValues_get_scalar_var(bv), w);
  EXPECT_EQ(BitValues_reset(bv), 3);
  EXPECT_EQ(BitValues_get(bv, 2), BIT_VALUE_DONTCARE);
  BitValues_destroy(bv);
}

// Encodes a bare list of values that belongs to no declared variable; the bits used are collected
// in the set passed by address.
TEST_F(BoolEncTest, ValuesEncodingOverAFreshVariable)
{
  Set_t bits = Set_MakeEmpty();
  node_ptr e = BoolEnc_get_values_bool_encoding(enc, list({atom("p"), atom("q"), atom("r")}), &bits);
  EXPECT_EQ(node_get_type(e), IFTHENELSE);
  EXPECT_EQ(Set_GiveCardinality(bits), 2);
  // car(car(e)) is the condition at the root of the tree. It is the higher of the two bits, index
  // 1, and leads back to the variable made for this list, which the symbol table does not know.
  node_ptr det = BoolEnc_get_scalar_var_from_bit(enc, car(car(e)));
  EXPECT_EQ(BoolEnc_get_index_from_bit(enc, car(car(e))), 1);
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, det));
  // The truth values alone are split on the variable itself.
  Set_t bits2 = Set_MakeEmpty();
  node_ptr b = BoolEnc_get_values_bool_encoding(enc, list({F(), T()}), &bits2);
  EXPECT_EQ(node_get_type(b), IFTHENELSE);
  // Here the root condition is a variable and not a bit of one. The then branch holds the true
  // value although the list names the false one first.
  EXPECT_FALSE(BoolEnc_is_var_bit(enc, car(car(b))));
  EXPECT_EQ(cdr(car(b)), T());
  EXPECT_EQ(cdr(b), F());
  Set_ReleaseSet(bits);
  Set_ReleaseSet(bits2);
}

}  // namespace
}  // namespace qorvy_test
