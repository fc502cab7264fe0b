// The solver's option parser: priorities, value syntax, command-line
// styles, errors and the help layout.
#include "zolv/utils/optparser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace zolv {
namespace {

// Turns the outcome into a string: empty if the value was accepted, the message otherwise. Only
// the parser's own error type is caught, so any other exception fails the test.
std::string error_of(OptionParser& p, const std::string& key, const std::string& value, int prio = 2)
{
  try {
    p.parse_option(key, value, prio);
  } catch (const OptionParser::error& e) {
    return e.what();
  }
  return "";
}

std::string args_error(OptionParser& p, std::vector<const char*> argv)
{
  // parse_args expects the program name at index 0, so one is put in front. The vector is a copy,
  // and the arguments that are not options are dropped, as callers want the message only.
  argv.insert(argv.begin(), "prog");
  std::vector<std::string> rest;
  try {
    p.parse_args(static_cast<int>(argv.size()), argv.data(), rest, 2);
  } catch (const OptionParser::error& e) {
    return e.what();
  }
  return "";
}

TEST(ZolvOptionParser, PriorityDecidesWhichValueStays)
{
  OptionParser p(BOOL_VALUE);
  ASSERT_TRUE(p.add_option("x", OPT_UINT, "an x"));
  // A second option of the same name is refused and the first one keeps its type, as the numeric
  // parse below shows.
  EXPECT_FALSE(p.add_option("x", OPT_BOOL, "again"));
  int v = -1;
  // An option without a value makes the getter return false, so callers can keep their own
  // default.
  EXPECT_FALSE(p.get_int_option("x", &v));
  // A smaller number is a stronger priority, and a value is stored when its number is not above
  // the stored one. After 5 at priority 2, a 7 at 3 is ignored, a 6 at 2 replaces it and a 9 at 0
  // replaces that. The ignored value still returns true, so the result says that the text was
  // valid, not that it was stored.
  EXPECT_TRUE(p.parse_option("x", "5", 2));
  ASSERT_TRUE(p.get_int_option("x", &v));
  EXPECT_EQ(v, 5);
  EXPECT_EQ(p.get_option("x")->priority, 2);
  EXPECT_TRUE(p.parse_option("x", "7", 3));  // weaker: kept
  p.get_int_option("x", &v);
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(p.parse_option("x", "6", 2));  // equal: replaced
  p.get_int_option("x", &v);
  EXPECT_EQ(v, 6);
  EXPECT_TRUE(p.parse_option("x", "9", 0));
  p.get_int_option("x", &v);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(p.get_option("x")->priority, 0);
  // A rejected text fails even where it would not be stored.
  EXPECT_EQ(error_of(p, "x", "abc", 3), "bad value for option: x, value: abc");
  p.get_int_option("x", &v);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(error_of(p, "foo", "3"), "unknown option: foo, value: 3");
}

TEST(ZolvOptionParser, ValueSyntaxByType)
{
  // The value is 1e-401, far below the least positive double. The string is static, and the table
  // keeps a bare pointer into it, so it must not be changed or moved.
  static const std::string tiniest = "0." + std::string(400, '0') + "1";
  const char* const kTiniestDouble = tiniest.c_str();
  struct Case {
    OptionType type;
    const char* text;
    bool accepted;
  };
  // Both integer types are limited to the range of int: 2147483647 passes and 2147483648 does not,
  // and 4294967297 must not wrap round to 1. A sign is allowed for OPT_INT only, and only a minus.
  // The long accepted float is the largest finite single, and slightly more is refused. A lone "-"
  // or "." counts as a number; StoredValues shows that both are stored as 0.
  const Case cases[] = {
      {OPT_INT, "-5", true},        {OPT_UINT, "-5", false},       {OPT_INT, "+5", false},
      {OPT_UINT, "+5", false},      {OPT_INT, " 5", false},        {OPT_UINT, " 5", false},
      {OPT_INT, "", false},         {OPT_UINT, "", false},         {OPT_INT, "-", true},
      {OPT_INT, "5-", false},       {OPT_UINT, "0123", true},      {OPT_INT, "1.5", false},
      {OPT_UINT, "2147483647", true}, {OPT_UINT, "2147483648", false},
      {OPT_UINT, "4294967297", false}, {OPT_INT, "-2147483648", true},
      {OPT_INT, "-2147483649", false}, {OPT_UINT, "99999999999999999999999", false},
      {OPT_FLOAT, ".5", true},      {OPT_FLOAT, "5.", true},       {OPT_FLOAT, ".", true},
      {OPT_FLOAT, "1e5", false},    {OPT_FLOAT, "-1.5", false},    {OPT_FLOAT, "1.2.3", false},
      {OPT_FLOAT, "", false},       {OPT_FLOAT, "340282346638528859811704183484516925440", true},
      {OPT_FLOAT, "340282400000000000000000000000000000000", false},
      // Below half the least subnormal single (1e-47), or even below the
      // least double: refused rather than stored as 0.
      {OPT_FLOAT, "0.00000000000000000000000000000000000000000000001", false},
      {OPT_FLOAT, kTiniestDouble, false},
      {OPT_FLOAT, "0.0000000000000000000000000000000000000000000014", true},
      {OPT_FLOAT, "0.000", true},   {OPT_FLOAT, "000", true},
      {OPT_BOOL, "true", true},     {OPT_BOOL, "false", true},     {OPT_BOOL, "TRUE", false},
      {OPT_BOOL, "1", false},       {OPT_BOOL, "", false},         {OPT_STR, "", true},
      {OPT_STR, "any = text", true}, {OPT_FLAG, "", true},         {OPT_FLAG, "1", false},
  };
  for (const Case& c : cases) {
    // A new parser each time, so that is_set reflects this text alone.
    OptionParser p(BOOL_VALUE);
    p.add_option("o", c.type, "");
    bool ok = error_of(p, "o", c.text).empty();
    EXPECT_EQ(ok, c.accepted) << "type " << c.type << " text '" << c.text << "'";
    // A refused text must leave the option unset, not set to some default.
    EXPECT_EQ(p.get_option("o")->is_set, c.accepted);
  }
}

TEST(ZolvOptionParser, StoredValues)
{
  // One option of each type, added with an empty help text.
  OptionParser p(BOOL_VALUE);
  p.add_option("i", OPT_INT, "");
  p.add_option("f", OPT_FLOAT, "");
  p.add_option("s", OPT_STR, "");
  p.add_option("b", OPT_BOOL, "");
  p.add_option("g", OPT_FLAG, "");
  p.parse_option("i", "-", 2);
  // Starts at 7 so that the 0 stored for "-" is seen to be written. The bool further down starts
  // as true for the same reason.
  int i = 7;
  ASSERT_TRUE(p.get_int_option("i", &i));
  EXPECT_EQ(i, 0);
  p.parse_option("f", "0.1", 2);
  float f = 0;
  ASSERT_TRUE(p.get_float_option("f", &f));
  // Exact comparison is intended: the stored value has to be the single nearest to 0.1, which is
  // what the literal 0.1f gives.
  EXPECT_EQ(f, 0.1f);
  p.parse_option("f", ".", 2);
  p.get_float_option("f", &f);
  EXPECT_EQ(f, 0.0f);
  p.parse_option("s", "first", 2);
  p.parse_option("s", "second", 2);
  std::string s;
  ASSERT_TRUE(p.get_str_option("s", &s));
  EXPECT_EQ(s, "second");
  EXPECT_FALSE(p.get_bool_option("s", nullptr));  // another type
  p.parse_option("b", "false", 2);
  bool b = true;
  ASSERT_TRUE(p.get_bool_option("b", &b));
  EXPECT_FALSE(b);
  // A flag has no value to fetch, so its getter returns whether the flag was given. The empty text
  // is what sets it.
  EXPECT_FALSE(p.get_flag_option("g"));
  p.parse_option("g", "", 2);
  EXPECT_TRUE(p.get_flag_option("g"));

  hsh::HashSet<std::string> set;
  p.get_options_set(set);
  EXPECT_EQ(set.size(), 5u);

  // Copies are deep.
  OptionParser q(p);
  q.parse_option("s", "third", 0);
  p.get_str_option("s", &s);
  EXPECT_EQ(s, "second");
  q.get_str_option("s", &s);
  EXPECT_EQ(s, "third");
  // Assignment replaces everything and does not weigh priorities: "third" was stored at 0, yet
  // "second" with its weaker 2 takes its place.
  q = p;
  q.get_str_option("s", &s);
  EXPECT_EQ(s, "second");

  OptionType t;
  EXPECT_TRUE(p.has_option("f", &t));
  EXPECT_EQ(t, OPT_FLOAT);
  EXPECT_TRUE(p.has_option("f", nullptr));
  EXPECT_TRUE(p.set_option_help("f", "a float"));
  EXPECT_EQ(p.get_option_help("f"), "a float");
  EXPECT_TRUE(p.del_option("f"));
  EXPECT_FALSE(p.del_option("f"));
  EXPECT_FALSE(p.has_option("f", nullptr));
  // The help of a removed option is an empty string, the same answer as for an option added
  // without help. Use has_option to tell the two apart.
  EXPECT_EQ(p.get_option_help("f"), "");
  EXPECT_FALSE(p.set_option_help("f", "x"));
  EXPECT_EQ(p.get_option("f"), nullptr);
}

TEST(ZolvOptionParser, CommandLineStyles)
{
  // For a row with an error the option is the one that must stay unset, and stored is not looked
  // at.
  struct Case {
    OptionBoolStyle style;
    const char* arg;
    const char* error;  // empty: accepted
    const char* option;
    const char* stored;  // bool "1"/"0" or the int
  };
  // The command line reads bool values without regard to case, while parse_option refuses "TRUE".
  // With BOOL_NO_PREFIX the "no_" is cut off before the type is known, so "-no_n=3" is reported as
  // a bad n. Only one dash is removed, which makes "--n=4" an unknown option called "-n". With
  // BOOL_PLUS_MINUS the sign is itself the bool value, and an option that takes a number needs the
  // plus.
  const Case cases[] = {
      {BOOL_VALUE, "-x=TRUE", "", "x", "1"},
      {BOOL_VALUE, "-x=False", "", "x", "0"},
      {BOOL_VALUE, "-x", "bad option format: x, value: , command-line: -x", "x", ""},
      {BOOL_VALUE, "-x=yes", "bad option format: x, value: yes, command-line: -x=yes", "x", ""},
      {BOOL_VALUE, "-n=3", "", "n", "3"},
      {BOOL_VALUE, "-seed=x", "bad option format: seed, value: x, command-line: -seed=x", "seed", ""},
      {BOOL_NO_PREFIX, "-x", "", "x", "1"},
      {BOOL_NO_PREFIX, "-no_x", "", "x", "0"},
      {BOOL_NO_PREFIX, "-x=1", "bad option format: x, value: 1, command-line: -x=1", "x", ""},
      {BOOL_NO_PREFIX, "-no_n=3", "bad option format: n, value: 3, command-line: -no_n=3", "n", ""},
      {BOOL_NO_PREFIX, "--n=4", "unknown option: -n, value: 4, command-line: --n=4", "n", ""},
      {BOOL_PLUS_MINUS, "+x", "", "x", "1"},
      {BOOL_PLUS_MINUS, "-x", "", "x", "0"},
      {BOOL_PLUS_MINUS, "-n=3", "bad option format: n, value: 3, command-line: -n=3", "n", ""},
      {BOOL_PLUS_MINUS, "+n=3", "", "n", "3"},
      {BOOL_VALUE, "-f", "", "f", ""},
      {BOOL_VALUE, "-f=1", "bad option format: f, value: 1, command-line: -f=1", "f", ""},
      {BOOL_NO_PREFIX, "-zz=3", "unknown option: zz, value: 3, command-line: -zz=3", "zz", ""},
  };
  for (const Case& c : cases) {
    // The style is fixed when the parser is made, hence a new parser and the same four options for
    // each row.
    OptionParser p(c.style);
    p.add_option("x", OPT_BOOL, "");
    p.add_option("n", OPT_UINT, "");
    p.add_option("seed", OPT_INT, "");
    p.add_option("f", OPT_FLAG, "");
    EXPECT_EQ(args_error(p, {c.arg}), c.error) << c.arg;
    if (*c.error) {
      // Unknown names such as "zz" have no entry, and get_option returns null for them, so the
      // lookup is guarded.
      if (p.has_option(c.option, nullptr)) {
        EXPECT_FALSE(p.get_option(c.option)->is_set) << c.arg;
      }
      continue;
    }
    Option* o = p.get_option(c.option);
    ASSERT_TRUE(o->is_set) << c.arg;
    // Only bools and unsigned numbers have a value to compare; for the accepted flag, being set is
    // all there is to check.
    if (o->type == OPT_BOOL) {
      EXPECT_EQ(o->value.b ? "1" : "0", std::string(c.stored)) << c.arg;
    }
    if (o->type == OPT_UINT) {
      EXPECT_EQ(std::to_string(o->value.i), c.stored) << c.arg;
    }
  }
}

TEST(ZolvOptionParser, ArgumentsThatAreNotOptionsAreKept)
{
  for (OptionBoolStyle style : {BOOL_NO_PREFIX, BOOL_VALUE}) {
    OptionParser p(style);
    p.add_option("x", OPT_UINT, "");
    const char* argv[] = {"prog", "in.smt2", "-x=1", "other"};
    std::vector<std::string> rest;
    // The count includes the program name, which does not appear among the kept arguments. Their
    // order is preserved, even with an option in between.
    p.parse_args(4, argv, rest, 2);
    EXPECT_EQ(rest, (std::vector<std::string>{"in.smt2", "other"}));
    int v = 0;
    ASSERT_TRUE(p.get_int_option("x", &v));
    EXPECT_EQ(v, 1);
  }
  OptionParser p(BOOL_VALUE);
  std::string name, value, neg;
  // The split is at the first equals sign, so a value may contain more of them.
  p.split_option("-a=b=c", &name, &value, &neg);
  EXPECT_EQ(name, "a");
  EXPECT_EQ(value, "b=c");
  // The outputs still hold the results of the call before; the name must be cleared, not left at
  // "a".
  p.split_option("", &name, &value, &neg);
  EXPECT_EQ(name, "");
}

// A newline at the end of the text does not produce an extra empty line, but empty lines in the
// middle are kept.
std::vector<std::string> lines_of(const std::string& s)
{
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(ZolvOptionParser, HelpAlignedColumnAndWrapping)
{
  // "ratio=FLOAT" is 11 characters and stays the widest entry in all three styles, since "flag"
  // with its longest decoration reaches 9. The help column therefore starts at offset 14 each
  // time, with at most 66 characters of text per line.
  for (OptionBoolStyle style : {BOOL_NO_PREFIX, BOOL_PLUS_MINUS, BOOL_VALUE}) {
    OptionParser p(style);
    p.add_option("flag", OPT_BOOL, "a flag option whose help is long enough to be wrapped on two or three lines");
    p.add_option("n", OPT_UINT, "a number");
    p.add_option("ratio", OPT_FLOAT, "a ratio");
    p.add_option("name", OPT_STR, "a name");
    p.add_option("go", OPT_FLAG, "go");
    std::ostringstream out;
    p.print_help(out, "", ORDER_ADDED, STYLE_ALIGNED);
    std::vector<std::string> lines = lines_of(out.str());
    // The widest entry: flag (4 + 5 or 4) vs ratio (5 + 6).
    std::size_t d = 5 + 6 + 3, w = 77 - 11;
    std::size_t firsts = 0;
    for (const std::string& l : lines) {
      // Has to be an ASSERT, because the checks below index the line at d - 1 and d.
      ASSERT_GT(l.size(), d) << l;
      EXPECT_EQ(l[d - 1], ' ') << l;
      EXPECT_NE(l[d], ' ') << l;
      EXPECT_LE(l.size() - d, w) << l;
      // The first line of an entry has one blank before the option, a wrapped line has more.
      // Counting the former gives the number of options, however many lines the long help takes.
      if (l[0] == ' ' && l[1] != ' ') ++firsts;
    }
    EXPECT_EQ(firsts, 5u);
    EXPECT_EQ(lines[0].substr(0, 7), style == BOOL_NO_PREFIX ? " -[no_]" : style == BOOL_PLUS_MINUS ? " (+|-)f" : " -flag=");
  }

  // Exactly w characters: one line without a trailing blank; w + 1 wraps.
  OptionParser p(BOOL_VALUE);
  // The text width is 70 here. The first help fills it exactly; the second has 35 + 1 + 35 = 71
  // characters and breaks at the blank, after which both of its lines end in a blank. Newlines in
  // the third are kept, and its empty line still gets the indent.
  p.add_option("o", OPT_FLAG, std::string(70, 'a'));
  p.add_option("p", OPT_FLAG, std::string(35, 'b') + " " + std::string(35, 'c'));
  p.add_option("q", OPT_FLAG, "one\n\ntwo");
  std::ostringstream out;
  p.print_help(out, "Header", ORDER_ADDED, STYLE_BELOW);
  std::string pad(10, ' ');
  EXPECT_EQ(out.str(), "Header\n -o \n" + pad + std::string(70, 'a') + "\n -p \n" + pad +
                           std::string(35, 'b') + " \n" + pad + std::string(35, 'c') + " \n -q \n" +
                           pad + "one\n" + pad + "\n" + pad + "two\n");
}

TEST(ZolvOptionParser, HelpOrders)
{
  OptionParser p(BOOL_VALUE);
  // Added before any group was named, so it is printed first and without a heading.
  p.add_option("zeta", OPT_UINT, "z");
  p.set_cur_help_group("Second:");
  p.add_option("beta", OPT_BOOL, "b");
  p.add_option("alpha_x", OPT_FLOAT, "ax");
  p.set_cur_help_group("First:");
  p.add_option("alpha", OPT_UINT, "a");
  // Going back to a name used before continues that group: gamma is listed together with beta and
  // alpha_x.
  p.set_cur_help_group("Second:");
  p.add_option("gamma", OPT_BOOL, "g");
  // Reduces the help to the option names. In " -zeta=INT" the name starts at offset 2 and ends
  // before the equals sign at 6, which leaves four characters.
  auto names = [&](OptionPrintOrder order) {
    std::ostringstream out;
    p.print_help(out, "", order, STYLE_PLAIN);
    std::string s;
    for (const std::string& l : lines_of(out.str()))
      if (l.rfind(" -", 0) == 0) s += l.substr(2, l.find_first_of("= \t", 2) - 2) + " ";
    return s;
  };
  EXPECT_EQ(names(ORDER_ADDED), "zeta beta alpha_x alpha gamma ");
  EXPECT_EQ(names(ORDER_NAME), "alpha alpha_x beta gamma zeta ");
  // Types come in the order bool, integer, float. Within a type the order of adding is kept, so
  // zeta stays before alpha; ORDER_TYPE_NAME swaps them.
  EXPECT_EQ(names(ORDER_TYPE), "beta gamma zeta alpha alpha_x ");
  EXPECT_EQ(names(ORDER_TYPE_NAME), "beta gamma alpha zeta alpha_x ");
  // A number outside the enumeration falls back to the order of adding.
  EXPECT_EQ(names(static_cast<OptionPrintOrder>(9)), "zeta beta alpha_x alpha gamma ");
  std::ostringstream out;
  p.print_help(out, "", ORDER_GROUP, STYLE_PLAIN);
  // Groups appear in the order of their first use, not by name, so "Second:" comes before
  // "First:". Inside a group the options are sorted by name.
  EXPECT_EQ(out.str(),
            "\n -zeta=INT \tz\n"
            "\nSecond:\n -alpha_x=FLOAT \tax\n -beta=BOOL \tb\n -gamma=BOOL \tg\n"
            "\nFirst:\n -alpha=INT \ta\n");
}

}  // namespace
}  // namespace zolv
