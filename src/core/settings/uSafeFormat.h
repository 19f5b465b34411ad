#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

/// One argument of a language text: a text, an integer or a floating-point number.
using TFmtArg = std::variant<std::string, long long, double>;

/// Formats a printf-style language text (%s, %d, %6.1f) safely; never calls printf.
///
/// Placeholders: "%" [flags "-+ 0#"] [width] ["." precision] [length "h", "l", "ll", "L", "z",
/// "j", "t", "q", ignored] conversion, where the conversion is one of s, d, i, u, x, X, f, F,
/// e, E, g, G. Each placeholder takes the next argument, in order:
/// - same kind: formatted as printf would (numbers always with decimalSeparator, independent
///   of the C locale; widths and string precisions count characters, not bytes);
/// - a text given to a number placeholder: the text, padded to the width (precision ignored);
/// - an integer given to %f/%e/%g: the integer as that floating-point number;
/// - an integer given to %s: its decimal text, padded to the width;
/// - a floating-point number given to %s, %d, %i, %u, %x: its shortest text (at most 15
///   significant digits), padded to the width.
/// Written literally: "%%" gives "%"; a placeholder without an argument left, an unknown
/// conversion (%n, %p, %c, ...), "*" widths, "%1:s" indexes, widths above 1000 or precisions
/// above 100, and a "%" at the end. A text with fewer placeholders than arguments simply
/// omits the rest.
std::string SafeFormat(std::string_view pattern, const std::vector<TFmtArg>& args, char decimalSeparator = '.');

namespace safe_format_detail {
template <class T>
TFmtArg ToFmtArg(const T& v) {
  if constexpr (std::is_same_v<T, bool>)
    return TFmtArg(static_cast<long long>(v ? 1 : 0));
  else if constexpr (std::is_integral_v<T>)
    return TFmtArg(static_cast<long long>(v));
  else if constexpr (std::is_floating_point_v<T>)
    return TFmtArg(static_cast<double>(v));
  else
    return TFmtArg(std::string(std::string_view(v)));
}
}  // namespace safe_format_detail

/// SafeFormat with the arguments listed directly: SafeFormatArgs(text, count, name, 12.5).
template <class... Ts>
std::string SafeFormatArgs(std::string_view pattern, const Ts&... args) {
  return SafeFormat(pattern, std::vector<TFmtArg>{safe_format_detail::ToFmtArg(args)...});
}
