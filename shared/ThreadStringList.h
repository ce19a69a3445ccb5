#pragma once
// A text list guarded by a lock, for lists that several threads share.
#include <mutex>
#include <string>

#include "shared/PWStringList.h"

namespace shared {

class TThreadStringList {
public:
    TThreadStringList();

    int Add(const std::string& text);
    void Delete(int index);
    void Clear();
    int IndexOf(const std::string& text) const;
    int Count() const;
    std::string Get(int index) const;
    std::string Text() const;

    // The inner list with the lock held; every caller pairs it with UnlockList.
    TPWStringList& LockList();
    void UnlockList();

    // The RAII form of LockList/UnlockList.
    class Locked {
    public:
        explicit Locked(TThreadStringList& owner) : owner_(owner), list_(owner.LockList()) {}
        ~Locked() { owner_.UnlockList(); }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;
        TPWStringList* operator->() { return &list_; }
        TPWStringList& operator*() { return list_; }

    private:
        TThreadStringList& owner_;
        TPWStringList& list_;
    };

private:
    mutable std::mutex mutex_;
    TPWStringList list_;
};

} // namespace shared
