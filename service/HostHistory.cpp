// Each host's traffic over the last hour and day.
#include "service/HostHistory.h"

#include "core/Tables.h"

#include <QList>
#include <algorithm>
#include <limits>

namespace {
constexpr qint64 kDaySeconds = 24 * 3600;
// A host's line holds at most an address, three numbers and 84 slots of three: about 3 kB.
constexpr qsizetype kLongestLine = 8 * 1024;

quint32 Saturated(qint64 value)
{
    return quint32(std::clamp<qint64>(value, 0, std::numeric_limits<quint32>::max()));
}

// A total read from the file: never below 0, and far enough from the type's end that the
// differences Look() takes cannot overflow.
qint64 Clamped(qint64 value)
{
    return std::clamp<qint64>(value, 0, std::numeric_limits<qint64>::max() / 4);
}
} // namespace

void THostHistory::Add(std::vector<TSlot>& kept, qint32 index, qint64 upKb, qint64 downKb,
                       qint32 keep)
{
    // Slots after now (a file from the future, a clock set back) go: the list stays in order.
    while (!kept.empty() && kept.back().Index > index)
        kept.pop_back();
    if (kept.empty() || kept.back().Index != index)
        kept.push_back({index, 0, 0});
    kept.back().UpKb = Saturated(qint64(kept.back().UpKb) + upKb);
    kept.back().DownKb = Saturated(qint64(kept.back().DownKb) + downKb);
    const auto old = std::find_if(kept.begin(), kept.end(),
                                  [&](const TSlot& s) { return s.Index > index - keep; });
    kept.erase(kept.begin(), old);
}

void THostHistory::Look(const QList<THostRow>& hosts, qint64 nowSec)
{
    const auto minute = qint32(nowSec / 60);
    const auto hour = qint32(nowSec / 3600);
    for (const THostRow& row : hosts) {
        const qint64 upKb = row.HostUpBytes / 1024;
        const qint64 downKb = row.HostDownBytes / 1024;
        const QByteArray key = row.HostIp.Text();
        auto found = m_hosts.find(key);
        if (found == m_hosts.end()) {
            // At the first look the totals are history already; a host that appears later
            // counted them since the last look.
            found = m_hosts.insert(
                key, THost{m_looked ? 0 : upKb, m_looked ? 0 : downKb, {}, {}, nowSec});
        }
        THost& host = *found;
        // Totals set back to 0 count again from there.
        const qint64 up = upKb >= host.UpKb ? upKb - host.UpKb : upKb;
        const qint64 down = downKb >= host.DownKb ? downKb - host.DownKb : downKb;
        host.UpKb = upKb;
        host.DownKb = downKb;
        host.LastLook = nowSec;
        if (up == 0 && down == 0)
            continue;
        Add(host.Minutes, minute, up, down, kMinutes);
        Add(host.Hours, hour, up, down, kHours);
    }
    // A last look after now (a file from the future) counts as now: the host is forgotten a
    // day later like any other.
    m_hosts.removeIf([&](auto& entry) {
        qint64& last = entry.value().LastLook;
        last = std::min(last, nowSec);
        return nowSec - last > kDaySeconds;
    });
    m_looked = true;
}

std::vector<THostHistory::TPoint> THostHistory::Points(const std::vector<TSlot>& kept, qint32 last,
                                                       int count, qint64 seconds)
{
    std::vector<TPoint> points;
    points.reserve(size_t(count));
    auto slot = kept.cbegin();
    for (qint32 index = last - count + 1; index <= last; ++index) {
        while (slot != kept.cend() && slot->Index < index)
            ++slot;
        TPoint point{index * seconds, 0, 0};
        if (slot != kept.cend() && slot->Index == index) {
            point.UpKb = slot->UpKb;
            point.DownKb = slot->DownKb;
        }
        points.push_back(point);
    }
    return points;
}

THostHistory::TSeries THostHistory::Series(const TAddress& host, qint64 nowSec) const
{
    static const THost none;
    const auto found = m_hosts.constFind(host.Text());
    const THost& h = found == m_hosts.cend() ? none : *found;
    return {Points(h.Minutes, qint32(nowSec / 60), kMinutes, 60),
            Points(h.Hours, qint32(nowSec / 3600), kHours, 3600)};
}

// "TarvikHistory 1", then a line per host: its address, its totals and last look, then
// "m" and its minutes, "h" and its hours, each "index,up,down".
QByteArray THostHistory::Save() const
{
    QByteArray text = "TarvikHistory 1\n";
    const auto kept = [&text](char kind, const std::vector<TSlot>& list) {
        text += ' ';
        text += kind;
        for (const TSlot& s : list)
            text += ' ' + QByteArray::number(s.Index) + ',' + QByteArray::number(s.UpKb) + ',' +
                    QByteArray::number(s.DownKb);
    };
    for (auto it = m_hosts.cbegin(); it != m_hosts.cend(); ++it) {
        text += it.key() + ' ' + QByteArray::number(it->UpKb) + ' ' +
                QByteArray::number(it->DownKb) + ' ' + QByteArray::number(it->LastLook);
        kept('m', it->Minutes);
        kept('h', it->Hours);
        text += '\n';
    }
    return text;
}

namespace {
// "index,up,down" with each a number in its range.
bool ReadSlot(const QByteArray& field, qint32& index, quint32& up, quint32& down)
{
    const QList<QByteArray> parts = field.split(',');
    if (parts.size() != 3)
        return false;
    bool a = false, b = false, c = false;
    index = parts[0].toInt(&a);
    up = parts[1].toUInt(&b);
    down = parts[2].toUInt(&c);
    return a && b && c;
}
} // namespace

void THostHistory::Load(const QByteArray& text)
{
    // Line by line: a list of every line first would cost far more than the file (64 MB of
    // empty lines, gigabytes).
    qsizetype from = text.indexOf('\n') + 1;
    if (from == 0 || QByteArrayView(text).first(from - 1) != "TarvikHistory 1")
        return;
    while (from < text.size() && m_hosts.size() < TTables::kHostLimit) {
        qsizetype end = text.indexOf('\n', from);
        if (end < 0)
            end = text.size();
        const QByteArray line = text.mid(from, end - from);
        from = end + 1;
        if (line.size() < 6 || line.size() > kLongestLine)
            continue;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 6 || !TAddress::Parse(fields[0]))
            continue;
        THost host;
        bool a = false, b = false, c = false;
        host.UpKb = Clamped(fields[1].toLongLong(&a));
        host.DownKb = Clamped(fields[2].toLongLong(&b));
        host.LastLook = Clamped(fields[3].toLongLong(&c));
        if (!a || !b || !c)
            continue;
        std::vector<TSlot>* list = nullptr;
        bool sound = true;
        for (qsizetype i = 4; i < fields.size() && sound; ++i) {
            if (fields[i] == "m" || fields[i] == "h") {
                list = fields[i] == "m" ? &host.Minutes : &host.Hours;
                continue;
            }
            TSlot slot;
            sound = list && ReadSlot(fields[i], slot.Index, slot.UpKb, slot.DownKb) &&
                    (list->empty() || list->back().Index < slot.Index) &&
                    int(list->size()) < (list == &host.Minutes ? kMinutes : kHours);
            if (sound)
                list->push_back(slot);
        }
        if (sound)
            m_hosts.insert(fields[0], host);
    }
    // The hosts it kept have their totals; a host it does not know is new.
    m_looked = m_looked || !m_hosts.isEmpty();
}
