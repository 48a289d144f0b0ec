/*
 * Validates a number token and turns it into either an exact integer magnitude or a binary128
 * value rounded once, then converts those values to float or to whole integers. scan_number checks
 * the syntax and reduces the token to a separator-free digit string plus a decimal or binary
 * exponent, handing floats to decimal_to_quad or hex_to_quad. Both bring the value to a 128-bit
 * integer times a power of two, plus a sticky flag for any discarded nonzero part. round_binary
 * rounds that once, and make_quad shifts out trailing zero bits to give the odd significand a Quad
 * holds. Decimal inputs use Big, an exact multiprecision integer, to multiply or divide by a power
 * of ten.
 */
#include "config/literal/number.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace zimbrel::config::literal {
namespace {

// binary128 keeps 113 significant bits, 112 stored plus the implicit leading one; single_precision
// is the 24-bit binary32 counterpart.
constexpr int quad_precision = 113;
constexpr std::int64_t quad_max_exponent = 16383;  // exponent of the largest finite value's top bit
constexpr std::int64_t quad_min_lsb = -16494;      // the smallest subnormal is 2^-16494
constexpr int single_precision = 24;
constexpr std::int64_t single_max_exponent = 127;
constexpr std::int64_t single_min_lsb = -149;

// Decimal digits kept before the rest of a long literal is folded into a sticky digit. Every
// value halfway between two binary128 numbers has fewer significant digits than this, so the
// folding never changes the rounding.
constexpr std::size_t max_decimal_digits = 12000;
// Exponents beyond this are already far outside binary128 whatever the digits.
constexpr std::int64_t exponent_clamp = 1'000'000'000'000LL;

// Counts bits up to and including the highest set one: 0 for 0, 128 when the top bit is set.
int bit_length(uint128 v) {
  int n = 0;
  while (v) {
    v >>= 1;
    ++n;
  }
  return n;
}

// Result of round_binary; significand and lsb mean something only when cls is finite.
struct Rounded {
  Quad::Class cls = Quad::Class::zero;
  uint128 significand = 0;
  std::int64_t lsb = 0;  // value = significand * 2^lsb
};

// Rounds (m + sticky * tiny) * 2^e to `precision` bits, ties to even, with gradual underflow
// down to 2^min_lsb and overflow above 2^(max_exponent + 1). When `sticky` is set, m must carry
// at least precision + 2 bits.
Rounded round_binary(uint128 m, std::int64_t e, bool sticky, int precision, std::int64_t min_lsb,
                     std::int64_t max_exponent) {
  Rounded r;
  if (m == 0) return r;
  const int length = bit_length(m);
  const std::int64_t msb = length - 1 + e;
  if (msb > max_exponent) {
    r.cls = Quad::Class::infinite;
    return r;
  }
  // The lowest kept bit sits precision - 1 bits below the top but never below min_lsb, so tiny
  // values lose precision gradually instead of flushing.
  const std::int64_t lsb = std::max<std::int64_t>(msb - (precision - 1), min_lsb);
  const std::int64_t drop = lsb - e;
  // m already fits, so the value is exact. With sticky set this branch is never taken: precision +
  // 2 bits force drop >= 2.
  if (drop <= 0) {
    r.cls = Quad::Class::finite;
    r.significand = m;
    r.lsb = e;
    return r;
  }
  uint128 keep = 0;
  bool half = false;
  // half is the first dropped bit and below gathers the rest into sticky. Past 128 dropped bits,
  // all of m lies under half a step, so the result is zero.
  if (drop <= 128) {
    keep = drop == 128 ? 0 : m >> drop;
    half = ((m >> (drop - 1)) & 1) != 0;
    const uint128 below = drop - 1 == 0 ? 0 : (m & ((uint128(1) << (drop - 1)) - 1));
    sticky = sticky || below != 0;
  } else {
    sticky = true;
  }
  // Ties to even: round up above half (half plus sticky), or at exactly half when keep is odd.
  if (half && (sticky || (keep & 1))) ++keep;
  // Only reachable when lsb was clamped to min_lsb and the value is under half the smallest step.
  if (keep == 0) return r;
  std::int64_t out_lsb = lsb;
  // Rounding up can carry into one more bit: precision 24, m = 2^25 - 1, e = 0 gives drop 1, keep
  // 2^24 - 1 and half set, so keep becomes 2^24 and is halved to 2^23 with lsb 2, the value 2^25.
  // The bit shifted out is zero.
  if (bit_length(keep) > precision) {
    keep >>= 1;
    ++out_lsb;
  }
  // That carry can lift the top bit past max_exponent even though the input passed the first
  // check.
  if (bit_length(keep) - 1 + out_lsb > max_exponent) {
    r.cls = Quad::Class::infinite;
    return r;
  }
  r.cls = Quad::Class::finite;
  r.significand = keep;
  r.lsb = out_lsb;
  return r;
}

// Strips trailing zero bits so each finite value has one form; the loop ends because a finite
// result never has a zero significand.
Quad make_quad(const Rounded& r) {
  Quad q;
  q.cls = r.cls;
  if (r.cls == Quad::Class::finite) {  // canonical: an odd significand
    q.significand = r.significand;
    std::int64_t lsb = r.lsb;
    while (!(q.significand & 1)) {
      q.significand >>= 1;
      ++lsb;
    }
    q.exponent = static_cast<std::int32_t>(lsb);
  }
  return q;
}

// Unsigned big integer, little-endian 32-bit limbs, no leading zero limbs.
struct Big {
  // Limb 0 holds the lowest 32 bits. trim after each change keeps the top limb nonzero, which
  // zero(), bits() and compare rely on.
  std::vector<std::uint32_t> limbs;

  bool zero() const { return limbs.empty(); }
  void trim() {
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  }
  // Multiplies by mul and adds add in one pass, carrying 32 bits at a time; on an empty value a
  // nonzero add becomes the single limb.
  void mul_add(std::uint32_t mul, std::uint32_t add) {
    std::uint64_t carry = add;
    for (auto& limb : limbs) {
      const std::uint64_t v = std::uint64_t(limb) * mul + carry;
      limb = static_cast<std::uint32_t>(v);
      carry = v >> 32;
    }
    if (carry) limbs.push_back(static_cast<std::uint32_t>(carry));
  }
  std::int64_t bits() const {
    if (limbs.empty()) return 0;
    // Example: limbs {5, 1} give 32 + 1 = 33 bits.
    return std::int64_t(limbs.size() - 1) * 32 + bit_length(limbs.back());
  }
  bool bit(std::int64_t i) const {
    const auto limb = static_cast<std::size_t>(i / 32);
    return limb < limbs.size() && ((limbs[limb] >> (i % 32)) & 1);
  }
  void shift_left(std::int64_t n) {
    if (zero() || n == 0) return;
    const auto whole = static_cast<std::size_t>(n / 32);
    const int part = static_cast<int>(n % 32);
    // A spare top limb receives bits pushed out of the highest limb; trim drops it if it stays
    // zero.
    std::vector<std::uint32_t> out(limbs.size() + whole + 1, 0);
    for (std::size_t i = 0; i < limbs.size(); ++i) {
      const std::uint64_t v = std::uint64_t(limbs[i]) << part;
      out[i + whole] |= static_cast<std::uint32_t>(v);
      out[i + whole + 1] |= static_cast<std::uint32_t>(v >> 32);
    }
    limbs = std::move(out);
    trim();
  }
  void shift_right_one() {
    for (std::size_t i = 0; i < limbs.size(); ++i) {
      limbs[i] >>= 1;
      if (i + 1 < limbs.size()) limbs[i] |= limbs[i + 1] << 31;
    }
    trim();
  }
  // -1, 0, 1
  static int compare(const Big& a, const Big& b) {
    // More limbs means larger only because both sides are trimmed.
    if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
    for (std::size_t i = a.limbs.size(); i-- > 0;)
      if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
    return 0;
  }
  void subtract(const Big& b) {  // *this >= b
    // Borrow is 0 or 1; a negative limb difference is brought back into range by adding 2^32.
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs.size(); ++i) {
      std::int64_t v = std::int64_t(limbs[i]) - borrow - (i < b.limbs.size() ? std::int64_t(b.limbs[i]) : 0);
      borrow = v < 0;
      if (v < 0) v += std::int64_t(1) << 32;
      limbs[i] = static_cast<std::uint32_t>(v);
    }
    trim();
  }
  // Top 128 bits as m, with value = (m + sticky) * 2^shift.
  void top(uint128& m, std::int64_t& shift, bool& sticky) const {
    // Example: a 200-bit value gives shift 72, m its top 128 bits, and sticky set if any of the
    // low 72 bits is one. At 128 bits or fewer, m is the whole value.
    const std::int64_t n = bits();
    shift = std::max<std::int64_t>(0, n - 128);
    m = 0;
    for (std::int64_t i = n - 1; i >= shift; --i) m = (m << 1) | uint128(bit(i));
    sticky = false;
    for (std::int64_t i = 0; i < shift && !sticky; ++i) sticky = bit(i);
  }
};

// Multiplies by 10^9 per nine powers, then by the leftover 10^(k mod 9), which fits 32 bits.
Big power_of_ten(std::int64_t k) {
  Big p;
  p.limbs.push_back(1);
  for (; k >= 9; k -= 9) p.mul_add(1'000'000'000u, 0);
  std::uint32_t rest = 1;
  for (; k > 0; --k) rest *= 10;
  p.mul_add(rest, 0);
  return p;
}

// digits: decimal digits without separators, no leading zero; value = digits * 10^e10.
Quad decimal_to_quad(std::string digits, std::int64_t e10) {
  // Trailing zeros move into the exponent, so a truncated tail always ends in a nonzero digit.
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++e10;
  }
  if (digits.empty()) return {};
  bool sticky = false;
  if (digits.size() > max_decimal_digits) {
    e10 += static_cast<std::int64_t>(digits.size() - max_decimal_digits);
    digits.resize(max_decimal_digits);
    sticky = true;  // the dropped tail holds a non-zero digit (the last digit is not zero)
  }
  // Decimal exponent of the leading digit: "125" with e10 = -3 gives -1, for 0.125.
  const std::int64_t magnitude = static_cast<std::int64_t>(digits.size()) - 1 + e10;
  if (magnitude >= 4933) return Quad{Quad::Class::infinite, false, 0, 0};  // >= 1e4933
  if (magnitude <= -4967) return {};                                       // < 1e-4966, below half the least subnormal

  Big d;
  for (char c : digits) d.mul_add(10, static_cast<std::uint32_t>(c - '0'));

  if (e10 >= 0) {
    const Big p = power_of_ten(e10);
    // d * p
    Big n;
    // Schoolbook product; each row's final carry lands in a slot no earlier row wrote.
    n.limbs.assign(d.limbs.size() + p.limbs.size(), 0);
    for (std::size_t i = 0; i < d.limbs.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < p.limbs.size(); ++j) {
        const std::uint64_t v = std::uint64_t(d.limbs[i]) * p.limbs[j] + n.limbs[i + j] + carry;
        n.limbs[i + j] = static_cast<std::uint32_t>(v);
        carry = v >> 32;
      }
      n.limbs[i + p.limbs.size()] = static_cast<std::uint32_t>(carry);
    }
    n.trim();
    uint128 m;
    std::int64_t shift;
    bool low;
    n.top(m, shift, low);
    return make_quad(round_binary(m, shift, sticky || low, quad_precision, quad_min_lsb, quad_max_exponent));
  }

  // d / 10^k, computed as a quotient of 117 or 118 bits and a sticky remainder.
  Big den = power_of_ten(-e10);
  // Aligns the operands so d has exactly 117 more bits than den; the quotient then lies between
  // 2^116 and 2^118, enough bits for round_binary's sticky rule. Whichever side is shifted, the
  // value is q * 2^-s.
  const std::int64_t s = den.bits() - d.bits() + 117;
  std::int64_t e2 = 0;
  if (s > 0) {
    d.shift_left(s);
    e2 = -s;
  } else if (s < 0) {
    den.shift_left(-s);
    e2 = -s;
  }
  // Restoring long division from 2^118 down to 2^0, comparing d with den * 2^i; afterwards d holds
  // the remainder.
  Big shifted = den;
  shifted.shift_left(118);
  uint128 q = 0;
  for (int i = 118; i >= 0; --i) {
    if (Big::compare(d, shifted) >= 0) {
      d.subtract(shifted);
      q |= uint128(1) << i;
    }
    shifted.shift_right_one();
  }
  // A nonzero remainder means the quotient was inexact, so it sets sticky.
  return make_quad(round_binary(q, e2, sticky || !d.zero(), quad_precision, quad_min_lsb, quad_max_exponent));
}

// digits: hexadecimal digits without separators; value = digits * 2^e2.
Quad hex_to_quad(std::string_view digits, std::int64_t e2) {
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  // Trailing hex zeros become four exponent steps each.
  while (!digits.empty() && digits.back() == '0') {
    digits.remove_suffix(1);
    e2 += 4;
  }
  if (digits.empty()) return {};
  bool sticky = false;
  if (digits.size() > 31) {  // 31 digits give at least 121 bits
    e2 += 4 * static_cast<std::int64_t>(digits.size() - 31);
    digits = digits.substr(0, 31);
    sticky = true;
  }
  uint128 m = 0;
  for (char c : digits) {
    // c | 0x20 lowercases an ASCII letter, so A-F and a-f both map to 10-15.
    const int v = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    m = (m << 4) | uint128(v);
  }
  return make_quad(round_binary(m, e2, sticky, quad_precision, quad_min_lsb, quad_max_exponent));
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Letters count from 10 in either case; 99 exceeds every base used, so is_digit rejects every
// other character.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

}  // namespace

// A token with neither period nor exponent is an integer in any base; otherwise it is a float.
bool scan_number(std::string_view t, Number& out) {
  out = Number{};
  if (t.empty()) return false;
  int base = 10;
  std::size_t p = 0;
  // e and E stay out of the prefix test so "0e5" reads as an exponent; only lowercase x, o and b
  // select a base.
  if (t.size() >= 2 && t[0] == '0' && is_alpha(t[1]) && t[1] != 'e' && t[1] != 'E') {
    switch (t[1]) {
      case 'x': base = 16; break;
      case 'o': base = 8; break;
      case 'b': base = 2; break;
      default: return false;  // 0X, 0O, 0B and any other letter
    }
    p = 2;
    if (p >= t.size()) return false;  // a prefix needs a digit after it
  } else if (t.size() >= 2 && t[0] == '0' && t[1] != '.' && t[1] != 'e' && t[1] != 'E') {
    return false;  // 007, 0_1
  }
  const bool hex = base == 16;
  auto is_digit = [&](char c) { return digit_value(c) < base; };
  auto is_exponent = [&](char c) { return hex ? (c == 'p' || c == 'P') : (base == 10 && (c == 'e' || c == 'E')); };

  std::string mantissa;  // digits before and after the period, separators removed
  std::size_t fraction_digits = 0;
  bool has_period = false, has_exponent = false, exponent_negative = false;
  std::int64_t exponent = 0;

  // Mantissa: digits with separators, then an optional period and more digits.
  enum class Part { integer, fraction };
  Part part = Part::integer;
  // need_digit is set at the start of each run and cleared by a digit, so separators and periods
  // sit only between digits.
  bool need_digit = true;  // at the start of a digit run
  for (; p < t.size(); ++p) {
    const char c = t[p];
    if (c == '_') {
      if (need_digit) return false;  // after a prefix, a period, or another separator
      if (p + 1 >= t.size() || !is_digit(t[p + 1])) return false;
      need_digit = true;
      continue;
    }
    if (c == '.') {
      // Only decimal and hexadecimal mantissas take a period, and at most one.
      if (base == 2 || base == 8 || part == Part::fraction || need_digit) return false;
      part = Part::fraction;
      has_period = true;
      need_digit = true;
      if (p + 1 >= t.size() || !is_digit(t[p + 1])) return false;  // a period needs digits after it
      continue;
    }
    // Hexadecimal uses p because e is a hex digit; binary and octal have no exponent, so an e
    // there fails as a non-digit.
    if (is_exponent(c)) break;
    if (!is_digit(c)) return false;
    mantissa.push_back(c);
    if (part == Part::fraction) ++fraction_digits;
    need_digit = false;
  }
  // Rejects an empty mantissa, as in "0xp1".
  if (need_digit) return false;
  if (p < t.size()) {  // exponent
    has_exponent = true;
    ++p;
    if (p < t.size() && (t[p] == '+' || t[p] == '-')) {
      exponent_negative = t[p] == '-';
      ++p;
    }
    if (p >= t.size()) return false;
    bool need = true;
    for (; p < t.size(); ++p) {
      const char c = t[p];
      if (c == '_') {
        if (need || p + 1 >= t.size() || !(t[p + 1] >= '0' && t[p + 1] <= '9')) return false;
        need = true;
        continue;
      }
      if (!(c >= '0' && c <= '9')) return false;
      // Clamping keeps exponent * 10 from overflowing; a clamped exponent is already far outside
      // binary128.
      exponent = std::min(exponent * 10 + (c - '0'), exponent_clamp);
      need = false;
    }
    if (need) return false;
  }

  if (!has_period && !has_exponent) {
    Integer& i = out.integer;
    const uint128 max = ~uint128(0);
    for (char c : mantissa) {
      const auto d = static_cast<unsigned>(digit_value(c));
      // magnitude * base + d fits 128 bits exactly when magnitude <= (max - d) / base; once huge,
      // later digits are skipped.
      if (i.huge || i.magnitude > (max - d) / static_cast<unsigned>(base)) {
        i.huge = true;
        continue;
      }
      i.magnitude = i.magnitude * static_cast<unsigned>(base) + d;
    }
    return true;
  }
  out.is_float = true;
  const std::int64_t signed_exponent = exponent_negative ? -exponent : exponent;
  if (hex) {
    // Each hex fraction digit is four bits: "1.8p1" gives mantissa "18" and e2 = 1 - 4 = -3, so 24
    // * 2^-3 = 3.
    out.real = hex_to_quad(mantissa, signed_exponent - 4 * static_cast<std::int64_t>(fraction_digits));
  } else {
    // decimal_to_quad takes no leading zero: "0.05" gives mantissa "005", passed as "5" with e10 =
    // -2.
    std::size_t lead = 0;
    while (lead < mantissa.size() && mantissa[lead] == '0') ++lead;
    out.real = decimal_to_quad(mantissa.substr(lead), signed_exponent - static_cast<std::int64_t>(fraction_digits));
  }
  return true;
}

float to_float(const Quad& q) {
  float v = 0.0f;
  if (q.cls == Quad::Class::infinite) {
    v = HUGE_VALF;
  } else if (q.cls == Quad::Class::finite) {
    // A Quad's significand is below 2^113, so it goes in as m directly; the result has at most 24
    // bits, making the float conversion and ldexp exact.
    const Rounded r =
        round_binary(q.significand, q.exponent, false, single_precision, single_min_lsb, single_max_exponent);
    if (r.cls == Quad::Class::infinite)
      v = HUGE_VALF;
    else if (r.cls == Quad::Class::finite)
      v = std::ldexp(static_cast<float>(static_cast<std::uint32_t>(r.significand)), static_cast<int>(r.lsb));
  }
  return q.negative ? -v : v;
}

float to_float(const Integer& i) {
  // Starts as infinity so both huge and rounding overflow, e.g. 2^128 - 1 rounding up to 2^128,
  // keep it.
  float v = HUGE_VALF;
  if (!i.huge) {
    const Rounded r = round_binary(i.magnitude, 0, false, single_precision, single_min_lsb, single_max_exponent);
    if (r.cls == Quad::Class::zero)
      v = 0.0f;
    else if (r.cls == Quad::Class::finite)
      v = std::ldexp(static_cast<float>(static_cast<std::uint32_t>(r.significand)), static_cast<int>(r.lsb));
  }
  return i.negative ? -v : v;
}

bool whole(const Quad& q, Integer& out) {
  out = Integer{};
  if (q.cls == Quad::Class::infinite) return false;
  if (q.cls == Quad::Class::zero) return true;  // -0.0 reads as zero
  out.negative = q.negative;
  // A non-negative exponent is whole; it reaches 2^128 when bit count plus exponent exceeds 128.
  if (q.exponent >= 0) {
    if (bit_length(q.significand) + q.exponent > 128)
      out.huge = true;
    else
      out.magnitude = q.significand << q.exponent;
    return true;
  }
  const std::int64_t shift = -static_cast<std::int64_t>(q.exponent);
  // Also keeps the mask shift below under 128, the width of uint128.
  if (shift >= 128) return false;  // significand is below 2^113: a fraction
  if (q.significand & ((uint128(1) << shift) - 1)) return false;
  out.magnitude = q.significand >> shift;
  return true;
}

}  // namespace zimbrel::config::literal
