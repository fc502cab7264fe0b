/*
 * Checks the sharing of equal terms, the removal of terms and the symbol table, with no manager on
 * top. Types are made first, then symbols over them, then terms, and most checks compare pointers,
 * since two equal requests must give one object. Ids are checked as closely: they start at 1, and
 * after a collection the next one is one past the highest id still held. The random case compares
 * the bank with an ordered map, then deletes part of the graph and asks for terms again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "zolv/terms/term.h"

namespace zolv {
namespace {

// The caller names E and F is deduced. An exception of another class is not caught here and fails
// the test.
template <class E, class F>
std::string message_of(F f)
{
  try {
    f();
  } catch (const E& e) {
    return e.get_msg();
  }
  return "<no error>";
}

// Members are initialised in declaration order: the signature takes the address of u and the type
// fields call it, so u must stay first.
struct Fixture {
  TypeUniverse u;
  Signature sig{&u};
  TermBank bank;
  const DataType* Int = u.make_type("Int");
  const DataType* Real = u.make_type("Real");
  // The list is the application type, n arguments and the result, so fun(2) has four entries and
  // gives arity 2.
  const DataType* fun(std::size_t n)
  {
    std::vector<const DataType*> c{u.get_application_type()};
    for (std::size_t i = 0; i < n; ++i) c.push_back(Int);
    c.push_back(Int);
    return u.make_type(c);
  }
  // No length is passed on, so args must hold as many entries as the arity of s.
  const Term* app(const Symbol* s, std::vector<const Term*> args) { return bank.make_term(s, args.data()); }
  const Term* cst(const char* name) { return bank.make_term(sig.add_symbol(name, Int), nullptr); }
};

TEST(TermBankTest, HashConsingAndIds)
{
  Fixture f;
  const Symbol* fs = f.sig.add_symbol("f", f.fun(2));
  EXPECT_EQ(fs->arity, 2u);
  EXPECT_EQ(fs->get_output_type(), f.Int);
  const Term* a = f.cst("a");
  const Term* b = f.cst("b");
  EXPECT_EQ(a->id, 1u);
  EXPECT_EQ(b->id, 2u);
  const Term* fab = f.app(fs, {a, b});
  EXPECT_EQ(f.app(fs, {a, b}), fab);
  EXPECT_EQ(f.bank.size(), 3u);
  EXPECT_EQ(f.bank.get_next_id(), 4u);
  // Argument order is part of a term's identity. The repeated request above used up no id, so this
  // term gets 4.
  const Term* fba = f.app(fs, {b, a});
  EXPECT_NE(fba, fab);
  EXPECT_EQ(fba->id, 4u);
  EXPECT_EQ(fab->to_str(), "(f a b)");
  EXPECT_EQ(fab->to_shallow_str(), "(f _ _)");
  EXPECT_EQ(a->to_str(), "a");
  const Symbol* g = f.sig.add_symbol("g", f.fun(3));
  const Term* gabc = f.app(g, {a, b, f.cst("c")});
  EXPECT_EQ(gabc->to_shallow_str(), "(g _ _ _)");
  EXPECT_EQ(gabc->to_str(), "(g a b c)");
  EXPECT_EQ(f.app(fs, {a, fab})->to_str(), "(f a (f a b))");
}

TEST(TermBankTest, WideTermsLiveOutsideThePools)
{
  Fixture f;
  const Symbol* h = f.sig.add_symbol("h", f.fun(5));
  const Term* a = f.cst("a");
  // The counts are taken once a exists, so a later difference could only come from the
  // five-argument term.
  std::size_t chunks[4];
  for (std::size_t i = 0; i < 4; ++i) chunks[i] = f.bank.pool_chunks(i);
  const Term* t = f.app(h, {a, a, a, a, a});
  EXPECT_EQ(f.app(h, {a, a, a, a, a}), t);
  EXPECT_EQ(t->to_str(), "(h a a a a a)");
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(f.bank.pool_chunks(i), chunks[i]);
  // The vector is indexed by term id: a is 1, t is 2, and slot 0 stands for no term.
  std::vector<bool> seen(3);
  seen[a->id] = true;
  EXPECT_EQ(f.bank.remove_unseen(seen), 1u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(f.bank.pool_chunks(i), chunks[i]);
}

TEST(TermBankTest, RemoveUnseenGoesByDecreasingIdAndRenumbers)
{
  Fixture f;
  std::vector<const Term*> c;
  for (const char* n : {"c1", "c2", "c3", "c4", "c5", "c6"}) c.push_back(f.cst(n));
  std::vector<bool> seen(7);
  seen[3] = true;
  EXPECT_EQ(f.bank.remove_unseen(seen), 5u);
  EXPECT_EQ(f.bank.size(), 1u);
  EXPECT_EQ(*f.bank.begin(), c[2]);
  // Only id 3 survived, so numbering resumes at 4 and not at 7.
  EXPECT_EQ(f.cst("c7")->id, 4u);
  // Ids beyond the end of the vector count as unseen, so an empty vector removes both remaining
  // terms.
  EXPECT_EQ(f.bank.remove_unseen(std::vector<bool>()), 2u);
  EXPECT_EQ(f.bank.get_next_id(), 1u);
}

// A random DAG built twice must agree with a plain map from (symbol, child
// ids) to term: same identity, same count, ids increasing over children. The
// second build replays the first one's picks and must only hit.
TEST(TermBankTest, RandomDagAgreesWithMap)
{
  Fixture f;
  std::vector<const Symbol*> syms;
  // These six symbols fill slots 0 to 5 and the constants start at slot 6; the picks below depend
  // on that layout.
  for (std::size_t n = 0; n <= 5; ++n) syms.push_back(f.sig.add_symbol("s" + std::to_string(n), f.fun(n)));
  for (int i = 0; i < 30; ++i) syms.push_back(f.sig.add_symbol("k" + std::to_string(i), f.Int));
  std::map<std::vector<std::uint64_t>, const Term*> ref;
  std::vector<const Term*> made;  // the result of every request, in order
  // Arguments are kept as positions in fresh_terms, from which the second build can form the same
  // requests.
  std::vector<std::pair<const Symbol*, std::vector<std::size_t>>> picks;
  std::vector<const Term*> fresh_terms;
  std::mt19937_64 rng(12345);
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const Symbol* s;
    std::uint64_t r = rng() % 100;
    // Only constants are drawn until all 30 exist, so the modulo by m below never divides by zero.
    // Afterwards r under 5 repeats a constant, and r = 7 picks slot 3, the symbol with three
    // arguments.
    s = fresh_terms.size() < 30 || r < 5 ? syms[6 + rng() % 30] : syms[1 + r % 5];
    std::vector<std::size_t> idx;
    for (std::uint64_t j = 0; j < s->arity; ++j) {
      // Mostly recent terms, sometimes any: many hits and deep sharing.
      std::size_t m = fresh_terms.size();
      // With m = 100, three picks in four fall on positions 36 to 99.
      idx.push_back(rng() % 4 ? m - 1 - rng() % std::min<std::size_t>(m, 64) : rng() % m);
    }
    picks.emplace_back(s, idx);
    const Term* args[5];
    std::vector<std::uint64_t> key{s->id};
    for (std::uint64_t j = 0; j < s->arity; ++j) {
      args[j] = fresh_terms[idx[j]];
      key.push_back(args[j]->id);
    }
    const Term* t = f.bank.make_term(s, args);
    for (std::uint64_t j = 0; j < s->arity; ++j) ASSERT_LT(args[j]->id, t->id);
    // For a known key emplace keeps the stored term, so the next check compares t with the first
    // answer.
    auto [it, fresh] = ref.emplace(key, t);
    ASSERT_EQ(it->second, t);
    if (fresh) {
      // The map already counts the new key, so its size is the expected id. An old term returned
      // for a new key would fail here.
      ASSERT_EQ(t->id, ref.size());
      fresh_terms.push_back(t);
    }
    made.push_back(t);
  }
  ASSERT_EQ(f.bank.size(), ref.size());
  ASSERT_EQ(f.bank.get_next_id(), ref.size() + 1);
  // The bounds make sure that the run had many new terms and also some repeats.
  ASSERT_GT(ref.size(), std::size_t(n / 2));
  ASSERT_LT(ref.size(), std::size_t(n));
  for (int i = 0; i < n; ++i) {
    const Term* args[5];
    for (std::uint64_t j = 0; j < picks[i].first->arity; ++j) args[j] = fresh_terms[picks[i].second[j]];
    ASSERT_EQ(f.bank.make_term(picks[i].first, args), made[i]);
  }
  ASSERT_EQ(f.bank.size(), ref.size());
  ASSERT_EQ(f.bank.get_next_id(), ref.size() + 1);
  // Remove a random set closed under children (a third of the terms, spread
  // over every probe run of the table): each survivor must still be found,
  // each removed term comes back as a new term with a new id.
  std::vector<bool> seen(fresh_terms.size() + 1);
  std::uint64_t top = 0;
  for (const Term* t : fresh_terms) {
    bool keep = rng() % 3 != 0;
    // Children come earlier in fresh_terms, so their flags are final by now, and a term stays only
    // if its children do.
    for (std::uint64_t j = 0; j < t->get_arity(); ++j) keep = keep && seen[t->get_child(j)->id];
    seen[t->id] = keep;
    // Ids rise along the loop, so the last kept term has the highest id.
    if (keep) top = t->id;
  }
  std::size_t kept = 0;
  for (bool b : seen) kept += b;
  // Removed cells are freed: what the checks need of them is read first.
  std::vector<const Symbol*> removed_constants;
  for (const Term* t : fresh_terms)
    if (!seen[t->id] && t->get_arity() == 0) removed_constants.push_back(t->symbol);
  std::vector<const Term*> survivors;
  for (const Term* t : fresh_terms)
    if (seen[t->id]) survivors.push_back(t);
  ASSERT_EQ(f.bank.remove_unseen(seen), fresh_terms.size() - kept);
  ASSERT_EQ(f.bank.size(), kept);
  ASSERT_EQ(f.bank.get_next_id(), top + 1);
  std::size_t visited = 0;
  for (const Term* t : f.bank) {
    ASSERT_TRUE(seen[t->id]);
    ++visited;
  }
  ASSERT_EQ(visited, kept);
  for (const Term* t : survivors) ASSERT_EQ(f.bank.make_term(t->symbol, t->get_children()), t);
  ASSERT_EQ(f.bank.size(), kept);
  // Without this the loop below could pass by checking nothing.
  ASSERT_FALSE(removed_constants.empty());
  std::uint64_t next = top + 1;
  for (const Symbol* s : removed_constants) {
    const Term* again = f.bank.make_term(s, nullptr);
    ASSERT_EQ(again->id, next++);
    ASSERT_EQ(f.bank.make_term(s, nullptr), again);
  }
  ASSERT_EQ(f.bank.get_next_id(), next);
}

TEST(SignatureTest, SymbolsByName)
{
  Fixture f;
  const Symbol* x = f.sig.add_symbol("x", f.Int);
  EXPECT_EQ(x->id, 1u);
  EXPECT_EQ(f.sig.add_symbol("x", f.Int), x);
  EXPECT_EQ(f.sig.get_symbol("x"), x);
  EXPECT_EQ(f.sig.get_symbol("nope"), nullptr);
  EXPECT_EQ(message_of<Signature::error>([&] { f.sig.add_symbol("x", f.Real); }),
            "A symbol with name `x' already exists, with type: Int");
  EXPECT_EQ(message_of<Signature::error>([&] { f.sig.remove_symbol("y"); }), "No symbol with name `y' is present");
  // A compound type not headed by the application type is a constant's type.
  const DataType* pair = f.u.make_type(std::vector<const DataType*>{f.Int, f.Real});
  EXPECT_EQ(f.sig.add_symbol("p", pair)->arity, 0u);

  f.sig.remove_symbol("x");
  EXPECT_EQ(message_of<Signature::error>([&] { f.sig.remove_symbol("x"); }), "No symbol with name `x' is present");
  EXPECT_EQ(f.sig.get_symbol("x"), nullptr);
  // A removed symbol is only set aside, so adding it with its old type brings back the same object
  // and id.
  const Symbol* back = f.sig.add_symbol("x", f.Int);
  EXPECT_EQ(back, x);
  EXPECT_EQ(back->id, 1u);
  f.sig.remove_symbol("x");
  // The type differs from that of the removed x, so this is a new symbol. Ids 1 and 2 went to x
  // and p.
  const Symbol* other = f.sig.add_symbol("x", f.Real);
  EXPECT_EQ(other->id, 3u);
  EXPECT_EQ(f.sig.gc_removed(), 1u);
  EXPECT_EQ(f.sig.gc_removed(), 0u);

  hsh::HashSet<const Symbol*> keep;
  keep.insert(other);
  f.sig.add_symbol("z", f.Int);
  EXPECT_EQ(f.sig.gc(keep), 2u);  // p and z
  // The highest kept id is 3, so the 4 that z had is given out again.
  EXPECT_EQ(f.sig.add_symbol("w", f.Int)->id, 4u);
  EXPECT_EQ(f.sig.gc(hsh::HashSet<const Symbol*>()), 2u);
  EXPECT_EQ(f.sig.get_next_id(), 1u);
}

}  // namespace
}  // namespace zolv
