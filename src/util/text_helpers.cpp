// Numbers, sizes and names as text, and numbers typed by the sysop read back.
#include "util/text_helpers.h"

#include <cmath>

namespace {

// The door's real type carries 40 bits of mantissa; rounding there absorbs the last-bit
// error of Ln and Exp, so Ln (1000) / Ln (10) is 3 and not a hair below it.
double Round40(double x) {
  int exponent = 0;
  double mantissa = std::frexp(x, &exponent);
  return std::ldexp(std::round(std::ldexp(mantissa, 40)), exponent - 40);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The language's number reader for a 32-bit target. Returns 0 on success, otherwise the
// 1-based position of the character it stopped at (one past the end when text ran out).
size_t ReadNumber(const std::string& text, int32_t& value) {
  value = 0;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int radix = 10;
  if (i < text.size() && text[i] == '$') {
    radix = 16;
    ++i;
  }
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t magnitude = 0;
  size_t first = i;
  for (; i < text.size(); ++i) {
    int digit = HexDigit(text[i]);
    if (digit < 0 || digit >= radix) return i + 1;
    magnitude = magnitude * radix + digit;
    if (magnitude > limit) return i + 1;
  }
  if (i == first) return i + 1;
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return 0;
}

}  // namespace

std::string CutText(std::string text) {
  if (text.size() > MaxText) text.resize(MaxText);
  return text;
}

std::string NumberToText(int32_t n) { return std::to_string(n); }

std::string RealToDigits(double value, int base) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  if (!(value > 0) || !std::isfinite(value) || base < 2 || base > 16) return "0";
  double logBase = std::log(static_cast<double>(base));
  double k = std::trunc(Round40(std::log(value) / logBase));
  double p = Round40(std::exp(k * logBase));
  std::string result;
  while (p > 0.999 && result.size() <= MaxText) {
    // Kept to one digit: rounding near a power must not index past the digit table.
    double d = std::fmin(std::fmax(std::trunc(value / p), 0.0), base - 1.0);
    result += Digits[static_cast<int>(d)];
    value -= d * p;
    p /= base;
  }
  // Within 40 bits of mantissa an 11-digit value such as 99999999999 has the same
  // logarithm as the power above it; its first digit then comes out 0 and says nothing.
  if (result.size() > 1 && result[0] == '0') result.erase(0, 1);
  return CutText(std::move(result));
}

int16_t TextToNumber(const std::string& text) {
  int32_t value = 0;
  std::string cut = text;
  if (size_t failedAt = ReadNumber(cut, value); failedAt != 0) {
    cut.resize(failedAt - 1);
    ReadNumber(cut, value);  // taken whether it succeeds or not; a failure leaves 0
  }
  if (cut.empty()) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

std::string AlignRight(const std::string& text, int width) {
  if (static_cast<int>(text.size()) > width) return text;
  return CutText(std::string(width - text.size() + 1, ' ') + text);
}

std::string AlignLeft(const std::string& text, int width) {
  if (static_cast<int>(text.size()) >= width) return text;
  return CutText(text + std::string(width - text.size(), ' '));
}

std::string NameCase(const std::string& text) {
  std::string result = text;
  for (size_t i = 1; i < result.size(); ++i)
    if (result[i - 1] != ' ' && result[i] >= 'A' && result[i] <= 'Z') result[i] += 'a' - 'A';
  return result;
}

std::string UpperText(const std::string& text) {
  std::string result = text;
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  return result;
}
