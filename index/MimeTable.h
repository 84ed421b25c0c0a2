// The built-in table of file extensions and their MIME content types.
#pragma once

#include <cstddef>

/// One extension and its MIME type.
struct MimePair {
    const char* extension;  // lower case, without its dot
    const char* type;       // lower case
};

/// The table in ascending order of extensions, each extension once.
extern const MimePair kMimeTable[];
/// Number of entries of kMimeTable.
extern const size_t kMimeTableSize;
