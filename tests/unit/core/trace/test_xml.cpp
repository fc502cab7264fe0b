// The XML trace writer and reader: the exact lines of the format, round
// trips, every reader error, and documents that must not reach other
// files or grow without bound.
#include <libxml/parser.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/compile/symb_table/symb_table.h"
#include "core/trace/TraceOpt.h"
#include "core/trace/loaders/TraceXmlLoader.h"
#include "trace_fixture.h"

namespace qorvy_test {
namespace {

// Writes traces as XML, reads XML back as traces and compares bytes, values and error text. Each
// test has its own temporary file, through which both directions pass: a dump sends a registered
// trace through a plugin into the file, and a load parses whatever the file holds at that moment.
// Loaded traces belong to the fixture until a test disowns them for registration. The reader can
// be strict or lenient about unknown symbols and about values in the wrong section, and it returns
// null when it rejects a document.
class XmlTest : public TraceEnv {
 protected:
  void SetUp() override
  {
    TraceEnv::SetUp();
    // mkstemp replaces the X characters in place, so the name must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/qorvy_xml_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    // Only the reserved name is needed, since the writer and the reader each open the file by
    // path.
    close(fd);
    path = name;
  }
  void TearDown() override
  {
    // The result is ignored because a test may already have removed the file itself.
    std::remove(path.c_str());
    TraceEnv::TearDown();
  }

  void write_file(const std::string &text)
  {
    // Truncation drops what an earlier dump or text left behind. The stream closes at the end of
    // the function, so the bytes are in the file before a loader opens it.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
  }
  static std::string read_path(const std::string &p)
  {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // Writes trace index 0 with the plugin into the file; returns the text.
  std::string dump(int plugin, Trace_ptr t = nullptr)
  {
    FILE *file = std::fopen(path.c_str(), "w");
    TraceOpt_ptr opt = TraceOpt_create_from_env(env);
    TraceOpt_set_output_stream(opt, file);
    int index = 0;
    // With a trace given, it is registered first and its own index is used. With null, index 0
    // must already exist, which lets a test write the same trace again. A trace still held by the
    // fixture has to be disowned before it comes here.
    if (t != nullptr) index = TraceMgr_register_trace(mgr(), t);
    EXPECT_EQ(TraceMgr_execute_plugin(mgr(), opt, plugin, index), 0);
    TraceOpt_destroy(opt);
    // Closing flushes the buffered output, so this has to happen before the file is read back.
    std::fclose(file);
    return read_path(path);
  }

  Trace_ptr load(NodeList_ptr syms, bool undef_errors = true, bool section_errors = true)
  {
    // With undef_errors or section_errors set, the matching problem makes the load fail; when
    // cleared, it is a warning and reading goes on.
    TraceXmlLoader_ptr loader = TraceXmlLoader_create(path.c_str(), undef_errors, section_errors);
    Trace_ptr t = TraceLoader_load_trace(TRACE_LOADER(loader), table(), syms);
    TraceXmlLoader_destroy(loader);
    // A failed load gives null and leaves nothing to own. A test that later registers the trace
    // must call disown first.
    if (t != nullptr) owned.push_back(t);
    return t;
  }

  // Loads the text; the trace or null, and what the error stream got.
  Trace_ptr load_text(const std::string &text, NodeList_ptr syms, std::string *errors = nullptr,
                      bool undef_errors = true, bool section_errors = true)
  {
    write_file(text);
    // The error stream keeps growing across loads, so remembering its size lets the caller see
    // only what this load printed.
    const size_t before = err().size();
    Trace_ptr t = load(syms, undef_errors, section_errors);
    if (errors != nullptr) *errors = err().substr(before);
    return t;
  }

  static bool well_formed(const std::string &text)
  {
    // Network access and libxml2's own messages are turned off, so the result is the only signal.
    // A null document means the text is not well formed; no schema is checked.
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "written.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) return false;
    xmlFreeDoc(doc);
    return true;
  }

  // With default arguments this builds the same text as kCounterXml. The extra text goes inside
  // the state element of step 1, after the value of x, and must bring its own tabs and line
  // breaks.
  std::string counter_document(const std::string &extra_state_1 = "", const std::string &loops = "1")
  {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<counter-example type=\"0\" desc=\"hand written\" >\n";
    const int xs[] = {0, 1, 2, 3, 0};
    for (int k = 0; k < 5; ++k) {
      text += "\t<node>\n\t\t<state id=\"" + std::to_string(k + 1) + "\">\n";
      text += "\t\t\t<value variable=\"x\">" + std::to_string(xs[k]) + "</value>\n";
      if (k == 0) text += extra_state_1;
      text += "\t\t</state>\n\t</node>\n";
    }
    text += "\t<loops> " + loops + " </loops>\n</counter-example>\n";
    return text;
  }

  std::string path;
};

// Reference text compared byte for byte, so tabs, line ends and the blank before the closing
// bracket of the root tag all count. x runs 0, 1, 2, 3, 0 and the loop goes back to step 1.
const char *const kCounterXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<counter-example type=\"0\" desc=\"hand written\" >\n"
    "\t<node>\n"
    "\t\t<state id=\"1\">\n"
    "\t\t\t<value variable=\"x\">0</value>\n"
    "\t\t</state>\n"
    "\t</node>\n"
    "\t<node>\n"
    "\t\t<state id=\"2\">\n"
    "\t\t\t<value variable=\"x\">1</value>\n"
    "\t\t</state>\n"
    "\t</node>\n"
    "\t<node>\n"
    "\t\t<state id=\"3\">\n"
    "\t\t\t<value variable=\"x\">2</value>\n"
    "\t\t</state>\n"
    "\t</node>\n"
    "\t<node>\n"
    "\t\t<state id=\"4\">\n"
    "\t\t\t<value variable=\"x\">3</value>\n"
    "\t\t</state>\n"
    "\t</node>\n"
    "\t<node>\n"
    "\t\t<state id=\"5\">\n"
    "\t\t\t<value variable=\"x\">0</value>\n"
    "\t\t</state>\n"
    "\t</node>\n"
    "\t<loops> 1 </loops>\n"
    "</counter-example>\n";

TEST_F(XmlTest, TheCounterReadsAndWritesTheSameBytes)
{
  node_ptr x = range("x", 0, 3);
  NodeList_ptr syms = symbols({x});
  Trace_ptr t = load_text(kCounterXml, syms);
  ASSERT_NE(t, nullptr) << err();
  // Length counts transitions, not states: five states give 4.
  EXPECT_EQ(Trace_get_length(t), 4u);
  EXPECT_EQ(Trace_get_type(t), TRACE_TYPE_CNTEXAMPLE);
  EXPECT_STREQ(Trace_get_desc(t), "hand written");
  EXPECT_TRUE(Trace_is_frozen(t));
  EXPECT_TRUE(Trace_step_is_loopback(t, Trace_first_iter(t)));
  EXPECT_FALSE(Trace_step_is_loopback(t, Trace_ith_iter(t, 2)));
  EXPECT_EQ(Trace_step_get_value(t, Trace_ith_iter(t, 4), x), num(3));
  // The dump below registers the trace with the manager, so the fixture must give it up first.
  disown(t);
  EXPECT_EQ(dump(4, t), kCounterXml);
  // The embedded form has no declaration line.
  const std::string embedded = dump(6);
  EXPECT_EQ(embedded, std::string(kCounterXml).substr(std::strlen("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")));
}

TEST_F(XmlTest, RoundTripOfInputsDefinesSetsAndQuotedText)
{
  node_ptr a = range("a", 0, 3);
  node_ptr i = input("i");
  node_ptr f = frozen("f");
  node_ptr da = define("da", node(PLUS, atom("a"), num(1)));
  node_ptr dsi = define("dsi", node(AND, node(EQUAL, atom("a"), num(1)), atom("i")));
  NodeList_ptr syms = symbols({f, a, i, da, dsi});
  Trace_ptr t = Trace_create(table(), "a \"quoted\" <desc> & 'more'", TRACE_TYPE_SIMULATION, syms, false);
  // Null leaves a symbol unassigned at that step. The frozen f gets its value once, at step 1, and
  // the input i starts at step 2 because it belongs to the transition into a step.
  fill(t, {f, a, i}, {{T(), num(1), nullptr}, {nullptr, num(2), T()}, {nullptr, ExprMgr_union(exprs, num(1), num(2)), F()}});
  const std::string text = dump(4, t);
  EXPECT_TRUE(well_formed(text)) << text;
  // The five characters special to XML must be written as entities inside the attribute, or the
  // text would not parse back to the same description.
  EXPECT_NE(text.find("desc=\"a &quot;quoted&quot; &lt;desc&gt; &amp; &apos;more&apos;\""),
            std::string::npos)
      << text;
  // A set is written as its members with commas, and the blank after the comma as a character
  // reference. The word union must not appear anywhere in the text.
  EXPECT_NE(text.find("<value variable=\"a\">1,&#032;2</value>"), std::string::npos) << text;
  // At step 2 dsi reads a = 1 from step 1 and i = TRUE from step 2, hence TRUE. The test never
  // evaluates the defines itself, so they have been filled by the time the text is written.
  EXPECT_NE(text.find("\t\t<combinatorial id=\"2\">\n\t\t\t<value variable=\"dsi\">TRUE</value>"),
            std::string::npos)
      << text;
  Trace_ptr back = load(syms);
  ASSERT_NE(back, nullptr) << err();
  EXPECT_STREQ(Trace_get_desc(back), "a \"quoted\" <desc> & 'more'");
  EXPECT_EQ(Trace_get_type(back), TRACE_TYPE_SIMULATION);
  EXPECT_TRUE(Trace_equals(t, back));
  EXPECT_EQ(Trace_step_get_value(back, Trace_ith_iter(back, 3), a), ExprMgr_union(exprs, num(1), num(2)));
  EXPECT_EQ(Trace_step_get_value(back, Trace_ith_iter(back, 2), dsi), T());
  // A define over a set of values has no value.
  EXPECT_EQ(Trace_step_get_value(back, Trace_ith_iter(back, 3), da), nullptr);
  EXPECT_EQ(text.find("union"), std::string::npos) << text;
  // Writing index 0 a second time must give text of the same size: the first dump and the load in
  // between add nothing to the trace.
  EXPECT_EQ(dump(4, nullptr).size(), text.size());
}

TEST_F(XmlTest, ReaderErrors)
{
  node_ptr x = range("x", 0, 3);
  NodeList_ptr syms = symbols({x});
  const std::string doc = counter_document();
  // Each document must be rejected with its message somewhere in the error text. An empty message
  // matches anything, so the row with the broken expression "0 +" only requires a null trace.
  // Times may not go backwards, as in 2 then 1, and must be numbers below a limit that 1000000000
  // exceeds. Any document type declaration is refused as such, whether its entities are nested
  // (&c; would grow to 1000 characters) or name another file.
  const struct {
    std::string text;
    const char *message;
  } rows[] = {
      {"<counter-example type=\"0\" desc=\"d\"><node><stat id=\"1\"></stat></node></counter-example>",
       "Invalid TAG : <stat> Encountered in XML File\n"},
      {"<counter-example type=\"0\" desc=\"d\"><co/></counter-example>", "Invalid TAG : <co> Encountered in XML File\n"},
      {"<counter-example type=\"0\"><node><state id=\"2\"></state></node><node><state id=\"1\"></state></node>"
       "</counter-example>",
       "Invalid time : <1> detected in XML File\n"},
      {"<counter-example type=\"7\" desc=\"d\"></counter-example>", "Invalid trace type : <7> detected in XML File\n"},
      {"<counter-example type=\"0\"><node><state id=\"1000000000\"></state></node></counter-example>",
       "Invalid time : <1000000000> detected in XML File\n"},
      {"<counter-example type=\"0\"><node><state id=\"two\"></state></node></counter-example>",
       "Invalid time : <two> detected in XML File\n"},
      {"<counter-example type=\"0\"><node><state id=\"1\"><value variable=\"x\">0 +</value></state></node>"
       "</counter-example>",
       ""},
      {"<counter-example type=\"0\"><node>", "At line"},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE counter-example [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n<counter-example type=\"0\" desc=\"&c;\"></counter-example>",
       "Document type declarations are not allowed in XML trace files\n"},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE counter-example [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>\n"
       "<counter-example type=\"0\" desc=\"&ext;\"></counter-example>",
       "Document type declarations are not allowed in XML trace files\n"},
      {"<counter-example type=\"0\" desc=\"&ext;\"></counter-example>", "At line"},
  };
  for (const auto &r : rows) {
    std::string errors;
    EXPECT_EQ(load_text(r.text, syms, &errors), nullptr) << r.text;
    EXPECT_NE(errors.find(r.message), std::string::npos) << r.text << "\n" << errors;
    // Entries in a passwd file usually start with "root:", so its absence shows that the content
    // of the file named by the entity was not echoed in a message.
    EXPECT_EQ(errors.find("root:"), std::string::npos) << errors;
  }
  // Loading never registers a trace, and failed loads leave the manager empty as well.
  EXPECT_EQ(TraceMgr_get_size(mgr()), 0);
}

TEST_F(XmlTest, UndefinedSymbolsAreErrorsOrWarnings)
{
  node_ptr x = range("x", 0, 3);
  NodeList_ptr syms = symbols({x});
  // y is given twice in the same state to check that the message comes once for the symbol, not
  // once for each use.
  const std::string doc = counter_document("\t\t\t<value variable=\"y\">1</value>\n\t\t\t<value variable=\"y\">2</value>\n");
  std::string errors;
  EXPECT_EQ(load_text(doc, syms, &errors), nullptr);
  EXPECT_EQ(errors, "Error: undefined symbol 'y' is in section state (time 1).\n(Each symbol is reported only once)\n\n");
  // The same document loads when undefined symbols are only warned about: the text differs just in
  // its first word, y is dropped and the five states remain.
  Trace_ptr t = load_text(doc, syms, &errors, false);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(errors, "Warning: undefined symbol 'y' is in section state (time 1).\n(Each symbol is reported only once)\n\n");
  EXPECT_EQ(Trace_get_length(t), 4u);
}

TEST_F(XmlTest, MisplacedValuesAreErrorsOrMovedWhereTheyBelong)
{
  node_ptr x = range("x", 0, 3);
  node_ptr i = input("i");
  NodeList_ptr syms = symbols({x, i});
  // i, an input, sits in the state of step 1, and x, a state variable, sits in the input of step
  // 2, so both kinds of misplacement occur in one document.
  const std::string doc =
      "<counter-example type=\"1\" desc=\"d\">\n"
      "<node><state id=\"1\"><value variable=\"x\">0</value><value variable=\"i\">TRUE</value></state></node>\n"
      "<node><input id=\"2\"><value variable=\"x\">3</value></input><state id=\"2\"><value variable=\"x\">1</value>"
      "</state></node>\n"
      "<loops> </loops></counter-example>\n";
  std::string errors;
  EXPECT_EQ(load_text(doc, syms, &errors), nullptr);
  // In strict mode the first misplaced value ends the load, so the later one for x is not
  // reported.
  EXPECT_EQ(errors, "Error: input variable 'i' is in section state (time 1).\n(Each symbol is reported only once)\n\n");
  // The last argument makes misplaced values warnings. Reading then continues to the end and both
  // are reported.
  Trace_ptr t = load_text(doc, syms, &errors, true, false);
  ASSERT_NE(t, nullptr) << errors;
  EXPECT_NE(errors.find("Warning: input variable 'i' is in section state (time 1).\n"), std::string::npos);
  EXPECT_NE(errors.find("Warning: state variable 'x' is in section input (time 2).\n"), std::string::npos);
  // The input found in the state of step 1 goes to step 2; the state value
  // found in the input of step 2 goes to step 1 (after step 1's own value,
  // which it replaces); step 2 keeps its own state value.
  EXPECT_EQ(Trace_step_get_value(t, Trace_ith_iter(t, 2), i), T());
  EXPECT_EQ(Trace_step_get_value(t, Trace_ith_iter(t, 1), x), num(3));
  EXPECT_EQ(Trace_step_get_value(t, Trace_ith_iter(t, 2), x), num(1));
}

TEST_F(XmlTest, GapsSetsLongTextAndLoopsBeyondTheEnd)
{
  node_ptr x = range("x", 0, 3);
  NodeList_ptr syms = symbols({x});
  // Spaces written as references come back as spaces; a comma makes a set.
  std::string padding(40000, ' ');
  // State 2 is left out, and of the loop entries only 2 can apply: 9 lies beyond the last step and
  // x is not a number. Neither makes the load fail.
  const std::string doc = "<counter-example type=\"0\" desc=\"d\">\n"
                          "<node><state id=\"1\"><value variable=\"x\">1,&#032;2" + padding + "</value></state></node>\n"
                          "<node><state id=\"3\"><value variable=\"x\">3</value></state></node>\n"
                          "<loops> 9 ,2, x </loops></counter-example>\n";
  std::string errors;
  Trace_ptr t = load_text(doc, syms, &errors);
  ASSERT_NE(t, nullptr) << errors;
  // The gap is filled with an empty step, so ids 1 and 3 give three steps and length 2, with x
  // unassigned at step 2.
  EXPECT_EQ(Trace_get_length(t), 2u);
  EXPECT_EQ(Trace_step_get_value(t, Trace_first_iter(t), x), ExprMgr_union(exprs, num(1), num(2)));
  EXPECT_EQ(Trace_step_get_value(t, Trace_ith_iter(t, 2), x), nullptr);
  EXPECT_TRUE(Trace_step_is_loopback(t, Trace_ith_iter(t, 2)));
}

// Integer- and word-indexed array variables belong to the language (a
// bounded array does not: its elements do); a value of writes over a
// constant array goes out and comes back as one value, its commas inside
// parentheses, while a comma outside them still makes a set.
TEST_F(XmlTest, ArrayValuesRoundTripAsOneValue)
{
  node_ptr m = var("m");
  // The layer declares m as an integer-indexed array of integers, so the whole array is one trace
  // variable with one value per step.
  SymbLayer_declare_state_var(model, m, SymbTablePkg_intarray_type(env, SymbTablePkg_integer_type(env)));
  node_ptr x = range("x", 0, 3);
  NodeList_ptr syms = symbols({m, x});
  Trace_ptr t = Trace_create(table(), "arrays", TRACE_TYPE_CNTEXAMPLE, syms, false);
  ASSERT_TRUE(Trace_symbol_in_language(t, m));
  node_ptr base = node(CONSTARRAY, node(TYPEOF, m), num(0));
  // A write holds the array on the left and the pair of index and value on the right: v1 stores 2
  // at index 1 over an array of zeros, and v2 adds 4 at index 3. In the text this pair is
  // flattened into three arguments.
  node_ptr v1 = node(WAWRITE, base, node(WAWRITE, num(1), num(2)));
  node_ptr v2 = node(WAWRITE, v1, node(WAWRITE, num(3), num(4)));
  // Step 2 holds an array value and a set together, so the reader must tell commas inside
  // parentheses from a comma between set members in the same document.
  fill(t, {m, x}, {{v1, num(1)}, {v2, ExprMgr_union(exprs, num(1), num(2))}});
  const std::string text = dump(4, t);
  EXPECT_NE(text.find("<value variable=\"m\">WRITE(CONSTARRAY(typeof(m),&#032;0),&#032;1,&#032;2)</value>"),
            std::string::npos)
      << text;
  Trace_ptr back = load(syms);
  ASSERT_NE(back, nullptr) << err();
  EXPECT_EQ(Trace_step_get_value(back, Trace_first_iter(back), m), v1);
  EXPECT_EQ(Trace_step_get_value(back, Trace_ith_iter(back, 2), m), v2);
  EXPECT_EQ(Trace_step_get_value(back, Trace_ith_iter(back, 2), x), ExprMgr_union(exprs, num(1), num(2)));
  EXPECT_TRUE(Trace_equals(t, back));
}

TEST_F(XmlTest, AnUnopenableFileIsReported)
{
  node_ptr x = range("x", 0, 3);
  std::remove(path.c_str());
  const size_t before = err().size();
  // load is called directly because load_text would create the file again. The null result has to
  // come with a message naming the path.
  EXPECT_EQ(load(symbols({x})), nullptr);
  EXPECT_NE(err().substr(before).find("Error: cannot open file \"" + path + "\" for reading"), std::string::npos);
}

}  // namespace
}  // namespace qorvy_test
