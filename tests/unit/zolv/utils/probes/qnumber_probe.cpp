// Reads lines "op a b" (operands as decimal text, "B:" in front for the big
// form) and prints one line per request: the result's text and its form
// (S two-word, B big), or "ERR" when the operation threw.
#include <iostream>
#include <sstream>
#include <string>

#include "zolv/utils/bvnumber.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/qnumber.h"

using zolv::BVNumber;
using zolv::QNumber;

// Makes the form of an operand depend on the request and not on what from_str happens to choose,
// so a caller can run the same value through both forms.
static QNumber parse(const std::string& t)
{
  if (t.rfind("B:", 0) == 0) {
    QNumber q = QNumber::from_str(t.substr(2));
    mpq_class m = q.to_mpq();
    // The third argument keeps the value in the big form, even if it is as small as 1.
    return QNumber(m.get_num_mpz_t(), m.get_den_mpz_t(), true);
  }
  QNumber q = QNumber::from_str(t);
  if (q.is_big()) {
    // Values the two-word form can hold are made two-word here.
    long n;
    // This copy owns the numerator and denominator that the calls below point into, so it must
    // live until the return.
    mpq_class m = q.to_mpq();
    // Numerator and denominator must both fit a signed long, and LONG_MIN is left out because its
    // negation does not fit. A value such as 2^70 fails the test and stays big.
    if (mpz_fits_slong_p(m.get_num_mpz_t()) && mpz_fits_slong_p(m.get_den_mpz_t()) &&
        BVNumber::to_long(q.get_num(), &n) && n != LONG_MIN)
      return QNumber(n, mpz_get_si(m.get_den_mpz_t()));
  }
  return q;
}

static std::string show(const QNumber& q)
{
  return q.to_str() + (q.is_big() ? " B" : " S");
}

int main()
{
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string op, sa, sb;
    in >> op >> sa >> sb;
    // Parsing is inside the try as well, so an operand that is rejected with a zolv::Exception
    // still gets its one line and the answers stay in step with the requests.
    try {
      QNumber a = parse(sa);
      // Unary requests have no second operand; b is then a default QNumber that their branches do
      // not use.
      QNumber b = sb.empty() ? QNumber() : parse(sb);
      std::string out;
      if (op == "add") {
        out = show(a + b);
      } else if (op == "sub") {
        out = show(a - b);
      } else if (op == "mul") {
        out = show(a * b);
      } else if (op == "div") {
        out = show(a / b);
      } else if (op == "lt") {
        out = a < b ? "1" : "0";
      } else if (op == "eq") {
        out = a == b ? "1" : "0";
      } else if (op == "cmp") {
        out = std::to_string(zolv::cmp(a, b));
      } else if (op == "floor") {
        out = show(a.floor());
      } else if (op == "abs") {
        out = show(abs(a));
      } else if (op == "neg") {
        out = show(-a);
      } else if (op == "divmod") {
        QNumber q, r;
        a.divmod(b, q, r);
        out = q.to_str() + " " + r.to_str();
      } else if (op == "str") {
        // Round trip: the printed text is read back and compared with the value it came from.
        QNumber back = QNumber::from_str(a.to_str());
        out = a.to_str() + (back == a ? " same" : " differs");
      } else if (op == "hash") {
        // Equal values hash alike across forms.
        mpq_class m = a.to_mpq();
        // The same value rebuilt in the big form, whatever form a has.
        QNumber other(m.get_num_mpz_t(), m.get_den_mpz_t(), true);
        out = a.hash() == other.hash() ? "1" : "0";
      } else {
        // Bit-vector operations: b is a width or a position where one is
        // needed; both operands otherwise.
        unsigned long w = 0;
        // The number is read before the operation is known, so and, or and xor get here too but
        // ignore w. An operand marked as big leaves it at 0.
        if (!sb.empty() && sb[0] != 'B') w = std::stoul(sb);
        if (op == "and") {
          QNumber r;
          BVNumber::bit_and(a, b, &r);
          out = r.to_str();
        } else if (op == "or") {
          QNumber r;
          BVNumber::bit_or(a, b, &r);
          out = r.to_str();
        } else if (op == "xor") {
          QNumber r;
          BVNumber::bit_xor(a, b, &r);
          out = r.to_str();
        } else if (op == "shl") {
          out = BVNumber::bit_left_shift(a, w).to_str();
        } else if (op == "shr") {
          out = BVNumber::bit_right_shift(a, w).to_str();
        } else if (op == "scan1") {
          std::size_t r = BVNumber::scan_bit_1(a, w);
          // SIZE_MAX is the answer for "no such bit" and is printed as a word.
          out = r == SIZE_MAX ? "none" : std::to_string(r);
        } else if (op == "scan0") {
          std::size_t r = BVNumber::scan_bit_0(a, w);
          out = r == SIZE_MAX ? "none" : std::to_string(r);
        } else if (op == "clz") {
          out = std::to_string(BVNumber::count_leading_zeros(a, w));
        } else if (op == "trim") {
          // trim changes its argument in place, so it works on a copy; set_bit below does the
          // same.
          QNumber r(a);
          BVNumber::trim(r, w);
          out = r.to_str();
        } else if (op == "negw") {
          QNumber r;
          // The width comes first here, unlike in the other calls.
          BVNumber::neg(w, a, &r);
          out = r.to_str();
        } else if (op == "test") {
          out = BVNumber::test_bit(a, w) ? "1" : "0";
        } else if (op == "set") {
          QNumber r(a);
          BVNumber::set_bit(r, w, true);
          out = r.to_str();
        } else {
          // An unknown operation is answered like a result, and its text differs from the bare
          // "ERR" of an operation that threw.
          out = "ERR unknown";
        }
      }
      std::cout << out << '\n';
    } catch (const zolv::Exception& e) {
      std::cout << "ERR\n";
    }
  }
  return 0;
}
