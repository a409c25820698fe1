// The rows of a table in the order they were last active.
#include "core/Recency.h"

#include <cstddef>

using std::size_t;

// Unlinks every row, then links rows 0 to rows-1 in turn as newest, so row 0 ends as the oldest;
// Reset(0) leaves both ends at -1.
void TRecency::Reset(int rows)
{
    m_older.assign(size_t(rows), -1);
    m_newer.assign(size_t(rows), -1);
    m_oldest = m_newest = -1;
    for (int row = 0; row < rows; ++row)
        LinkNewest(row);
}

void TRecency::Append()
{
    m_older.push_back(-1);
    m_newer.push_back(-1);
    LinkNewest(int(m_older.size()) - 1);
}

void TRecency::Touch(int row)
{
    // The newest row has nothing newer to pass, so unlinking and relinking it would change
    // nothing.
    if (row == m_newest)
        return;
    Unlink(row);
    LinkNewest(row);
}

void TRecency::Remove(int row)
{
    // The row is unlinked first so its neighbours are joined. Each stored index above it then
    // drops by one to match the shorter vectors: removing row 1 of rows 0 to 3 turns a link to 3
    // into 2.
    Unlink(row);
    m_older.erase(m_older.begin() + row);
    m_newer.erase(m_newer.begin() + row);
    const auto moveUp = [row](int& link) {
        if (link > row)
            --link;
    };
    for (int& link : m_older)
        moveUp(link);
    for (int& link : m_newer)
        moveUp(link);
    moveUp(m_oldest);
    moveUp(m_newest);
}

void TRecency::Unlink(int row)
{
    const int older = m_older[size_t(row)];
    const int newer = m_newer[size_t(row)];
    (older >= 0 ? m_newer[size_t(older)] : m_oldest) = newer;
    (newer >= 0 ? m_older[size_t(newer)] : m_newest) = older;
    m_older[size_t(row)] = m_newer[size_t(row)] = -1;
}

void TRecency::LinkNewest(int row)
{
    m_older[size_t(row)] = m_newest;
    m_newer[size_t(row)] = -1;
    (m_newest >= 0 ? m_newer[size_t(m_newest)] : m_oldest) = row;
    m_newest = row;
}
