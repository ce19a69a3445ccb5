#pragma once
// Gathered writes that the kernel may take only in part: after a write of n bytes, step past the buffers it
// took whole and into the one it took in part.

#include <sys/uio.h>

#include <cstddef>

namespace platform {

// iov[first..count) is what is left to write; returns the new first (count when everything is written).
inline size_t AdvanceIoVec(iovec* iov, size_t first, size_t count, size_t written) {
    while (first < count && written >= iov[first].iov_len) {
        written -= iov[first].iov_len;
        ++first;
    }
    if (first < count) {
        iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + written;
        iov[first].iov_len -= written;
    }
    return first;
}

} // namespace platform
