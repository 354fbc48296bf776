#pragma once
// Binary search over records in ascending time (tempo entries, way points,
// camera keys): the index of the last one whose time is at or before t.
#include <vector>

template <typename T>
int vesk_lastAtOrBefore(const std::vector<T>& items, double t, int none) {
    int lo = 0;
    int hi = static_cast<int>(items.size()) - 1;
    int found = none;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (static_cast<double>(items[mid].time) <= t) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found;
}
