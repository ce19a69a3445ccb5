/*
 * Wraps one TPWStringList behind one mutex: each member holds the lock only for its single call to
 * the inner list, and Get and Text return copies, so nothing refers into the list once the lock is
 * released.
 */
#include "shared/ThreadStringList.h"

namespace shared {

TThreadStringList::TThreadStringList() {
    list_.StringSort = false;
    list_.SetDuplicates(Duplicates::Ignore);
}

int TThreadStringList::Add(const std::string& text) {
    std::lock_guard lock(mutex_);
    return list_.Add(text);
}

void TThreadStringList::Delete(int index) {
    std::lock_guard lock(mutex_);
    list_.Delete(index);
}

void TThreadStringList::Clear() {
    std::lock_guard lock(mutex_);
    list_.Clear();
}

int TThreadStringList::IndexOf(const std::string& text) const {
    std::lock_guard lock(mutex_);
    return list_.IndexOf(text);
}

int TThreadStringList::Count() const {
    std::lock_guard lock(mutex_);
    return list_.Count();
}

std::string TThreadStringList::Get(int index) const {
    std::lock_guard lock(mutex_);
    return list_.Get(index);
}

std::string TThreadStringList::Text() const {
    std::lock_guard lock(mutex_);
    return list_.Text();
}

// The mutex stays held after this returns; until UnlockList, the same thread must not call any
// other member here, since each one locks the same non-recursive std::mutex.
TPWStringList& TThreadStringList::LockList() {
    mutex_.lock();
    return list_;
}

void TThreadStringList::UnlockList() { mutex_.unlock(); }

} // namespace shared
