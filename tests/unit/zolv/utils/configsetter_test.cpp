// The configuration setter: every option reaches its own field, priorities
// between sections and set_option, the further effects, the checks, the
// dump and its round trip, and the version text.
#include "zolv/utils/configsetter.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

#include "config_fields.h"

namespace zolv {
namespace {

using testing_fields::all_fields;
using testing_fields::snapshot;

// Options are registered on construction, so a new Setter is ready for text(), set_option() and
// fill(), and holds nothing set by an earlier case.
struct Setter : ConfigurationSetter {
  Setter() { initialize_options(); }
  // A smaller priority number is stronger: a value set at 0 beats text loaded at the default 2,
  // and that beats text loaded at 3.
  void text(const std::string& t, int priority = 2)
  {
    std::istringstream in(t);
    load(in, priority);
  }
  // Each call starts from a default record, so the result depends only on the options stored so
  // far. A refused value leaves here as OptionParser::error.
  Configuration fill()
  {
    Configuration c;
    update_config(&c);
    return c;
  }
  // Covers both stages that can refuse a text, loading it and applying it to a record. An empty
  // result means that neither threw; exceptions of another class pass through.
  std::string error_of(const std::string& t)
  {
    try {
      text(t);
      fill();
    } catch (const OptionParser::error& e) {
      return e.what();
    }
    return "";
  }
};

// Recovers the option names from the plain help listing, where a line that starts with " -"
// introduces an option. The name runs from index 2 to the first "=", blank or tab. Without such a
// separator, npos - 2 is still longer than the line, so substr takes the rest.
std::vector<std::string> registered_names(const OptionParser& p)
{
  std::ostringstream out;
  p.print_help(out, "", ORDER_ADDED, STYLE_PLAIN);
  std::vector<std::string> names;
  std::istringstream in(out.str());
  for (std::string l; std::getline(in, l);)
    if (l.rfind(" -", 0) == 0) names.push_back(l.substr(2, l.find_first_of("= \t", 2) - 2));
  return names;
}

TEST(ZolvConfigurationSetter, EveryOptionSetsItsOwnField)
{
  Setter s;
  std::vector<std::string> names = registered_names(s.parser());
  ASSERT_EQ(names.size(), 126u);
  std::set<std::string> with_field;
  for (const auto& f : all_fields())
    if (!f.option.empty()) with_field.insert(f.option);
  // Equality of the sets works both ways: an option without an entry in the field table fails, and
  // so does a table entry that names an unregistered option.
  EXPECT_EQ(with_field, std::set<std::string>(names.begin(), names.end()));

  // Fields the further effects may also change.
  const std::map<std::string, std::set<std::string>> effects = {
      {"interpolation", {"proof_generation", "preprocessor.toplevel_propagation"}},
      {"unsat_core_generation", {"proof_generation", "preprocessor.toplevel_propagation"}},
  };
  // The baseline is compared with later snapshots by index, which relies on snapshot() listing the
  // fields in the same order each time.
  auto before = snapshot(Configuration());
  for (const auto& f : all_fields()) {
    if (f.option.empty()) continue;
    OptionType type;
    ASSERT_TRUE(s.parser().has_option(f.option, &type)) << f.option;
    // A valid value other than the default.
    std::string value, want;
    switch (type) {
      case OPT_BOOL:
        value = f.def == "true" ? "false" : "true";
        want = value;
        break;
      case OPT_UINT: {
        // stoi stops at the first non-digit, so an unsigned default written as 1000u gives 1000.
        // The option text is then 1001 and the expected field text 1001u.
        int d = std::stoi(f.def);
        value = std::to_string(d + 1);
        want = value + (f.def.back() == 'u' ? "u" : "");
        break;
      }
      case OPT_FLOAT:
        // One half is exact in single and in double precision, so reading it back involves no
        // rounding.
        value = "0.5";
        want = "0.5";
        break;
      case OPT_STR:
        // The comma tells the two kinds of text option apart: the section list splits into two
        // entries, while other strings keep it as an ordinary character.
        value = "p,q";
        want = f.option == "debug.log_sections" ? "['p''q']" : "'p,q'";
        break;
      default:
        FAIL() << f.option;
    }
    Configuration c;
    try {
      // A new setter for each option keeps values set in earlier rounds from showing up as changes
      // to other fields.
      Setter one;
      one.set_option(f.option, value, 0);
      c = one.fill();
    } catch (const OptionParser::error&) {
      // The default is the largest accepted value: go one below.
      ASSERT_EQ(type, OPT_UINT) << f.option;
      // With a default of 3 and 4 refused, this tries 2. The expected text gets no "u" suffix
      // here, so this path fits only fields whose text has none.
      value = std::to_string(std::stoi(f.def) - 1);
      want = value;
      Setter one;
      one.set_option(f.option, value, 0);
      c = one.fill();
    }
    auto after = snapshot(c);
    // The option's own field must hold the new value and the others must equal the baseline.
    // Fields listed in effects are merely skipped here; FurtherEffects checks their values.
    for (std::size_t i = 0; i < after.size(); ++i) {
      const std::string& path = after[i].first;
      if (path == f.path) {
        EXPECT_EQ(after[i].second, want) << f.option;
      } else if (!effects.count(f.option) || !effects.at(f.option).count(path)) {
        EXPECT_EQ(after[i].second, before[i].second) << f.option << " changed " << path;
      }
    }
  }
}

TEST(ZolvConfigurationSetter, SectionsAndPriorities)
{
  {
    Setter s;
    // Both values have priority 2. With equal priorities the active section wins over the unnamed
    // one, giving 2, until the priority 0 value below takes over with 3.
    s.text("dpll.restart_strategy = 1\n[act]\ndpll.restart_strategy = 2\n");
    s.set_active_config("act");
    EXPECT_EQ(s.fill().dpll.restart_strategy, 2);
    s.set_option("dpll.restart_strategy", "3", 0);
    EXPECT_EQ(s.fill().dpll.restart_strategy, 3);
    // update_config applies the sections again each time.
    EXPECT_EQ(s.fill().dpll.restart_strategy, 3);
  }
  {
    Setter s;
    s.text("dpll.restart_strategy = 1\n");
    s.text("[act]\ndpll.restart_strategy = 2\n", 3);  // weaker than the unnamed one
    s.set_active_config("act");
    // Activating a section does not by itself let it win: its 2 came in at priority 3 and cannot
    // replace the 1 stored at priority 2.
    EXPECT_EQ(s.fill().dpll.restart_strategy, 1);
  }
  {
    Setter s;
    // Within a section the later of two equal names wins, so the unnamed part yields 2. The header
    // "[a, b]" puts the lines after it into both sections, up to the next header, and the blank
    // after the comma is not part of the name.
    s.text("verbosity = 1\nverbosity = 2\n[a, b]\nverbosity = 4\nrandom_seed = 5\n[c]\nrandom_seed = 6\n");
    ASSERT_NE(s.section("a"), nullptr);
    EXPECT_EQ(s.section("a")->size(), 2u);
    EXPECT_EQ(s.section("b")->size(), 2u);
    EXPECT_EQ(s.section("c")->size(), 1u);
    EXPECT_EQ(s.fill().verbosity, 2u);
    s.set_active_config("b");
    // Section b supplies 4 and 5. The seed 6 belongs to c, which is not active, and so has no
    // influence.
    Configuration c = s.fill();
    EXPECT_EQ(c.verbosity, 4u);
    EXPECT_EQ(c.random_seed, 5);
  }
  {
    Setter s;
    // Loading the defaults creates the unnamed section but stores nothing in it, and no option
    // counts as set afterwards.
    s.load_default();
    ASSERT_NE(s.section(""), nullptr);
    EXPECT_TRUE(s.section("")->empty());
    hsh::HashSet<std::string> set;
    s.parser().get_options_set(set);
    EXPECT_TRUE(set.empty());
  }
}

TEST(ZolvConfigurationSetter, FurtherEffects)
{
  // The flags are the expected fields after the fill, which may contradict the text. In the first
  // row interpolation forces top-level propagation off although the text asks for it, and in the
  // third, core mode 1 turns proofs on against an explicit false. Mode 2 needs no proofs but
  // switches on store_tlemmas, unless the text sets that option itself, as in the fifth row.
  struct Case {
    const char* text;
    bool proof, toplevel, store_tlemmas;
  };
  const Case cases[] = {
      {"interpolation = true\npreprocessor.toplevel_propagation = true\n", true, false, false},
      {"interpolation = false\nproof_generation = false\n", false, true, false},
      {"unsat_core_generation = 1\nproof_generation = false\n", true, false, false},
      {"unsat_core_generation = 2\n", false, false, true},
      {"unsat_core_generation = 2\ndpll.store_tlemmas = false\n", false, false, false},
      {"unsat_core_generation = 0\npreprocessor.toplevel_propagation = false\n", false, false, false},
  };
  for (const Case& k : cases) {
    Setter s;
    s.text(k.text);
    Configuration c = s.fill();
    EXPECT_EQ(c.proof_generation, k.proof) << k.text;
    EXPECT_EQ(c.preprocessor.toplevel_propagation, k.toplevel) << k.text;
    EXPECT_EQ(c.dpll.store_tlemmas, k.store_tlemmas) << k.text;
  }

  // The value is cut at each comma and the pieces are kept as they are, including empty ones and
  // leading blanks. Only the exact text "ALL" on its own gives the empty list; "all" and "ALL,X"
  // are ordinary names. An empty value gives one empty name, which is not the same as an empty
  // list.
  struct Sections {
    const char* value;
    std::vector<std::string> list;
  };
  const Sections lists[] = {
      {"ALL", {}}, {"ALL,X", {"ALL", "X"}}, {"", {""}}, {"a,,b", {"a", "", "b"}}, {"a, b", {"a", " b"}}, {"all", {"all"}},
  };
  for (const Sections& l : lists) {
    Setter s;
    s.set_option("debug.log_sections", l.value, 0);
    EXPECT_EQ(s.fill().debug.log_sections, l.list) << l.value;
  }

  Setter s;
  // Turning on the strategy option also turns on enable_nonlinear, even against an explicit false.
  // The second setter shows that the false holds once the strategy is off.
  s.text("theory.arr.enable_nonlinear = false\ntheory.arr.enable_nonlinear_strat = true\n");
  Configuration c = s.fill();
  EXPECT_TRUE(c.theory.arr.enable_nonlinear);
  EXPECT_TRUE(c.theory.arr.enable_nonlinear_strat);
  Setter t;
  t.text("theory.arr.enable_nonlinear = false\ntheory.arr.enable_nonlinear_strat = false\n");
  EXPECT_FALSE(t.fill().theory.arr.enable_nonlinear);

  Setter f;
  f.text("dpll.branching_random_frequency = 0.1\n");
  // The text goes through single precision before it reaches the double field, so the result is
  // the float nearest to 0.1. A comparison with the double 0.1 would fail.
  EXPECT_EQ(f.fill().dpll.branching_random_frequency, 0.100000001490116119384765625);
}

TEST(ZolvConfigurationSetter, RejectedValues)
{
  // The two values sit on either side of a limit. It is mostly an upper one, such as 8 refused and
  // 7 accepted, but for random_seed and elimination_phase it is a lower one, with 0 refused and 1
  // accepted.
  struct Pair {
    const char* option;
    const char* refused;
    const char* accepted;
  };
  const Pair pairs[] = {
      {"random_seed", "0", "1"},
      {"unsat_core_generation", "3", "2"},
      {"debug.api_call_trace", "4", "3"},
      {"theory.arr.mode", "2", "1"},
      {"theory.bv.interpolation_mode", "5", "4"},
      {"theory.fp.interpolation_mode", "6", "5"},
      {"theory.fp.acdcl_conflict_generalization", "4", "3"},
      {"theory.interface_eq_policy", "4", "3"},
      {"dpll.branching_random_frequency", "1.01", "1.0"},
      {"theory.fp.dpll.branching_random_frequency", "1.01", "1.0"},
      {"dpll.preprocessor.elimination_phase", "0", "1"},
      {"preprocessor.simplification", "8", "7"},
      {"theory.bv.lazydpll.restart_strategy", "4", "3"},
  };
  for (const Pair& p : pairs) {
    Setter s;
    // The option name appears twice, once inside the message and once as the option that the error
    // reports, followed by the value as it was written.
    EXPECT_EQ(s.error_of(std::string(p.option) + " = " + p.refused + "\n"),
              std::string("invalid value for option ") + p.option + ": " + p.option + ", value: " + p.refused);
    Setter t;
    EXPECT_EQ(t.error_of(std::string(p.option) + " = " + p.accepted + "\n"), "") << p.option;
  }

  // The first rejected value stops the fill; options before it stay applied.
  Setter s;
  s.text("verbosity = 3\nrandom_seed = 0\ntheory.arr.mode = 1\n");
  Configuration c;
  // Loading the text succeeds, since the range check belongs to update_config. After the throw the
  // record is partly filled: verbosity is already 3, while the mode still has its default 0.
  EXPECT_THROW(s.update_config(&c), OptionParser::error);
  EXPECT_EQ(c.verbosity, 3u);
  EXPECT_EQ(c.theory.arr.mode, 0);

  Setter u;
  EXPECT_EQ(u.error_of("no.such.option = 1\n"), "unknown option: no.such.option, value: 1");
  Setter v;
  // A name without "=" arrives with an empty value. A boolean option refuses that, whereas a
  // string option, as in the next case, takes it as the empty string.
  EXPECT_EQ(v.error_of("proof_generation\n"), "bad value for option: proof_generation, value: ");
  Setter w;
  EXPECT_EQ(w.error_of("debug.api_call_trace_filename\n"), "");

  // Each header lacks its closing bracket or has a name that is empty or blank. Spaces around a
  // real name are fine, as "[a, b]" shows in the test above.
  const char* headers[] = {"[", "[a,]", "[ ]", "[a", "[,]", "[a, ,b]"};
  for (const char* h : headers) {
    Setter s;
    std::string line = h;
    try {
      // The header is indented and has trailing blanks, but the message is expected to quote it
      // without them.
      s.text("verbosity = 5\n  " + line + "  \nverbosity = 6\n");
      ADD_FAILURE() << h;
    } catch (const OptionParser::error& e) {
      EXPECT_EQ(std::string(e.what()), "bad format of configuration file: " + line + ", value: ");
    }
    // What came before the malformed header stays loaded and nothing after it is read, hence one
    // entry and verbosity 5, not 6.
    EXPECT_EQ(s.section("")->size(), 1u);
    EXPECT_EQ(s.fill().verbosity, 5u);
  }
}

// Records which overload saw each option.
struct RecordingPrinter : ConfigurationSetter::ConfigEntryPrinter {
  // Mutable because the printer's operators are const. The type word in front of each value shows
  // which overload the dump chose.
  mutable std::vector<std::pair<std::string, std::string>> seen;
  void operator()(std::ostream&, const std::string& n, bool v) const override { seen.push_back({n, "bool " + std::to_string(v)}); }
  void operator()(std::ostream&, const std::string& n, int v) const override { seen.push_back({n, "int " + std::to_string(v)}); }
  void operator()(std::ostream&, const std::string& n, unsigned int v) const override { seen.push_back({n, "unsigned " + std::to_string(v)}); }
  void operator()(std::ostream&, const std::string& n, double v) const override
  {
    seen.push_back({n, "double " + testing_fields::repr(v)});
  }
  void operator()(std::ostream&, const std::string& n, const std::string& v) const override { seen.push_back({n, "string " + v}); }
};

TEST(ZolvConfigurationSetter, DumpOverloads)
{
  Setter s;
  Configuration c;
  RecordingPrinter pr;
  std::ostringstream out;
  s.dump(&c, out, pr);
  ASSERT_EQ(pr.seen.size(), 126u);
  // Looking up a name that was not dumped yields empty text, which differs even from an empty
  // string option because that one is recorded as "string ".
  std::map<std::string, std::string> by(pr.seen.begin(), pr.seen.end());
  EXPECT_EQ(by["verbosity"], "unsigned 0");
  EXPECT_EQ(by["theory.euf.dyn_ack_threshold"], "unsigned 1");
  EXPECT_EQ(by["theory.euf.dyn_ack_limit"], "unsigned 1000");
  EXPECT_EQ(by["theory.la.lazy_expl_threshold"], "unsigned 10");
  EXPECT_EQ(by["random_seed"], "int 91648253");
  EXPECT_EQ(by["proof_generation"], "bool 0");
  EXPECT_EQ(by["dpll.branching_random_frequency"], "double 0.02");
  EXPECT_EQ(by["theory.fp.dpll.restart_strategy"], "int 3");
  EXPECT_EQ(by["theory.fp.bit_blast_mode"], "int 2");
  EXPECT_EQ(by["debug.log_sections"], "string ");
  EXPECT_EQ(by["theory.arr.debug_filename"], "string ");
  // An empty list is written as ALL, the inverse of reading ALL into an empty list. The default
  // list holds one empty name and so was dumped as empty text above.
  c.debug.log_sections.clear();
  // The map built from these pairs keeps the first entry of each name, so the records of the first
  // dump would hide those of the second.
  pr.seen.clear();
  s.dump(&c, out, pr);
  by = std::map<std::string, std::string>(pr.seen.begin(), pr.seen.end());
  EXPECT_EQ(by["debug.log_sections"], "string ALL");
  // This printer ignores the stream, so any text here would have been written by the dump itself,
  // outside the printer.
  EXPECT_EQ(out.str(), "");
}

// Random valid settings: the dump reads back to the same record.
TEST(ZolvConfigurationSetter, DumpReadsBack)
{
  std::mt19937 rng(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // A probe shared by all trials. It tells whether a value is accepted before the value goes into
  // the setter under test.
  Setter val;
  std::vector<std::string> names = registered_names(val.parser());
  for (int trial = 0; trial < 60; ++trial) {
    Setter s;
    for (const std::string& n : names) {
      // About a third of the options stay unset, which mixes defaults with given values in one
      // dump.
      if (pick(0, 2) == 0) continue;
      OptionType t;
      s.parser().has_option(n, &t);
      std::string v;
      if (t == OPT_BOOL) v = pick(0, 1) ? "true" : "false";
      // Two thirds of the numbers are 0 to 9, since many options accept only small ones. The rest
      // span the whole non-negative int range.
      if (t == OPT_UINT) v = std::to_string(pick(0, 2) == 0 ? pick(0, 2147483647) : pick(0, 9));
      if (t == OPT_FLOAT) {
        // Short decimals, tiny and huge values, every digit of a float.
        char buf[80];
        // The longest form has about 42 characters and fits the buffer. The third form appends
        // thirty zeros, so 7 becomes 7 followed by thirty zeros and ".5", still far below the
        // largest float.
        switch (pick(0, 3)) {
          case 0: std::snprintf(buf, sizeof buf, "%d.%03d", pick(0, 1), pick(0, 999)); break;
          case 1: std::snprintf(buf, sizeof buf, "0.%020d", pick(1, 999999)); break;
          case 2: std::snprintf(buf, sizeof buf, "%d%030d.5", pick(1, 99999), 0); break;
          default: std::snprintf(buf, sizeof buf, "%.40f", std::uniform_real_distribution<double>(0, 1)(rng)); break;
        }
        v = buf;
      }
      if (t == OPT_STR) {
        const char* words[] = {"", "a", "x.log", "ALL", "a,b", "TMANAGER,,BV", "p q"};
        v = words[pick(0, 6)];
      }
      // Values outside the accepted ones are left out; val holds only
      // accepted values, so a failing fill blames this one.
      val.set_option(n, v, 0);
      try {
        val.fill();
      } catch (const OptionParser::error&) {
        // Puts the probe back to an accepted value. Otherwise the refused one would stay stored
        // and make the fills for all later options fail too.
        val.set_option(n, t == OPT_FLOAT ? "0.5" : "1", 0);
        continue;
      }
      s.set_option(n, v, 2);
    }
    Configuration a;
    s.update_config(&a);
    std::ostringstream first;
    s.dump(&a, first, trial % 2 ? "sec" : "");
    Setter r;
    r.text(first.str());
    // Odd trials dump under a section header, and those values take effect only once that section
    // is active.
    if (trial % 2) r.set_active_config("sec");
    Configuration b;
    r.update_config(&b);
    std::ostringstream second;
    r.dump(&b, second, trial % 2 ? "sec" : "");
    ASSERT_EQ(first.str(), second.str()) << "trial " << trial;
    // Once read, the single-precision values and the lists come back exactly
    // (the record's own defaults are doubles no text gives).
    Setter r2;
    r2.text(second.str());
    if (trial % 2) r2.set_active_config("sec");
    EXPECT_EQ(snapshot(r2.fill()), snapshot(b)) << "trial " << trial;
  }
}

// Digits only, at least one.
bool digits(const std::string& s, std::size_t min = 1, std::size_t max = 64)
{
  // With the default minimum of 1 an empty string is refused, although the loop below would let it
  // through.
  if (s.size() < min || s.size() > max) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

TEST(ZolvConfigurationSetter, VersionText)
{
  EXPECT_EQ(program_name(), "Zolvane5");
  std::string v = program_version();
  const std::string head = "Zolvane5 version ";
  ASSERT_EQ(v.substr(0, head.size()), head) << v;
  // The layout is the head, twelve lower-case hex digits, " (", the build details and ", 64-bit)".
  std::string rev = v.substr(head.size(), 12);
  EXPECT_EQ(rev.find_first_not_of("0123456789abcdef"), std::string::npos) << v;
  ASSERT_EQ(v.substr(head.size() + 12, 2), " (") << v;
  // The tail is nine characters long. The assertions before it guarantee a longer text, so the
  // subtraction cannot wrap around.
  ASSERT_EQ(v.substr(v.size() - 9), ", 64-bit)") << v;
  // "Mon d yyyy hh:mm:ss, gmp X, gcc x.y.z"
  std::istringstream in(v.substr(head.size() + 14, v.size() - head.size() - 14 - 9));
  std::string month, day, year, time, gmp, gmpv, gcc, gccv;
  in >> month >> day >> year >> time >> gmp >> gmpv >> gcc >> gccv;
  // Words read with >> contain no blank, so a match of three characters cannot straddle two month
  // names.
  const std::string months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec";
  EXPECT_TRUE(month.size() == 3 && months.find(month) != std::string::npos) << v;
  EXPECT_TRUE(digits(day, 1, 2) && day[0] != '0') << v;
  EXPECT_TRUE(digits(year, 4, 4)) << v;
  EXPECT_EQ(time.size(), 9u) << v;  // with the comma
  EXPECT_TRUE(digits(time.substr(0, 2)) && time[2] == ':' && digits(time.substr(3, 2)) && time[5] == ':' &&
              digits(time.substr(6, 2)) && time[8] == ',')
      << v;
  EXPECT_EQ(gmp, "gmp");
  EXPECT_EQ(gmpv, std::string(gmp_version) + ",");
  EXPECT_EQ(gcc, "gcc");
  // These macros describe the compiler that builds this test, so the library must be built with
  // the same one for the texts to agree.
  EXPECT_EQ(gccv, std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
                      std::to_string(__GNUC_PATCHLEVEL__));
  // Single blanks between the date's parts.
  EXPECT_EQ(v.find("  "), std::string::npos) << v;
  EXPECT_FALSE(program_license().empty());
  EXPECT_FALSE(program_authors().empty());
}

}  // namespace
}  // namespace zolv
