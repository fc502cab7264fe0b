// Substitution inside a manager and copying between managers.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <sstream>

#include "random_terms.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"
#include "zolv/terms/termvisitor.h"

namespace zolv {
namespace {

struct Fixture : ::testing::Test {
  TermManager m;
  const DataType* I = m.get_int_type();
  const DataType* R = m.get_real_type();
  const Symbol* f = m.make_symbol("f", m.get_function_type({I}, I));
  const Term* x = m.make_constant(m.make_symbol("x", I));
  const Term* y = m.make_constant(m.make_symbol("y", I));
  const Term* r = m.make_constant(m.make_symbol("r", R));
  const Term* fx = m.make_uninterpreted_function(f, {x});
};

bool marks_clear(const TermManager& m)
{
  for (bool b : m.shared_marks)
    if (b) return false;
  return true;
}

TEST_F(Fixture, SubstitutionReplacesOnceAndMemoises)
{
  const Term* t = m.make_plus(fx, x);
  TermManager::TermMap map;
  map[x] = fx;
  const Term* s = m.substitute(t, map, false, true);
  EXPECT_EQ(s, m.make_plus(m.make_uninterpreted_function(f, {fx}), fx));
  // Every visited subterm is a key: the map is a memo.
  EXPECT_EQ(map.find(t)->second, s);
  EXPECT_EQ(map.find(fx)->second, m.make_uninterpreted_function(f, {fx}));
  // The root itself as a key: its value, nothing below visited.
  TermManager::TermMap root;
  root[t] = y;
  EXPECT_EQ(m.substitute(t, root, true, true), y);
  EXPECT_EQ(root.size(), 1u);
  EXPECT_TRUE(marks_clear(m));
  // Empty map: the same hash-consed term.
  TermManager::TermMap none;
  EXPECT_EQ(m.substitute(t, none, true, false), t);
}

TEST_F(Fixture, SubstitutionTypeRulesAndFlagRestored)
{
  const Term* t = m.make_leq(r, m.make_number(3));
  TermManager::TermMap ok;
  ok[r] = x;  // Int for Real
  const Term* s = m.substitute(t, ok, false, true);
  EXPECT_EQ(s->get_child(0), x);
  TermManager::TermMap bad;
  bad[x] = r;  // Real for Int
  try {
    m.substitute(fx, bad, true, true);
    FAIL();
  } catch (const TermManager::error& e) {
    EXPECT_STREQ(e.what(), "substitution between terms of incompatible types");
  }
  EXPECT_TRUE(m.typechecking_enabled());
  // check_types false also switches the rebuild's type checking off, and the
  // flag comes back.
  TermManager::TermMap unchecked;
  unchecked[x] = r;
  const Term* u = m.substitute(fx, unchecked, true, false);
  EXPECT_EQ(u->get_child(0), r);
  EXPECT_TRUE(m.typechecking_enabled());
  EXPECT_TRUE(marks_clear(m));

}

TEST_F(Fixture, FailingRebuildRestoresState)
{
  // Vector form with type checking on: the pair is checked first.
  try {
    m.substitute(fx, {x}, {r});
    FAIL();
  } catch (const TermManager::error& e) {
    EXPECT_STREQ(e.what(), "substitution between terms of incompatible types");
  }
  try {
    m.substitute(fx, {x, y}, {y});
    FAIL();
  } catch (const TermManager::error& e) {
    EXPECT_STREQ(e.what(), "Incompatible arguments to substitute");
  }
  // A simplifier that rejects one rebuilt term: the error leaves the call
  // with the flag and the marks as they were.
  struct Reject : TermSimplifier {
    const Term* bad;
    const Term* operator()(const Symbol* s, const std::vector<const Term*>& a) override
    {
      if (a.size() == 1 && a[0] == bad) throw TermManager::error("rejected");
      (void)s;
      return nullptr;
    }
  } reject;
  reject.bad = y;
  m.set_simplifier(&reject);
  m.enable_simplifications(true);
  const Term* t = m.make_plus(fx, m.make_plus(x, x));
  TermManager::TermMap map;
  map[x] = y;
  EXPECT_THROW(m.substitute(t, map, true, true), TermManager::error);
  m.enable_simplifications(false);
  EXPECT_TRUE(m.typechecking_enabled());
  EXPECT_TRUE(marks_clear(m));
  EXPECT_NE(map.find(m.make_plus(x, x)), map.end()) << "results so far are kept";
}

TEST_F(Fixture, VectorFormsLaterPairWinsAndCacheGrows)
{
  const Term* t = m.make_plus(x, y);
  EXPECT_EQ(m.substitute(t, {x, x}, {y, fx}), m.make_plus(fx, y));
  EXPECT_EQ(m.substitute(t, {}, {}), t);
  TermManager::TermMap cache;
  m.substitute(t, {x}, {y}, cache, true);
  EXPECT_EQ(cache.find(t)->second, m.make_plus(y, y));
  EXPECT_TRUE(marks_clear(m));
}

TEST(Copy, NumeralsTypesAndNameClash)
{
  TermManager a, b;
  const Term* bv = a.make_bv_number(QNumber(200L), 8);
  const Term* n = a.make_number(QNumber(-7L, 3L));
  const Term* i = a.make_number(5);
  const Term* fp = a.make_fp_bits_number(QNumber(0xC0L), 3, 4);
  for (const Term* t : {bv, n, i, fp}) {
    const Term* c = b.copy_term(a, t);
    QNumber va, vb;
    ASSERT_TRUE(a.is_number(t->symbol, &va));
    ASSERT_TRUE(b.is_number(c->symbol, &vb));
    EXPECT_EQ(va, vb);
    EXPECT_STREQ(t->symbol->name, c->symbol->name);
    EXPECT_EQ(t->symbol->type->to_str(), c->symbol->type->to_str());
  }
  unsigned long w, e, s;
  EXPECT_TRUE(b.is_bv_type(b.copy_term(a, bv)->symbol->type, &w) && w == 8);
  EXPECT_TRUE(b.is_fp_type(b.copy_term(a, fp)->symbol->type, &e, &s) && e == 3 && s == 4);
  EXPECT_EQ(b.copy_term(a, i)->symbol->type, b.get_int_type());

  // f(x) with x Int in the source; the target declares x as Real.
  const Symbol* f = a.make_symbol("f", a.get_function_type({a.get_int_type()}, a.get_int_type()));
  const Term* fx = a.make_uninterpreted_function(f, {a.make_constant(a.make_symbol("x", a.get_int_type()))});
  b.make_symbol("x", b.get_real_type());
  EXPECT_THROW(b.copy_term(a, fx), TermManager::error);
  // Into its own manager: the same term.
  EXPECT_EQ(a.copy_term(a, fx), fx);

  std::vector<const Term*> out{fx};
  b.copy_terms(a, {}, out, true);
  EXPECT_EQ(out.size(), 1u);
  TermManager c;
  out.clear();
  c.copy_terms(a, {fx, fx}, out, true);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], out[1]);
  EXPECT_TRUE(marks_clear(c));
}

TEST(Copy, SubstitutionOnTheWayAndSymbolsAndTypes)
{
  TermManager a, b;
  const Term* x = a.make_constant(a.make_symbol("x", a.get_int_type()));
  const Term* t = a.make_plus(x, a.make_number(1));
  const Term* k = b.make_constant(b.make_symbol("k", b.get_int_type()));
  TermManager::TermMap subst;
  subst[x] = k;
  EXPECT_EQ(b.copy_term_with_subst(a, t, subst), b.make_plus(k, b.make_number(1)));
  subst[t] = k;
  EXPECT_EQ(b.copy_term_with_subst(a, t, subst), k);

  const DataType* arr = a.get_array_type(a.get_bv_type(32), a.get_array_type(a.get_int_type(), a.get_fp_type(8, 23)));
  const DataType* srt = a.get_simple_type("S", false);
  const DataType* fun = a.get_function_type({srt, arr}, a.get_bool_type());
  std::vector<const DataType*> types;
  b.copy_types(a, {arr, srt, fun, a.get_bool_type()}, types);
  ASSERT_EQ(types.size(), 4u);
  EXPECT_EQ(types[0], b.get_array_type(b.get_bv_type(32), b.get_array_type(b.get_int_type(), b.get_fp_type(8, 23))));
  EXPECT_EQ(types[1], b.get_simple_type("S", true));
  EXPECT_EQ(types[2], b.get_function_type({types[1], types[0]}, b.get_bool_type()));
  EXPECT_EQ(types[3], b.get_bool_type());

  std::vector<const Symbol*> syms;
  b.copy_symbols(a, {a.make_bv_extract_symbol(7, 4, 16), a.make_fp_cast_symbol(8, 23, 11, 52), x->symbol}, syms);
  ASSERT_EQ(syms.size(), 3u);
  EXPECT_EQ(syms[0], b.make_bv_extract_symbol(7, 4, 16));
  EXPECT_EQ(syms[1], b.make_fp_cast_symbol(8, 23, 11, 52));
  EXPECT_STREQ(syms[2]->name, "x");
}

// Every operator tag, copied A -> B -> A: the very same terms come back, and
// B's copies read as the originals.
TEST(Copy, RoundTripOverEveryTag)
{
  TermManager a, b;
  zolv_test::RandomTerms gen(a, 7, false);
  std::vector<const Term*> roots;
  for (auto& f : gen.formulas(60, 200)) roots.push_back(f.t);
  for (int s = 0; s < zolv_test::RandomTerms::NSORTS; ++s)
    for (auto& it : gen.pool[s]) roots.push_back(it.t);
  // Every tag occurs.
  std::set<int> tags;
  struct Tags {
    TermManager* m;
    std::set<int>* tags;
    int visit(const Term* t, bool pre)
    {
      if (pre) tags->insert(m->get_tag(t->symbol));
      return TV_PROCESS;
    }
  } cb{&a, &tags};
  TermVisitor<Tags> v(&cb);
  for (const Term* t : roots) v.visit(t, false);
  for (int t = 0; t < SymbolTag::NUM_TAGS; ++t) EXPECT_TRUE(tags.count(t)) << SymbolTag::to_str(t);

  std::vector<const Term*> inb, back;
  b.copy_terms(a, roots, inb, true);
  a.copy_terms(b, inb, back, false);
  ASSERT_EQ(back.size(), roots.size());
  for (std::size_t i = 0; i < roots.size(); ++i) {
    EXPECT_EQ(back[i], roots[i]);
    EXPECT_EQ(inb[i]->to_str(), roots[i]->to_str());
    EXPECT_EQ(inb[i]->symbol->get_output_type()->to_str(), roots[i]->symbol->get_output_type()->to_str());
  }
  // The copies carry the parameters of the originals.
  for (std::size_t i = 0; i < roots.size(); ++i) EXPECT_EQ(b.get_tag(inb[i]->symbol), a.get_tag(roots[i]->symbol));
}

// Runs the body on a thread with a small stack: a walk that recursed once
// per nesting level would overflow it long before the depth used here.
void on_small_stack(void (*body)())
{
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t th;
  ASSERT_EQ(pthread_create(
                &th, &attr,
                [](void* f) -> void* {
                  reinterpret_cast<void (*)()>(f)();
                  return nullptr;
                },
                reinterpret_cast<void*>(body)),
            0);
  pthread_join(th, nullptr);
  pthread_attr_destroy(&attr);
}

// Deep chains: substitution, copying, collection and printing walk them
// without recursion (the benchmark goes to a million levels).
TEST(Copy, DeepChainsWithoutRecursion)
{
  on_small_stack([] {
    const int depth = 30000;
    TermManager a, b;
    const Term* x = a.make_constant(a.make_symbol("x", a.get_int_type()));
    const Term* one = a.make_number(1);
    const Term* t = x;
    for (int i = 0; i < depth; ++i) t = a.make_plus(t, one);
    const Term* k = a.make_constant(a.make_symbol("k", a.get_int_type()));
    const Term* s = a.substitute(t, {x}, {k});
    EXPECT_EQ(s->get_child(1), one);
    const Term* c = b.copy_term(a, s);
    EXPECT_EQ(a.copy_term(b, c), s);
    std::size_t before = a.get_term_bank()->size();
    a.gc({s}, {}, {});
    EXPECT_EQ(a.get_term_bank()->size(), before - depth - 1) << "the x chain is reclaimed";
    std::ostringstream out;
    SmtLib2TermPrinter p(&a, nullptr, "", "", true, nullptr);
    p.print_formula(out, a.make_leq(s, one));
    std::string text = out.str();
    // Header, declaration, one definition per level and the comparison, assertion.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), depth + 4);
    std::ostringstream atom;
    p.print_atom(atom, s);
    EXPECT_EQ(atom.str().size(), 6u * depth + 1);
    EXPECT_EQ(atom.str().substr(0, 9), "(+ (+ (+ ");
  });
}

}  // namespace
}  // namespace zolv
