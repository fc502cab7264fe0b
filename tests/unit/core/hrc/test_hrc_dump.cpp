// The dump walk and the debug, SMV and XML writers of the module hierarchy,
// on trees filled from parsed models: exact layouts, read-back of the SMV
// text, XML checked by an XML parser, escaping, errors and deep trees.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/hrc/dumpers/HrcDumperDebug.h"
#include "core/hrc/dumpers/HrcDumperSmv.h"
#include "core/hrc/dumpers/HrcDumperXml.h"
#include "core/hrc/dumpers/HrcDumper_private.h"
#include "core/utils/StreamMgr.h"
#include "hrc_fixture.h"
#include "tree_from_parse.h"

namespace qorvy_test {
namespace {

// Every section, two instances of one module (one with parameters), a
// module used only inside it, all type forms and property kinds.
const char *const kRichModel = R"(MODULE N(v)
  VAR z : boolean;
  INVAR z -> v
MODULE M(a, b)
  VAR n : N(a);
    w : unsigned word[4];
  DEFINE s := a & b;
  ASSIGN next(w) := w + 0ud4_1;
MODULE Env
  IVAR go : boolean;
MODULE main
  VAR m1 : M(TRUE, x);
    m2 : M(x, FALSE);
    e : Env;
    x : boolean;
    c : {red, green, blue};
    r : 1..5;
    sw : signed word[3];
    i : integer;
    q : real;
    a : array 0..1 of boolean;
    wa : array word[2] of unsigned word[3];
    ia : array integer of boolean;
  IVAR inp : boolean;
  FROZENVAR f : 0..3;
  FUN g : boolean * integer -> boolean;
  DEFINE d := x & inp;
  MDEFINE ad := [1, 2];
  CONSTANTS red, black;
  ASSIGN
    init(x) := FALSE;
    next(x) := !x;
    init(r) := 1;
    f := 2;
  INIT r < 3
  INVAR r > 0
  TRANS next(r) >= r
  JUSTICE x
  COMPASSION (x, !x)
  CTLSPEC AG x
  LTLSPEC NAME lt := G F x
  PSLSPEC always x;
  INVARSPEC NAME p := x
  COMPUTE MIN [x, !x]
)";

// Fills the environment's hierarchy from a model text, dumps it into a temporary file and hands
// the text back. dump() and smv() write whatever tree the environment holds at that moment, so
// load() comes first, and a second load() replaces the tree. Temporary files get their names from
// fresh_path(), which records them for removal.
class HrcDumpTest : public HrcEnv {
 protected:
  void TearDown() override
  {
    for (const std::string &p : d_paths) unlink(p.c_str());
    HrcEnv::TearDown();
  }

  // Parses the model and fills the environment's tree from it.
  void load(const std::string &model, bool lax = false)
  {
    Hrc_init(env);  // a fresh root
    TreeFromParse builder(env, nodes);
    int rc = 1;
    // Two ways of failing are told apart: an error raised while reading, and a nonzero result. A
    // failed ASSERT returns from load() alone, which is why callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE; without that a test would go on with an empty tree.
    ASSERT_FALSE(fails([&] { rc = builder.read(model, lax); })) << err() << "\nreading:\n" << model;
    ASSERT_EQ(rc, 0) << err();
    builder.fill(root());
  }

  // mkstemp fills in the X characters in place and creates the file. Its descriptor is closed at
  // once because callers open the file again by name.
  std::string fresh_path()
  {
    char path[] = "/tmp/qorvy_hrc_dump_XXXXXX";
    int fd = mkstemp(path);
    close(fd);
    d_paths.push_back(path);
    return path;
  }

  // A file that cannot be opened reads as an empty text, so the failure shows up in the comparison
  // that follows.
  static std::string slurp(const std::string &path)
  {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Hrc_dump_model into a file of ours (the dump closes it): its result
  // and the text written.
  std::pair<int, std::string> dump(HrcDumpFormat format, bool suffix = false, bool indent = true)
  {
    std::string path = fresh_path();
    FILE *f = std::fopen(path.c_str(), "w");
    int rc = Hrc_dump_model(env, format, f, suffix, indent);
    // The file can be read at this point because the dump has closed the stream and so flushed it.
    return {rc, slurp(path)};
  }

  // The result is checked with EXPECT, so after a failed dump the partial text is still returned
  // and appears in later messages.
  std::string smv(bool suffix = false)
  {
    auto [rc, text] = dump(HRC_DUMP_FORMAT_SMV, suffix);
    EXPECT_EQ(rc, 0) << err();
    return text;
  }

  // Paths handed out by fresh_path() and unlinked in TearDown.
  std::vector<std::string> d_paths;
};

// A final newline adds no extra element, while empty lines are kept: "a\n\nb\n" gives "a", "",
// "b". Whether the last line ends in a newline is therefore not visible in the result.
std::vector<std::string> lines(const std::string &text)
{
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

// The search goes on one character after each hit, so overlapping occurrences count as well: "aa"
// is found twice in "aaa".
int count(const std::string &text, const std::string &what)
{
  int n = 0;
  for (size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1)) ++n;
  return n;
}

TEST_F(HrcDumpTest, FormatNames)
{
  // Names must match exactly: another case, a trailing blank, the empty string and null all give
  // the invalid format.
  struct {
    const char *name;
    HrcDumpFormat format;
  } rows[] = {{"debug", HRC_DUMP_FORMAT_DEBUG}, {"smv", HRC_DUMP_FORMAT_SMV},
              {"xml", HRC_DUMP_FORMAT_XML},     {"Debug", HRC_DUMP_FORMAT_INVALID},
              {"SMV", HRC_DUMP_FORMAT_INVALID}, {"XML", HRC_DUMP_FORMAT_INVALID},
              {"", HRC_DUMP_FORMAT_INVALID},    {"smv ", HRC_DUMP_FORMAT_INVALID},
              {nullptr, HRC_DUMP_FORMAT_INVALID}};
  for (const auto &row : rows) {
    EXPECT_EQ(Hrc_dump_format_str_to_enum(row.name), row.format) << (row.name ? row.name : "null");
    // The way back is checked for valid formats; the invalid one has no name and gives null, as
    // tested after the loop.
    if (row.format != HRC_DUMP_FORMAT_INVALID) {
      EXPECT_STREQ(Hrc_dump_format_enum_to_str(row.format), row.name);
    }
  }
  EXPECT_EQ(Hrc_dump_format_enum_to_str(HRC_DUMP_FORMAT_INVALID), nullptr);
  EXPECT_EQ(Hrc_dump_format_enum_to_str(static_cast<HrcDumpFormat>(4)), nullptr);
  EXPECT_STREQ(Hrc_dump_format_get_available(), "debug, smv, xml");
}

// The walk's events for a root with no sections and no children: every
// list begins and ends, even empty, and the compiler information closes.
TEST_F(HrcDumpTest, DebugDumpOfAnEmptyRoot)
{
  // The top, the module list and the module itself start in the first column; what is inside the
  // module is indented by four blanks.
  std::vector<std::string> want = {"Begin HDS_HRC_TOP", "Begin HDS_LIST_MODS", "Begin HDS_MOD",
                                   "    Begin End HDS_MOD_NAME",
                                   "    Begin HDS_LIST_MOD_FORMAL_PARAMS",
                                   "    End HDS_LIST_MOD_FORMAL_PARAMS",
                                   "    Begin HDS_LIST_MOD_INSTANCES",
                                   "    End HDS_LIST_MOD_INSTANCES"};
  // The seven kinds of symbol list share one tag in this format, so the number of empty pairs is
  // what shows that all of them were visited.
  for (int i = 0; i < 7; ++i) {
    want.push_back("    Begin HDS_LIST_SYMBOLS");
    want.push_back("    End HDS_LIST_SYMBOLS");
  }
  for (const char *list : {"HDS_LIST_ASSIGNS", "HDS_LIST_CONSTRAINTS", "HDS_LIST_FAIRNESS",
                           "HDS_LIST_SPECS"}) {
    want.push_back(std::string("    Begin ") + list);
    want.push_back(std::string("    End ") + list);
  }
  for (const char *line : {"End HDS_MOD", "End HDS_LIST_MODS", "Begin HDS_COMPILER_INFO",
                           "    Begin HDS_LIST_SYNTAX_ERRORS", "    End HDS_LIST_SYNTAX_ERRORS",
                           "End HDS_COMPILER_INFO", "End HDS_HRC_TOP"})
    want.push_back(line);

  auto [rc, text] = dump(HRC_DUMP_FORMAT_DEBUG);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(lines(text), want);

  // Without indentation the same lines with no leading blanks.
  auto [rc2, flat] = dump(HRC_DUMP_FORMAT_DEBUG, false, false);
  EXPECT_EQ(rc2, 0);
  std::vector<std::string> unindented;
  // Every expected line contains some text, so find_first_not_of finds a position and substr gets
  // a valid start.
  for (const std::string &line : want) unindented.push_back(line.substr(line.find_first_not_of(' ')));
  EXPECT_EQ(lines(flat), unindented);
}

TEST_F(HrcDumpTest, SmvLayoutOfASmallModel)
{
  ASSERT_NO_FATAL_FAILURE(load("MODULE main\nVAR x : boolean;\nASSIGN init(x) := FALSE; next(x) := TRUE;\nINVARSPEC x;\n"));
  // A rule is the comment sign, a blank and 79 equals signs, 82 characters in all.
  const std::string rule = "-- " + std::string(79, '=');
  // The leading empty string is the newline written before the first rule. A section ends with a
  // blank line, and the closing header brings another one, hence the two empty strings before the
  // last rule.
  std::vector<std::string> want = {"",
                                   rule,
                                   "MODULE main",
                                   "    VAR",
                                   "        x : boolean;",
                                   "",
                                   "    ASSIGN",
                                   "        init(x) := FALSE;",
                                   "        next(x) := TRUE;",
                                   "",
                                   "    INVARSPEC x;",
                                   "",
                                   "",
                                   rule,
                                   "-- " + std::string(30, ' ') + "End of module",
                                   rule};
  EXPECT_EQ(lines(smv()), want);
}

TEST_F(HrcDumpTest, SmvOfEverySectionReadsBackToTheSameText)
{
  ASSERT_NO_FATAL_FAILURE(load(kRichModel));
  const std::string first = smv();
  // Each module type once, in depth-first order of first use.
  EXPECT_EQ(count(first, "MODULE "), 4);
  const size_t main_at = first.find("MODULE main"), m_at = first.find("MODULE M(a, b)");
  const size_t n_at = first.find("MODULE N(v)"), e_at = first.find("MODULE Env\n");
  // npos is the largest size_t, so a missing module could satisfy the EXPECT_LT checks below. The
  // positions are therefore tested first.
  ASSERT_NE(main_at, std::string::npos);
  ASSERT_NE(m_at, std::string::npos);
  ASSERT_NE(n_at, std::string::npos);
  ASSERT_NE(e_at, std::string::npos);
  EXPECT_LT(main_at, m_at);
  EXPECT_LT(m_at, n_at);
  // N comes before Env because it is used inside M, and the walk finishes the subtree of m1 before
  // it gets to main's later instance e.
  EXPECT_LT(n_at, e_at);
  // The pieces carry their indentation and line ends, so they fix the layout along with the
  // content. Spacing is the writer's own: the model's 1..5 comes out as 1 .. 5.
  for (const char *piece : {"        m1 : M(TRUE, x);\n", "        e : Env;\n",
                            "        c : {red, green, blue};\n", "        r : 1 .. 5;\n",
                            "        sw : signed word[3];\n", "        i : integer;\n",
                            "        q : real;\n", "        a : array 0 .. 1 of boolean;\n",
                            "        wa : array word[2] of unsigned word[3];\n",
                            "        ia : array integer of boolean;\n",
                            "    FUN\n        g : boolean * integer -> boolean;\n",
                            "    CONSTANTS red, black;\n\n", "        ad := [1, 2];\n",
                            "        f := 2;\n", "    COMPASSION (x, !x);\n\n",
                            "    LTLSPEC NAME lt := ", "    CTLSPEC AG x;\n\n",
                            "    INVARSPEC NAME p := x;\n\n", "    IVAR\n        inp : boolean;\n"})
    EXPECT_NE(first.find(piece), std::string::npos) << piece << "\nin:\n" << first;

  // The written model is a model: read back and written again, it is the
  // same text (a reversed list would turn over on each pass).
  ASSERT_NO_FATAL_FAILURE(load(first));
  EXPECT_EQ(smv(), first);
}

TEST_F(HrcDumpTest, SmvSuffixMarksInstanceModulesOnly)
{
  ASSERT_NO_FATAL_FAILURE(load(kRichModel));
  // The suffix has to appear at the declaration and at the uses alike, otherwise an instance would
  // name a module that does not exist in the text. The root is not an instance of anything and
  // keeps its plain name.
  const std::string text = smv(true);
  EXPECT_NE(text.find("MODULE main\n"), std::string::npos);
  EXPECT_NE(text.find("MODULE M_hrc(a, b)\n"), std::string::npos);
  EXPECT_NE(text.find("MODULE N_hrc(v)\n"), std::string::npos);
  EXPECT_NE(text.find("m1 : M_hrc(TRUE, x);"), std::string::npos);
  EXPECT_NE(text.find("n : N_hrc(a);"), std::string::npos);
  EXPECT_EQ(text.find("main_hrc"), std::string::npos);
}

TEST_F(HrcDumpTest, SmvHeadersAreCentredInTheColumnLimit)
{
  // The number of blanks is (74 - length) / 2, rounded down and never below zero. A title of 13
  // characters gets 61 / 2 = 30; 72 gives 1, 73 gives 0, and longer titles start right after the
  // comment sign without being cut.
  struct {
    size_t length;
    size_t spaces;
  } rows[] = {{0, 0}, {13, 30}, {70, 2}, {71, 1}, {72, 1}, {73, 0}, {76, 0}, {90, 0}};
  for (const auto &row : rows) {
    std::string path = fresh_path();
    HrcDumper_ptr d = HRC_DUMPER(HrcDumperSmv_create(env, std::fopen(path.c_str(), "w")));
    const std::string title(row.length, 'h');
    // The header writer is called directly through the dumper's method pointer, with no tree walk
    // around it.
    d->dump_header(d, title.c_str());
    // Destroying the dumper has to come before slurp(), since until then the text may still sit in
    // the stream's buffer.
    HrcDumper_destroy(d);
    std::vector<std::string> got = lines(slurp(path));
    const std::string rule = "-- " + std::string(79, '=');
    // An empty title leaves out the title line and the second rule: a blank line and a single rule
    // remain.
    if (row.length == 0) {
      EXPECT_EQ(got, (std::vector<std::string>{"", rule}));
      continue;
    }
    EXPECT_EQ(got, (std::vector<std::string>{"", rule, "-- " + std::string(row.spaces, ' ') + title,
                                             rule}))
        << row.length;
  }
}

TEST_F(HrcDumpTest, SmvSyntaxErrorsFollowTheModules)
{
  // The %d in the name must come out unchanged. A writer that used the file name as a printf
  // format would replace it, and the searches below would fail.
  OptsHandler_set_option_value(fw.opts(), "input_file", "m%d.smv");
  // An error at a token, and one without (arrays of modules).
  ASSERT_NO_FATAL_FAILURE(load("MODULE main\nVAR x : boolean;\nINVAR < x;\nVAR a : array 1..2 of main;\n", true));
  const std::string text = smv();
  // The closing header contains the same words, but find() returns the first occurrence, which is
  // the opening header.
  const size_t errors_at = text.find("Syntactic Errors");
  ASSERT_NE(errors_at, std::string::npos) << text;
  EXPECT_GT(errors_at, text.find("End of module"));
  EXPECT_NE(text.find("\n        -- File m%d.smv: line 3: at token \"<\": syntax error\n"),
            std::string::npos)
      << text;
  // Without a token the part between the line number and the message is empty, which leaves two
  // colons in a row.
  EXPECT_NE(text.find("\n        -- File m%d.smv: line 4: : array of modules is no supported\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("End of Syntactic Errors"), std::string::npos);
}

// ---- XML --------------------------------------------------------------------

struct XmlDoc {
  explicit XmlDoc(const std::string &text)
  {
    // The parser is kept off the network and its messages are silenced; text that is not
    // well-formed shows as a null document.
    doc = xmlReadMemory(text.data(), (int)text.size(), "hrc.xml", nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  }
  // xmlFreeDoc accepts null, so a failed parse needs no special case. The destructor frees the
  // document, so copying an XmlDoc would free it twice.
  ~XmlDoc() { xmlFreeDoc(doc); }
  // Null after a failed parse, so tests check it before use. Nodes taken from the document are
  // valid for as long as this object lives.
  xmlDocPtr doc;
};

// Returns direct children, not deeper descendants. Other node types are skipped because the
// indented layout puts white space between elements, which the parser reports as text nodes.
std::vector<xmlNodePtr> kids(xmlNodePtr n, const char *name = nullptr)
{
  std::vector<xmlNodePtr> out;
  for (xmlNodePtr c = n->children; c != nullptr; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (name == nullptr || xmlStrcmp(c->name, BAD_CAST name) == 0) out.push_back(c);
  }
  return out;
}

std::vector<std::string> names(const std::vector<xmlNodePtr> &nodes)
{
  std::vector<std::string> out;
  for (xmlNodePtr n : nodes) out.push_back(reinterpret_cast<const char *>(n->name));
  return out;
}

// xmlNodeGetContent returns an allocated string with entities already resolved, so it is copied
// and then freed with xmlFree. For an element with children it joins the text of all of them.
std::string content(xmlNodePtr n)
{
  xmlChar *c = xmlNodeGetContent(n);
  std::string s = c != nullptr ? reinterpret_cast<const char *>(c) : "";
  xmlFree(c);
  return s;
}

// An absent element gives "<missing>" and an empty one gives "", so a test can tell the two apart.
// If several children have the name, the first is taken.
std::string child_text(xmlNodePtr n, const char *name)
{
  std::vector<xmlNodePtr> c = kids(n, name);
  return c.empty() ? "<missing>" : content(c[0]);
}

TEST_F(HrcDumpTest, XmlIsWellFormedAndFollowsTheTree)
{
  ASSERT_NO_FATAL_FAILURE(load(kRichModel));
  auto [rc, text] = dump(HRC_DUMP_FORMAT_XML);
  ASSERT_EQ(rc, 0) << err();
  XmlDoc xml(text);
  ASSERT_NE(xml.doc, nullptr) << text;
  xmlNodePtr top = xmlDocGetRootElement(xml.doc);
  EXPECT_STREQ(reinterpret_cast<const char *>(top->name), "SmvHRC");
  // Asserted because the next line reads through the namespace pointer.
  ASSERT_NE(top->ns, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char *>(top->ns->href), HRC_XML_NAMESPACE_URI);
  EXPECT_EQ(names(kids(top)), (std::vector<std::string>{"Modules"}));  // no syntax errors

  std::vector<xmlNodePtr> modules = kids(kids(top)[0], "Module");
  ASSERT_EQ(modules.size(), 4u);
  std::vector<std::string> module_names;
  for (xmlNodePtr m : modules) module_names.push_back(child_text(m, "name"));
  // The same depth-first order as in the SMV text.
  EXPECT_EQ(module_names, (std::vector<std::string>{"main", "M", "N", "Env"}));

  xmlNodePtr main = modules[0];
  // Defines appears twice because plain and array defines are written as separate lists under one
  // tag. kids(main, "Defines")[0] is thus only the first of them.
  EXPECT_EQ(names(kids(main)),
            (std::vector<std::string>{"name", "ModInstances", "StateVars", "InputVars",
                                      "FrozenVars", "Defines", "Defines", "Functions",
                                      "Constants", "Assigns", "Constraints", "Fairness",
                                      "Specs"}));
  std::vector<xmlNodePtr> instances = kids(kids(main, "ModInstances")[0], "ModInstance");
  // Only m1, m2 and e have a module as their type; main's other variables are listed under the
  // variable sections.
  ASSERT_EQ(instances.size(), 3u);
  EXPECT_EQ(child_text(instances[0], "name"), "m1");
  EXPECT_EQ(child_text(instances[0], "type"), "M");
  EXPECT_EQ(kids(kids(instances[0], "ActualParameters")[0], "value").size(), 2u);
  // An instance without parameters keeps its empty parameter list.
  EXPECT_EQ(child_text(instances[2], "name"), "e");
  ASSERT_EQ(kids(instances[2], "ActualParameters").size(), 1u);
  EXPECT_TRUE(kids(kids(instances[2], "ActualParameters")[0]).empty());

  std::vector<xmlNodePtr> specs = kids(kids(main, "Specs")[0], "Spec");
  std::vector<std::string> kinds, spec_names;
  for (xmlNodePtr s : specs) {
    kinds.push_back(child_text(s, "proptype"));
    spec_names.push_back(child_text(s, "name"));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"CTL", "LTL", "PSL", "INVAR", "COMPUTE"}));
  // A property without a name still has its name element, left empty: a missing one would show as
  // "<missing>".
  EXPECT_EQ(spec_names, (std::vector<std::string>{"", "lt", "", "p", ""}));
  xmlChar *line = xmlGetProp(specs[0], BAD_CAST "lineno");
  EXPECT_STREQ(reinterpret_cast<const char *>(line), "40");  // the line of the formula
  xmlFree(line);
  std::vector<xmlNodePtr> assigns = kids(kids(main, "Assigns")[0]);
  // Assignments are grouped by kind, not kept in source order: the model has init(x), next(x),
  // init(r) and f, and the two init ones come first.
  EXPECT_EQ(names(assigns), (std::vector<std::string>{"InitAssign", "InitAssign", "InvarAssign",
                                                      "NextAssign"}));

  xmlNodePtr m = modules[1];
  std::vector<xmlNodePtr> formals = kids(kids(m, "FormalParameters")[0], "FormalParameter");
  ASSERT_EQ(formals.size(), 2u);
  EXPECT_EQ(child_text(formals[1], "name"), "b");
  // Formal parameters have no declared type in the model, so the element is there but empty.
  EXPECT_EQ(child_text(formals[1], "type"), "");

  // Indented: a newline after every end tag; the top element ends the text.
  EXPECT_EQ(text.substr(text.size() - 10), "</SmvHRC>\n");
  EXPECT_EQ(count(text, "\n"), count(text, "</"));
}

TEST_F(HrcDumpTest, XmlOnOneLineAndWithTheSuffix)
{
  ASSERT_NO_FATAL_FAILURE(load(kRichModel));
  auto [rc, text] = dump(HRC_DUMP_FORMAT_XML, true, false);
  ASSERT_EQ(rc, 0);
  // Without indentation there is no newline at all, not even after the top element.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 9), "</SmvHRC>");
  XmlDoc xml(text);
  ASSERT_NE(xml.doc, nullptr);
  std::vector<xmlNodePtr> modules = kids(kids(xmlDocGetRootElement(xml.doc))[0], "Module");
  EXPECT_EQ(child_text(modules[0], "name"), "main");
  EXPECT_EQ(child_text(modules[1], "name"), "M_hrc");
  // The instance's type must carry the same suffix as the module it refers to.
  xmlNodePtr inst = kids(kids(modules[0], "ModInstances")[0])[0];
  EXPECT_EQ(child_text(inst, "type"), "M_hrc");
}

// Quoted names may hold markup characters and control bytes; the syntax
// error at "<" goes into a token element. The document stays well-formed
// and gives the texts back.
TEST_F(HrcDumpTest, XmlEscapesEveryText)
{
  ASSERT_NO_FATAL_FAILURE(load("MODULE \"q<&>\"(p)\n  VAR v : {\"a<b\", \"c&d\"};\n"
       "MODULE main\n  VAR \"i&\" : \"q<&>\"(x);\n    x : boolean;\n"
       "  DEFINE \"d\x01\" := x & \"a<b\" = \"c&d\";\n  INVAR < x;\n",
       true));
  // Both layouts are parsed, since blanks added for indentation must not get into the texts: the
  // comparisons below take an element's whole content.
  for (bool indent : {true, false}) {
    auto [rc, text] = dump(HRC_DUMP_FORMAT_XML, false, indent);
    ASSERT_EQ(rc, 0) << err();
    XmlDoc xml(text);
    ASSERT_NE(xml.doc, nullptr) << text;
    xmlNodePtr top = xmlDocGetRootElement(xml.doc);
    std::vector<xmlNodePtr> modules = kids(kids(top, "Modules")[0], "Module");
    ASSERT_EQ(modules.size(), 2u);
    // The quotes are part of the name and are written with it. Index 1 is the quoted module
    // although the model declares it first, because the walk starts at main.
    EXPECT_EQ(child_text(modules[1], "name"), "\"q<&>\"");
    xmlNodePtr inst = kids(kids(modules[0], "ModInstances")[0])[0];
    EXPECT_EQ(child_text(inst, "name"), "\"i&\"");
    EXPECT_EQ(child_text(inst, "type"), "\"q<&>\"");
    xmlNodePtr var = kids(kids(modules[1], "StateVars")[0])[0];
    EXPECT_EQ(child_text(var, "type"), "{\"a<b\", \"c&d\"}");
    xmlNodePtr def = kids(kids(modules[0], "Defines")[0])[0];
    // XML 1.0 has no way to write the control byte 1, not even as a character reference, so it
    // cannot be escaped. The three expected bytes are the UTF-8 form of U+FFFD, the replacement
    // character.
    EXPECT_EQ(child_text(def, "name"), "\"d\xEF\xBF\xBD\"");  // the control byte replaced
    xmlNodePtr error = kids(kids(kids(top, "CompilerInfo")[0], "SyntaxErrors")[0], "Error")[0];
    EXPECT_EQ(child_text(error, "token"), "<");
    EXPECT_EQ(child_text(error, "lineno"), "7");
    // No input_file option is set in this test, so the element is present with empty content.
    EXPECT_EQ(child_text(error, "filename"), "");
    // Looked up in the raw text, because after parsing the entity is already turned back into the
    // character.
    EXPECT_NE(text.find("<token>&lt;</token>"), std::string::npos);
  }
}

// ---- Errors, streams and depth ---------------------------------------------------

TEST_F(HrcDumpTest, ErrorsInsideADumpEndItWithResultOne)
{
  ASSERT_NO_FATAL_FAILURE(load("MODULE main\nVAR x : boolean;\n"));
  // A type the writers do not know (a process type) stops the dump.
  HrcNode_add_state_variable(root(), NodeMgr_cons(nodes, atom("p"), node(PROCESS, nullptr)));
  for (HrcDumpFormat format : {HRC_DUMP_FORMAT_SMV, HRC_DUMP_FORMAT_XML}) {
    auto [rc, text] = dump(format);
    // The dump catches the error itself and reports it as 1. An error passed on would leave
    // dump(), which does not run it under fails().
    EXPECT_EQ(rc, 1);
    EXPECT_NE(text.find("x"), std::string::npos);  // the partial text stays
  }
  // The message gives the node type as its number, here that of PROCESS.
  EXPECT_NE(err().find("Type 118 not supported by hrc emitter."), std::string::npos);

  HrcDumper_ptr d = HrcDumper_create(env, fw.capture_output());
  // Zeroed apart from the stage, so the base class is called with null fields below and must
  // accept them.
  HrcDumperInfo info{};
  info.stage = HRC_STAGE_BEGIN;
  // 30 lies outside the range of valid kinds, which ends at HRC_DUMPER_SNIPPET_LAST, and must be
  // refused with an error instead of being ignored.
  EXPECT_TRUE(fails([&] {
    HrcDumper_dump_snippet(d, static_cast<HrcDumperSnippet>(30), &info);
  }));
  EXPECT_NE(err().find("Unexpected node 30"), std::string::npos);
  // The base class accepts the valid kinds and writes nothing.
  for (int k = 0; k <= HRC_DUMPER_SNIPPET_LAST; ++k)
    HrcDumper_dump_snippet(d, static_cast<HrcDumperSnippet>(k), &info);
  HrcDumper_destroy(d);
  // Read after the dumper is gone: an empty text shows that neither the valid kinds nor the
  // refused one wrote anything.
  EXPECT_EQ(FrameworkEnv::read_file(fw.output()), "");
}

TEST_F(HrcDumpTest, TheOutputStreamIsNotClosedAndAMissingTreeIsNoModule)
{
  FILE *out = fw.capture_output();
  ASSERT_NE(out, nullptr);
  // Drops the hierarchy from the environment, so the dumps below find no tree.
  Hrc_quit(env);
  FILE *stream = StreamMgr_get_output_stream(streams);
  EXPECT_EQ(Hrc_dump_model(env, HRC_DUMP_FORMAT_XML, stream, false, true), 0);
  // Writing after the dump proves that the manager's own output stream was left open, unlike the
  // files passed in by dump(). The text must land right behind the XML.
  std::fputs("after", stream);  // still open
  // Without a tree the XML writer still gives its top element, with no Modules inside.
  EXPECT_EQ(FrameworkEnv::read_file(out),
            "<SmvHRC xmlns=\"" HRC_XML_NAMESPACE_URI "\"></SmvHRC>\nafter");
  EXPECT_EQ(Hrc_dump_model(env, HRC_DUMP_FORMAT_SMV, stream, false, true), 0);
  // Unchanged from the check above: with no tree the SMV writer adds nothing, not even a rule.
  EXPECT_EQ(FrameworkEnv::read_file(out),
            "<SmvHRC xmlns=\"" HRC_XML_NAMESPACE_URI "\"></SmvHRC>\nafter");
}

// A chain of distinct module types, each instantiating the next: the walk
// goes as deep as the chain without recursing.
TEST_F(HrcDumpTest, DeepHierarchiesAreDumpedWithoutRecursion)
{
  const int depth = 5000;
  HrcNode_ptr n = root();
  HrcNode_set_name(n, atom("main"));
  // Each node becomes the parent of the next, which makes a single chain. The names have to differ
  // because a module type is written once: with equal names the dump would shrink to a few
  // modules.
  for (int i = 0; i < depth; ++i) {
    HrcNode_ptr c = instance(n, ("M" + std::to_string(i)).c_str(), "m");
    HrcNode_add_state_variable(c, NodeMgr_cons(nodes, atom("x"), node(BOOLEAN, nullptr)));
    n = c;
  }
  std::string path = fresh_path();
  // Starts at -1 so that a thread that did not run is not taken for a successful dump.
  int rc = -1;
  // The helper's stack is 256 KiB, about 52 bytes for each of the 5000 levels, too little for a
  // function call per level.
  run_on_small_stack([&] {
    rc = Hrc_dump_model(env, HRC_DUMP_FORMAT_SMV, std::fopen(path.c_str(), "w"), false, false);
  });
  EXPECT_EQ(rc, 0);
  const std::string text = slurp(path);
  // The 5000 chained types and main itself.
  EXPECT_EQ(count(text, "MODULE "), depth + 1);
  // The newline in the searched text keeps M1 from matching M10 or M1000.
  EXPECT_LT(text.find("MODULE M1\n"), text.find("MODULE M4999\n"));
}

}  // namespace
}  // namespace qorvy_test
