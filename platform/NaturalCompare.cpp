#include "platform/NaturalCompare.h"

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Rank of one non-digit byte: "/" lowest, A-Z folded onto a-z, everything else by value.
int Rank(unsigned char c) {
    if (c == '/') return -1;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
    return c;
}

}  // namespace

int NaturalCompare(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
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
