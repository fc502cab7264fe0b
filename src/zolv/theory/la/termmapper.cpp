// Linear terms and the term mapper. Atoms are walked with an explicit stack
// of (term, coefficient) pairs, so deep sums never grow the call stack.
#include "zolv/theory/la/termmapper.h"

#include <cstring>
#include <ostream>
#include <sstream>

#include "zolv/terms/symboltag.h"
#include "zolv/terms/term.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/theory/theoryeq.h"

namespace zolv::la {

namespace {

const char* op_text(int o)
{
  // NE shares the text "=" with EQ because operator<< marks the negation by wrapping the whole
  // term in "!(" and ")".
  static const char* texts[] = {"<", "<=", "=", "=", ">=", ">"};
  return o >= 0 && o <= 5 ? texts[o] : "?";
}

const DataType* type_of(const Term* t) { return t->get_symbol()->get_output_type(); }

// Interpreted symbols carry their names between backquotes.
bool named(const Symbol* s, const char* a, const char* b)
{
  const char* n = s->name;
  if (n[0] != '`') return false;
  std::size_t la = std::strlen(a), lb = std::strlen(b);
  // The closing backquote is compared too, so a longer name that merely starts with a or b does
  // not match. The strncmp runs first and guarantees that n + 1 + la still lies inside the string.
  return (std::strncmp(n + 1, a, la) == 0 && std::strcmp(n + 1 + la, "`") == 0) ||
         (std::strncmp(n + 1, b, lb) == 0 && std::strcmp(n + 1 + lb, "`") == 0);
}

}  // namespace

// With no unknowns left the term reads "0 op constant", so the sign of the constant decides: 0 <=
// 3 has s = 1 and holds. While unknowns remain, both this and is_false answer false, meaning
// undecided.
bool LinearTerm::is_true() const
{
  if (!eq_.empty()) return false;
  int s = constant_ == 0 ? 0 : (constant_ < QNumber(0l) ? -1 : 1);
  switch (op_) {
    case LT: return s > 0;
    case LE: return s >= 0;
    case EQ: return s == 0;
    case NE: return s != 0;
    case GE: return s <= 0;
    case GT: return s < 0;
    default: return false;
  }
}

bool LinearTerm::is_false() const
{
  if (!eq_.empty()) return false;
  int s = constant_ == 0 ? 0 : (constant_ < QNumber(0l) ? -1 : 1);
  switch (op_) {
    case LT: return s <= 0;
    case LE: return s < 0;
    case EQ: return s != 0;
    case NE: return s == 0;
    case GE: return s > 0;
    case GT: return s >= 0;
    default: return false;
  }
}

// Negates the relation: not (t < k) is t >= k. The table is indexed by the numeric value of op, so
// it depends on the enumerator order, as op_text and flip_op do.
LinearTerm::op LinearTerm::invert_op(int o)
{
  static const op inv[] = {GE, GT, NE, EQ, LT, LE};
  return o >= 0 && o <= 5 ? inv[o] : EQ;
}

// Mirrors the relation for swapped sides or a multiplication by a negative number: t <= k becomes
// -t >= -k. EQ and NE stay as they are, unlike in invert_op.
LinearTerm::op LinearTerm::flip_op(int o)
{
  static const op flip[] = {GT, GE, EQ, NE, LE, LT};
  return o >= 0 && o <= 5 ? flip[o] : EQ;
}

std::string LinearTerm::to_str() const
{
  std::ostringstream out;
  out << *this;
  return out.str();
}

std::ostream& operator<<(std::ostream& out, const LinearTerm& t)
{
  if (t.op_ == LinearTerm::NE) out << "!(";
  const auto& cs = t.eq_.coeffs();
  // A term whose unknowns all cancelled has the sum 0.
  if (cs.empty()) out << "0";
  for (std::size_t i = 0; i < cs.size(); ++i) {
    if (i) out << " + ";
    out << cs[i].coeff << "*x" << cs[i].var;
  }
  out << " " << op_text(t.op_) << " " << t.constant_;
  if (t.op_ == LinearTerm::NE) out << ")";
  return out;
}

LinearTermMapper::LinearTermMapper(TermManager* mgr) : mgr_(mgr), logger_(new Logger()), own_logger_(true) {}

LinearTermMapper::~LinearTermMapper()
{
  if (own_logger_) delete logger_;
}

void LinearTermMapper::set_logger(Logger* l)
{
  // A logger made by the constructor is deleted here; the one passed in stays the caller's to
  // delete.
  if (own_logger_) delete logger_;
  logger_ = l;
  own_logger_ = false;
}

Logger& LinearTermMapper::log(int level)
{
  Logger& l = (*logger_)("MAPPER");
  l << loglevel(level);
  if (level >= 0 && logger_->verbosity() >= level && logger_->section_enabled("MAPPER")) {
    logger_->clear_interactive_progress();
    l << "MAPPER - ";
  }
  return l;
}

int LinearTermMapper::variable(const Term* t, bool lookup_only)
{
  auto it = term2var_.find(t);
  if (it != term2var_.end()) return it->second;
  // 0 stands for "no variable", and make_linear relies on that to recognise a product it meets for
  // the first time.
  if (lookup_only) return 0;
  int v = next_var_id_++;
  term2var_[t] = v;
  var2term_[v] = t;
  return v;
}

void LinearTermMapper::set_variable(int v, const Term* t)
{
  term2var_[t] = v;
  var2term_[v] = t;
}

const Term* LinearTermMapper::term(int v) const
{
  auto it = var2term_.find(v);
  return it == var2term_.end() ? nullptr : it->second;
}

// Frees the ids from n upwards, n included, and hands them out again. With next_var_id_ 8 and n 5,
// ids 7, 6 and 5 go and the next new term gets 5.
void LinearTermMapper::free_vars_upto(int n)
{
  // Counting down matches the order of nonlinear_vars_, where fresh ids are appended in ascending
  // order, so testing its last entry is enough.
  for (int d = next_var_id_ - 1; d >= n; --d) {
    auto it = var2term_.find(d);
    if (it != var2term_.end()) {
      term2var_.erase(it->second);
      var2term_.erase(d);
    }
    if (!nonlinear_vars_.empty() && nonlinear_vars_.back() == d) nonlinear_vars_.pop_back();
  }
  next_var_id_ = n;
}

// Atoms are equalities or "<=" and anything else throws. The other relations arise in make_linear,
// by negation or by integer rounding.
LinearTerm::op LinearTermMapper::get_op(const Term* atom) const
{
  const Symbol* s = atom->get_symbol();
  if (mgr_->is_equality(s, nullptr)) return LinearTerm::EQ;
  if (named(s, "<=_rat", "<=_int")) return LinearTerm::LE;
  error e(std::string("unsupported symbol: ") + s->name);
  e.dump_msg_and_raise_assertion();
  throw e;
}

// Brings the atom to the form "sum op constant", with unknowns on the left and numbers on the
// right. For 2*x + 3 <= y + 7 the constant goes 0, -3, 4, giving 2*x - y <= 4. Terms not seen
// before get variable ids as a side effect, which get_linear has to undo.
LinearTerm LinearTermMapper::make_linear(const Term* atom, bool negated)
{
  int op = get_op(atom);
  if (negated) op = LinearTerm::invert_op(op);
  LinearTerm res;
  res.term_ = atom;
  res.negated_ = negated;
  res.op_ = op;
  bool integral = true;
  const DataType* real = mgr_->get_real_type();
  const DataType* integer = mgr_->get_int_type();
  std::vector<std::pair<const Term*, QNumber>> stack;
  QNumber n;
  auto add_unknown = [&](int id, const QNumber& c, const Term* t) {
    // A zero coefficient adds nothing to the sum, but the term already has its id and its type
    // still counts for integral.
    if (c != 0) res.add_variable(id, c);
    if (integral && type_of(t) != integer) integral = false;
  };
  for (int side = 0; side < 2; ++side) {
    stack.emplace_back(atom->get_child(side), QNumber(side == 0 ? 1l : -1l));
    while (!stack.empty()) {
      const Term* t = stack.back().first;
      QNumber c = std::move(stack.back().second);
      stack.pop_back();
      const Symbol* s = t->get_symbol();
      const DataType* ty = type_of(t);
      if (ty != real && ty != integer) {
        error e("unknown term type: " + t->to_str());
        e.dump_msg_and_raise_assertion();
        throw e;
      }
      if (mgr_->is_number(s, &n)) {
        // c carries the side's sign, so a number on the left is subtracted from the constant and
        // one on the right is added.
        res.constant_ -= n * c;
      } else if (named(s, "+_rat", "+_int")) {
        stack.emplace_back(t->get_child(0), c);
        // Pushed last, so walked first: new variables in the right operand get their ids before
        // those in the left one.
        stack.emplace_back(t->get_child(1), c);
      } else if (named(s, "*_rat", "*_int")) {
        if (mgr_->is_number(t->get_child(0)->get_symbol(), &n)) {
          stack.emplace_back(t->get_child(1), n * c);
        } else if (mgr_->is_number(t->get_child(1)->get_symbol(), &n)) {
          stack.emplace_back(t->get_child(0), n * c);
        } else {
          // Neither factor is a numeral, so the whole product becomes one opaque unknown. The
          // lookup comes first so that its id enters nonlinear_vars_ once, however often the
          // product occurs.
          int id = variable(t, true);
          if (!id) {
            id = variable(t, false);
            nonlinear_vars_.push_back(id);
          }
          add_unknown(id, c, t);
        }
      } else if (mgr_->get_tag(s) == SymbolTag::PLUS || mgr_->get_tag(s) == SymbolTag::TIMES) {
        // A sum or product whose symbol lacks the expected interpreted names is rejected here
        // rather than passed off as a plain unknown.
        error e("unsupported term: " + t->to_str());
        e.dump_msg_and_raise_assertion();
        throw e;
      } else {
        add_unknown(variable(t, false), c, t);
      }
    }
  }
  // When the unknowns all have integer type, strict bounds become non-strict and the constant is
  // rounded: x < 3 and x < 5/2 both give x <= 2, x > 3 gives x >= 4 and x > 5/2 gives x >= 3. EQ
  // and NE keep their constant, even a fractional one.
  if (integral) {
    QNumber& k = res.constant_;
    switch (res.op_) {
      case LinearTerm::LT:
        if (k.is_integer()) k -= 1l;
        res.op_ = LinearTerm::LE;
        k = k.floor();
        break;
      case LinearTerm::LE: k = k.floor(); break;
      case LinearTerm::GE:
        if (!k.is_integer()) k = k.floor() + 1l;
        break;
      case LinearTerm::GT:
        if (k.is_integer()) k += 1l;
        res.op_ = LinearTerm::GE;
        if (!k.is_integer()) k = k.floor() + 1l;
        break;
      default: break;
    }
  }
  return res;
}

bool LinearTermMapper::get_linear(const Term* atom, LinearTerm& out)
{
  // A moved counter shows that the atom has terms without a variable. Those new ids are freed
  // again, so after a false result out mentions dead ids and must not be used.
  int mark = next_var_id_;
  out = make_linear(atom, false);
  if (next_var_id_ != mark) {
    free_vars_upto(mark);
    return false;
  }
  return true;
}

// Rebuilds the term from the recorded literal, so id must have been recorded through
// map_constr_to_lit; map_teq does not do that itself.
LinearTerm LinearTermMapper::linear_term(int id)
{
  TheoryLit l = constraint_to_lit(id);
  return make_linear(l.atom(), l.is_negated());
}

int LinearTermMapper::map_term(const Term* atom, bool negated, LinearTerm* out, bool record_lit)
{
  int id = do_map_term(atom, negated, out);
  if (record_lit) map_constr_to_lit(id, TheoryLit(atom, negated));
  return id;
}

int LinearTermMapper::do_map_term(const Term* atom, bool negated, LinearTerm* out)
{
  int id;
  auto it = atom2constr_.find(atom);
  if (it != atom2constr_.end()) {
    if (out) *out = make_linear(atom, negated);
    // An atom keeps one id per polarity, positive first, and 0 marks a polarity not yet mapped. An
    // atom mapped positively as 4 holds (4, 0); if its negation comes next, it holds (4, 5).
    std::uint64_t& slot = negated ? it->second.second : it->second.first;
    if (slot) return static_cast<int>(slot);
    id = next_constraint_id_++;
    slot = static_cast<std::uint64_t>(id);
  } else {
    id = next_constraint_id_++;
    std::uint64_t u = static_cast<std::uint64_t>(id);
    atom2constr_[atom] = negated ? std::make_pair(std::uint64_t(0), u) : std::make_pair(u, std::uint64_t(0));
  }
  TheoryLit lit(atom, negated);
  if (out) {
    *out = make_linear(atom, negated);
    log(2) << "term: " << outtlit<TermManager, TheoryLit>(mgr_, lit) << " mapped to: " << out->to_str()
           << " (constr: " << id << ")" << endlog;
  } else {
    log(2) << "term: " << outtlit<TermManager, TheoryLit>(mgr_, lit) << " mapped to: NULL (constr: " << id << ")"
           << endlog;
  }
  return id;
}

int LinearTermMapper::map_teq(const TheoryEq* teq, LinearTerm* out, bool plain)
{
  // The two sides are the key, not the TheoryEq object, so another object with the same sides gets
  // the same id. The plain flag affects the atom built for out, not the id.
  TEqKey key{teq->left, teq->right};
  int id;
  auto it = teq2constr_.find(key);
  if (it != teq2constr_.end()) {
    id = it->second;
  } else {
    id = next_constraint_id_++;
    teq2constr_[key] = id;
  }
  if (out) {
    const Term* atom = plain ? mgr_->make_equal(teq->left, teq->right)
                             : make_interface_equality(mgr_, teq->left, teq->right);
    *out = make_linear(atom, false);
  }
  return id;
}

// The atom must be mapped, since the lookup result is used unchecked. Both polarities are dropped
// together.
void LinearTermMapper::unmap_term(const Term* atom)
{
  log(2) << "unmapping term: " << outtlit<TermManager, TheoryLit>(mgr_, TheoryLit(atom, false)) << endlog;
  auto it = atom2constr_.find(atom);
  std::pair<std::uint64_t, std::uint64_t> ids = it->second;
  for (std::uint64_t id : {ids.first, ids.second}) {
    // Ids mapped without record_lit may lie past the end of constr2lit_ or hold tlit_Undef. The
    // reverse entry is erased first because its key is read from the slot cleared next.
    if (id && id < constr2lit_.size() && constr2lit_[id] != tlit_Undef) {
      lit2constr_.erase(constr2lit_[id]);
      constr2lit_[id] = tlit_Undef;
    }
  }
  // Numbering resumes at the atom's positive id if it has one, so atoms must be unmapped in
  // reverse order of mapping; otherwise ids still held by later constraints would be handed out
  // again.
  next_constraint_id_ = static_cast<std::int32_t>(ids.first ? ids.first : ids.second);
  atom2constr_.erase(atom);
}

void LinearTermMapper::unmap_teq(const TheoryEq* teq)
{
  log(2) << "unmapping theory eq: " << static_cast<const void*>(teq) << endlog;
  // Gives back the newest id, so this equality must be the last constraint mapped. Repeated
  // map_teq calls for the same sides took one id, hence one unmapping per pair.
  --next_constraint_id_;
  teq2constr_.erase(TEqKey{teq->left, teq->right});
}

// The argument is ignored: the id given back is the most recent one, so callers must free in
// reverse order.
void LinearTermMapper::free_constraint(int) { --next_constraint_id_; }

void LinearTermMapper::map_constr_to_lit(int id, TheoryLit lit)
{
  std::size_t i = static_cast<std::size_t>(id);
  // Growth at least doubles the table, or reaches i + 1 if that is more: size 4 with id 4 gives 8,
  // size 0 with id 3 gives 4. The gaps read as tlit_Undef, that is, unrecorded.
  if (i >= constr2lit_.size()) constr2lit_.resize(std::max(2 * constr2lit_.size(), i + 1), tlit_Undef);
  constr2lit_[i] = lit;
  lit2constr_[lit] = id;
}

TheoryLit LinearTermMapper::constraint_to_lit(int id) const
{
  std::size_t i = static_cast<std::size_t>(id);
  // A negative id turns into a huge index in the cast and so also yields tlit_Undef.
  return i < constr2lit_.size() ? constr2lit_[i] : tlit_Undef;
}

int LinearTermMapper::lit_to_constraint(TheoryLit lit) const
{
  auto it = lit2constr_.find(lit);
  return it == lit2constr_.end() ? 0 : it->second;
}

// True as soon as either polarity has an id; equalities mapped by map_teq are kept in a separate
// map and do not count.
bool LinearTermMapper::is_mapped(const Term* atom) const { return atom2constr_.find(atom) != atom2constr_.end(); }

}  // namespace zolv::la
