// Fuzz target: the natural order of file and folder names, which sorts every listing of the
// indexed tree. A sort with a comparison that is not a strict weak order has undefined
// behaviour, so names of arbitrary bytes must never break one.
// Input: up to eight names, each ended by a backslash and another byte (a doubled backslash
// stands for one); the last name takes the rest.
// Checks that the comparison is reflexive, antisymmetric and transitive, for the order and for
// its equivalence, over every pair and triple of the names.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/NaturalCompare.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<std::string> names;
    while (names.size() < 7 && input.remaining_bytes() > 0)
        names.push_back(input.ConsumeRandomLengthString(64));
    names.push_back(input.ConsumeRemainingBytesAsString());

    const size_t n = names.size();
    std::vector<int> order(n * n);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) order[i * n + j] = Sign(NaturalCompare(names[i], names[j]));
    }
    for (size_t i = 0; i < n; ++i) {
        fuzz::Require(order[i * n + i] == 0, "a name does not equal itself", names[i]);
        for (size_t j = 0; j < n; ++j) {
            fuzz::Require(order[i * n + j] == -order[j * n + i],
                          "the order of two names depends on the side", names[i] + "|" + names[j]);
            for (size_t k = 0; k < n; ++k) {
                const int ij = order[i * n + j], jk = order[j * n + k], ik = order[i * n + k];
                // a <= b and b <= c give a <= c, strictly when either step is strict.
                if (ij <= 0 && jk <= 0) {
                    fuzz::Require(ik <= 0 && (ik < 0 || (ij == 0 && jk == 0)),
                                  "the order is not transitive",
                                  names[i] + "|" + names[j] + "|" + names[k]);
                }
            }
        }
    }
    return 0;
}
