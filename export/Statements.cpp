// The statements the export sends, as values.
#include "export/Statements.h"

#include "core/Counter.h"

#include <charconv>

namespace {
QByteArray Written(const TSqlValue& value)
{
    switch (value.Type) {
    case TSqlValue::Expression:
        return value.Bytes;
    case TSqlValue::Number:
        return QByteArray::number(value.Value);
    case TSqlValue::Text:
        break;
    }
    return '\'' + value.Bytes + '\'';
}

QByteArray Placeholder(const TSqlValue& value)
{
    return value.Type == TSqlValue::Expression ? value.Bytes : QByteArray("?");
}

template <typename Write> QByteArray Text(const TSqlStatement& statement, Write write)
{
    QByteArray text = statement.FirstLine;
    for (size_t row = 0; row < statement.Rows.size(); ++row) {
        text += row == 0 ? "\nvalues(" : ",(";
        const TSqlRow& values = statement.Rows[row];
        for (size_t i = 0; i < values.size(); ++i)
            text += (i ? "," : "") + write(values[i]);
        text += ')';
    }
    return text;
}
} // namespace

QByteArray TSqlStatement::PlainText() const
{
    return Text(*this, Written);
}

QByteArray TSqlStatement::PreparedText() const
{
    return Text(*this, Placeholder);
}

QVariantList TSqlStatement::BoundValues() const
{
    QVariantList values;
    for (const TSqlRow& row : Rows) {
        for (const TSqlValue& value : row) {
            if (value.Type == TSqlValue::Number)
                values.append(QVariant::fromValue(value.Value));
            else if (value.Type == TSqlValue::Text)
                values.append(QVariant(value.Bytes));
        }
    }
    return values;
}

qsizetype TSqlStatement::WireSize() const
{
    qsizetype size = FirstLine.size();
    for (const TSqlRow& row : Rows) {
        for (const TSqlValue& value : row)
            size += value.Bytes.size() + 12;
    }
    return size;
}

namespace Sql {
const char* const DetailedTraffic =
    "insert into traffic (zeit,datum,oktets,srcip,dstip,srcport,dstport)";
const char* const CompressedTraffic =
    "insert into traffic (zeit,datum,device,uloktets,dloktets,porttraffic,mac,ip)";
const char* const CurrentHost = "insert into akteth (ip,mac,status,lasttraffic,device)";
const char* const Router = "insert into aktrouter (ip,flowsequenz,lastflow,ploss)";
const char* const WirelessClient = "insert into wlanclients (rssi,mac,ip,status,location)";
const char* const RefreshTime = "insert into globals (name,value)";

TSqlStatement Delete(const char* table)
{
    return TSqlStatement{QByteArray("delete from ") + table, {}};
}

const char* const LoadedFile = "tarvik-rows";

TSqlLoad DetailedTrafficLoad(const std::vector<FlowRecord>& flows)
{
    // "4294967295\t255.255.255.255\t255.255.255.255\t65535\t65535\n", with room for any
    // 64-bit count of bytes.
    constexpr qsizetype kLongestLine = 20 + 1 + kDottedMax + 1 + kDottedMax + 1 + 5 + 1 + 5 + 1;
    TSqlLoad load{QByteArray("load data local infile '") + LoadedFile +
                      "' into table traffic (oktets,srcip,dstip,srcport,dstport)"
                      " set zeit = curtime(), datum = curdate()",
                  {}};
    load.Lines.resize(qsizetype(flows.size()) * kLongestLine);
    char* out = load.Lines.data();
    const auto number = [&out](auto value) { out = std::to_chars(out, out + 20, value).ptr; };
    for (const FlowRecord& flow : flows) {
        number(flow.Bytes);
        *out++ = '\t';
        out += FormatDotted(flow.SrcAddr, out);
        *out++ = '\t';
        out += FormatDotted(flow.DstAddr, out);
        *out++ = '\t';
        number(flow.SrcPort);
        *out++ = '\t';
        number(flow.DstPort);
        *out++ = '\n';
    }
    load.Lines.truncate(out - load.Lines.data());
    return load;
}

TSqlRow DetailedTrafficRow(const FlowRecord& flow)
{
    return {TSqlValue::Expr("curtime()"),
            TSqlValue::Expr("curdate()"),
            TSqlValue::Num(flow.Bytes),
            TSqlValue::Txt(DottedText(flow.SrcAddr)),
            TSqlValue::Txt(DottedText(flow.DstAddr)),
            TSqlValue::Txt(QByteArray::number(flow.SrcPort)),
            TSqlValue::Txt(QByteArray::number(flow.DstPort))};
}

std::optional<TSqlRow> CompressedTrafficRow(const THostRow& host)
{
    const std::optional<qint64> up = ParseCounter(host.HostCurrentUpBytes);
    const std::optional<qint64> down = ParseCounter(host.HostCurrentDownBytes);
    if (!up || !down)
        return std::nullopt;
    return TSqlRow{TSqlValue::Expr("curtime()"),    TSqlValue::Expr("curdate()"),
                   TSqlValue::Txt(host.HostDevice), TSqlValue::Num(*up),
                   TSqlValue::Num(*down),           TSqlValue::Txt(host.HostPortTraffic),
                   TSqlValue::Txt(host.HostMac),    TSqlValue::Txt(host.HostIp)};
}

std::optional<TSqlRow> CurrentHostRow(const THostRow& host)
{
    const std::optional<qint64> up = ParseCounter(host.HostCurrentUpBytes);
    const std::optional<qint64> down = ParseCounter(host.HostCurrentDownBytes);
    qint64 sum = 0;
    if (!up || !down || __builtin_add_overflow(*up, *down, &sum))
        return std::nullopt;
    return TSqlRow{TSqlValue::Txt(host.HostIp), TSqlValue::Txt(host.HostMac),
                   TSqlValue::Txt(host.HostOnline), TSqlValue::Num(sum),
                   TSqlValue::Txt(host.HostDevice)};
}

std::optional<TSqlRow> RouterRow(const TRouterRow& router)
{
    const std::optional<qint64> loss = ParseCounter(router.RouterLostFlows);
    if (!loss)
        return std::nullopt;
    return TSqlRow{TSqlValue::Txt(router.RouterIp), TSqlValue::Txt(router.RouterSequence),
                   TSqlValue::Txt(router.RouterLastFlowTime), TSqlValue::Num(*loss)};
}

TSqlRow WirelessClientRow(const TClientRow& client, bool online)
{
    return {TSqlValue::Txt(client.ClientRssi), TSqlValue::Txt(client.ClientMac),
            TSqlValue::Txt(client.ClientApIp), TSqlValue::Txt(online ? "1" : "0"),
            TSqlValue::Txt(client.ClientLocation)};
}

TSqlRow RefreshTimeRow()
{
    return {TSqlValue::Txt("lastinsert"), TSqlValue::Expr("curtime()")};
}
} // namespace Sql
