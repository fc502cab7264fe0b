// Reads requests, one per line, and prints one answer per line:
//   op E M mode a b      (op: add sub mul div; a, b patterns) -> pattern
//   num E M mode p/q     -> pattern of from_number
//   cvt E M E2 M2 mode a -> pattern after set_format({E2, M2})
//   int E M mode w a     -> to_integer(w)
//   all E M              -> every pattern pair of the format, for each of
//                           add sub mul div and modes 0-3, as one line of
//                           hex patterns per (op, mode)
// "ERR <message>" when the operation threw.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "zolv/utils/bvnumber.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/ieeefloat.h"

using zolv::IEEEFloat;
using zolv::QNumber;

static IEEEFloat value(const std::string& pattern, const IEEEFloat::format& f, int mode)
{
  IEEEFloat x = IEEEFloat::from_bits(QNumber::from_str(pattern), f);
  x.set_rounding_mode(static_cast<IEEEFloat::rounding_mode>(mode));
  return x;
}

static void apply(IEEEFloat& a, const IEEEFloat& b, const std::string& op)
{
  if (op == "add")
    a += b;
  else if (op == "sub")
    a -= b;
  else if (op == "mul")
    a *= b;
  else
    a /= b;
}

int main()
{
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string op;
    unsigned long e, m;
    in >> op >> e >> m;
    IEEEFloat::format f{e, m};
    try {
      if (op == "all") {
        // Every pattern that from_bits accepts (all but the non-canonical
        // NaNs), in increasing order.
        std::vector<IEEEFloat> vals;
        for (unsigned long i = 0; i < (1ul << (e + m + 1)); ++i) {
          try {
            vals.push_back(IEEEFloat::from_bits(QNumber(static_cast<long>(i)), f));
          } catch (const IEEEFloat::error&) {
          }
        }
        for (const char* o : {"add", "sub", "mul", "div"})
          for (int mode = 0; mode < 4; ++mode) {
            std::string out;
            static const char hex[] = "0123456789abcdef";
            for (const IEEEFloat& a : vals)
              for (const IEEEFloat& b : vals) {
                IEEEFloat r = a;
                r.set_rounding_mode(static_cast<IEEEFloat::rounding_mode>(mode));
                apply(r, b, o);
                long bits = 0;
                zolv::BVNumber::to_long(r.get_bits(), &bits);
                out.push_back(hex[(bits >> 4) & 15]);
                out.push_back(hex[bits & 15]);
              }
            std::cout << out << '\n';
          }
        continue;
      }
      int mode;
      in >> mode;
      if (op == "num") {
        std::string q;
        in >> q;
        std::cout << IEEEFloat::from_number(QNumber::from_str(q), f, static_cast<IEEEFloat::rounding_mode>(mode))
                         .get_bits()
                  << '\n';
      } else if (op == "cvt") {
        unsigned long e2 = static_cast<unsigned long>(mode), m2;
        std::string a;
        in >> m2 >> mode >> a;
        IEEEFloat x = value(a, f, mode);
        x.set_format(IEEEFloat::format{e2, m2});
        std::cout << x.get_bits() << '\n';
      } else if (op == "int") {
        unsigned long w;
        std::string a;
        in >> w >> a;
        std::cout << value(a, f, mode).to_integer(w) << '\n';
      } else {
        std::string a, b;
        in >> a >> b;
        IEEEFloat x = value(a, f, mode), y = value(b, f, mode);
        apply(x, y, op);
        std::cout << x.get_bits() << '\n';
      }
    } catch (const zolv::Exception& ex) {
      std::cout << "ERR " << ex.what() << '\n';
    }
  }
  return 0;
}
