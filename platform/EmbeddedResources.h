// The TEXT resources compiled into the program: UTF-16LE bytes with a byte-order mark.
#pragma once

#include <string_view>

/// One TEXT resource: its number and its bytes.
struct EmbeddedTextResource {
    int id;
    const unsigned char* data;
    unsigned long size;
};

/// Table generated at build time, ended by an entry with id 0.
extern const EmbeddedTextResource kEmbeddedTextResources[];

/// The raw bytes of TEXT resource id (byte-order mark included); nothing (empty view, null data)
/// when the program has no such resource.
std::string_view FindTextResource(int id);
