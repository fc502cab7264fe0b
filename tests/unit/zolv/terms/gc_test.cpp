// Garbage collection of a term manager.
#include <gtest/gtest.h>

#include <random>

#include "random_terms.h"
#include "zolv/terms/termmanager.h"
#include "zolv/terms/termvisitor.h"

namespace zolv {
namespace {

// Fills term managers, collects with chosen root terms, symbols and types, and checks that what
// the roots reach stays at the same address while the rest goes. Sizes records how many terms,
// symbols and types a manager holds, so that two managers, or one manager at two moments, can be
// compared. A collected object must not be dereferenced, so the tests look it up by name or by an
// id, saved beforehand where needed. They also build new terms after a collection, to show that
// lookup tables, numeral caches and recognisers still agree with what is left.
struct Sizes {
  std::size_t terms, symbols, types;
  explicit Sizes(const TermManager& m)
      : terms(m.get_term_bank()->size()), symbols(m.get_signature()->size()), types(m.get_type_universe()->size())
  {
  }
  bool operator==(const Sizes&) const = default;
};

TEST(Gc, EmptyRootsLeaveTheStandardSignature)
{
  // A new manager already holds standard terms, symbols and types, so the baseline is its counts
  // and not zero.
  TermManager fresh;
  TermManager m;
  const DataType* S = m.get_simple_type("S", false);
  const Term* c = m.make_constant(m.make_symbol("c", S));
  const Term* x = m.make_constant(m.make_symbol("x", m.get_int_type()));
  m.make_plus(x, m.make_number(3));
  m.make_equal(c, c);
  m.make_bv_add(m.make_bv_number(5, 8), m.make_bv_number(6, 8));
  m.make_fp_isnan(m.make_fp_nan(8, 23));
  m.gc({}, {}, {});
  EXPECT_EQ(Sizes(m), Sizes(fresh));
  EXPECT_EQ(m.get_signature()->get_symbol("c"), nullptr);
  // With true the call only looks the name up and gives null when it is absent; with false it
  // makes the type.
  EXPECT_EQ(m.get_simple_type("S", true), nullptr);
  // Numbering resumes after the largest surviving id, so 3 shows that the ids of the collected
  // terms were given back.
  EXPECT_EQ(m.get_term_bank()->get_next_id(), 3u);
  // The name can be declared again, with another type.
  EXPECT_NE(m.make_symbol("c", m.get_real_type()), nullptr);
  EXPECT_EQ(m.make_true()->id, fresh.make_true()->id);
  // The manager keeps working with every theory.
  const Term* b = m.make_bv_add(m.make_bv_number(5, 8), m.make_bv_number(6, 8));
  unsigned long w;
  // w is read only once the recogniser has said yes, so the order of the two operands matters.
  EXPECT_TRUE(m.is_bv_add(b->symbol, &w) && w == 8);
  EXPECT_TRUE(m.is_fp_isnan(m.make_fp_isnan(m.make_fp_nan(8, 23))->symbol, nullptr, nullptr));
}

TEST(Gc, RootSymbolsAndTypesSurviveWithTheirParts)
{
  TermManager m;
  const DataType* A = m.get_array_type(m.get_bv_type(4), m.get_simple_type("E", false));
  const Symbol* f = m.make_symbol("f", m.get_function_type({A}, m.get_int_type()));
  const DataType* T = m.get_simple_type("T", false);
  const DataType* L = m.get_array_type(T, m.get_bv_type(16));
  // A, E and the 4-bit type are reached only through the type of f, and T and the 16-bit type only
  // through L.
  m.gc({}, {f}, {L});
  EXPECT_EQ(m.get_signature()->get_symbol("f"), f);
  EXPECT_EQ(m.get_simple_type("E", true), A->get_component(2));
  EXPECT_EQ(m.get_simple_type("T", true), T);
  // Asking for the same array type must find the survivor, not build a second one beside it.
  EXPECT_EQ(m.get_array_type(m.get_bv_type(4), A->get_component(2)), A);
  EXPECT_EQ(m.get_bv_type(16), L->get_component(2));
  unsigned long w;
  EXPECT_TRUE(m.is_bv_type(L->get_component(2), &w) && w == 16);
  EXPECT_EQ(m.make_uninterpreted_function(f, {m.make_constant(m.make_symbol("a", A))})->symbol, f);
}

TEST(Gc, UnusedParametricSymbolsAndNumeralsGo)
{
  TermManager m;
  const Symbol* add8 = m.make_bv_add_symbol(8);
  // Ids are copied out now because add8 and n are deleted by the collection and cannot be read
  // after it.
  std::uint64_t add8_id = add8->id;
  const Symbol* from = m.make_fp_from_ieeebv_symbol(8, 23);
  (void)from;
  const Term* keep = m.make_constant(m.make_symbol("k", m.get_bv_type(8)));
  const Term* n = m.make_number(12345);
  std::uint64_t n_id = n->id;
  std::uint64_t keep_id = keep->symbol->id;
  m.gc({keep}, {}, {});
  EXPECT_EQ(m.get_signature()->get_symbol("`bvadd_8`"), nullptr);
  EXPECT_EQ(m.get_signature()->get_symbol("`fpfromieeebv__8_23`"), nullptr);
  EXPECT_EQ(m.get_signature()->get_symbol("12345"), nullptr);
  const Symbol* again = m.make_bv_add_symbol(8);
  // k has the largest surviving symbol id, so the next symbol takes the one after it.
  EXPECT_EQ(again->id, keep_id + 1);
  EXPECT_NE(again->id, add8_id);
  unsigned long w;
  EXPECT_TRUE(m.is_bv_add(again, &w) && w == 8);
  EXPECT_EQ(m.get_tag(again), SymbolTag::BV_ADD);
  const Term* n2 = m.make_number(12345);
  QNumber v;
  EXPECT_TRUE(m.is_number(n2->symbol, &v) && v == QNumber(12345L));
  EXPECT_EQ(n2->id, keep->id + 1) << "a new numeral term (old id " << n_id << ")";
  EXPECT_EQ(m.make_number(12345), n2);
  const Symbol* from2 = m.make_fp_from_ieeebv_symbol(8, 23);
  unsigned long e, s;
  EXPECT_TRUE(m.is_fp_from_ieeebv(from2, &e, &s) && e == 8 && s == 23);
}

// Bit-vector numerals are cached by value and width: a collection or a freed
// symbol must not leave the cache handing out the old term.
TEST(Gc, BitVectorNumeralsAreMadeAgainAfterGcAndFree)
{
  TermManager m;
  const Term* keep = m.make_constant(m.make_symbol("k", m.get_bv_type(8)));
  // 0 and 255 are the ends of the 8-bit range.
  for (int v : {0, 5, 255}) m.make_bv_number(v, 8);
  m.gc({keep}, {}, {});
  EXPECT_EQ(m.get_signature()->get_symbol("5_8"), nullptr);
  const Term* n = m.make_bv_number(5, 8);
  EXPECT_EQ(n->id, keep->id + 1);
  QNumber v;
  unsigned long w;
  EXPECT_TRUE(m.is_number(n->symbol, &v) && v == QNumber(5L));
  EXPECT_TRUE(m.is_bv_type(n->symbol->get_output_type(), &w) && w == 8);
  // The integer and QNumber forms must share one cache entry, while another width or value must
  // not.
  EXPECT_EQ(m.make_bv_number(QNumber(5L), 8), n);
  EXPECT_NE(m.make_bv_number(5, 16), n);
  EXPECT_NE(m.make_bv_number(6, 8), n);
  const Symbol* s = n->symbol;
  m.free_symbol(s);
  // The name disappears as soon as the symbol is freed, without a collection.
  EXPECT_EQ(m.get_signature()->get_symbol("5_8"), nullptr);
  // Made again, the numeral takes its symbol back into the signature.
  const Term* again = m.make_bv_number(5, 8);
  EXPECT_EQ(m.get_signature()->get_symbol("5_8"), again->symbol);
  EXPECT_TRUE(m.is_number(again->symbol, &v) && v == QNumber(5L));
  EXPECT_EQ(m.make_bv_number(5, 8), again);
}

TEST(Gc, IdsContinueAfterTheLargestSurvivorAndSecondGcDeletesNothing)
{
  TermManager m;
  const Term* x = m.make_constant(m.make_symbol("x", m.get_int_type()));
  // Every sum nests the one before, so each pass adds one term and t ends up reaching the whole
  // chain.
  const Term* t = x;
  while (t->id < 40) t = m.make_plus(t, x);
  ASSERT_EQ(t->id, 40u);
  // These 20 sums are not reachable from t and take ids above 40, so id 45 was in use before the
  // collection.
  for (int i = 0; i < 20; ++i) m.make_plus(m.make_number(i), x);
  m.gc({t}, {}, {});
  EXPECT_EQ(m.debug_get_term(40), t);
  EXPECT_EQ(m.debug_get_term(45), nullptr);
  // An id far beyond any handed out must give null too, not read past the table.
  EXPECT_EQ(m.debug_get_term(100000), nullptr);
  Sizes after(m);
  m.gc({t}, {}, {});
  EXPECT_EQ(Sizes(m), after);
  EXPECT_EQ(m.debug_get_term(40), t);
  EXPECT_EQ(m.make_plus(t, t)->id, 41u);
}

TEST(Gc, FreedSymbolIsHiddenAtOnceAndDeletedByTheNextGc)
{
  TermManager m;
  const Symbol* x = m.make_symbol("x", m.get_int_type());
  m.free_symbol(x);
  EXPECT_EQ(m.get_signature()->get_symbol("x"), nullptr);
  // The freed symbol is hidden by name only; the pointer stays usable until the next collection.
  const Term* tx = m.make_constant(x);
  EXPECT_EQ(tx->symbol, x);
  EXPECT_THROW(m.free_symbol(x), Signature::error);
  const DataType* S = m.get_simple_type("S", false);
  m.free_type(S);
  EXPECT_EQ(m.get_simple_type("S", true), nullptr);
  // From here on x, tx and S point to deleted objects.
  m.gc({}, {}, {});
  // A new x is a new symbol.
  EXPECT_NE(m.make_symbol("x", m.get_real_type()), nullptr);
}

TEST(Gc, RefusedDuringAWalk)
{
  TermManager m;
  const Term* x = m.make_constant(m.make_symbol("x", m.get_int_type()));
  const Term* t = m.make_plus(x, m.make_plus(x, x));
  // From inside a walk callback over the shared marks.
  struct Cb {
    TermManager* m;
    int refusals = 0;
    int visit(const Term* t, bool pre)
    {
      if (pre && t->get_arity() == 0) {
        // Caught inside the callback, so that the walk can run to its end and release the marks.
        try {
          m->gc({}, {}, {});
        } catch (const TermManager::error& e) {
          EXPECT_NE(std::string(e.what()).find("internal error"), std::string::npos);
          ++refusals;
        }
      }
      return TV_PROCESS;
    }
  } cb{&m};
  TermVisitor<Cb> v(&cb);
  // The marks are the only link between this visitor and the manager, so the refusal has to come
  // from them.
  v.marks = &m.shared_marks;
  v.visit(t, true);
  EXPECT_GT(cb.refusals, 0);
  // From a simplifier while a substitution walks.
  struct GcSimplifier : TermSimplifier {
    TermManager* m;
    bool refused = false;
    const Term* operator()(const Symbol*, const std::vector<const Term*>&) override
    {
      try {
        m->gc({}, {}, {});
      } catch (const TermManager::error&) {
        refused = true;
      }
      // Null means no simplification, so with the empty map below substitute must return t itself.
      return nullptr;
    }
  } simp;
  simp.m = &m;
  m.set_simplifier(&simp);
  m.enable_simplifications(true);
  TermManager::TermMap map;
  EXPECT_EQ(m.substitute(t, map, false, true), t);
  m.enable_simplifications(false);
  // simp is a local object, so it is unhooked before the manager builds terms again.
  m.set_simplifier(nullptr);
  EXPECT_TRUE(simp.refused);
  // Afterwards gc runs, and keeps the roots.
  m.gc({t}, {}, {});
  EXPECT_EQ(m.make_plus(x, m.make_plus(x, x)), t);
}

// Random roots over every theory: the survivors are exactly what a fresh
// manager builds for the roots, they still hash-cons to themselves, and every
// recogniser still answers (a copy into the fresh manager finds the same
// terms).
TEST(Gc, RandomRootsAgainstAFreshManager)
{
  for (unsigned seed = 1; seed <= 3; ++seed) {
    TermManager m, fresh;
    zolv_test::RandomTerms gen(m, seed, false);
    // The leaves stay, so that the generator can go on afterwards.
    std::vector<const Term*> roots;
    for (int s = 0; s < zolv_test::RandomTerms::NSORTS; ++s)
      for (auto& it : gen.pool[s]) roots.push_back(it.t);
    // Passed as root symbols, since the chosen root terms need not use all three functions.
    std::vector<const Symbol*> funs{gen.fun_f, gen.fun_g, gen.fun_h};
    gen.formulas(30, 60);
    std::mt19937 rng(seed);
    for (int s = 0; s < zolv_test::RandomTerms::NSORTS; ++s)
      for (auto& it : gen.pool[s])
        if (rng() % 5 == 0) roots.push_back(it.t);
    std::vector<const Term*> copies;
    // Copied before the collection, so that fresh shows what the roots need independently of what
    // gc does.
    fresh.copy_terms(m, roots, copies, false);
    std::vector<const Symbol*> fun_copies;
    fresh.copy_symbols(m, funs, fun_copies);
    std::vector<std::string> texts;
    for (const Term* t : roots) texts.push_back(t->to_str());
    Sizes fresh_sizes(fresh);

    m.gc(roots, funs, {});
    EXPECT_EQ(m.get_term_bank()->size(), fresh_sizes.terms);
    EXPECT_EQ(m.get_signature()->size(), fresh_sizes.symbols);
    for (std::size_t i = 0; i < roots.size(); ++i) EXPECT_EQ(roots[i]->to_str(), texts[i]);
    std::vector<const Term*> survivors;
    // Gathered first, because make_term in the next loop would change the bank under the iteration
    // if it failed to find a term.
    for (const Term* t : *m.get_term_bank()) survivors.push_back(t);
    for (const Term* t : survivors) {
      std::vector<const Term*> args(t->get_children(), t->get_children() + t->get_arity());
      EXPECT_EQ(m.make_term(t->symbol, args), t);
    }
    EXPECT_EQ(m.get_term_bank()->size(), fresh_sizes.terms);
    std::vector<const Term*> again;
    fresh.copy_terms(m, roots, again, true);
    // The second copy must land on the terms of the first, and the sizes below show that it added
    // nothing.
    EXPECT_EQ(again, copies);
    EXPECT_EQ(Sizes(fresh), fresh_sizes);
    for (std::size_t i = 0; i < roots.size(); ++i) EXPECT_EQ(fresh.get_tag(again[i]->symbol), m.get_tag(roots[i]->symbol));
    // And new terms over the survivors.
    hsh::HashSet<const Term*> alive;
    for (const Term* t : survivors) alive.insert(t);
    for (auto& pool : gen.pool) {
      std::vector<zolv_test::RandomTerms::Item> kept;
      // Entries may point to deleted terms, so they are compared by address and never
      // dereferenced; the generator must not see the dead ones.
      for (auto& it : pool)
        if (alive.find(it.t) != alive.end()) kept.push_back(it);
      pool.swap(kept);
    }
    gen.formulas(3, 5);
  }
}

}  // namespace
}  // namespace zolv
