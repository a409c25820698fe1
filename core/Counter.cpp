// Decimal counters: signed 64-bit integers held as their decimal text.
#include "core/Counter.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {
// The whole text as one number of type T, nothing else around it; a leading "+" is allowed.
template <typename T> std::optional<T> ParseWhole(QByteArrayView text)
{
    const char* first = text.data();
    const char* end = first + text.size();
    // from_chars takes no '+', so one is stepped over here: "+42" reads as 42.
    if (first != end && *first == '+')
        ++first;
    T value{};
    const auto [last, error] = std::from_chars(first, end, value);
    // Empty text or a lone "+" fails on first == end, and trailing bytes such as "12a" fail on
    // last != end. from_chars skips no blanks and reports overflow as an error.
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
    // from_chars for double accepts "inf" and "nan"; those are refused here.
    if (value && !std::isfinite(*value))
        return std::nullopt;
    return value;
}

void AssignText(QByteArray& target, QByteArrayView text)
{
    // Writing in place happens only when no other QByteArray shares the storage and it is large
    // enough. memcpy is skipped for empty text, whose data may be null.
    if (target.isDetached() && target.capacity() >= text.size()) {
        target.resize(text.size());
        if (!text.isEmpty())
            std::memcpy(target.data(), text.data(), size_t(text.size()));
    } else {
        target = text.toByteArray();
    }
}

void WriteCounter(QByteArray& counter, qint64 value)
{
    // The longest qint64 text, "-9223372036854775808", is 20 bytes.
    char buffer[24];
    const auto [last, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    Q_UNUSED(error);
    AssignText(counter, QByteArrayView(buffer, last - buffer));
}

bool AddToCounter(QByteArray& counter, qint64 amount)
{
    const std::optional<qint64> value = ParseCounter(counter);
    qint64 sum = 0;
    // On unreadable text or overflow nothing is written: "9223372036854775807" plus 1 returns
    // false.
    if (!value || __builtin_add_overflow(*value, amount, &sum))
        return false;
    WriteCounter(counter, sum);
    return true;
}
