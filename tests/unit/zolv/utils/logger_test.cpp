// The solver logger: sections, levels, the terminal spinner (on a
// pseudo-terminal) and the value kinds, the latter through stand-ins of the
// term, literal, lemma and node types that their packages will supply.
#include "zolv/utils/logger.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "zolv/utils/strutils.h"

namespace standin {

// A term: its id first, a one-level text for logs.
struct Term {
  std::uint64_t id;
  std::string text;
  // Mutable because the rendering method is const. ValueKinds reads this count at its end to prove
  // that a dropped message never asked t1 for its text.
  mutable int calls = 0;
  std::string to_shallow_str() const
  {
    ++calls;
    return text;
  }
};

struct TermManager {
  std::string to_shallow_str_literal(const zolv::Term* t) const
  {
    // The pointer must have started out as a standin::Term, since the cast only undoes an earlier
    // one; any other object would be misread. The angle brackets show which path was taken: the
    // same term prints as "(f y)" directly and as "<(f y)>" through the manager. This path reads
    // the text member itself, so it leaves the call count alone.
    return "<" + reinterpret_cast<const Term*>(t)->text + ">";
  }
};

// (term manager, term) with its own stream operator, as the term package
// gives it.
struct outshallowterm {
  const TermManager* mgr;
  const Term* term;
};
std::ostream& operator<<(std::ostream& out, const outshallowterm& v)
{
  return out << v.mgr->to_shallow_str_literal(reinterpret_cast<const zolv::Term*>(v.term));
}

// A theory literal: one word, the atom's address with the negation in bit 0.
struct TheoryLit {
  std::uintptr_t word;
};
TheoryLit lit(const Term& t, bool negated)
{
  // Bit 0 is free to carry the sign because a Term holds a 64-bit integer and is aligned to more
  // than one byte. A term at 0x1000 gives the word 0x1000, or 0x1001 when negated. The word keeps
  // only the address, so the term has to outlive the literal.
  return {reinterpret_cast<std::uintptr_t>(&t) | (negated ? 1u : 0u)};
}

struct Symbol {
  const char* name;
};
void log_value(std::ostream& out, const Symbol* s)
{
  out << s->name;
}

struct Clause {
  std::vector<int> lits;
};
// Adds only the parentheses; the literals use the encoding 2 * variable + sign, so {0, 1} comes
// out as "(0 ~0)" and {7, 8} as "~3 4".
std::ostream& operator<<(std::ostream& out, const Clause& c)
{
  out << "(";
  zolv::logfmt::dpll_lits(out, c.lits);
  return out << ")";
}

struct BvLit {
  int v;
};
void log_value(std::ostream& out, BvLit l)
{
  zolv::logfmt::bv_lit(out, l.v);
}

// Only the kind reaches the log, the key is not printed. The kinds with a name are the single bits
// 1, 2, 4 and 8; a combination such as 3 gives "UNKNOWN LEMMA".
struct ArrayLemmaInfo {
  std::uint64_t key;
  std::uint32_t kind;
};
void log_value(std::ostream& out, const ArrayLemmaInfo& info)
{
  zolv::logfmt::array_lemma_kind(out, info.kind);
}

// Nodes are listed by id, and the field after it plays no part in the output.
struct AigNode {
  std::uint64_t id;
  int other;
};
struct outaiglist {
  const void* owner;
  const std::vector<AigNode*>* nodes;
};
// The list comes out last node first, with a comma after each entry: the marked node 7, a null and
// node 3 print as "[ 3, <NULL>, 7, ]". The mark in bit 0 has to be removed before the node is
// read, and it leaves no trace in the text.
void log_value(std::ostream& out, const outaiglist& l)
{
  zolv::logfmt::aig_list(out, *l.nodes);
}

struct FpBoundElement {
  std::string text;
  void print(std::ostream& out) const { out << text; }
};
struct AbsElemListLogger {
  const std::vector<const FpBoundElement*>* elems;
};
void log_value(std::ostream& out, const AbsElemListLogger& l)
{
  zolv::logfmt::bound_list(out, *l.elems);
}

}  // namespace standin

namespace zolv {
namespace {

// The member order matters: the logger holds a pointer to the string stream, and members are
// destroyed in reverse order, so the stream outlives the logger.
struct Captured {
  std::ostringstream out;
  Logger log;
  Captured() { log.set_out(&out); }
};

TEST(ZolvLogger, SectionsAndLevels)
{
  Captured c;
  c.log("X") << "a" << endlog;
  EXPECT_EQ(c.out.str(), "");
  c.log.enable_section("X");
  // Enabling twice is deliberate: the single disable_section further down must still switch X off,
  // so sections form a set and are not counted.
  c.log.enable_section("X");
  c.log("X") << "a" << endlog;
  EXPECT_EQ(c.out.str(), "a\n");
  // Disabling a section that was never enabled has no effect.
  c.log.disable_section("Y");
  c.log.disable_section("X");
  c.log("X") << "b" << endlog;
  // An empty or null section name does not depend on the enabled sections, so both messages print
  // although X is off again.
  c.log("") << "c" << endlog;
  c.log(nullptr) << "d" << endlog;
  EXPECT_EQ(c.out.str(), "a\nc\nd\n");

  c.out.str("");
  c.log("") << loglevel(1) << "one" << endlog;
  c.log("") << loglevel(0) << "zero" << endlog;
  c.log.set_verbosity(1);
  c.log("") << loglevel(1) << "one" << endlog;
  c.log("") << loglevel(2) << "two" << endlog;
  EXPECT_EQ(c.out.str(), "zero\none\n");

  c.out.str("");
  // Once a message has been silenced, a later level in the same message does not bring it back.
  // The same holds for TTYLog on the next line, as a string stream is no terminal.
  c.log("") << loglevel(-1) << "neg" << loglevel(0) << "neg" << endlog;
  c.log("") << TTYLog() << loglevel(0) << "tty" << endlog;
  // flushlog ends the message without a newline, so the next message continues the line and the
  // two give "after!". It also shows that the silencing above lasted no longer than its own
  // message.
  c.log("") << "after" << flushlog;
  c.log("") << "!" << endlog;
  EXPECT_EQ(c.out.str(), "after!\n");

  c.out.str("");
  c.log.enable_all_sections(true);
  c.log("ANY") << "all" << endlog;
  c.log.enable_all_sections(false);
  c.log("ANY") << "none" << endlog;
  EXPECT_EQ(c.out.str(), "all\n");
}

TEST(ZolvLogger, ValueKinds)
{
  standin::Term t1{1, "x", 0}, t2{2, "(f y)", 0};
  standin::TermManager tm;
  standin::Symbol sym{"sym"};
  std::vector<standin::TheoryLit> lits = {standin::lit(t1, true), standin::lit(t2, false)};
  standin::AigNode n7{7, 0}, n3{3, 0};
  // The first node carries the complement mark.
  std::vector<standin::AigNode*> nodes = {
      reinterpret_cast<standin::AigNode*>(reinterpret_cast<std::uintptr_t>(&n7) | 1), nullptr, &n3};
  standin::FpBoundElement e1{"x <= 1"}, e2{"y >= 2"};
  std::vector<const standin::FpBoundElement*> elems = {&e1, &e2};
  std::vector<const standin::FpBoundElement*> no_elems;
  QNumber big(1);
  // Seventy doublings give 2^70, which no 64-bit word can hold. It is not divisible by 3, so the
  // negative quotient below keeps its denominator.
  for (int i = 0; i < 70; ++i) big *= 2;

  // Each entry pairs the expected text with a writer. The writers capture the locals above by
  // reference, so those have to stay alive until the loop is done.
  std::vector<std::pair<std::string, std::function<void(Logger&)>>> cases = {
      {"7/3", [&](Logger& l) { l << QNumber(7, 3); }},
      {"-5", [&](Logger& l) { l << QNumber(-5); }},
      {"1180591620717411303424", [&](Logger& l) { l << big; }},
      {"-1180591620717411303424/3", [&](Logger& l) { l << -big / QNumber(3); }},
      {"1 0", [&](Logger& l) { l << true << " " << false; }},
      {"-12 18446744073709551615", [&](Logger& l) { l << -12 << " " << static_cast<unsigned long>(-1); }},
      {"chars", [&](Logger& l) { l << std::string("chars"); }},
      {"? T F 3 ~3", [&](Logger& l) {
         // 0 stands for an unknown value, 1 and -1 for the constants true and false, and other
         // numbers for a variable with its sign.
         l << standin::BvLit{0} << " " << standin::BvLit{1} << " " << standin::BvLit{-1} << " "
           << standin::BvLit{5} << " " << standin::BvLit{-5};
       }},
      {"~3 4", [&](Logger& l) { l << std::vector<int>{7, 8}; }},
      {"", [&](Logger& l) { l << std::vector<int>{}; }},
      {"(0 ~0)", [&](Logger& l) { l << standin::Clause{{0, 1}}; }},
      {"WRITE LEMMA|READ-OVER-WRITE LEMMA|EXTENSIONALITY LEMMA|CONST-ARRAY LEMMA|UNKNOWN LEMMA",
       [&](Logger& l) {
         l << standin::ArrayLemmaInfo{0, 1} << "|" << standin::ArrayLemmaInfo{0, 2} << "|"
           << standin::ArrayLemmaInfo{0, 4} << "|" << standin::ArrayLemmaInfo{0, 8} << "|"
           << standin::ArrayLemmaInfo{0, 3};
       }},
      {"[ 3, <NULL>, 7, ]", [&](Logger& l) { l << standin::outaiglist{nullptr, &nodes}; }},
      {"[ x <= 1 y >= 2 ]", [&](Logger& l) { l << standin::AbsElemListLogger{&elems}; }},
      {"[ ]", [&](Logger& l) { l << standin::AbsElemListLogger{&no_elems}; }},
      {"(f y)", [&](Logger& l) { l << static_cast<const standin::Term*>(&t2); }},
      {"sym", [&](Logger& l) { l << static_cast<const standin::Symbol*>(&sym); }},
      {"<(f y)>", [&](Logger& l) { l << standin::outshallowterm{&tm, &t2}; }},
      {"!<x>", [&](Logger& l) { l << outtlit(&tm, lits[0]); }},
      {"<(f y)>", [&](Logger& l) { l << outtlit(&tm, lits[1]); }},
      {"!<x> <(f y)> ", [&](Logger& l) { l << outtlitlist(&tm, &lits); }},
  };
  // A new logger for each case keeps one case's output and state away from the next.
  for (auto& [want, write] : cases) {
    Captured c;
    write(c.log("") << loglevel(0));
    // Closes the message that the writer left open, without starting another one; this is where
    // the newline added to the expected text comes from.
    c.log << endlog;
    EXPECT_EQ(c.out.str(), want + "\n");
  }

  // Values of a message that is not printed are not even rendered.
  Captured c;
  // One message is stopped by its section, the other by level 3 at the default verbosity. No case
  // above streams t1 directly, so its count must still be 0.
  c.log("OFF") << &t1 << endlog;
  c.log("") << loglevel(3) << &t1 << endlog;
  EXPECT_EQ(t1.calls, 0);
  EXPECT_EQ(c.out.str(), "");
}

// A pseudo-terminal whose slave side is wrapped in a file_ostream; raw mode,
// so the bytes arrive as written.
struct Pty {
  // -1 and null mean "not opened"; the destructor relies on them to release just what open() got
  // hold of.
  int master = -1;
  int slave = -1;
  std::FILE* file = nullptr;

  // Gives up at the first failing step and leaves what was opened so far in the members for the
  // destructor. The slave can be opened only after grantpt and unlockpt, and O_NOCTTY keeps the
  // terminal from becoming the controlling one of the test process.
  bool open()
  {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
    const char* name = ::ptsname(master);
    if (!name) return false;
    slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) return false;
    struct termios t;
    if (::tcgetattr(slave, &t) != 0) return false;
    ::cfmakeraw(&t);
    if (::tcsetattr(slave, TCSANOW, &t) != 0) return false;
    // From here on the FILE owns the slave descriptor. If fdopen fails, file stays null and the
    // descriptor is still closed on its own.
    file = ::fdopen(slave, "w");
    return file != nullptr;
  }

  // Collects at least the wanted number of bytes, or fewer if nothing arrives for two seconds. A
  // read may return more than was asked for, so surplus output that has already arrived shows up
  // in the comparison.
  std::string read_available(std::size_t want)
  {
    std::string got;
    char buf[256];
    while (got.size() < want) {
      struct pollfd p = {master, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

  ~Pty()
  {
    // Either fclose or close, not both: fclose already closes the slave descriptor.
    if (file)
      std::fclose(file);
    else if (slave >= 0)
      ::close(slave);
    if (master >= 0) ::close(master);
  }
};

TEST(ZolvLogger, SpinnerOnATerminal)
{
  Pty pty;
  if (!pty.open()) GTEST_SKIP() << "no pseudo-terminal available";
  {
    file_ostream out(pty.file);
    Logger log;
    log.set_out(&out);
    log.enable_interactive_progress(true);
    EXPECT_TRUE(log.interactive_progress_enabled());
    log("") << "a" << endlog;
    log.show_interactive_progress();
    log("") << "b" << endlog;
    out.flush();
    // Seven bytes: "a\n", the first frame as "\r-", and "\rb\n", where the carriage return puts
    // the message over the frame.
    EXPECT_EQ(pty.read_available(7), "a\n\r-\rb\n");

    // The frames cycle; TTYLog lets the message through on a terminal.
    for (int i = 0; i < 5; ++i) log.show_interactive_progress();
    log("") << TTYLog() << "c" << endlog;
    out.flush();
    EXPECT_EQ(pty.read_available(13), "\r\\\r|\r/\r-\r\\\rc\n");
  }
}

TEST(ZolvLogger, NoSpinnerOffATerminal)
{
  // A temporary file has a descriptor but is no terminal, so switching the spinner on must leave
  // the output unchanged and the TTYLog message must vanish.
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    file_ostream out(f);
    Logger log;
    log.set_out(&out);
    log.enable_interactive_progress(true);
    log("") << "a" << endlog;
    log.show_interactive_progress();
    log("") << "b" << endlog;
    log("") << TTYLog() << "tty" << endlog;
  }
  // The block above has ended, so logger and stream are gone before the file is read back.
  std::rewind(f);
  char buf[64] = {};
  std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "a\nb\n");

  // The same without a file behind the stream at all.
  Captured c;
  c.log.enable_interactive_progress(true);
  c.log("") << "a" << endlog;
  c.log.show_interactive_progress();
  c.log("") << "b" << endlog;
  EXPECT_EQ(c.out.str(), "a\nb\n");
}

}  // namespace
}  // namespace zolv
