// What each device talks to, since the lists were last taken: its top remote hosts and the
// remote side's ports, by bytes in both directions, in a space-saving sketch each
// (core/TopSketch.h). A device keeps at most kRemotes remotes and kPorts ports, about 4 kB
// while it has traffic; a remote with more than 1/kRemotes of the device's bytes is always
// listed, and any count is high by at most 1/kRemotes of them (1/kPorts for ports).
//
// A host row holds the number of its slot here (THostRow::TalkSlot), so that intake adds to
// it without a search. A row that goes releases its slot, whose lists wait to be taken.
//
// Threading: inside TTables, under its lock.
#pragma once

#include "core/Address.h"
#include "core/TopSketch.h"

#include <QByteArray>
#include <vector>

// Multiplicative hashes: their high bits, which every bit of the key reaches, spread keys
// over the sketches' small indexes and filters.
struct TTalkHash {
    static constexpr quint64 kGolden = 0x9E3779B97F4A7C15u;
    quint64 operator()(const TAddress& a) const
    {
        return ((a.High() * kGolden) ^ a.Low()) * kGolden;
    }
    quint64 operator()(quint16 port) const { return (port + 1u) * kGolden; }
};

struct TDeviceTalk {
    static constexpr size_t kRemotes = 32;
    static constexpr size_t kPorts = 16;

    QByteArray Device; // UsageDevice() of its row
    TTopSketch<TAddress, kRemotes, TTalkHash> Remotes;
    TTopSketch<quint16, kPorts, TTalkHash> Ports;
};

class TTalkLists {
public:
    explicit TTalkLists(size_t slotLimit)
        : m_slotLimit(slotLimit)
    {
    }
    // A slot for the device; -1 when every slot is in use.
    int NewSlot(const QByteArray& device);
    void Add(int slot, const TAddress& remote, quint16 remotePort, qint64 bytes)
    {
        TDeviceTalk& talk = m_slots[size_t(slot)].Talk;
        talk.Remotes.Add(remote, bytes);
        talk.Ports.Add(remotePort, bytes);
    }
    // The slot's row went: its lists wait to be taken, then it is free.
    void Release(int slot);
    // The device the slot's row is kept under now.
    void Rename(int slot, const QByteArray& device);
    // Every slot's lists that hold any; they begin again, and released slots become free.
    std::vector<TDeviceTalk> Take();
    // The device's lists now (more than one where several rows had its name).
    std::vector<const TDeviceTalk*> Of(const QByteArray& device) const;
    size_t SlotsInUse() const { return m_slots.size() - m_free.size(); }

private:
    struct TSlot {
        TDeviceTalk Talk;
        bool InUse = false;
        bool Released = false;
    };
    size_t m_slotLimit;
    std::vector<TSlot> m_slots;
    std::vector<int> m_free;
};
