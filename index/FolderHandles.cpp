#include "index/FolderHandles.h"

FolderHandles::FolderHandles(size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

std::shared_ptr<const dirlist::FolderFd> FolderHandles::Find(uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = byId_.find(id);
    if (it == byId_.end()) return nullptr;
    recent_.splice(recent_.begin(), recent_, it->second);
    return it->second->second;
}

void FolderHandles::Keep(uint64_t id, dirlist::FolderFd fd) {
    if (fd.get() < 0) return;
    auto shared = std::make_shared<const dirlist::FolderFd>(std::move(fd));
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = byId_.find(id);
    if (it != byId_.end()) {
        it->second->second = std::move(shared);
        recent_.splice(recent_.begin(), recent_, it->second);
        return;
    }
    recent_.emplace_front(id, std::move(shared));
    byId_[id] = recent_.begin();
    if (recent_.size() > capacity_) {
        byId_.erase(recent_.back().first);
        recent_.pop_back();
    }
}
