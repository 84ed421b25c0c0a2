#include "platform/NaturalCompare.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Rank of one non-digit byte: "/" lowest, A-Z folded onto a-z, everything else by value.
int Rank(unsigned char c) {
    if (c == '/') return -1;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
    return c;
}

// The length of the bytes that a and b share at their start, measured block by block at memory
// speed (the relative paths of a deep tree share thousands of bytes).
size_t SharedStart(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    // A folder's path against its subfolder's: one comparison of the whole shorter one.
    if (std::memcmp(a.data(), b.data(), n) == 0) return n;
    size_t p = 0;
    for (size_t block : {size_t{4096}, size_t{64}})
        while (p + block <= n && std::memcmp(a.data() + p, b.data() + p, block) == 0) p += block;
    while (p < n && a[p] == b[p]) ++p;
    return p;
}

}  // namespace

int NaturalCompare(std::string_view a, std::string_view b) {
    // Equal bytes compare equal under every rule below, so the shared start is skipped; a digit
    // run is compared whole, so the skip ends before a run that the shared start ends inside.
    size_t shared = SharedStart(a, b);
    while (shared > 0 && IsDigit(static_cast<unsigned char>(a[shared - 1]))) --shared;
    size_t i = shared, j = shared;
    while (i < a.size() && j < b.size()) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[j]);
        if (IsDigit(ca) && IsDigit(cb)) {
            // Compare two digit runs by value: skip leading zeros, then longer is larger, then
            // the first differing digit decides.
            while (i < a.size() && a[i] == '0') ++i;
            while (j < b.size() && b[j] == '0') ++j;
            size_t si = i, sj = j;
            while (i < a.size() && IsDigit(static_cast<unsigned char>(a[i]))) ++i;
            while (j < b.size() && IsDigit(static_cast<unsigned char>(b[j]))) ++j;
            size_t la = i - si, lb = j - sj;
            if (la != lb) return la < lb ? -1 : 1;
            for (size_t k = 0; k < la; ++k)
                if (a[si + k] != b[sj + k]) return a[si + k] < b[sj + k] ? -1 : 1;
            continue;
        }
        int ra = Rank(ca), rb = Rank(cb);
        if (ra != rb) return ra < rb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}
