/*
 * Finds a TEXT resource's bytes by scanning the generated table up to its id-0 end entry.
 */
#include "platform/EmbeddedResources.h"

std::string_view FindTextResource(int id) {
    // A linear scan: the first entry whose id matches is returned.
    for (const EmbeddedTextResource* r = kEmbeddedTextResources; r->id != 0; ++r)
        if (r->id == id) return {reinterpret_cast<const char*>(r->data), r->size};
    // Reached after the id-0 end entry with no match, so the view is empty.
    return {};
}
