// Numbers read from text.
#include "core/Numbers.h"

#include <charconv>
#include <cmath>

namespace {
// The whole text as one number of type T, nothing else around it; a leading "+" is allowed.
template <typename T> std::optional<T> ParseWhole(QByteArrayView text)
{
    const char* first = text.data();
    const char* end = first + text.size();
    if (first != end && *first == '+')
        ++first;
    T value{};
    const auto [last, error] = std::from_chars(first, end, value);
    if (first == end || error != std::errc() || last != end)
        return std::nullopt;
    return value;
}
} // namespace

std::optional<qint64> ParseCounter(QByteArrayView text)
{
    return ParseWhole<qint64>(text);
}

std::optional<qint32> ParseInt32(QByteArrayView text)
{
    return ParseWhole<qint32>(text);
}

std::optional<double> ParseNumber(QByteArrayView text)
{
    const std::optional<double> value = ParseWhole<double>(text);
    if (value && !std::isfinite(*value))
        return std::nullopt;
    return value;
}
