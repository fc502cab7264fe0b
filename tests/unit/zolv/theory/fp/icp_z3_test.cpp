// Interval propagation judged by z3: for random operand and result
// intervals (special values over-represented) and every projection kind,
// each interval the engine narrows must lose no solution of the constraint
// under the original intervals, and every conflict must be a real one. With
// single points as operands the forward projections must give z3's exact
// value. QORVY_SWEEPS raises the table from 200 to 2,000 cases (rounded binary32
// operations only then).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

#include "unit/zolv/sweep_seed.h"
#include "unit/zolv/terms/peer_run.h"
#include "unit/zolv/theory/fp/icp_support.h"
#include "zolv/theory/fp/fpicp.h"

namespace {

using namespace fp_test;
using zolv::TheoryLit;
using zolv::fp::FpIcp;
using zolv::fp::FpIntervalDomain;
using zolv::fp::FpTLitConstraint;
using zolv::fp::FpValueElement;
using zolv::fp::FpValueInterval;

// Only the presence of the variable counts, so setting it to 0 or to nothing still turns the
// sweeps on.
bool sweeps() { return std::getenv("QORVY_SWEEPS") != nullptr; }

// The order carries meaning. Kinds up to DIV are the rounded operations, those up to CAST yield a
// value for X, and those from EQ on are atoms that may be negated. CaseGen draws a kind as a
// number below 14 and kind_name indexes its table by it, so a new kind must be added to all three
// places.
enum class Kind { ADD, SUB, MUL, DIV, NEG, CAST, EQ, FPEQ, LT, LE, ISNAN, ISINF, ISZERO, ISSUB };
const char* kind_name(Kind k)
{
  static const char* n[] = {"add", "sub", "mul", "div", "neg", "cast", "=", "fp.eq", "fp.lt", "fp.leq",
                            "isNaN", "isInfinite", "isZero", "isSubnormal"};
  return n[static_cast<int>(k)];
}

// Inclusive bounds as bit patterns in the packed order, where NaN lies below -oo and -0 just below
// +0. In (3, 4) the range 0x81 to 0x00 therefore holds three values: the negative subnormal
// nearest zero, -0 and +0.
struct Range {
  std::uint64_t lo, hi;
};

// X is the result and has the format to; Y and Z are the operands in f. The atoms from EQ on do
// not mention X, and the unary kinds do not mention Z, but their ranges are filled in all the
// same.
struct SCase {
  Kind kind;
  int rm;  // 0..kModes-1, kModes: a rounding-mode variable
  bool negated;
  Fmt f, to;
  Range x, y, z;
};

// Draws all cases from one random stream, so adding, dropping or reordering a draw changes every
// later case of a given seed.
class CaseGen {
 public:
  explicit CaseGen(std::uint64_t seed) : d_rng(seed) {}

  SCase next()
  {
    SCase c;
    c.kind = static_cast<Kind>(pick(14));
    c.rm = static_cast<int>(pick(kModes + 1));
    // The operations are tied to X by an equality that stays positive, so only atoms draw a sign.
    c.negated = c.kind >= Kind::EQ && pick(2);
    static const std::vector<Fmt> small{{8, 23}, {5, 10}, {3, 4}};
    // Rounded binary32 operations take z3 seconds each: they run in the
    // sweeps only.
    const bool rounded = c.kind <= Kind::DIV;
    const std::uint64_t r = pick(10);
    // Outside the sweeps a rounded operation that draws 0 or 1 falls through to the second test
    // and gets (5, 10). That format then takes six draws in ten and (3, 4) the other four.
    c.f = small[r < 2 && (!rounded || sweeps()) ? 0 : r < 6 ? 1 : 2];
    c.to = c.f;
    if (c.kind == Kind::CAST) {
      static const std::vector<Fmt> cast{{8, 23}, {11, 52}, {5, 10}};
      // The offset from a is 1 or 2 modulo 3, so the two formats always differ: a = 2 gives b = 0
      // or 1.
      const std::size_t a = pick(3), b = (a + 1 + pick(2)) % 3;
      c.f = cast[a];
      c.to = cast[b];
    }
    c.y = range(c.f);
    c.z = range(c.f);
    c.x = range(c.to);
    return c;
  }

 private:
  std::uint64_t pick(std::uint64_t n) { return d_rng() % n; }
  std::uint64_t value(const Fmt& f)
  {
    if (pick(2)) {
      std::vector<std::uint64_t> s = specials(f);
      return s[pick(s.size())];
    }
    // The draw has 64 bits; canonical cuts it to the width of f and folds every NaN into one
    // pattern.
    return canonical(f, d_rng());
  }
  Range range(const Fmt& f)
  {
    switch (pick(8)) {
      // NaN is the least element and +oo the greatest, so in (3, 4) this is 0xf1 to 0x70.
      case 0: return {f.nan(), f.exp_ones()};  // everything
      case 1: {
        const std::uint64_t v = value(f);
        return {v, v};
      }
      default: {
        std::uint64_t a = value(f), b = value(f);
        // The bounds must be sorted by the packed order and not as integers, since negative
        // patterns grow downwards. A reversed pair would describe an empty range, and z3 would
        // then answer unsat whatever the engine did.
        if (zolv::fp::packed_lt(val(f, b), val(f, a))) std::swap(a, b);
        return {a, b};
      }
    }
  }
  std::mt19937_64 d_rng;
};

// The codes follow rounding(), so the text and the term name the same mode; kModes itself selects
// the variable.
std::string smt_rm(int rm, const std::string& var)
{
  static const char* modes[kModes] = {"RNE", "RTZ", "RTP", "RTN", "RNA"};
  return rm < kModes ? modes[rm] : var;
}

// One case built as terms of tm and as SMT-LIB text over the same names.
struct Built {
  const Term* x = nullptr;
  const Term* y = nullptr;
  const Term* z = nullptr;
  // Stays null for the atom kinds, which is how build_case tells the two groups apart.
  const Term* op = nullptr;
  const Term* atom = nullptr;
  // The SMT-LIB text and the format of each term the engine may narrow. The operation has an entry
  // of its own, its text being the whole application.
  std::map<const Term*, std::pair<std::string, Fmt>> names;
  std::string decls, constraint;
};

Built build_case(TermManager& tm, const SCase& c, std::size_t i)
{
  Built b;
  const std::string id = std::to_string(i);
  // All cases share one term manager, so the index keeps the variables of different cases apart.
  const std::string xs = "x" + id, ys = "y" + id, zs = "z" + id, rs = "r" + id;
  b.y = fp_var(tm, c.f, ys);
  b.z = fp_var(tm, c.f, zs);
  b.x = fp_var(tm, c.to, xs);
  b.decls = "(declare-const " + ys + " " + smt_sort(c.f) + ")(declare-const " + zs + " " + smt_sort(c.f) +
            ")(declare-const " + xs + " " + smt_sort(c.to) + ")(declare-const " + rs + " RoundingMode)";
  b.names[b.x] = {xs, c.to};
  b.names[b.y] = {ys, c.f};
  b.names[b.z] = {zs, c.f};
  const Term* rm = c.rm < kModes ? rounding(tm, c.rm) : tm.make_constant(tm.make_symbol(rs, tm.get_fprounding_type()));
  const std::string r = smt_rm(c.rm, rs);
  std::string ops;
  switch (c.kind) {
    case Kind::ADD: b.op = tm.make_fp_add(rm, b.y, b.z); ops = "(fp.add " + r + " " + ys + " " + zs + ")"; break;
    case Kind::SUB: b.op = tm.make_fp_sub(rm, b.y, b.z); ops = "(fp.sub " + r + " " + ys + " " + zs + ")"; break;
    case Kind::MUL: b.op = tm.make_fp_mul(rm, b.y, b.z); ops = "(fp.mul " + r + " " + ys + " " + zs + ")"; break;
    case Kind::DIV: b.op = tm.make_fp_div(rm, b.y, b.z); ops = "(fp.div " + r + " " + ys + " " + zs + ")"; break;
    case Kind::NEG: b.op = tm.make_fp_neg(b.y); ops = "(fp.neg " + ys + ")"; break;
    case Kind::CAST:
      b.op = tm.make_fp_cast(c.to.e, c.to.m, rm, b.y);
      ops = "((_ to_fp " + std::to_string(c.to.e) + " " + std::to_string(c.to.m + 1) + ") " + r + " " + ys + ")";
      break;
    default: break;
  }
  // The engine is given literals, so an operation enters as the equality X = op. Both sides have
  // the result format.
  if (b.op) {
    b.names[b.op] = {ops, c.to};
    b.atom = tm.make_equal(b.x, b.op);
    b.constraint = "(= " + xs + " " + ops + ")";
    return b;
  }
  std::string a;
  switch (c.kind) {
    case Kind::EQ: b.atom = tm.make_equal(b.y, b.z); a = "(= " + ys + " " + zs + ")"; break;
    case Kind::FPEQ: b.atom = tm.make_fp_equal(b.y, b.z); a = "(fp.eq " + ys + " " + zs + ")"; break;
    case Kind::LT: b.atom = tm.make_fp_lt(b.y, b.z); a = "(fp.lt " + ys + " " + zs + ")"; break;
    case Kind::LE: b.atom = tm.make_fp_le(b.y, b.z); a = "(fp.leq " + ys + " " + zs + ")"; break;
    case Kind::ISNAN: b.atom = tm.make_fp_isnan(b.y); a = "(fp.isNaN " + ys + ")"; break;
    case Kind::ISINF: b.atom = tm.make_fp_isinf(b.y); a = "(fp.isInfinite " + ys + ")"; break;
    case Kind::ISZERO: b.atom = tm.make_fp_iszero(b.y); a = "(fp.isZero " + ys + ")"; break;
    default: b.atom = tm.make_fp_issubnormal(b.y); a = "(fp.isSubnormal " + ys + ")"; break;
  }
  // Only the text carries the negation here. The atom stays positive, and the caller passes
  // c.negated to the literal, so the two must be kept in step.
  b.constraint = c.negated ? "(not " + a + ")" : a;
  return b;
}

void set_range(FpValueInterval& i, const Fmt& f, const Range& r)
{
  i.init(ifmt(f));
  i.lower_top() = val(f, r.lo);
  i.upper_top() = val(f, r.hi);
}

std::string describe(const SCase& c)
{
  std::ostringstream s;
  s << kind_name(c.kind) << (c.negated ? " negated" : "") << " rm " << c.rm << " fmt (" << c.f.e << "," << c.f.m + 1
    << ")->(" << c.to.e << "," << c.to.m + 1 << ") X=[" << std::hex << c.x.lo << "," << c.x.hi << "] Y=[" << c.y.lo
    << "," << c.y.hi << "] Z=[" << c.z.lo << "," << c.z.hi << "]";
  return s.str();
}

// A script that z3 should find unsat: a model is a solution the engine has lost. The index leads
// back to the case for the failure message.
struct Query {
  std::size_t case_index;
  std::string what;
  std::string script;
};

// The engine runs on all cases first and each of its claims becomes a query; z3 then judges them
// in a single run, and the answers are matched to the queries by position.
TEST(IcpAgainstZ3, NarrowingsKeepEverySolutionAndConflictsAreReal)
{
  const std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 not installed";
  const std::size_t n = sweeps() ? 2000 : 200;
  TermManager tm;
  FpIntervalDomain dom(&tm);
  CaseGen gen(20261217);
  // Cases that once lost solutions: a quotient or product that underflows
  // to a zero, a divisor that is zero under an infinite quotient, an
  // infinity over an infinity among the corners.
  const Fmt f8{3, 4}, f16{5, 10}, f32{8, 23};
  // In the first case Z is the point 0x31, or 1.0625, and Y includes 0x81, the negative subnormal
  // nearest zero. Rounding toward zero makes their quotient -0, which lies in X, from -1 to the
  // largest normal. A narrowing that drops 0x81 from Y thus loses a solution.
  const std::vector<SCase> fixed{
      {Kind::DIV, 1, false, f8, f8, {0xb0, 0x6f}, {0x81, 0x00}, {0x31, 0x31}},
      {Kind::DIV, 0, false, f8, f8, {0xf1, 0x70}, {0xef, 0xef}, {0x00, 0x00}},
      {Kind::DIV, 1, false, f32, f32, {0xff800000, 0x8195b058}, {0xbf7fffff, 0x9afb4dfd}, {0x8607e859, 0x31abc454}},
      {Kind::DIV, 3, false, f8, f8, {0x00, 0x00}, {0xf1, 0x6f}, {0x20, 0x51}},
      {Kind::MUL, 1, false, f16, f16, {0x8000, 0x3ff}, {0x81f2, 0x8001}, {0xfc01, 0x7c00}},
      {Kind::MUL, 1, false, f32, f32, {0x7f800000, 0x7f800000}, {0xff800001, 0x7f800000}, {0x1055ac13, 0x1055ac13}},
  };
  std::vector<SCase> cases;
  std::vector<Query> queries;
  FpIcp::stats total;
  std::size_t checks = 0, narrowed_terms = 0, conflicts = 0;
  std::uint64_t most = 0;
  for (std::size_t i = 0; i < n + fixed.size(); ++i) {
    const SCase c = i < fixed.size() ? fixed[i] : gen.next();
    cases.push_back(c);
    Built b = build_case(tm, c, i);
    FpValueElement elem;
    set_range(elem.intervals[b.y], c.f, c.y);
    set_range(elem.intervals[b.z], c.f, c.z);
    set_range(elem.intervals[b.x], c.to, c.x);
    // The original bounds are written from c and not from elem, so nothing the check does to elem
    // can alter what z3 is asked.
    std::string original = "(assert " + b.constraint + ")";
    original += "(assert " + smt_within(c.f, b.names[b.y].first, c.y.lo, c.y.hi) + ")";
    original += "(assert " + smt_within(c.f, b.names[b.z].first, c.z.lo, c.z.hi) + ")";
    original += "(assert " + smt_within(c.to, b.names[b.x].first, c.x.lo, c.x.hi) + ")";
    FpIcp icp(nullptr, dom, true, 1);
    FpIcp::stats st;
    icp.set_stats(&st);
    FpTLitConstraint lit(TheoryLit(b.atom, c.negated));
    const bool ok = icp.check_sat(elem, &lit, 0, false);
    ++checks;
    total.attempts += st.attempts;
    most = std::max<std::uint64_t>(most, st.attempts);
    total.propagations += st.propagations;
    if (!ok) {
      ++conflicts;
      // A conflict claims that the constraint has no solution within the original ranges, so they
      // go to z3 with nothing added.
      queries.push_back({i, "conflict", b.decls + original});
      continue;
    }
    for (auto it = icp.get_narrowed().begin(); it != icp.get_narrowed().end(); ++it) {
      auto name = b.names.find(it->first);
      ASSERT_NE(name, b.names.end()) << describe(c) << ": narrowed a term outside the case";
      const Fmt& f = name->second.second;
      const std::uint64_t lo = bits_of(it->second.get_lower()), hi = bits_of(it->second.get_upper());
      ++narrowed_terms;
      // Asks for a solution of the original problem whose value for this term lies outside the new
      // bounds. If Y went from 0x81..0x00 to 0x80..0x00, a solution with Y = 0x81 would make this
      // sat.
      queries.push_back({i, "narrowed " + name->second.first + " to " + it->second.to_str(),
                         b.decls + original + "(assert (or " + smt_below(f, name->second.first, lo) + " " +
                             smt_above(f, name->second.first, hi) + "))"});
    }
  }
  std::string script = "(set-option :timeout 30000)\n";
  // The declarations sit inside the push, so several queries of one case can declare the same
  // names again.
  for (const Query& q : queries) script += "(push)" + q.script + "(check-sat)(pop)\n";
  std::vector<std::string> answers = zolv_test::run_script(z3, {}, script);
  ASSERT_EQ(answers.size(), queries.size()) << "z3 gave too few answers";
  std::size_t unknown = 0, failures = 0;
  for (std::size_t q = 0; q < queries.size(); ++q) {
    if (answers[q] == "unknown") {
      ++unknown;
      continue;
    }
    // Any answer but unsat counts as a failure, error text included; only the first 20 are
    // printed.
    if (answers[q] != "unsat" && ++failures <= 20)
      ADD_FAILURE() << describe(cases[queries[q].case_index]) << ": " << queries[q].what << " loses a solution ("
                    << answers[q] << ")";
  }
  // Allows one timeout in twenty queries plus a little slack, so that small runs do not fail on
  // one: with 200 queries, 10 pass and 11 do not.
  EXPECT_LT(unknown * 20, queries.size() + 20) << "z3 timed out too often";
  std::cout << "[ icp ] " << checks << " checks, " << conflicts << " conflicts, " << narrowed_terms
            << " narrowed intervals, " << total.attempts << " projection applications ("
            << static_cast<double>(total.attempts) / static_cast<double>(checks) << " per check, at most " << most << "), "
            << total.propagations << " narrowing, " << unknown << " z3 timeouts" << std::endl;
}

// Single points in, z3's exact value out (NaN compared as NaN).
TEST(IcpAgainstZ3, ForwardProjectionOfPointsIsExact)
{
  const std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 not installed";
  std::mt19937_64 rng(zolv_test::sweep_seed(85));
  std::vector<Case> cs;
  // With 8 per combination there are 504 arithmetic cases (3 formats, 4 operations in 5 modes and
  // one negation) and 240 casts (6 format pairs in 5 modes).
  const std::size_t per = sweeps() ? 60 : 8;
  for (const Fmt& f : {Fmt{8, 23}, Fmt{5, 10}, Fmt{3, 4}}) {
    const std::vector<std::uint64_t> sp = specials(f);
    auto value = [&]() { return rng() % 2 ? sp[rng() % sp.size()] : canonical(f, rng()); };
    for (Op op : {Op::ADD, Op::SUB, Op::MUL, Op::DIV, Op::NEG})
      for (int rm = 0; rm < (op == Op::NEG ? 1 : kModes); ++rm)
        for (std::size_t k = 0; k < per; ++k) cs.push_back(Case{op, rm, f, value(), value(), f, 0});
  }
  const std::vector<Fmt> cast{{8, 23}, {11, 52}, {5, 10}};
  for (const Fmt& a : cast)
    for (const Fmt& b : cast) {
      if (a == b) continue;
      const std::vector<std::uint64_t> sp = specials(a);
      for (int rm = 0; rm < kModes; ++rm)
        for (std::size_t k = 0; k < per; ++k)
          cs.push_back(Case{Op::CAST, rm, a, rng() % 2 ? sp[rng() % sp.size()] : canonical(a, rng()), 0, b, 0});
    }
  std::string script;
  for (std::size_t i = 0; i < cs.size(); ++i)
    script += "(define-fun r" + std::to_string(i) + " () " + smt_sort(result_format(cs[i])) + " " + smt_case(cs[i]) +
              ")\n";
  // Nothing is asserted, so the check is trivially sat; it is needed because get-value reads from
  // a model.
  script += "(check-sat)\n(get-value (";
  for (std::size_t i = 0; i < cs.size(); ++i) script += "r" + std::to_string(i) + " ";
  script += "))\n";
  std::string out;
  for (const std::string& l : zolv_test::run_script(z3, {}, script)) out += l + " ";
  std::vector<Value> want(cs.size());
  // Each pair of the answer opens with the name of its definition. From (r12 (fp #b0 #b011 #x0))
  // the loop takes index 12 and the text (fp #b0 #b011 #x0), which in (3, 4) reads back as 0x30.
  for (std::size_t at = out.find("(r"); at != std::string::npos; at = out.find("(r", at + 1)) {
    const std::size_t sp = out.find(' ', at);
    if (sp == std::string::npos) break;
    const std::size_t idx = std::strtoul(out.c_str() + at + 2, nullptr, 10);
    std::size_t start = sp + 1, end = start;
    if (out[start] == '(') {
      // A value in parentheses runs to its matching bracket, which the increment after the loop
      // includes; a bare word ends at a blank or a bracket.
      for (int depth = 0; end < out.size(); ++end) {
        if (out[end] == '(') ++depth;
        if (out[end] == ')' && --depth == 0) break;
      }
      ++end;
    } else {
      while (end < out.size() && out[end] != ')' && out[end] != ' ') ++end;
    }
    if (idx < cs.size()) want[idx] = parse_z3_value(out.substr(start, end - start), result_format(cs[idx]));
  }
  TermManager tm;
  FpIntervalDomain dom(&tm);
  std::size_t failures = 0;
  for (std::size_t i = 0; i < cs.size(); ++i) {
    const Case& c = cs[i];
    // An entry the scan never filled, or whose text was not understood, is still unknown and stops
    // the test here.
    ASSERT_TRUE(want[i].known) << smt_case(c) << ": no value from z3";
    const std::string id = std::to_string(i);
    const Term* y = fp_var(tm, c.f, "py" + id);
    const Term* z = fp_var(tm, c.f, "pz" + id);
    // The operands are variables, so their values reach the engine only through the intervals
    // below.
    const Term* op = build(tm, c, y, z, rounding(tm, c.rm));
    FpValueElement elem;
    set_range(elem.intervals[y], c.f, Range{canonical(c.f, c.a), canonical(c.f, c.a)});
    set_range(elem.intervals[z], c.f, Range{canonical(c.f, c.b), canonical(c.f, c.b)});
    FpIcp icp(nullptr, dom, false, 1);
    // The result variable gets no interval in elem, so the points of the operands are the only
    // bounds supplied.
    FpTLitConstraint lit(TheoryLit(tm.make_equal(fp_var(tm, result_format(c), "px" + id), op), false));
    ASSERT_TRUE(icp.check_sat(elem, &lit, 0, false)) << smt_case(c);
    auto it = icp.get_narrowed().find(op);
    // Remains unknown if the operation was not narrowed or kept more than one value, and an
    // unknown value equals nothing. An interval that is correct but too wide therefore passes the
    // test above and fails this one.
    Value got;
    if (it != icp.get_narrowed().end() && it->second.singleton()) {
      got.known = true;
      got.nan = it->second.get_lower().is_nan();
      // Comparing patterns and not numbers makes a zero of the wrong sign a failure.
      got.bits = bits_of(it->second.get_lower());
    }
    if (!(got == want[i]) && ++failures <= 20)
      ADD_FAILURE() << smt_case(c) << ": ours " << show(got) << " z3 " << show(want[i]);
  }
}

}  // namespace
