// Formula preparation (equality splitting, negation normal form, AIG
// simplification, variable collection) and the redundant-constraint
// removal, with equivalences checked by z3.
#include "unit/zolv/qelim/qelim_support.h"
#include "zolv/qelim/formulasimplifier.h"

namespace {

using namespace qelim_test;
using namespace zolv::existelim;

// googletest builds a new fixture for each test, so terms and queued queries are not shared
// between tests. t must stay the first member: m and the constants below are initialised from it
// in declaration order.
struct PrepFixture : ::testing::Test {
  Terms t;
  TermManager* m = t.tm.get();
  const Term* x = t.real("x");
  const Term* y = t.real("y");
  const Term* i = t.integer("i");
  const Term* j = t.integer("j");
  const Term* a = t.boolean("a");
  const Term* b = t.boolean("b");
  Z3Batch z3;

  // Runs one splitting walk over f and returns the lemmas it gathered. The callback and the
  // visitor are new on each call, so lemmas of one row cannot be counted in the next.
  std::vector<const Term*> lemmas(const Term* f)
  {
    EqSplitter cb(m, nullptr);
    zolv::TermVisitor<EqSplitter> walk(&cb);
    walk.visit(f, false);
    return cb.get_result();
  }
  // Test bodies just queue queries; they are decided here in a single z3 run. Wrong answers fail
  // inside run(), and -1 means there is no z3. Rows answered unknown or timed out are counted as
  // skipped and do not fail the test.
  void TearDown() override
  {
    if (!z3.empty() && z3.run() < 0) std::printf("z3 is not installed: equivalences not checked\n");
  }
};

// In negation normal form: not only above atoms, only and, or, not.
bool in_nnf(TermManager* m, const Term* f)
{
  // An explicit stack instead of recursion, because the test below passes a formula nested
  // thousands of levels deep.
  std::vector<const Term*> todo{f};
  while (!todo.empty()) {
    const Term* t = todo.back();
    todo.pop_back();
    auto tag = m->get_tag(t->get_symbol());
    if (tag == zolv::SymbolTag::IFF) return false;
    if (tag == zolv::SymbolTag::NOT) {
      auto c = m->get_tag(t->get_child(0)->get_symbol());
      if (c == zolv::SymbolTag::AND || c == zolv::SymbolTag::OR || c == zolv::SymbolTag::NOT ||
          c == zolv::SymbolTag::IFF)
        return false;
      // What is left under this not is an atom or a Boolean constant, so there is nothing further
      // to descend into.
      continue;
    }
    if (tag == zolv::SymbolTag::AND || tag == zolv::SymbolTag::OR)
      for (std::uint64_t k = 0; k < t->get_arity(); ++k) todo.push_back(t->get_child(k));
  }
  return true;
}

// The count tells which equalities get a lemma: those between numeric terms that stand as atoms of
// the formula, also under a not. A Boolean equality gets none, nor does one buried in the
// condition of an if-then-else term.
TEST_F(PrepFixture, EqSplitterLemmas)
{
  const Term* ite = m->make_term_ite(t.eq(x, y), x, y);
  struct Row {
    const char* name;
    const Term* f;
    std::size_t lemmas;
  } rows[] = {
      {"Boolean equality", m->make_iff(a, b), 0},
      {"integer equality", t.eq(i, j), 1},
      {"real equality under not", m->make_not(t.eq(x, t.num(1))), 1},
      {"equality inside an if-then-else term", t.le(ite, t.num(0)), 0},
      {"two equalities", t.disj({t.eq(x, y), t.eq(i, t.num(2))}), 2},
  };
  for (auto& r : rows) {
    auto ls = lemmas(r.f);
    EXPECT_EQ(ls.size(), r.lemmas) << r.name;
    // Comparing with true asks z3 whether the lemma is valid, so the test does not depend on the
    // form the splitter gives it.
    for (const Term* l : ls) z3.add_same(std::string("lemma is valid: ") + r.name, m, l, m->make_true());
  }
}

TEST_F(PrepFixture, NnfConverterAndAigSimplifier)
{
  const Term* p = t.le(x, y);
  const Term* q = t.eq(i, j);
  const Term* deep = a;
  // Even steps wrap in not-or, odd steps in not-and: a, not (a or p), not (not (a or p) and b),
  // and so on. Each level thus makes the converter push a negation through the other connective.
  for (int k = 0; k < 20000; ++k) deep = m->make_not(k % 2 ? m->make_and(deep, b) : m->make_or(deep, p));
  const Term* rows[] = {
      m->make_not(m->make_iff(a, b)),
      p,
      m->make_not(t.conj({p, m->make_not(t.disj({q, a})), m->make_iff(p, b)})),
      m->make_iff(m->make_iff(a, p), m->make_not(q)),
  };
  // One converter and one simplifier serve all rows, so anything they keep between calls must not
  // change a later result.
  NnfConverter nnf(m);
  AigBoolSimplifier aig(m);
  EXPECT_EQ(nnf(p), p);
  for (const Term* f : rows) {
    const Term* n = nnf(f);
    EXPECT_TRUE(in_nnf(m, n)) << text(m, n);
    z3.add_same("nnf of " + text(m, f), m, f, n);
    z3.add_same("aig of " + text(m, f), m, f, aig(f));
  }
  // Deep formulas: both passes are iterative.
  EXPECT_TRUE(in_nnf(m, nnf(deep)));
}

// The collector fills out by reference and nothing clears it between the walks, so the final 3 (x,
// y and the Boolean a) counts on the first walk having added nothing.
TEST_F(PrepFixture, VarsCollector)
{
  zolv::hsh::HashSet<const Term*> out;
  VarsCollector cb(m, out);
  zolv::TermVisitor<VarsCollector> walk(&cb);
  walk.visit(t.le(t.num(1), t.num(2)), false);
  EXPECT_TRUE(out.empty());
  zolv::TermVisitor<VarsCollector> walk2(&cb);
  walk2.visit(t.conj({t.le(x, y), a}), false);
  EXPECT_EQ(out.size(), 3u);
}

// In the first row x<=3 already implies x<=5, which can go. In the second, y<=1 matters at no
// point: where x<=3 holds the formula is true, and where it fails both disjuncts are false. The
// third has two independent atoms, so both must stay.
TEST_F(PrepFixture, FormulaSimplifierRemovesAtomsThatDoNotMatter)
{
  zolv::Logger logger;
  std::ostringstream log;
  logger.set_out(&log);
  logger.set_verbosity(4);
  logger.enable_section("EXISTELIM");
  const Term* x3 = t.le(x, t.num(3));
  const Term* x5 = t.le(x, t.num(5));
  const Term* y1 = t.le(y, t.num(1));
  struct Row {
    const char* name;
    const Term* f;
    const Term* equivalent;
    bool unchanged;
  } rows[] = {
      {"x<=3 and x<=5", m->make_and(x3, x5), x3, false},
      {"x<=3 or (x<=3 and y<=1)", m->make_or(x3, m->make_and(x3, y1)), x3, false},
      {"x<=3 and y<=1", m->make_and(x3, y1), nullptr, true},
      {"no constraint atoms", m->make_or(a, b), nullptr, true},
  };
  for (auto& r : rows) {
    for (bool with_aig : {false, true}) {
      AigBoolSimplifier aig(m);
      FormulaSimplifier fs(m, &logger, with_aig ? &aig : nullptr);
      const Term* s = fs(r.f);
      // The very same term is demanded just without the AIG pass; with it, the result has to be
      // equivalent but may be built differently.
      if (r.unchanged && !with_aig) {
        EXPECT_EQ(s, r.f) << r.name;
      }
      z3.add_same(std::string("simplified ") + r.name, m, r.f, s);
      if (r.equivalent) {
        z3.add_same(std::string("as expected ") + r.name, m, r.equivalent, s);
      }
    }
  }
  // The log gathers the messages of all rows, so these checks ask that each message came up at
  // least once. "1 / 2" fits the first row, where one of two atoms goes.
  EXPECT_NE(log.str().find("; no redundant constraint found..."), std::string::npos);
  EXPECT_NE(log.str().find("; removing 1 / 2 redundant constraints..."), std::string::npos) << log.str();
}

// Hands its model on unchanged: what the implicant passes is visible.
struct Identity : Projection {
  int calls = 0;
  void operator()(const std::vector<zolv::TheoryLit>& model, std::vector<zolv::TheoryLit>& out) override
  {
    ++calls;
    out = model;
  }
};

// The inner projection copies its input, so out shows which literals were chosen. With x<=1, y<=1
// and z<=1 all true, x<=1 alone justifies the first formula, while the other disjunct would need
// two literals. If x<=1 is false, that pair is the only choice. For the iff both sides are needed,
// and y<=1, which is not in the formula, is left out.
TEST_F(PrepFixture, ImplicantProjectionKeepsAJustifyingSubset)
{
  const Term* z = t.real("z");
  const Term* x1 = t.le(x, t.num(1));
  const Term* y1 = t.le(y, t.num(1));
  const Term* z1 = t.le(z, t.num(1));
  const Term* y3 = t.eq(y, t.num(3));
  auto pos = [](const Term* a) { return zolv::TheoryLit(a); };
  auto neg = [](const Term* a) { return zolv::TheoryLit(a, true); };
  using Lits = std::vector<zolv::TheoryLit>;
  struct Row {
    const char* name;
    const Term* f;
    std::vector<const Term*> elim;
    Lits model;
    // y!=3 comes first in its model but last here: it does not mention the eliminated x, so it
    // goes round the inner projection. x!=y does mention x and keeps its place.
    Lits expected;  // in model order, then the kept disequalities
    bool whole;     // the model is not enough to decide f
  } rows[] = {
      {"cheapest true disjunct",
       m->make_or(x1, m->make_and(y1, z1)),
       {x},
       {pos(x1), pos(y1), pos(z1)},
       {pos(x1)},
       false},
      {"the only true disjunct",
       m->make_or(x1, m->make_and(y1, z1)),
       {x},
       {neg(x1), pos(y1), pos(z1)},
       {pos(y1), pos(z1)},
       false},
      {"a false conjunct under not",
       m->make_not(m->make_and(x1, m->make_and(y1, z1))),
       {x},
       {pos(x1), pos(y1), neg(z1)},
       {neg(z1)},
       false},
      {"iff takes both sides", m->make_iff(a, x1), {x}, {neg(a), neg(x1), pos(y1)}, {neg(a), neg(x1)}, false},
      {"disequality over kept variables passes as it is",
       m->make_and(m->make_not(y3), t.le(x, y)),
       {x},
       {neg(y3), pos(t.le(x, y))},
       {pos(t.le(x, y)), neg(y3)},
       false},
      {"disequality over an eliminated variable is projected",
       m->make_and(m->make_not(t.eq(x, y)), y1),
       {x},
       {neg(t.eq(x, y)), pos(y1)},
       {neg(t.eq(x, y)), pos(y1)},
       false},
      {"an atom without value", m->make_and(x1, y1), {x}, {pos(x1)}, {pos(x1)}, true},
  };
  for (auto& r : rows) {
    Identity inner;
    ImplicantProjection p(m, r.f, r.elim, inner);
    Lits out;
    p(r.model, out);
    EXPECT_EQ(inner.calls, 1) << r.name;
    EXPECT_EQ(out, r.expected) << r.name;
    EXPECT_EQ(p.whole_models(), r.whole ? 1 : 0) << r.name;
    // Here y<=1 has no value, so the model is handed on whole. Its single literal x<=1 does not
    // imply the formula, and the query below would fail.
    if (r.whole) continue;
    // The cube implies the formula on its own.
    const Term* cube = m->make_true();
    for (zolv::TheoryLit l : out) cube = m->make_and(cube, l.is_negated() ? m->make_not(l.atom()) : l.atom());
    // An implicant may be stronger than the formula, so equivalence would be too much to ask. The
    // query is cube and not f, which is unsatisfiable exactly when the cube implies f.
    z3.add(std::string("implicant of ") + r.name, Z3Batch::declarations(m, {r.f, cube}, {}, false) + "(assert (and " +
                                                      text(m, cube) + " (not " + text(m, r.f) + ")))\n");
  }
}

// The value of a Boolean combination of atoms under one assignment of them.
bool holds(TermManager* m, const Term* f, const std::vector<const Term*>& atoms, unsigned bits)
{
  // Bit k of bits is the value of atoms[k]: with a, b, c, x3 and bits = 5, a and c are true.
  // Arithmetic atoms are treated as opaque, like Boolean constants.
  switch (m->get_tag(f->get_symbol())) {
    case zolv::SymbolTag::TRUE: return true;
    case zolv::SymbolTag::FALSE: return false;
    case zolv::SymbolTag::NOT: return !holds(m, f->get_child(0), atoms, bits);
    case zolv::SymbolTag::IFF: return holds(m, f->get_child(0), atoms, bits) == holds(m, f->get_child(1), atoms, bits);
    case zolv::SymbolTag::AND:
    case zolv::SymbolTag::OR: {
      const bool conj = m->get_tag(f->get_symbol()) == zolv::SymbolTag::AND;
      // A false child settles an and, a true child settles an or; in both cases the result is
      // !conj. If no child settles it, the result is conj.
      for (std::uint64_t k = 0; k < f->get_arity(); ++k)
        if (holds(m, f->get_child(k), atoms, bits) != conj) return !conj;
      return conj;
    }
    default: {
      auto at = std::find(atoms.begin(), atoms.end(), f);
      EXPECT_NE(at, atoms.end()) << "an atom that none of the cubes has: " << text(m, f);
      return at != atoms.end() && ((bits >> (at - atoms.begin())) & 1);
    }
  }
}

TEST_F(PrepFixture, DisjunctionsGrownCubeByCube)
{
  const Term* c = t.boolean("c");
  const Term* x3 = t.le(x, t.num(3));
  const std::vector<const Term*> atoms{a, b, c, x3};
  const Term* na = m->make_not(a);
  struct Row {
    const char* name;
    std::vector<const Term*> cubes;
    // Set just where a simplifier is required to notice. The fourth row also ends up valid, since
    // a, not x3 and (not a and x3) cover every case, yet missing that is allowed.
    bool found_true;  // the simplifier sees the disjunction true at the last cube
  } rows[] = {
      {"one cube", {t.conj({a, x3})}, false},
      {"a cube and its complement", {a, na}, true},
      {"cubes sharing literals", {t.conj({a, b}), t.conj({a, m->make_not(b)}), t.conj({na, c, x3})}, false},
      {"the last cube covers the rest", {t.conj({a, b, c}), t.conj({na, x3}), m->make_not(x3), a}, false},
      {"a complement after other cubes", {a, t.conj({b, c}), na}, true},
      {"a cube that is already covered", {a, t.conj({a, b}), t.conj({na, b})}, false},
  };
  AigBoolSimplifier aig(m);
  for (const Row& r : rows)
    for (int kind = 0; kind < 3; ++kind) {
      // As a term, as a term simplified at each cube, and in the graph.
      std::unique_ptr<BoolSimplifier::Disjunction> d =
          kind == 2 ? aig.disjunction(m) : std::make_unique<BoolSimplifier::TermDisjunction>(m, kind ? &aig : nullptr);
      const std::string name = std::string(r.name) + " kind " + std::to_string(kind);
      EXPECT_EQ(d->get(), m->make_false()) << name;
      std::vector<const Term*> added;
      for (std::size_t i = 0; i < r.cubes.size(); ++i) {
        const bool now_true = d->add(r.cubes[i]);
        added.push_back(r.cubes[i]);
        // Read after every cube: a term kept from before the cube is stale.
        const Term* got = d->get();
        bool valid = true;
        // Four atoms give 16 assignments, so the disjunction is compared with the cubes added so
        // far over its whole truth table. valid stays true only if every assignment satisfies some
        // cube.
        for (unsigned bits = 0; bits < 1u << atoms.size(); ++bits) {
          bool want = false;
          for (const Term* cube : added) want = want || holds(m, cube, atoms, bits);
          valid = valid && want;
          EXPECT_EQ(holds(m, got, atoms, bits), want) << name << " after cube " << i << ": " << text(m, got);
        }
        // True only when it is (a true taken for valid ends the enumeration
        // early); the simplifiers see at least a literal and its complement.
        if (now_true) {
          EXPECT_TRUE(valid) << name << " after cube " << i;
          EXPECT_EQ(got, m->make_true()) << name;
        }
        // The converse is asked for at the last cube alone, and not of kind 0, which has no
        // simplifier to find the tautology.
        if (i + 1 == r.cubes.size() && kind > 0 && r.found_true) {
          EXPECT_TRUE(now_true) << name;
        }
      }
    }
}

}  // namespace
