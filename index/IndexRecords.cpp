// The relative paths of folders, made from the chain of parents or compared along it.
#include "index/IndexRecords.h"

#include <algorithm>
#include <vector>

#include "platform/NaturalCompare.h"

void AppendRelPathTail(std::string& out, const FolderEntry& f) {
    // The names are met from f upwards: the room is measured first, then each name is written
    // into its place from the end.
    size_t length = 0;
    for (const FolderEntry* p = &f; p && p->depth > 0; p = p->parent) length += p->name.size() + 1;
    const size_t start = out.size();
    out.resize(start + length);
    size_t end = out.size();
    for (const FolderEntry* p = &f; p && p->depth > 0; p = p->parent) {
        out[--end] = '/';
        end -= p->name.size();
        std::copy(p->name.begin(), p->name.end(), out.begin() + static_cast<ptrdiff_t>(end));
    }
}

std::string RelPath(const FolderEntry& f) {
    std::string path = "/";
    AppendRelPathTail(path, f);
    return path;
}

namespace {

// The folders from top (exclusive) down to bottom, top first; top is bottom or one of its
// ancestors.
std::vector<const FolderEntry*> ChainBelow(const FolderEntry* top, const FolderEntry* bottom) {
    std::vector<const FolderEntry*> chain;
    for (const FolderEntry* p = bottom; p != top; p = p->parent) chain.push_back(p);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

}  // namespace

int CompareRelPaths(const FolderEntry& a, const FolderEntry& b) {
    // Up from the deeper folder to the depth of the other: when that is the other itself, it
    // is an ancestor, whose path is a start of the deeper one's and sorts first.
    const FolderEntry* x = &a;
    const FolderEntry* y = &b;
    int deeper = 0;
    while (x->depth > y->depth && x->parent) x = x->parent, deeper = 1;
    while (y->depth > x->depth && y->parent) y = y->parent, deeper = -1;
    if (x == y) return deeper;
    // Up from both to two children of their nearest common ancestor.
    while (x->parent != y->parent && x->parent && y->parent) x = x->parent, y = y->parent;
    const int order = NaturalCompare(x->name, y->name);
    if (order != 0) return order;
    // Two names equal in natural order ("A" and "a", "7" and "07"): the names below them
    // decide, pair by pair, and a path that ends first sorts first.
    const std::vector<const FolderEntry*> restA = ChainBelow(x, &a), restB = ChainBelow(y, &b);
    const size_t n = std::min(restA.size(), restB.size());
    for (size_t i = 0; i < n; ++i)
        if (const int c = NaturalCompare(restA[i]->name, restB[i]->name); c != 0) return c;
    if (restA.size() != restB.size()) return restA.size() < restB.size() ? -1 : 1;
    return 0;
}
