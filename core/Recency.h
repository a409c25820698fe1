// The rows of a table in the order they were last active, so that the row active longest
// ago is known at once: a doubly linked list over the rows' indices, moved in constant time.
// Removing a row moves the later rows up by one, as their table does.
#pragma once

#include <vector>

class TRecency {
public:
    // rows rows, active in the order of their indices (the first longest ago).
    void Reset(int rows);
    // A row appended to the table: active now.
    void Append();
    // The row was active now.
    void Touch(int row);
    // The row active longest ago; -1 for an empty table.
    int Oldest() const { return m_oldest; }
    // The row left its table; the rows after it move up by one.
    void Remove(int row);

private:
    void Unlink(int row);
    void LinkNewest(int row);

    std::vector<int> m_older; // by row: the row active just before it, or -1
    std::vector<int> m_newer; // by row: the row active just after it, or -1
    int m_oldest = -1;
    int m_newest = -1;
};
