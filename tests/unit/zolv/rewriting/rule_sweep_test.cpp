// Soundness of the generated rewrite rules: random bit-vector formulas built
// raw and through the full simplifier evaluate alike, exhaustively where
// the free constants are few and narrow, on random assignments up to 64
// bits, and by z3 (a black box, skipped when absent) on the printed forms
// of the wide ones. Every build runs under a step bound, so a cycle among
// the rules fails instead of running away. The "NORM" log of the whole
// corpus, with fixtures for the shapes random formulas seldom reach, must
// name every rule.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

#include "evaluator.h"
#include "term_text.h"
#include "unit/zolv/terms/peer_run.h"
#include "zolv/rewriting/generatedrules.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/smtlibprinter.h"

namespace zolv_test {
namespace {

using namespace zolv;

// The sanitizer build runs a twentieth of each corpus and enumerates
// fewer bits.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kScale = 20, kExhaustiveBits = 8;
#else
constexpr int kScale = 1, kExhaustiveBits = 12;
#endif

struct StepBound : std::runtime_error {
  StepBound() : std::runtime_error("step bound of the simplifier exceeded: a cycle among the rules?") {}
};

// Passes every application on to the standard simplifier, counting the
// calls of one build and their nesting. The simplifier stops rule steps at
// its own nesting bound, which turns a cycle among the rules into a
// silently unfinished rewrite; in the sweep's small formulas only a cycle
// nests that deep, so reaching the bound fails the build here.
class BoundedSimplifier : public TermSimplifier {
 public:
  explicit BoundedSimplifier(StdTermSimplifier& inner) : inner(inner) {}
  const Term* operator()(const Symbol* symbol, const std::vector<const Term*>& args) override
  {
    if (++steps > kMaxSteps || (bounded && depth >= StdTermSimplifier::kMaxRuleNesting)) throw StepBound();
    ++depth;
    struct Leave {
      long& d;
      ~Leave() { --d; }
    } leave{depth};
    return inner(symbol, args);
  }
  void reset() { steps = depth = 0; }
  // Off for inputs that nest to the bound by design.
  bool bounded = true;

 private:
  static constexpr long kMaxSteps = 200000;
  StdTermSimplifier& inner;
  long steps = 0, depth = 0;
};

// Random bit-vector formulas shaped to meet the rules: constants at the
// edges (0, 1, all ones, powers of two), sub-terms used twice, indices at
// and beyond the width. The same seed gives the same structure in both
// builds.
class SweepGen {
 public:
  SweepGen(TermManager& m, unsigned long max_width) : m(m), max_width(max_width) {}

  const Term* build(unsigned seed, int depth)
  {
    rng.seed(seed);
    pool.clear();
    return boolean(depth);
  }

  std::map<const Symbol*, unsigned long> var_width;

 private:
  TermManager& m;
  unsigned long max_width;
  std::mt19937_64 rng;
  std::map<unsigned long, std::vector<const Term*>> vars, pool;

  unsigned long pick(unsigned long n) { return static_cast<unsigned long>(rng() % n); }

  const Term* var(unsigned long w)
  {
    auto& v = vars[w];
    while (v.size() < 3) {
      const Term* t = m.make_constant(m.make_symbol("s" + std::to_string(w) + "_" + std::to_string(v.size()), m.get_bv_type(w)));
      var_width[t->symbol] = w;
      v.push_back(t);
    }
    return v[pick(w <= 4 ? 3 : 2)];
  }

  const Term* constant(unsigned long w)
  {
    mpz_class one = 1, ones = (one << w) - 1, v;
    switch (pick(8)) {
      case 0: v = 0; break;
      case 1: v = 1; break;
      case 2: v = ones; break;
      case 3: v = one << pick(w); break;
      case 4: v = one << (w - 1); break;
      case 5: v = static_cast<unsigned long>(pick(w + 2)); break;
      default:
        v = 0;
        for (unsigned long k = 0; k < w; k += 32) v = (v << 32) + static_cast<unsigned long>(rng() & 0xFFFFFFFFul);
        break;
    }
    v &= ones;
    return m.make_bv_number(QNumber(v, mpz_class(1)), w);
  }

  const Term* leaf(unsigned long w)
  {
    auto& p = pool[w];
    unsigned long r = pick(10);
    if (r < 2 && !p.empty()) return p[pick(p.size())];
    return r < 6 ? var(w) : constant(w);
  }

  const Term* keep(unsigned long w, const Term* t)
  {
    pool[w].push_back(t);
    return t;
  }

  typedef const Term* (TermManager::*Bin)(const Term*, const Term*);

  const Term* bv(unsigned long w, int d)
  {
    if (d <= 0 || pick(6) == 0) return leaf(w);
    const int n = d - 1;
    static const Bin bins[] = {&TermManager::make_bv_and,  &TermManager::make_bv_or,   &TermManager::make_bv_xor,
                               &TermManager::make_bv_add,  &TermManager::make_bv_sub,  &TermManager::make_bv_mul,
                               &TermManager::make_bv_udiv, &TermManager::make_bv_sdiv, &TermManager::make_bv_urem,
                               &TermManager::make_bv_srem, &TermManager::make_bv_lshl, &TermManager::make_bv_lshr,
                               &TermManager::make_bv_ashr};
    const Bin op = bins[pick(13)];
    switch (pick(16)) {
      case 0: return keep(w, m.make_bv_not(bv(w, n)));
      case 1: return keep(w, m.make_bv_neg(bv(w, n)));
      case 2:
      case 3: {
        const Term* a = bv(w, n);
        const Term* b = bv(w, n);
        return keep(w, (m.*op)(a, b));
      }
      case 4: return keep(w, (m.*op)(bv(w, n), constant(w)));
      case 5: return keep(w, (m.*op)(constant(w), bv(w, n)));
      case 6: {
        // One sub-term twice, bare, complemented or negated.
        const Term* a = bv(w, n);
        const Term* b = pick(3) == 0 ? a : pick(2) ? m.make_bv_not(a) : m.make_bv_neg(a);
        return keep(w, pick(2) ? (m.*op)(a, b) : (m.*op)(b, a));
      }
      case 7: {
        // Sums and products nested with constants.
        const Term* a = bv(w, n);
        const Term* inner = pick(2) ? m.make_bv_add(constant(w), a) : m.make_bv_mul(constant(w), a);
        const Term* b = pick(2) ? bv(w, n) : constant(w);
        return keep(w, pick(2) ? (m.*op)(inner, b) : (m.*op)(b, inner));
      }
      case 8: {
        unsigned long k = pick(4) == 0 ? w : pick(3) == 0 ? w + pick(2 * w + 2) : pick(w + 1);
        const Term* a = bv(w, n);
        if (pick(3) == 0) a = pick(2) ? m.make_bv_rotate_left(pick(w + 3), a) : m.make_bv_rotate_right(pick(w + 3), a);
        return keep(w, pick(2) ? m.make_bv_rotate_left(k, a) : m.make_bv_rotate_right(k, a));
      }
      case 9:
      case 10: {
        // Extraction from the same or a wider term.
        unsigned long src = w + (w < max_width ? pick(std::min<unsigned long>(4, max_width - w + 1)) : 0);
        unsigned long lo = pick(src - w + 1);
        return keep(w, m.make_bv_extract(lo + w - 1, lo, bv(src, n)));
      }
      case 11:
        if (w >= 2) {
          unsigned long lo = 1 + pick(w - 1);
          const Term* a = pick(4) == 0 ? constant(w - lo) : bv(w - lo, n);
          const Term* b = pick(4) == 0 ? constant(lo) : bv(lo, n);
          return keep(w, m.make_bv_concat(a, b));
        }
        [[fallthrough]];
      case 12: {
        unsigned long k = pick(std::min<unsigned long>(w, 4));
        const Term* a = bv(w - k, n);
        return keep(w, pick(2) ? m.make_bv_zero_extend(k, a) : m.make_bv_sign_extend(k, a));
      }
      case 13: {
        // Masks over concatenations and or-ed masks.
        const Term* a = bv(w, n);
        const Term* b = bv(w, n);
        const Term* c = m.make_bv_or(m.make_bv_and(constant(w), a), m.make_bv_and(constant(w), b));
        return keep(w, pick(2) ? m.make_bv_and(constant(w), c) : m.make_bv_and(constant(w), m.make_bv_and(constant(w), a)));
      }
      case 14: {
        // Shifts of bitwise operators and of shifts by constants.
        const Term* a = bv(w, n);
        const Term* b = bv(w, n);
        static const Bin bitwise[] = {&TermManager::make_bv_and, &TermManager::make_bv_or, &TermManager::make_bv_xor};
        static const Bin shifts[] = {&TermManager::make_bv_lshl, &TermManager::make_bv_lshr, &TermManager::make_bv_ashr};
        const Bin sh = shifts[pick(3)];
        const Term* inner = pick(2) ? (m.*bitwise[pick(3)])(a, b) : (m.*sh)(a, constant(w));
        return keep(w, (m.*sh)(inner, constant(w)));
      }
      default: {
        // A zero extension or'ed with a concatenation over a zero.
        if (w >= 2) {
          unsigned long lo = 1 + pick(w - 1);
          const Term* z = m.make_bv_zero_extend(w - lo, bv(lo, n));
          const Term* c = m.make_bv_concat(bv(w - lo, n), pick(3) ? m.make_bv_number(0, lo) : constant(lo));
          return keep(w, pick(2) ? m.make_bv_or(z, c) : m.make_bv_or(c, z));
        }
        return leaf(w);
      }
    }
  }

  const Term* boolean(int d)
  {
    const unsigned long w = 1 + pick(max_width);
    const int n = d - 1;
    switch (pick(10)) {
      case 0: return m.make_not(boolean(n));
      case 1: return pick(2) ? m.make_and(boolean(n), boolean(n)) : m.make_or(boolean(n), boolean(n));
      case 2: return m.make_bv_ult(bv(w, n), bv(w, n));
      case 3: return pick(2) ? m.make_bv_ult(bv(w, n), constant(w)) : m.make_bv_ult(constant(w), bv(w, n));
      case 4: return pick(2) ? m.make_bv_ule(bv(w, n), bv(w, n)) : m.make_bv_sle(bv(w, n), bv(w, n));
      case 5: return pick(2) ? m.make_bv_slt(bv(w, n), bv(w, n)) : m.make_bv_slt(bv(w, n), m.make_bv_number(0, w));
      case 6: {
        const Term* a = bv(w, n);
        return pick(2) ? m.make_equal(a, constant(w)) : m.make_equal(constant(w), a);
      }
      case 7: {
        const Term* a = bv(w, n);
        const Term* b = pick(2) ? a : bv(w, n);
        return m.make_equal(bv(w, n), pick(2) ? m.make_bv_add(a, bv(w, n)) : m.make_bv_add(bv(w, n), b));
      }
      default: return m.make_equal(bv(w, n), bv(w, n));
    }
  }
};

// A term manager with the standard simplifier behind the step bound and
// the normaliser's log kept in a string.
struct Rig {
  TermManager m;
  StdTermSimplifier simp{&m};
  BoundedSimplifier bounded{simp};
  std::ostringstream log_text;
  Logger log;
  Rig()
  {
    m.set_simplifier(&bounded);
    m.enable_simplifications(true);
    log.set_verbosity(3);
    log.enable_section("NORM");
    log.set_out(&log_text);
    simp.set_logger(&log);
  }
  ~Rig() { m.set_simplifier(nullptr); }

  template <class F>
  const Term* build(bool simplify, F make)
  {
    m.enable_simplifications(simplify);
    bounded.reset();
    const Term* t = make();
    m.enable_simplifications(true);
    return t;
  }
};

// Every rule text, in registration order.
std::vector<std::string> all_rule_texts()
{
  std::vector<std::string> texts;
  termsimpl::register_generated_rules([&](TermNormalizer::norm_fun* r) {
    texts.push_back(r->get_signature());
    delete r;
  });
  return texts;
}

// One instance of the rule with this text, or null.
TermNormalizer::norm_fun* new_rule(const std::string& text)
{
  TermNormalizer::norm_fun* found = nullptr;
  termsimpl::register_generated_rules([&](TermNormalizer::norm_fun* r) {
    if (!found && r->get_signature() == text)
      found = r;
    else
      delete r;
  });
  return found;
}

// The rule texts the log names so far; empties the log.
void harvest(Rig& rig, std::set<std::string>& fired)
{
  static const std::string key = "TermNormalizer - normalizing with ";
  std::istringstream in(rig.log_text.str());
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) fired.insert(line.substr(key.size()));
  rig.log_text.str("");
}

void collect(const Term* t, const std::map<const Symbol*, unsigned long>& widths,
             std::map<const Symbol*, unsigned long>& out)
{
  std::set<const Term*> seen;
  std::vector<const Term*> stack{t};
  while (!stack.empty()) {
    const Term* x = stack.back();
    stack.pop_back();
    if (!seen.insert(x).second) continue;
    auto it = widths.find(x->symbol);
    if (it != widths.end()) out[x->symbol] = it->second;
    for (std::uint64_t i = 0; i < x->symbol->arity; ++i) stack.push_back(x->get_child(i));
  }
}

// Evaluates t's sub-terms children first, so that the evaluator's own
// recursion on t stays one level deep (its memo answers the rest).
void warm(Evaluator& e, const Term* t)
{
  std::set<const Term*> done;
  std::vector<std::pair<const Term*, bool>> stack{{t, false}};
  while (!stack.empty()) {
    auto [x, expanded] = stack.back();
    stack.pop_back();
    if (expanded) {
      e(x);
      continue;
    }
    if (!done.insert(x).second) continue;
    stack.push_back({x, true});
    for (std::uint64_t i = 0; i < x->symbol->arity; ++i) stack.push_back({x->get_child(i), false});
  }
}

// Every assignment of the free constants when they have at most
// `exhaustive_bits` bits together, else `samples` random ones (a share of
// them all zeros or all ones per constant).
void compare(const TermManager& m, const Term* raw, const Term* simple,
             const std::map<const Symbol*, unsigned long>& widths, int exhaustive_bits, int samples,
             std::mt19937_64& rng, const std::string& what, bool deep = false)
{
  std::map<const Symbol*, unsigned long> fv;
  for (const Term* t : {raw, simple}) collect(t, widths, fv);
  int bits = 0;
  for (auto& [s, w] : fv) bits += static_cast<int>(w);
  const bool all = bits <= exhaustive_bits;
  const long count = all ? 1L << bits : samples;
  for (long code = 0; code < count; ++code) {
    std::map<const Symbol*, Val> a;
    long c = code;
    for (auto& [s, w] : fv) {
      if (all) {
        a[s] = Val::bitvec(c & ((1L << w) - 1), w);
        c >>= w;
        continue;
      }
      mpz_class v = 0, ones = (mpz_class(1) << w) - 1;
      for (unsigned long k = 0; k < w; k += 32) v = (v << 32) + static_cast<unsigned long>(rng() & 0xFFFFFFFFul);
      switch (rng() % 5) {
        case 0: v = 0; break;
        case 1: v = ones; break;
        default: break;
      }
      a[s] = Val::bitvec(v & ones, w);
    }
    Evaluator ex(m, a, 0), ey(m, a, 0);
    if (deep) {
      warm(ex, raw);
      warm(ey, simple);
    }
    Val x = ex(raw), y = ey(simple);
    if (!same(x, y)) {
      std::string text;
      for (auto& [s, v] : a) text += std::string(s->name) + "=" + v.key() + " ";
      ADD_FAILURE() << what << "\nraw " << raw->to_str() << " = " << x.key() << "\nsimplified " << simple->to_str()
                    << " = " << y.key() << "\nunder " << text;
      return;
    }
  }
}

struct RuleSweep : ::testing::Test {
  std::set<std::string> fired;
  std::string z3 = find_program("z3");

  // Raw and simplified formulas of the generator; the pairs that differ are
  // kept for z3 when `for_z3` is given.
  void sweep(Rig& rig, unsigned long max_width, int formulas, int depth, int exhaustive_bits, int samples,
             unsigned seed0, std::vector<std::pair<const Term*, const Term*>>* for_z3 = nullptr)
  {
    SweepGen gen(rig.m, max_width);
    std::mt19937_64 rng(seed0);
    for (int k = 0; k < formulas; ++k) {
      const unsigned seed = seed0 * 1000003u + static_cast<unsigned>(k);
      const Term *raw = nullptr, *simple = nullptr;
      try {
        raw = rig.build(false, [&] { return gen.build(seed, depth); });
        simple = rig.build(true, [&] { return gen.build(seed, depth); });
      } catch (const StepBound& e) {
        ADD_FAILURE() << "seed " << seed << ": " << e.what();
        return;
      }
      compare(rig.m, raw, simple, gen.var_width, exhaustive_bits, samples, rng, "seed " + std::to_string(seed));
      if (for_z3 && raw != simple) for_z3->push_back({raw, simple});
      if (k % 4 == 0) {
        // The raw formula normalised bottom-up by the same rules.
        const Term* norm = nullptr;
        try {
          norm = rig.build(true, [&] { return rig.simp.get_normalizer()(raw); });
        } catch (const StepBound& e) {
          ADD_FAILURE() << "normalising seed " << seed << ": " << e.what();
          return;
        }
        compare(rig.m, raw, norm, gen.var_width, exhaustive_bits, samples, rng, "normalised seed " + std::to_string(seed));
      }
      harvest(rig, fired);
    }
  }

  // z3 finds each raw/simplified pair equivalent.
  void check_with_z3(TermManager& m, const std::vector<std::pair<const Term*, const Term*>>& pairs)
  {
    Configuration::Printer settings;
    std::string script = "(set-option :print-success false)\n";
    for (auto& [raw, simple] : pairs) {
      m.enable_simplifications(false);
      const Term* diff = m.make_not(m.make_iff(raw, simple));
      m.enable_simplifications(true);
      std::ostringstream out;
      SmtLib2TermPrinterNoDefines(&m, &settings, "", "").print_formula(out, diff);
      std::istringstream lines(out.str());
      std::string body;
      for (std::string l; std::getline(lines, l);)
        if (l.rfind("(set-info", 0) != 0) body += l + "\n";
      script += "(push 1)\n" + z3_spelling(body) + "(check-sat)\n(pop 1)\n";
    }
    std::vector<std::string> answers = run_script(z3, {"-smt2", "-T:300"}, script);
    ASSERT_EQ(answers.size(), pairs.size()) << (answers.empty() ? std::string("no answer") : answers.back());
    for (std::size_t i = 0; i < answers.size(); ++i)
      EXPECT_EQ(answers[i], "unsat") << pairs[i].first->to_str() << "\n  vs " << pairs[i].second->to_str();
  }

  struct Fixture {
    const char* pre;    // built first, to fix creation order; terms separated by ";"
    const char* input;  // checked raw against simplified
    // A rule that earlier rules of its root always shadow on the
    // construction path: offered the raw input alone, its one step is
    // checked against the raw term.
    const char* alone;
  };

  void run_fixture(const Fixture& f, std::mt19937_64& rng)
  {
    Rig rig;
    TermText text(rig.m);
    const Term *raw = nullptr, *simple = nullptr;
    try {
      std::istringstream pre(f.pre);
      for (std::string part; std::getline(pre, part, ';');) rig.build(true, [&] { return text(part); });
      simple = rig.build(true, [&] { return text(f.input); });
      raw = rig.build(false, [&] { return text(f.input); });
    } catch (const std::exception& e) {
      ADD_FAILURE() << f.input << ": " << e.what();
      return;
    }
    std::map<const Symbol*, unsigned long> widths;
    for (auto& [name, t] : text.vars) {
      unsigned long w = 0;
      rig.m.is_bv_type(t->symbol->get_output_type(), &w);
      widths[t->symbol] = w;
    }
    compare(rig.m, raw, simple, widths, kExhaustiveBits, 64, rng, f.input);
    if (f.alone) {
      TermNormalizer alone(&rig.m);
      alone.set_logger(&rig.log);
      TermNormalizer::norm_fun* rule = new_rule(f.alone);
      ASSERT_TRUE(rule) << "no rule " << f.alone;
      alone.register_rule(rule);
      rig.bounded.reset();
      const Term* step = alone.normalize(raw);
      EXPECT_NE(step, raw) << f.alone << " does not rewrite " << raw->to_str();
      compare(rig.m, raw, step, widths, kExhaustiveBits, 64, rng, std::string(f.alone) + " on " + f.input);
    }
    harvest(rig, fired);
  }
};

TEST_F(RuleSweep, EveryRuleIsSoundAndFires)
{
  Rig small, wide;
  // Widths 1 to 8, exhaustive up to 12 bits of free constants.
  sweep(small, 8, 1500 / kScale, 4, kExhaustiveBits, 64, 1);
  // Up to 64 bits on random assignments, and z3 on a share of them.
  std::vector<std::pair<const Term*, const Term*>> differ;
  sweep(wide, 64, 1000 / kScale, 4, 0, 24, 2, &differ);
  if (!z3.empty()) {
    if (differ.size() > 200 / kScale) differ.resize(200 / kScale);
    check_with_z3(wide.m, differ);
  }

  // Shapes the random formulas seldom reach.
  const Fixture fixtures[] = {
      {"", "bvult(15:4, x:4)", nullptr},
      {"", "bvult(x:4, 15:4)", nullptr},
      {"", "bvult(x:4, x)", nullptr},
      {"", "bvadd(3:4, bvadd(4:4, x:4))", nullptr},
      {"", "bvadd(bvadd(3:4, a:4), b:4)", nullptr},
      {"", "bvadd(b:4, bvadd(3:4, a:4))", nullptr},
      {"", "bvmul(3:4, bvadd(5:4, x:4))", nullptr},
      {"", "bvmul(3:4, bvmul(5:4, x:4))", nullptr},
      {"", "bvudiv(x:4, 1:4)", nullptr},
      {"", "bvurem(0:4, x:4)", nullptr},
      {"", "bvurem(x:4, 1:4)", nullptr},
      {"", "bvsrem(0:4, x:4)", nullptr},
      {"", "bvlshl(0:4, x:4)", nullptr},
      {"", "bvlshr(bvor(a:4, b:4), 1:4)", nullptr},
      {"", "bvlshr(bvand(a:4, b:4), 1:4)", nullptr},
      {"", "bvashr(x:4, 0:4)", nullptr},
      {"", "extract(2, 1, bvnot(x:4))", nullptr},
      {"", "extract(2, 1, bvxor(a:4, b:4))", nullptr},
      {"", "extract(2, 1, concat(a:4, b:4))", nullptr},
      {"", "extract(2, 1, zext(2, x:4))", nullptr},
      {"", "extract(4, 0, zext(2, x:4))", nullptr},
      {"", "concat(concat(a:4, 1:2), 2:2)", nullptr},
      {"", "zext(1, concat(0:2, y:2))", nullptr},
      {"", "(bvadd(3:4, a:4) == bvadd(5:4, b:4))", nullptr},
      {"", "bvule(x:4, x)", nullptr},
      {"", "bvslt(x:4, x)", nullptr},
      {"", "bvmul(a:4, bvmul(3:4, b:4))", nullptr},
      {"", "bvmul(bvmul(3:4, b:4), a:4)", nullptr},
      {"", "bvlshr(0:4, x:4)", nullptr},
      {"", "bvlshr(bvxor(a:4, b:4), 1:4)", nullptr},
      {"", "bvrol(1, bvrol(2, x:4))", nullptr},
      {"", "(extract(3, 3, bvlshr(x:4, 1:4)) == 1:1)", nullptr},
      {"", "extract(2, 1, sext(2, x:4))", nullptr},
      {"", "concat(1:2, concat(2:2, a:4))", nullptr},
      {"", "sext(1, sext(2, x:3))", nullptr},
      {"", "sext(1, concat(0:2, y:2))", nullptr},
      {"", "zext(1, zext(2, x:3))", nullptr},
      {"", "(bvadd(5:4, y:4) == 5:4)", nullptr},
      {"", "(x:4 == bvadd(x, y:4))", nullptr},
      {"", "(bvadd(a:4, b:4) == bvadd(a, c:4))", nullptr},
      {"a:4; b:4; c:4", "(bvadd(a, c) == bvadd(b, c))", nullptr},
      {"", "(bvneg(a:4) == bvneg(b:4))", nullptr},
      {"", "(bvnot(a:4) == bvnot(b:4))", nullptr},
      {"", "bvadd(bvmul(3:4, a:4), bvmul(5:4, a))", nullptr},
      {"", "bvadd(bvmul(a:4, b:4), bvmul(a, c:4))", nullptr},
      {"", "bvadd(bvmul(a:4, b:4), bvmul(b, c:4))", nullptr},
      {"", "bvadd(bvmul(a:4, c:4), bvmul(b:4, c))", nullptr},
      {"", "bvand(concat(a:2, b:2), concat(c:2, d:2))", nullptr},
      {"", "bvor(concat(a:2, b:2), concat(c:2, d:2))", nullptr},
      {"", "bvadd(bvmul(3:4, a:4), bvmul(3:4, b:4))", nullptr},
      {"c:4; a:4; b:4", "bvadd(bvmul(a, b), bvmul(c, a))", nullptr},
      {"a:4; b:4; c:4", "bvadd(bvmul(a, c), bvmul(b, c))", nullptr},
      {"", "extract(4, 0, sext(4, x:3))", nullptr},
      {"", "(b:4 == bvadd(a:4, bvneg(b)))", nullptr},
      {"c:4; a:4; b:4", "(bvadd(a, b) == bvadd(c, a))", nullptr},
      {"", "(bvadd(a:4, b:4) == bvadd(b, c:4))", nullptr},
      {"", "(bvadd(a:4, bvneg(b:4)) == bvadd(c:4, bvneg(a)))", nullptr},
      {"", "(bvadd(a:4, bvneg(b:4)) == bvadd(b, bvneg(c:4)))", nullptr},
      {"bvmul(a:4, b:4)", "(bvmul(a, bvmul(b, c:4)) == bvmul(bvmul(a, b), c))", nullptr},
      {"bvmul(b:4, a:4)", "(bvmul(a, bvmul(b, c:4)) == bvmul(bvmul(b, a), c))", nullptr},
      {"", "(bvmul(a:4, bvmul(b:4, c:4)) == bvmul(c, bvmul(a, b)))", nullptr},
      {"b:4; a:4; c:4", "(bvmul(a, bvmul(b, c)) == bvmul(c, bvmul(b, a)))", nullptr},
      {"bvmul(a:4, b:4)", "(bvmul(bvmul(a, b), c:4) == bvmul(a, bvmul(b, c)))", nullptr},
      {"", "(bvmul(a:4, bvadd(15:4, b:4)) == 0:4)", nullptr},
      {"bvadd(15:4, b:4)", "(bvmul(bvadd(15:4, b), a:4) == 0:4)", nullptr},
      {"", "(x:1 == bvneg(x))", nullptr},
      // A numeral goes second in an equality, so the rows with a
      // constant on the left meet only raw equalities.
      {"", "(7:4 == bvadd(5:4, x:4))",
       "rewrite((c1 == bvadd(c2, t)), const(c1), const(c2)) >> (t == bvsub(c1, c2))"},
      {"", "(0:4 == bvadd(x:4, y:4))", "rewrite((t3 == bvadd(t1, t2)), (t3 == 0)) >> (t1 == bvneg(t2))"},
      {"", "(0:4 == bvmul(15:4, x:4))", "rewrite((t2 == bvmul(-1, t1)), (-1 == -1), (t2 == 0)) >> (t1 == 0)"},
      {"", "(5:4 == bvor(6:4, x:4))", "rewrite((c2 == bvor(c1, t)), const(c2), const(c1), (c1 > c2)) >> false"},
      {"", "(5:4 == bvneg(x:4))", "rewrite((c == bvneg(t)), const(c)) >> (t == bvneg(c))"},
      {"", "(5:4 == bvnot(x:4))", "rewrite((c == bvnot(t)), const(c)) >> (t == bvnot(c))"},
      {"", "(0:4 == bvxor(x:4, y:4))", "rewrite((t3 == bvxor(t1, t2)), (t3 == 0)) >> (t1 == t2)"},
      {"", "(15:4 == bvxor(x:4, y:4))", "rewrite((t3 == bvxor(t1, t2)), (t3 == -1)) >> (bvnot(t1) == t2)"},
      {"", "(0:6 == zext(2, x:4))", "rewrite((t2 == zext(n, t1)), (t2 == 0)) >> (t1 == 0)"},
      {"", "(63:6 == zext(2, x:4))", "rewrite((t2 == zext(n, t)), (t2 == -1), (t2 > 0)) >> false"},
      {"", "(0:6 == sext(2, x:4))", "rewrite((t2 == sext(n, t1)), (t2 == 0)) >> (t1 == 0)"},
      {"", "(63:6 == sext(2, x:4))", "rewrite((t2 == sext(n, t1)), (t2 == -1)) >> (t1 == -1)"},
      {"", "bvadd(bvneg(x:4), x)", "rewrite(bvadd(bvneg(t), t_0), identity(t, t_0)) >> 0"},
      {"", "bvmul(x:4, 4:4)", "rewrite(bvmul(t1, t2), pow2(t2, n)) >> bvlshl(t1, n)"},
      {"", "bvand(bvnot(x:4), x)", "rewrite(bvand(bvnot(t), t_0), identity(t, t_0)) >> 0"},
      {"", "bvor(bvnot(x:4), x)", "rewrite(bvor(bvnot(t), t_0), identity(t, t_0)) >> -1"},
      {"", "bvxor(bvnot(x:4), x)", "rewrite(bvxor(bvnot(t), t_0), identity(t, t_0)) >> -1"},
      {"", "(bvadd(x:4, y:4) == y)", "rewrite((bvadd(t1, t2) == t_0), identity(t2, t_0)) >> (t1 == 0)"},
      {"", "(bvadd(x:4, bvneg(y:4)) == y)",
       "rewrite((bvadd(t1, bvneg(t2)) == t_0), identity(t2, t_0)) >> (t1 == bvadd(t2, t2))"},
      {"", "(bvmul(a:3, bvmul(b:3, c:3)) == bvmul(bvmul(c, a), b))",
       "rewrite((bvmul(t1, bvmul(t2, t3)) == bvmul(bvmul(t_0, t_1), t_2)), identity(t3, t_0), identity(t1, t_1), "
       "identity(t2, t_2)) >> true"},
      {"", "(bvmul(a:3, bvmul(b:3, c:3)) == bvmul(bvmul(a, c), b))",
       "rewrite((bvmul(t1, bvmul(t2, t3)) == bvmul(bvmul(t_0, t_1), t_2)), identity(t1, t_0), identity(t3, t_1), "
       "identity(t2, t_2)) >> true"},
      {"", "(bvadd(bvmul(15:4, a:4), b:4) == 0:4)",
       "rewrite((bvadd(bvmul(-1, t1), t2) == 0), (-1 == -1), (0 == 0)) >> (t1 == t2)"},
      {"", "(bvadd(b:4, bvmul(15:4, a:4)) == 0:4)",
       "rewrite((bvadd(t2, bvmul(-1, t1)) == 0), (-1 == -1), (0 == 0)) >> (t1 == t2)"},
      {"", "(bvadd(a:4, bvmul(15:4, b:4)) == 0:4)",
       "rewrite((bvadd(t1, bvmul(-1, t2)) == 0), (-1 == -1), (0 == 0)) >> (t1 == t2)"},
      {"", "(bvadd(bvmul(15:4, b:4), a:4) == 0:4)",
       "rewrite((bvadd(bvmul(-1, t2), t1) == 0), (-1 == -1), (0 == 0)) >> (t1 == t2)"},
      {"", "(bvneg(x:1) == x)", "rewrite((bvneg(t) == t_0), identity(t, t_0), (size(t) == 1)) >> true"},
      {"", "(bvnot(x:4) == x)", "rewrite((bvnot(t) == t_0), identity(t, t_0)) >> false"},
  };
  std::mt19937_64 rng(3);
  for (const Fixture& f : fixtures) run_fixture(f, rng);

  std::string missing;
  for (const std::string& text : all_rule_texts())
    if (!fired.count(text)) missing += "\n  " + text;
  EXPECT_TRUE(missing.empty()) << "rules that never fired:" << missing;
}

// Chains of rewrites as long as the input stop at the simplifier's nesting
// bound: a left-nested concatenation of 2000 bits would be re-nested to the
// right at quadratic cost and as deep, a rotation by 10^12 reduced one width
// per nested build. Both come back equivalent, in linear time and bounded
// depth.
TEST_F(RuleSweep, LongRewriteChainsStayShallow)
{
  Rig rig;
  rig.bounded.bounded = false;
  const Term* y = rig.m.make_constant(rig.m.make_symbol("y", rig.m.get_bv_type(8)));
  const Term* rot = rig.build(true, [&] { return rig.m.make_bv_rotate_left(1000000000000ul, y); });
  unsigned long n = 0, w = 0;
  if (rot != y) {
    ASSERT_TRUE(rig.m.is_bv_rotate_left(rot->symbol, &n, &w)) << rot->to_str();
    EXPECT_EQ(rot->get_child(0), y);
    EXPECT_EQ(n % 8, 0u);
  }

  std::map<const Symbol*, unsigned long> widths;
  std::vector<const Term*> bits;
  for (int k = 0; k < 2000 / (kScale == 1 ? 1 : 5); ++k) {
    bits.push_back(rig.m.make_constant(rig.m.make_symbol("b" + std::to_string(k), rig.m.get_bv_type(1))));
    widths[bits.back()->symbol] = 1;
  }
  auto chain = [&] {
    const Term* t = bits[0];
    for (std::size_t k = 1; k < bits.size(); ++k) t = rig.m.make_bv_concat(t, bits[k]);
    return t;
  };
  const Term* raw = rig.build(false, chain);
  const Term* simple = rig.build(true, chain);
  std::mt19937_64 rng(5);
  compare(rig.m, raw, simple, widths, 0, 8, rng, "concatenation chain", true);
}

// A rule set with a cycle reaches the nesting bound, which fails the build.
TEST_F(RuleSweep, ACycleHitsTheStepBound)
{
  struct Swap : TermNormalizer::norm_fun {
    SymbolTag::tag get_applicant() const override { return SymbolTag::BV_UDIV; }
    bool operator()(TermManager* tm, const Term* t, const Term** out) const override
    {
      // bvudiv(a, b) -> bvudiv(b, a): a cycle (and unsound).
      *out = tm->make_bv_udiv(t->get_child(1), t->get_child(0));
      return true;
    }
    std::string get_signature() const override { return "swap"; }
  };
  Rig rig;
  rig.simp.register_normalization(new Swap());
  TermText text(rig.m);
  text("a:4");
  text("b:4");
  EXPECT_THROW(rig.build(true, [&] { return text("bvudiv(a, b)"); }), StepBound);
}

}  // namespace
}  // namespace zolv_test
