// The floating-point interval interpolator's query dump, written through
// the SMT-LIB 2 tracer that the exported interface registers: the file is
// read back by our own reader, which must find group 1 asserting A's
// hypotheses, group 2 B's, shared ones in both, then a check and the
// request for the interpolant of group 1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api_support.h"
#include "zolv/env/environment.h"
#include "zolv/parser/smtlib2parser.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/fp/fpintervalinterpolator.h"
#include "zolv/theory/fp/fpintervalproof.h"
#include "unit/zolv/theory/table_classifier.h"

namespace fp_itp_query {

using zolv::Term;
using zolv::TheoryLit;
using zolv::fp::FpBoundLit;
using zolv::fp::FpIntervalHyp;
using zolv::fp::FpIntervalInterpolator;
using zolv::fp::FpIntervalRes;
using Status = zolv::itp::TheoryClassifier::Status;

// Our reader, recording each command and the group of each assertion.
class QueryReader : public zolv::SmtLib2Parser {
 public:
  explicit QueryReader(zolv::TermManager* m) : SmtLib2Parser(m, false) {}
  void annotate_term(const Term* t, const Attributes& attrs) override
  {
    SmtLib2Parser::annotate_term(t, attrs);
    for (const auto& a : attrs)
      if (a.first == ":interpolation-group") group = a.second;
  }
  void assert_formula(const Term* t) override
  {
    commands.push_back("assert " + group);
    asserted[group].insert(t->to_str());
    group.clear();
  }
  void check_sat() override { commands.push_back("check-sat"); }
  void get_interpolant(const std::vector<std::string>& groups) override
  {
    std::string c = "get-interpolant";
    for (const std::string& g : groups) c += " " + g;
    commands.push_back(c);
  }
  std::string group;
  std::vector<std::string> commands;
  std::map<std::string, std::set<std::string>> asserted;
};

std::string fp_itp_query_file(const char* tag)
{
  return testing::TempDir() + "fp_itp_query_" + std::to_string(getpid()) + "_" + tag + ".smt2";
}

TEST(FpItpQuery, DumpReadsBackAsTheQuery)
{
  // An environment made through the interface registers the writer.
  api_test::Env registering;
  zolv::Configuration cfg;
  zolv::Environment owner(&cfg);
  zolv::TermManager& m = *owner.get_term_manager();
  const zolv::DataType* F = m.get_fp_type(3, 4);
  auto var = [&](const char* n) { return m.make_constant(m.make_symbol(n, F)); };
  const Term *a = var("qa"), *b = var("qb"), *s = var("qs");
  const Term* one = m.make_fp_bits_number(zolv::QNumber(0x30), 3, 4);
  const Term* pa = m.make_fp_lt(a, one);
  const Term* pb = m.make_fp_lt(b, one);
  const Term* ps = m.make_fp_lt(s, one);
  const Term* mixed = m.make_fp_lt(a, b);
  zolv_test::TableClassifier cls;
  cls.status[pa] = Status::A_LOCAL;
  cls.status[pb] = Status::B_LOCAL;
  cls.status[ps] = Status::AB_COMMON;
  cls.status[mixed] = Status::AB_MIXED;
  cls.term_status[pa] = Status::A_LOCAL;

  FpIntervalInterpolator ip(&m, false, FpIntervalInterpolator::MCMILLAN, nullptr);
  {
    // A request first: the dump reads the groups by its classifier.
    auto* h = new FpIntervalHyp(TheoryLit(pa));
    EXPECT_EQ(ip.get_interpolant(&cls, h), m.make_false());
    h->decr_ref();
  }
  const FpBoundLit pivot = FpBoundLit::of(TheoryLit(pa));
  auto* proof = new FpIntervalRes(new FpIntervalHyp(TheoryLit(pa)));
  proof->steps.push_back({pivot, new FpIntervalHyp(TheoryLit(pb, true))});
  proof->steps.push_back({pivot, new FpIntervalHyp(TheoryLit(ps))});
  proof->steps.push_back({pivot, new FpIntervalHyp(TheoryLit(pa))});
  const std::string file = fp_itp_query_file("good");
  std::remove(file.c_str());
  ip.debug_dump_interpolation_query(proof, file);
  proof->decr_ref();

  std::ifstream in(file);
  ASSERT_TRUE(in) << file;
  std::stringstream text;
  text << in.rdbuf();
  std::remove(file.c_str());

  zolv::Configuration rcfg;
  zolv::Environment reader_env(&rcfg);
  QueryReader reader(reader_env.get_term_manager());
  std::istringstream script(text.str());
  try {
    reader.parse(script);
  } catch (const zolv::Exception& e) {
    FAIL() << "our reader: " << e.get_msg() << "\n" << text.str();
  }
  // The terms' texts: the reader has its own term manager.
  const std::string ta = pa->to_str(), tb = m.make_not(pb)->to_str(), ts = ps->to_str();
  const std::map<std::string, std::set<std::string>> groups{{".g1", {ta, ts}}, {".g2", {tb, ts}}};
  EXPECT_EQ(reader.asserted, groups) << text.str();
  const std::vector<std::string> commands{"assert .g1", "assert .g1", "assert .g2",
                                          "assert .g2", "check-sat",  "get-interpolant .g1"};
  EXPECT_EQ(reader.commands, commands) << text.str();
  EXPECT_EQ(text.str().find(":config"), std::string::npos) << "no configuration is dumped";

  // A hypothesis of neither group: the error, and no file.
  auto* bad = new FpIntervalRes(new FpIntervalHyp(TheoryLit(pa)));
  bad->steps.push_back({pivot, new FpIntervalHyp(TheoryLit(mixed))});
  const std::string bad_file = fp_itp_query_file("bad");
  std::remove(bad_file.c_str());
  std::string got;
  try {
    ip.debug_dump_interpolation_query(bad, bad_file);
  } catch (const FpIntervalInterpolator::error& e) {
    got = e.what();
  }
  bad->decr_ref();
  EXPECT_EQ(got, "bad status hyp");
  EXPECT_FALSE(std::ifstream(bad_file).good());
}

}  // namespace fp_itp_query
