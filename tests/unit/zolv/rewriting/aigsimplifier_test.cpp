// The AIG Boolean simplifier: constants and atoms round trip, the shapes of
// the terms that come back, variable numbering, and equivalence of random
// formulas with their simplified form on every assignment of their atoms.
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "simpl_fixture.h"
#include "zolv/rewriting/aigsimplifier.h"

namespace zolv_test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// Translates Boolean terms into literals of an and-inverter graph and back, and checks the
// returned terms by address, by shape and by truth table. Inputs go through raw where the
// builders' own rules would otherwise simplify them before the simplifier sees them. The first
// fixture supplies a few atoms and a search for connectives; Formulas adds twelve independent
// atoms, a random generator and an evaluator. Atom numbers persist in a simplifier across calls,
// so the order of translations matters wherever a test names a variable by number. Address
// sanitizer builds are slow and get a tenth of the formulas.
constexpr int kFormulas = 60;
#else
// The plain-term test takes a quarter of the count: 150 formulas here, 15 under the sanitizer.
constexpr int kFormulas = 600;
#endif

struct AigSimpl : Simplifying {
  const DataType* B = m.get_bool_type();
  const Term* p = var("p", B);
  const Term* q = var("q", B);
  const Term* r = var("r", B);
  const Term* x = var("x", m.get_int_type());
  // Initialised after x, which it uses; the order of these members matters.
  const Term* x_le_3 = m.make_leq(x, num(3));
  const Term* T = m.make_true();
  const Term* F = m.make_false();

  // Whether a Boolean connective of the given tag occurs anywhere in t.
  bool contains(const Term* t, SymbolTag::tag tag)
  {
    // An explicit stack replaces recursion. There is no visited set, so a shared sub-formula is
    // walked once for each path that leads to it.
    std::vector<const Term*> todo{t};
    while (!todo.empty()) {
      const Term* u = todo.back();
      todo.pop_back();
      SymbolTag::tag k = m.get_tag(u->get_symbol());
      if (k == tag) return true;
      // Only connectives are opened. Whatever else appears counts as an atom, and its arguments
      // are not searched.
      if (k == SymbolTag::AND || k == SymbolTag::OR || k == SymbolTag::NOT || k == SymbolTag::IFF)
        for (std::size_t i = 0; i < u->get_arity(); ++i) todo.push_back(u->get_child(i));
    }
    return false;
  }
};

TEST_F(AigSimpl, ConstantsAndShapes)
{
  // Without a graph passed in, the simplifier still has one, and literals must be compared within
  // that graph.
  TermAigSimplifier s(&m, nullptr);
  AigManager& g = *s.get_aig_manager();
  EXPECT_EQ(s.term2aig(T), g.aig_true());
  EXPECT_EQ(s.term2aig(F), g.aig_false());
  EXPECT_EQ(s.aig2term(g.aig_true()), T);
  EXPECT_EQ(s.aig2term(g.aig_false()), F);

  // Built by the normal rules, this could already fold to false and the row would test the builder
  // instead.
  const Term* and_p_not_p = raw([&] { return m.make_and(p, m.make_not(p)); });
  const Term* or_p_p = raw([&] { return m.make_or(p, p); });
  const Term* nand_pq = raw([&] { return m.make_not(m.make_and(p, q)); });
  struct Row {
    const char* what;
    const Term* in;
    const Term* want;
  } rows[] = {
      {"true", T, T},
      {"false", F, F},
      {"and(p, not p)", and_p_not_p, F},
      {"or(p, p)", or_p_p, p},
      {"an atom", x_le_3, x_le_3},
      {"not of an atom", m.make_not(x_le_3), m.make_not(x_le_3)},
      {"or(p, q) by De Morgan", m.make_or(p, q), m.make_or(p, q)},
      {"not(and(p, q)) stays a negation", nand_pq, m.make_not(m.make_and(p, q))},
      {"and(x <= 3, and(x <= 3, q))", m.make_and(x_le_3, m.make_and(x_le_3, q)), m.make_and(x_le_3, q)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(s(row.in), row.want) << row.what;
    // A call without a cache answers as a walk over a cache does.
    hsh::HashMap<const Term*, unsigned long> cache;
    EXPECT_EQ(s.term2aig(row.in), s.term2aig(row.in, cache)) << row.what;
  }
  // The row above compares with whatever make_not builds, so the tag is pinned too: the result is
  // a negated conjunction, not a disjunction of negations.
  EXPECT_EQ(m.get_tag(s(nand_pq)->get_symbol()), SymbolTag::NOT);
}

TEST_F(AigSimpl, IffNeverComesBack)
{
  TermAigSimplifier s(&m, nullptr);
  const Term* inputs[] = {
      m.make_iff(p, q),
      m.make_iff(m.make_not(p), m.make_and(q, r)),
      m.make_iff(m.make_iff(p, q), x_le_3),
  };
  for (const Term* f : inputs) {
    // If the builders had already removed the iff, the next check would pass without testing
    // anything.
    ASSERT_TRUE(contains(f, SymbolTag::IFF));
    EXPECT_FALSE(contains(s(f), SymbolTag::IFF)) << s(f)->to_str();
  }
}

TEST_F(AigSimpl, VariablesAreNumberedFromOneAndKept)
{
  TermAigSimplifier s(&m, nullptr);
  EXPECT_EQ(AigManager::aig_var_index(s.term2aig(x_le_3)), 1);
  // The atom x <= 3 already has number 1, so q is the only newcomer here and gets 2.
  unsigned long f = s.term2aig(m.make_and(q, m.make_not(x_le_3)));
  EXPECT_EQ(AigManager::aig_var_index(s.aig_var(q)), 2);
  // Translating the same formula again gives the same literal and uses up no numbers, which is why
  // p gets 3 next.
  EXPECT_EQ(s.term2aig(m.make_and(q, m.make_not(x_le_3))), f);
  EXPECT_EQ(AigManager::aig_var_index(s.term2aig(p)), 3);
  EXPECT_EQ(s.aig_term(1), x_le_3);
  EXPECT_EQ(s.aig_term(2), q);
  std::string text = s.aig2str(s.term2aig(m.make_and(x_le_3, m.make_not(q))));
  EXPECT_EQ(text.substr(0, text.find('\n')), "(and v1 (not v2))");
  // The newlines on both sides make the match cover a whole line of the legend.
  EXPECT_NE(text.find("\n1 --> " + x_le_3->to_shallow_str() + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n2 --> q\n"), std::string::npos) << text;
  // The printed formula does not contain p, yet the legend lists it: it covers the variables known
  // to the simplifier, not just those in use.
  EXPECT_NE(text.find("\n3 --> p\n"), std::string::npos) << text;
}

TEST_F(AigSimpl, ForeignGraphVariableIsAnError)
{
  // Declared outside the inner block so that it outlives the simplifier, which borrows it and must
  // not destroy it.
  AigManager g;
  {
    TermAigSimplifier s(&m, &g);
    EXPECT_EQ(s.get_aig_manager(), &g);
    unsigned long own = s.term2aig(p);
    // The owner of the shared graph makes a variable of its own.
    unsigned long foreign = g.aig_and(own, g.aig_var(7));
    // Variable 7 was made directly in the graph, so no term stands behind it and even a
    // conjunction with a known literal cannot be turned back.
    EXPECT_THROW(s.aig2term(foreign), TermAigSimplifier::error);
    EXPECT_THROW(s.aig_term(7), TermAigSimplifier::error);
    try {
      s.aig2term(g.aig_var(7));
      ADD_FAILURE() << "no error";
    } catch (const TermAigSimplifier::error& e) {
      EXPECT_NE(std::string(e.what()).find("graph variable 7"), std::string::npos) << e.what();
    }
    // The failed conversions must leave the simplifier able to convert its own literals.
    EXPECT_EQ(s.aig2term(own), p);
  }
  // The shared manager outlives the simplifier and stays usable.
  EXPECT_EQ(g.aig_and(g.aig_var(1), g.aig_var(1)), g.aig_var(1));
}

TEST_F(AigSimpl, DeepFormulasNeedNoDeepRecursion)
{
  TermAigSimplifier s(&m, nullptr);
  const Term* atoms[4] = {p, q, r, x_le_3};
  const Term* f = raw([&] {
    const Term* c = p;
    // Each round adds two negations and a conjunction, so the input is about 90000 levels deep,
    // too much for a walk that recurses per level.
    for (int i = 0; i < 30000; ++i) c = m.make_and(m.make_not(m.make_not(c)), atoms[i % 4]);
    return c;
  });
  const Term* got = s(f);
  // The double negations are gone and what is left is a conjunction of the
  // four atoms (the repeated ones lie too deep for local rewriting).
  std::vector<const Term*> todo{got};
  std::map<const Term*, int> leaves;
  while (!todo.empty()) {
    const Term* t = todo.back();
    todo.pop_back();
    if (m.get_tag(t->get_symbol()) == SymbolTag::AND) {
      todo.push_back(t->get_child(0));
      todo.push_back(t->get_child(1));
    } else {
      // A term other than a conjunction counts as a leaf, negations included, so a surviving
      // double negation would show up as a fifth leaf.
      ++leaves[t];
    }
  }
  EXPECT_EQ(leaves.size(), 4u);
  for (const Term* a : atoms) EXPECT_TRUE(leaves.count(a)) << a->to_str();
}

// Random formulas over up to 12 atoms (Boolean variables and arithmetic
// atoms over distinct variables, so independent as propositions), built
// raw, against their simplified form on all assignments, 64 at a time.
struct Formulas : AigSimpl {
  static constexpr int kAtoms = 12;
  // 2^12 = 4096 assignments fill 64 words. With fewer than 6 atoms the division would give 0, and
  // empty tables compare equal whatever the formulas are.
  static constexpr int kWords = (1 << kAtoms) / 64;
  typedef std::vector<std::uint64_t> Table;

  std::vector<const Term*> atoms;
  std::map<const Term*, int> atom_index;
  std::mt19937 rng{2024};

  Formulas()
  {
    for (int i = 0; i < kAtoms; ++i) {
      // Atoms 3, 7 and 11 are integer bounds, each over its own variable, so no truth value of one
      // restricts another.
      const Term* a = i % 4 == 3 ? m.make_leq(var("n" + std::to_string(i), m.get_int_type()), num(i))
                                 : var("b" + std::to_string(i), B);
      atom_index[a] = i;
      atoms.push_back(a);
    }
  }

  // Bit j of word w stands for assignment 64 * w + j, and an atom is true where its own bit of
  // that number is set. Atoms below 6 vary within a word; the others are constant across it. Atom
  // 7 in word 2 gives (2 >> 1) & 1 = 1, so all ones, matching assignments 128 to 191.
  static std::uint64_t pattern(int atom, int word)
  {
    static const std::uint64_t low[6] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull, 0xF0F0F0F0F0F0F0F0ull,
                                         0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};
    if (atom < 6) return low[atom];
    return ((word >> (atom - 6)) & 1) ? ~0ull : 0;
  }

  // Sub-formulas are shared, so the tables are memoised by term.
  Table eval(const Term* t, std::map<const Term*, Table>& memo)
  {
    auto it = memo.find(t);
    if (it != memo.end()) return it->second;
    Table v(kWords);
    auto a = atom_index.find(t);
    SymbolTag::tag tag = m.get_tag(t->get_symbol());
    // Atoms are looked up before the tag is examined, because an integer bound has none of the
    // connective tags handled below.
    if (a != atom_index.end()) {
      for (int w = 0; w < kWords; ++w) v[w] = pattern(a->second, w);
    } else if (t == T || t == F) {
      for (auto& x : v) x = t == T ? ~0ull : 0;
    } else if (tag == SymbolTag::NOT) {
      Table c = eval(t->get_child(0), memo);
      for (int w = 0; w < kWords; ++w) v[w] = ~c[w];
    } else if (tag == SymbolTag::AND || tag == SymbolTag::OR || tag == SymbolTag::IFF) {
      Table l = eval(t->get_child(0), memo), r = eval(t->get_child(1), memo);
      for (int w = 0; w < kWords; ++w)
        v[w] = tag == SymbolTag::AND ? l[w] & r[w] : tag == SymbolTag::OR ? l[w] | r[w] : ~(l[w] ^ r[w]);
    } else {
      // The failure is recorded and the table stays all zero, so the walk can go on.
      ADD_FAILURE() << "unexpected term " << t->to_shallow_str();
    }
    memo[t] = v;
    return v;
  }

  const Term* random_formula(int natoms, int size)
  {
    // Needs natoms between 1 and kAtoms. New terms join the pool and can be drawn again, which
    // creates shared sub-formulas.
    std::vector<const Term*> pool(atoms.begin(), atoms.begin() + natoms);
    pool.push_back(T);
    pool.push_back(F);
    for (int i = 0; i < size; ++i) {
      // The draws are separate statements, since the evaluation order of call arguments is
      // unspecified and would make the sequence depend on the compiler.
      const Term* a = pool[rng() % pool.size()];
      const Term* b = pool[rng() % pool.size()];
      switch (rng() % 5) {
        case 0: pool.push_back(m.make_not(a)); break;
        case 1: pool.push_back(m.make_and(a, b)); break;
        case 2: pool.push_back(m.make_or(a, b)); break;
        case 3: pool.push_back(m.make_iff(a, b)); break;
        // This shape hides a redundancy: where a is false, (a or not b) is just not b, so the
        // whole means (not a and not b).
        default: pool.push_back(m.make_and(m.make_not(a), m.make_or(a, m.make_not(b)))); break;
      }
    }
    return pool.back();
  }
};

TEST_F(Formulas, EquivalentToTheirSimplifiedForm)
{
  TermAigSimplifier s(&m, nullptr);
  for (int i = 0; i < kFormulas; ++i) {
    int natoms = 1 + static_cast<int>(rng() % kAtoms);
    const Term* f = raw([&] { return random_formula(natoms, 5 + static_cast<int>(rng() % 40)); });
    const Term* g = s(f);
    // One memo serves both formulas, so sub-terms they have in common are evaluated once.
    std::map<const Term*, Table> memo;
    ASSERT_EQ(eval(f, memo), eval(g, memo)) << "formula " << i << ": " << f->to_str() << "\nsimplified: " << g->to_str();
    EXPECT_FALSE(contains(g, SymbolTag::IFF));
  }
}

// Plain terms (an interpolant's) come straight from the term bank: the same
// terms the builders make with rules and checks off, equivalent to the
// formula; a manager that overrides make_term still gets every term.
TEST_F(Formulas, PlainTermsAreTheBuildersTermsWithoutRules)
{
  // Both simplifiers receive the same formulas in the same order, so their atoms are numbered
  // alike and the results can be compared by address.
  TermAigSimplifier plain(&m, nullptr), built(&m, nullptr);
  plain.set_plain_terms(true);
  for (int i = 0; i < kFormulas / 4; ++i) {
    int natoms = 1 + static_cast<int>(rng() % kAtoms);
    const Term* f = raw([&] { return random_formula(natoms, 5 + static_cast<int>(rng() % 40)); });
    const Term* g = plain(f);
    m.enable_typechecking(false);
    const Term* h = raw([&] { return built(f); });
    // Switched back on before the assertion, which leaves the test at once on failure.
    m.enable_typechecking(true);
    ASSERT_EQ(g, h) << "formula " << i << ": " << f->to_str();
    std::map<const Term*, Table> memo;
    ASSERT_EQ(eval(f, memo), eval(g, memo)) << "formula " << i << ": " << f->to_str();
  }
  EXPECT_TRUE(m.simplifications_enabled());
  EXPECT_TRUE(m.typechecking_enabled());

  struct Counting : TermManager {
    int made = 0;
    const Term* make_term(const Symbol* s, const std::vector<const Term*>& args) override
    {
      // Constants have no arguments and are not counted, so the count reflects built connectives
      // only.
      if (!args.empty()) ++made;
      return TermManager::make_term(s, args);
    }
  } c;
  const Term* a = c.make_constant(c.make_symbol("a", c.get_bool_type()));
  const Term* b = c.make_constant(c.make_symbol("b", c.get_bool_type()));
  const Term* f = c.make_or(c.make_and(a, c.make_not(b)), c.make_and(b, c.make_not(a)));
  TermAigSimplifier own(&c, nullptr);
  own.set_plain_terms(true);
  const unsigned long lit = own.term2aig(f);
  // Read after the translation into the graph, so that only terms made on the way back are
  // counted.
  const int before = c.made;
  const Term* g = own.aig2term(lit);
  EXPECT_GT(c.made, before);
  EXPECT_NE(g, nullptr);
}

}  // namespace
}  // namespace zolv_test
