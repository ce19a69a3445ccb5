#pragma once
// The search and sort the list classes share, over positions 0..count-1.

namespace shared {

// Binary search: compareAt(i) compares the key at i with the wanted key. Answers whether it was found; index is
// the first equal position or, when absent, the insertion point.
template <typename CompareAt>
bool BinaryFind(int count, CompareAt compareAt, int& index) {
    bool found = false;
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = compareAt(mid);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) found = true; // keep going left: the first of equal keys wins
        }
    }
    index = lo;
    return found;
}

// Quicksort with the middle element as pivot; a pivot that is exchanged is followed to its new position.
template <typename Compare, typename Exchange>
void QuickSortRange(int lo, int hi, Compare compare, Exchange exchange) {
    while (lo < hi) {
        int i = lo, j = hi, pivot = (lo + hi) / 2;
        do {
            while (compare(i, pivot) < 0) ++i;
            while (compare(j, pivot) > 0) --j;
            if (i <= j) {
                if (i != j) exchange(i, j);
                if (pivot == i) pivot = j;
                else if (pivot == j) pivot = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (lo < j) QuickSortRange(lo, j, compare, exchange);
        lo = i;
    }
}

} // namespace shared
