// The contract add-on's XML and empty trace plugins: the XML form read
// back by libxml2 equals the text explainer's all-values output of the
// same trace.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <map>
#include <string>
#include <vector>

#include "../../../core/trace/trace_fixture.h"
#include "addons/kesto/trace_plugin/TraceEmpty.h"
#include "addons/kesto/trace_plugin/TraceKesto.h"
#include "addons/kesto/trace_plugin/TraceKestoData.h"
#include "addons/kesto/trace_plugin/TraceKestoXml.h"
#include "addons/virelda/hreltl/hreltl.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"

namespace qorvy_test {
namespace {

using Values = std::map<std::string, std::string>;

// One state of a trace as a reader sees it.
struct State {
  std::string id;
  // Set on the state the loop goes back to, not on the last state of the trace.
  bool loop = false;
  Values events, ports;
  bool operator==(const State &o) const
  {
    return id == o.id && loop == o.loop && events == o.events && ports == o.ports;
  }
};
// Both readers fill this one shape, so the two output forms can be compared field by field. The id
// comes from the parameters header in the text but from the root element in the XML.
struct Read {
  std::string description, type, id;
  Values params;
  std::vector<State> states;
};

// Without this an indented header would fail the matches at position 0 in read_text.
std::string trim(const std::string &s)
{
  const size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  // For " a = 1 " b is 1 and e is 5, which gives the five characters "a = 1". A blank line has no
  // b and gives an empty string.
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The all-values explainer's text.
Read read_text(const std::string &text)
{
  Read r;
  // The map that takes the assignment lines of the current section. It is null until the first
  // section header, so assignment-like lines before that are skipped.
  Values *section = nullptr;
  // The events of a transition are printed before the state it leads to, so they wait here until
  // the header of that state is read.
  Values pending_events;
  bool loop = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    // The state number of a header: "-> State Ports: 1.2 <-" gives "2", the text between the first
    // dot and the arrow. The XML id is this bare number, so the trace number in front has to go.
    auto id_of = [&] {
      const size_t d = line.find('.'), e = line.find(" <-");
      return line.substr(d + 1, e - d - 1);
    };
    // The numbers cut off are the lengths of the matched prefixes: 19, 12 and, for the parameters
    // header, 15.
    if (line.rfind("Trace Description: ", 0) == 0) r.description = line.substr(19);
    else if (line.rfind("Trace Type: ", 0) == 0) r.type = line.substr(12);
    else if (line.rfind("-> Parameters: ", 0) == 0) {
      r.id = line.substr(15, line.find(" <-") - 15);
      section = &r.params;
    } else if (line == "-- Loop starts here") loop = true;
    else if (line.rfind("-> Transition Events: ", 0) == 0) {
      pending_events.clear();
      section = &pending_events;
    } else if (line.rfind("-> State Ports: ", 0) == 0) {
      State s;
      s.id = id_of();
      s.loop = loop;
      // The marker line comes before the state it belongs to; clearing the flag here keeps it off
      // the states that follow.
      loop = false;
      s.events = pending_events;
      // A state printed without an events header must not inherit the events of the state before
      // it.
      pending_events.clear();
      r.states.push_back(s);
      // push_back may move the states already stored, so the pointer is taken from the new last
      // element after it. It is set again before it is used for another state.
      section = &r.states.back().ports;
    } else if (section != nullptr && line.find(" = ") != std::string::npos) {
      // The split is at the first " = ", so a value that itself contains " = " stays whole.
      const size_t eq = line.find(" = ");
      (*section)[line.substr(0, eq)] = line.substr(eq + 3);
    }
  }
  return r;
}

std::string prop(xmlNodePtr n, const char *name)
{
  xmlChar *v = xmlGetProp(n, BAD_CAST name);
  std::string s = v != nullptr ? (const char *)v : "<none>";
  // xmlGetProp returns an allocated copy, which is released once s has taken its text.
  xmlFree(v);
  return s;
}

std::vector<xmlNodePtr> children(xmlNodePtr n, const char *name)
{
  std::vector<xmlNodePtr> r;
  // This goes along the direct children and does not descend, so the sections of a state are not
  // mistaken for sections of the trace. Text nodes, such as indentation, fail the type test.
  for (xmlNodePtr c = n->children; c != nullptr; c = c->next)
    if (c->type == XML_ELEMENT_NODE && std::string((const char *)c->name) == name) r.push_back(c);
  return r;
}

Values assignments(xmlNodePtr section)
{
  Values v;
  // A variable listed twice keeps its last value, the same as in read_text.
  for (xmlNodePtr a : children(section, "Assignment")) v[prop(a, "variable")] = prop(a, "value");
  return v;
}

// The XML form; sections the text explainer does not print as headers
// (an empty parameters section) are absent either way.
Read read_xml(const std::string &doc, std::vector<std::string> *problems)
{
  Read r;
  xmlDocPtr d = xmlReadMemory(doc.data(), (int)doc.size(), "trace.xml", nullptr, XML_PARSE_NONET);
  if (d == nullptr) {
    // The whole document goes into the problem text, and the caller gets an empty Read.
    problems->push_back("not well-formed: " + doc);
    return r;
  }
  xmlNodePtr trace = xmlDocGetRootElement(d);
  r.description = prop(trace, "description");
  r.type = prop(trace, "type");
  r.id = prop(trace, "id");
  for (xmlNodePtr sec : children(trace, "Section")) {
    // An unexpected section is reported but still read, so the comparison of the parameters goes
    // on.
    if (prop(sec, "name") != "Parameters") problems->push_back("trace section " + prop(sec, "name"));
    r.params = assignments(sec);
  }
  for (xmlNodePtr st : children(trace, "State")) {
    State s;
    s.id = prop(st, "id");
    s.loop = prop(st, "startLoop") == "true";
    int ports = 0;
    for (xmlNodePtr sec : children(st, "Section")) {
      const std::string name = prop(sec, "name");
      if (name == "State Ports") {
        ++ports;
        s.ports = assignments(sec);
      } else if (name == "Transition Events") {
        // The state is appended after its sections are read, so r.states is still empty during the
        // first one. Events there would belong to a transition without a source state.
        if (r.states.empty()) problems->push_back("events into the first state");
        s.events = assignments(sec);
      } else {
        problems->push_back("section " + name);
      }
    }
    // This also holds for a state without ports: its section must be there, if empty.
    if (ports != 1) problems->push_back("state " + s.id + " has " + std::to_string(ports) + " port sections");
    r.states.push_back(s);
  }
  // The strings were copied out, so the returned Read does not depend on the document.
  xmlFreeDoc(d);
  return r;
}

// Registers the XML, text and empty plugins with one trace manager, so that a test can print the
// same trace through any of them by its index.
class KestoTracePluginTest : public TraceEnv {
 protected:
  void SetUp() override
  {
    TraceEnv::SetUp();
    // The pointer is kept beside the index because the writer is set on the plugin object itself.
    xml = TraceKestoXml_create();
    xml_index = TraceMgr_register_plugin(mgr(), TRACE_PLUGIN(xml));
    text_index = TraceMgr_register_plugin(mgr(), TRACE_PLUGIN(TraceKesto_create(false)));
    empty_index = TraceMgr_register_plugin(mgr(), TRACE_PLUGIN(TraceEmpty_create()));
  }
  // With from and to both 0 the whole trace is shown; 2 and 3 show states 2 and 3, both ends
  // included.
  std::string show(int plugin, int from = 0, int to = 0)
  {
    TraceOpt_ptr opt = TraceOpt_create_from_env(env);
    // out() holds the output of earlier calls too, so the return value is cut to what this call
    // added.
    const size_t before = out().size();
    EXPECT_EQ(TraceMgr_show_traces(mgr(), plugin, false, 1, opt, TraceMgr_get_size(mgr()), from, to), 0);
    TraceOpt_destroy(opt);
    StreamMgr_reset_indent_size(streams);
    return out().substr(before);
  }
  // The XML of trace 1 through a memory writer lent to the plugin.
  std::string show_xml(int from = 0, int to = 0)
  {
    xmlBufferPtr buf = xmlBufferCreate();
    xmlTextWriterPtr w = xmlNewTextWriterMemory(buf, 0);
    TraceKestoXml_set_writer(xml, w);
    const std::string printed = show(xml_index, from, to);
    // The writer is taken back before it is freed, so that a later show() of the XML plugin cannot
    // reach a dead writer.
    TraceKestoXml_set_writer(xml, nullptr);
    // Ending the document closes the elements still open, and freeing the writer flushes the rest
    // into buf. The content is therefore read after both, and the buffer is freed last, once doc
    // holds a copy.
    xmlTextWriterEndDocument(w);
    xmlFreeTextWriter(w);
    std::string doc((const char *)xmlBufferContent(buf));
    xmlBufferFree(buf);
    // Nothing of it goes to the output stream, only the trace header.
    EXPECT_EQ(printed.find("Assignment"), std::string::npos) << printed;
    return doc;
  }
  // The text output is the reference here, and the XML has to agree with it for the same range of
  // states.
  void compare(int from = 0, int to = 0)
  {
    const Read t = read_text(show(text_index, from, to));
    std::vector<std::string> problems;
    const Read x = read_xml(show_xml(from, to), &problems);
    // The message is evaluated just when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(x.description, t.description);
    EXPECT_EQ(x.type, t.type);
    // The text gives an id only in its parameters header; without one there is nothing to compare
    // with.
    if (!t.id.empty()) {
      EXPECT_EQ(x.id, t.id);
    }
    EXPECT_EQ(x.params, t.params);
    // This stops the test before the loop below could index past the shorter list.
    ASSERT_EQ(x.states.size(), t.states.size());
    for (size_t k = 0; k < t.states.size(); ++k) EXPECT_TRUE(x.states[k] == t.states[k]) << "state " << k;
    // Two empty results would be equal, so an empty trace must not pass as agreement.
    ASSERT_FALSE(t.states.empty());
  }
  TraceKestoXml_ptr xml = nullptr;
  int xml_index = -1, text_index = -1, empty_index = -1;
};

TEST_F(KestoTracePluginTest, XmlEqualsTheTextOfATraceWithInputsAndParameters)
{
  node_ptr a = range("a", 0, 3), i = input("i"), j = input("j"), f = frozen("f");
  Trace_ptr t = make({a, i, j, f}, true, TRACE_TYPE_CNTEXAMPLE, "with inputs");
  // One row for each state, with the values in the order of the symbols. The inputs have no value
  // in row 1, since no transition leads into the first state, and the frozen f is given once.
  fill(t, {a, i, j, f},
       {{num(0), nullptr, nullptr, T()}, {num(1), T(), F(), nullptr}, {num(2), F(), F(), nullptr}, {num(1), T(), T(), nullptr}});
  Trace_freeze(t);
  // The loop goes back to the second state. Rows 2 and 4 both have a = 1, so the last state
  // repeats the loop's target.
  Trace_step_force_loopback(t, TraceIter_get_next(Trace_first_iter(t)));
  disown(t);
  TraceMgr_register_trace(mgr(), t);
  compare();
  // Every value at every state; inputs never among the ports.
  std::vector<std::string> problems;
  const Read x = read_xml(show_xml(), &problems);
  ASSERT_EQ(x.states.size(), 4u);
  EXPECT_TRUE(x.states[0].events.empty());
  for (const State &s : x.states) {
    EXPECT_EQ(s.ports.count("a"), 1u);
    EXPECT_EQ(s.ports.count("i") + s.ports.count("j"), 0u);
  }
  EXPECT_EQ(x.states[3].events, (Values{{"i", "TRUE"}, {"j", "TRUE"}}));
  EXPECT_TRUE(x.states[1].loop);
  EXPECT_FALSE(x.states[0].loop || x.states[2].loop || x.states[3].loop);
  EXPECT_EQ(x.params, (Values{{"f", "TRUE"}}));
}

TEST_F(KestoTracePluginTest, XmlOfAStepRangeAndOfAStateOnlyTrace)
{
  node_ptr a = range("a", 0, 3), b = boolean("b");
  Trace_ptr t = make({a, b}, true, TRACE_TYPE_SIMULATION, "states only");
  fill(t, {a, b}, {{num(3), F()}, {num(2), T()}, {num(1), F()}});
  disown(t);
  TraceMgr_register_trace(mgr(), t);
  compare();
  // Rows 2 and 3 are shown, so a is 2 and then 1. The ids stay those of the full trace: the first
  // state read has id "2".
  compare(2, 3);
  std::vector<std::string> problems;
  const Read x = read_xml(show_xml(2, 3), &problems);
  ASSERT_EQ(x.states.size(), 2u);
  EXPECT_EQ(x.states[0].id, "2");
  EXPECT_EQ(x.states[1].ports, (Values{{"a", "1"}, {"b", "FALSE"}}));
}

// In hybrid time the symbols a check adds to its problem (time, steps) are
// no ports; the data captured at the first print stays with the trace.
TEST_F(KestoTracePluginTest, HybridTimeShowsOnlyTheModelSymbolsOfTheCheckedProblem)
{
  node_ptr a = range("a", 0, 3), tp = boolean("tp"), i = input("i"), dt = input("dt");
  Trace_ptr t = make({a, tp, i, dt}, true, TRACE_TYPE_CNTEXAMPLE, "hybrid");
  fill(t, {a, tp, i, dt}, {{num(0), T(), nullptr, nullptr}, {num(1), F(), T(), F()}});
  disown(t);
  TraceMgr_register_trace(mgr(), t);
  // No table (no contract add-on): every symbol is shown.
  std::string all = show(text_index);
  for (const char *s : {"a = 1", "tp = FALSE", "i = TRUE", "dt = FALSE"})
    EXPECT_NE(all.find(s), std::string::npos) << s << "\n" << all;

  TraceKestoData_reset_table(env);
  Hreltl_ptr h = Hreltl_create(env);
  // Even a, whose range is 0..3, is entered with this type. What decides below is which symbols
  // are marked as model symbols.
  node_ptr boolean_type = NodeMgr_find_node(nodes, BOOLEAN, nullptr, nullptr);
  for (node_ptr s : {a, tp}) Hreltl_add_state_var(h, s, boolean_type);
  for (node_ptr s : {i, dt}) Hreltl_add_input_var(h, s, boolean_type);
  // tp and dt are entered as variables but not marked, so they stand for what a check adds and
  // must vanish from the output.
  for (node_ptr s : {a, i}) Hreltl_set_symbol_as_model_symbol(h, s);
  TamrixEnv_set_value(env, "ehreltlduringchecksatisfiability", h);
  auto only_ports = [&](const std::string &text) {
    for (const char *s : {"a = 1", "i = TRUE"}) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    for (const char *s : {"tp =", "dt ="}) EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
  };
  only_ports(show(text_index));
  std::vector<std::string> problems;
  const Read x = read_xml(show_xml(), &problems);
  ASSERT_EQ(x.states.size(), 2u);
  EXPECT_EQ(x.states[1].ports, (Values{{"a", "1"}}));
  EXPECT_EQ(x.states[1].events, (Values{{"i", "TRUE"}}));
  // The entry is removed before the object is destroyed, so that the environment does not keep a
  // dangling pointer for the print that follows.
  TamrixEnv_remove_value(env, "ehreltlduringchecksatisfiability");
  Hreltl_destroy(h);
  // The check is over; printed again, the trace is classified as before.
  only_ports(show(text_index));
  TraceKestoData_release_table(env);
}

// An event kept as a state variable (classified by its HRELTL type) is a
// transition event of the XML form, never a state port; the explainer
// leaves it out of the ports too. Every state after the first has its
// transition section, also one with no input value.
TEST_F(KestoTracePluginTest, EventStateVariablesAreTransitionEventsOfTheXml)
{
  node_ptr a = range("a", 0, 3), ev = boolean("ev"), i = input("i");
  Trace_ptr t = make({a, ev, i}, true, TRACE_TYPE_CNTEXAMPLE, "events");
  fill(t, {a, ev, i}, {{num(0), F(), nullptr}, {num(1), T(), T()}, {num(2), F(), nullptr}, {num(3), T(), F()}});
  disown(t);
  TraceMgr_register_trace(mgr(), t);

  TraceKestoData_reset_table(env);
  node_ptr boolean_type = NodeMgr_find_node(nodes, BOOLEAN, nullptr, nullptr);
  // The two tables disagree on ev: built gives it the event type, while checked has it as a plain
  // boolean. The event classification can therefore come only from built, and checked supplies the
  // model symbols.
  Hreltl_ptr built = Hreltl_create(env), checked = Hreltl_create(env);
  Hreltl_add_state_var(built, a, boolean_type);
  Hreltl_add_state_var(built, ev, Hreltl_find_event_type(env));
  Hreltl_add_input_var(built, i, boolean_type);
  for (node_ptr s : {a, ev}) Hreltl_add_state_var(checked, s, boolean_type);
  Hreltl_add_input_var(checked, i, boolean_type);
  for (node_ptr s : {a, ev, i}) Hreltl_set_symbol_as_model_symbol(checked, s);
  TamrixEnv_set_value(env, "ekestocurrenthreltl", built);
  TamrixEnv_set_value(env, "ehreltlduringchecksatisfiability", checked);

  std::vector<std::string> problems;
  const Read x = read_xml(show_xml(), &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  // ev is reported with the transition into the state that holds it: row 2 has ev true, so state 2
  // gets it. Its value in row 1 has no transition and appears nowhere.
  const std::vector<Values> events = {{}, {{"ev", "TRUE"}, {"i", "TRUE"}}, {{"ev", "FALSE"}}, {{"ev", "TRUE"}, {"i", "FALSE"}}};
  ASSERT_EQ(x.states.size(), events.size());
  for (size_t k = 0; k < events.size(); ++k) {
    EXPECT_EQ(x.states[k].events, events[k]) << "state " << k + 1;
    // The rows give a the values 0 to 3 in order, so the port value equals the index k.
    EXPECT_EQ(x.states[k].ports, (Values{{"a", std::to_string(k)}})) << "state " << k + 1;
  }
  // A transition section in every state after the first, even state 3
  // whose transition has no input value.
  const std::string doc = show_xml();
  // Counted in the raw document because read_xml cannot tell an empty section from a missing one.
  // Four states must give three sections.
  size_t sections = 0;
  for (size_t at = doc.find("\"Transition Events\""); at != std::string::npos;
       at = doc.find("\"Transition Events\"", at + 1))
    ++sections;
  EXPECT_EQ(sections, events.size() - 1) << doc;

  const Read text = read_text(show(text_index));
  ASSERT_EQ(text.states.size(), events.size());
  for (size_t k = 0; k < events.size(); ++k) {
    // The text form drops ev altogether: it is neither a port here nor an event in the next check.
    EXPECT_EQ(text.states[k].ports, (Values{{"a", std::to_string(k)}})) << "state " << k + 1;
    EXPECT_EQ(text.states[k].events.count("ev"), 0u) << "state " << k + 1;
  }
  EXPECT_EQ(text.states[1].events, (Values{{"i", "TRUE"}}));
  TamrixEnv_remove_value(env, "ehreltlduringchecksatisfiability");
  TamrixEnv_remove_value(env, "ekestocurrenthreltl");
  Hreltl_destroy(checked);
  Hreltl_destroy(built);
  TraceKestoData_release_table(env);
}

// The defines the trace holds are printed in their groups whatever the
// defines option says (it only decides which are evaluated): an input
// define and a define over next values among the transition events, a
// state define among the ports.
TEST_F(KestoTracePluginTest, StoredDefinesAreInTheirGroupsWithTheDefinesOptionOff)
{
  node_ptr a = range("a", 0, 3), i = input("i");
  node_ptr ni = define("ni", NodeMgr_find_node(nodes, NOT, i, nullptr));
  // na reads the value of a after the step: from row 1 to row 2 a goes from 0 to 1, so na is 1 on
  // that transition.
  node_ptr na = define("na", NodeMgr_find_node(nodes, NEXT, a, nullptr));
  node_ptr sa = define("sa", NodeMgr_find_node(nodes, EQUAL, a, num(1)));
  Trace_ptr t = make({a, i, ni, na, sa}, true, TRACE_TYPE_CNTEXAMPLE, "defines");
  // ni and na have no value in row 1, since both need a transition. sa depends on the state alone,
  // so it is false at a = 0 and true at a = 1.
  fill(t, {a, i, ni, na, sa}, {{num(0), nullptr, nullptr, nullptr, F()}, {num(1), T(), F(), num(1), T()}});
  disown(t);
  TraceMgr_register_trace(mgr(), t);
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  ASSERT_TRUE(unset_show_defines_in_traces(opts));
  // One expected map serves both output forms, so they have to group the defines alike.
  const Values events{{"i", "TRUE"}, {"na", "1"}, {"ni", "FALSE"}};
  std::vector<std::string> problems;
  const Read x = read_xml(show_xml(), &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  ASSERT_EQ(x.states.size(), 2u);
  EXPECT_EQ(x.states[1].events, events);
  EXPECT_EQ(x.states[1].ports, (Values{{"a", "1"}, {"sa", "TRUE"}}));
  const Read text = read_text(show(text_index));
  ASSERT_EQ(text.states.size(), 2u);
  EXPECT_EQ(text.states[1].events, events);
  EXPECT_EQ(text.states[1].ports, (Values{{"a", "1"}, {"sa", "TRUE"}}));
  ASSERT_TRUE(set_show_defines_in_traces(opts));
}

TEST_F(KestoTracePluginTest, XmlWithoutAWriterAndTheEmptyPluginPrintNothing)
{
  node_ptr a = range("a", 0, 3);
  Trace_ptr t = make({a}, true, TRACE_TYPE_SIMULATION, "one");
  fill(t, {a}, {{num(3)}, {num(2)}});
  disown(t);
  TraceMgr_register_trace(mgr(), t);
  // The control case: the trace does have something to print, so silence below is due to the
  // plugins.
  const std::string with_text = show(text_index);
  ASSERT_NE(with_text.find("a = 2"), std::string::npos);
  // show() is called directly and not through show_xml(), so the XML plugin has no writer here.
  for (int plugin : {xml_index, empty_index}) {
    const std::string printed = show(plugin);
    EXPECT_EQ(printed.find("a ="), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Assignment"), std::string::npos) << printed;
  }
  // The std::string on the right makes this a comparison of contents and not of pointers.
  EXPECT_EQ(TracePlugin_get_desc(TraceMgr_get_plugin_at_index(mgr(), empty_index)), std::string(TRACE_EMPTY_DESC));
  EXPECT_EQ(TracePlugin_get_desc(TraceMgr_get_plugin_at_index(mgr(), xml_index)), std::string(TRACE_KESTO_XML_DESC));
}

}  // namespace
}  // namespace qorvy_test
