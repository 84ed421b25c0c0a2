/*
 * Holds the built-in extension table, whose entry count is computed from the array.
 */
#include "index/MimeTable.h"

const MimePair kMimeTable[] = {
    {"pdf", "application/pdf"},
};
const size_t kMimeTableSize = sizeof kMimeTable / sizeof kMimeTable[0];
