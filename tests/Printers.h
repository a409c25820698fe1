// How QCOMPARE prints rows, addresses and settings when they differ: every field by name.
// Ip("10.0.0.7") is the address a test means.
#pragma once

#include "core/Clock.h"
#include "core/Rows.h"
#include "core/Settings.h"

#include <QTest>
#include <type_traits>
#include <variant>

// The address of a text the test knows to be one.
inline TAddress Ip(const char* text)
{
    // A text that does not parse stops the test at once instead of letting it go on with no
    // address.
    const std::optional<TAddress> address = TAddress::Parse(text);
    if (!address)
        qFatal("not an address: %s", text);
    return *address;
}

namespace TestPrint {
// Quoted so that spaces at either end show in a failure message.
inline QByteArray Text(const QByteArray& value)
{
    return '"' + value + '"';
}

// A list prints as its items between brackets, split by '|', as [a|b].
inline QByteArray Text(const QList<QByteArray>& value)
{
    return '[' + value.join('|') + ']';
}

inline QByteArray Text(bool value)
{
    return value ? "on" : "off";
}

inline QByteArray Text(qint64 value)
{
    return QByteArray::number(value);
}

// With only the qint64 and double overloads, an int argument would be ambiguous; this overload
// gives 32-bit fields an exact match.
inline QByteArray Text(qint32 value)
{
    return QByteArray::number(value);
}

// Doubles go through DayFractionText rather than QByteArray::number.
inline QByteArray Text(double value)
{
    return DayFractionText(value);
}

inline QByteArray Text(const TAddress& value)
{
    return value.IsNone() ? QByteArray("none") : value.Text();
}

inline QByteArray Text(QTime value)
{
    return ClockText(value);
}

// Collects name=value pairs from chained calls and joins them with spaces; Joined copies with
// qstrdup because QTest deletes the string a toString returns with delete[].
class Fields {
public:
    // The Text overload is picked from T at compile time, so a field type with none fails to
    // build.
    template <typename T> Fields& operator()(const char* name, const T& value)
    {
        m_fields.append(QByteArray(name) + '=' + Text(value));
        return *this;
    }
    char* Joined() const { return qstrdup(m_fields.join(' ').constData()); }

private:
    QByteArrayList m_fields;
};
} // namespace TestPrint

// QTest calls these toString overloads to print both sides when a QCOMPARE of these types fails.
inline char* toString(const TAddress& address)
{
    return qstrdup(TestPrint::Text(address).constData());
}

inline char* toString(const TRouterRow& r)
{
    return TestPrint::Fields()("RouterIp", r.RouterIp)("RouterSequence", r.RouterSequence)(
               "RouterLastFlowTime", r.RouterLastFlowTime)("RouterDownBytes", r.RouterDownBytes)(
               "RouterUpBytes", r.RouterUpBytes)("RouterCountedSequence", r.RouterCountedSequence)(
               "RouterLostFlows", r.RouterLostFlows)("RouterSampleDrops", r.RouterSampleDrops)
        .Joined();
}

inline char* toString(const THostRow& h)
{
    return TestPrint::Fields()("HostLastTraffic", h.HostLastTraffic)("HostIp", h.HostIp)(
               "HostMac", h.HostMac)("HostName", h.HostName)("HostDownBytes", h.HostDownBytes)(
               "HostUpBytes", h.HostUpBytes)("HostCurrentDownBytes", h.HostCurrentDownBytes)(
               "HostCurrentUpBytes", h.HostCurrentUpBytes)("HostPortTraffic", h.HostPortTraffic)(
               "HostLastSeen", h.HostLastSeen)("HostDevice", h.HostDevice)
        .Joined();
}

inline char* toString(const TClientRow& c)
{
    return TestPrint::Fields()("ClientRssi", c.ClientRssi)("ClientMac", c.ClientMac)(
               "ClientLastSeen", c.ClientLastSeen)("ClientApIp", c.ClientApIp)(
               "ClientName", c.ClientName)("ClientLocation", c.ClientLocation)
        .Joined();
}

inline char* toString(const TNetworkLists& n)
{
    return TestPrint::Fields()("IgnoredSubnets", n.IgnoredSubnets)("IgnoredAddresses",
                                                                   n.IgnoredAddresses)(
               "LocalSubnets", n.LocalSubnets)("LocalAddresses", n.LocalAddresses)
        .Joined();
}

inline char* toString(const TSettings& s)
{
    TestPrint::Fields fields;
    // Each Member is a variant of pointers to members; visit applies s.*member whatever its type,
    // so every setting SettingFields lists prints in that order.
    for (const TSettingField& field : SettingFields())
        std::visit([&](auto member) { fields(field.Name, s.*member); }, field.Member);
    return fields.Joined();
}
