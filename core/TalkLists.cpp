// What each device talks to.
#include "core/TalkLists.h"

int TTalkLists::NewSlot(const QByteArray& device)
{
    int slot = -1;
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
    } else if (m_slots.size() < m_slotLimit) {
        slot = int(m_slots.size());
        m_slots.emplace_back();
    } else {
        return -1;
    }
    TSlot& made = m_slots[size_t(slot)];
    made.InUse = true;
    // Reset for a reused slot, or Take() would free it while its new row still holds it.
    made.Released = false;
    made.Talk.Device = device;
    return slot;
}

void TTalkLists::Release(int slot)
{
    // An index outside the table or a slot already free is ignored, so releasing twice cannot put
    // the same slot on m_free twice.
    if (slot < 0 || size_t(slot) >= m_slots.size() || !m_slots[size_t(slot)].InUse)
        return;
    TSlot& released = m_slots[size_t(slot)];
    released.Released = true;
    // A slot with lists keeps them until Take() hands them over and frees it; one with none is
    // free at once.
    if (released.Talk.Remotes.IsEmpty()) {
        released.InUse = false;
        m_free.push_back(slot);
    }
}

void TTalkLists::Rename(int slot, const QByteArray& device)
{
    if (slot >= 0 && size_t(slot) < m_slots.size())
        m_slots[size_t(slot)].Talk.Device = device;
}

std::vector<TDeviceTalk> TTalkLists::Take()
{
    std::vector<TDeviceTalk> taken;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        TSlot& slot = m_slots[i];
        if (!slot.InUse)
            continue;
        if (!slot.Talk.Remotes.IsEmpty()) {
            taken.push_back(slot.Talk);
            // The period starts again from zero; the copy above keeps what was counted.
            slot.Talk.Remotes.Clear();
            slot.Talk.Ports.Clear();
        }
        if (slot.Released) {
            slot.InUse = false;
            m_free.push_back(int(i));
        }
    }
    return taken;
}

std::vector<const TDeviceTalk*> TTalkLists::Of(const QByteArray& device) const
{
    std::vector<const TDeviceTalk*> lists;
    for (const TSlot& slot : m_slots)
        if (slot.InUse && slot.Talk.Device == device && !slot.Talk.Remotes.IsEmpty())
            lists.push_back(&slot.Talk);
    return lists;
}
