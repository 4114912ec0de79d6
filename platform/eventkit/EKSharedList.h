#pragma once
// EKSharedList: the rules or the alarms of a calendar item, which copies of the item share
// until one of them changes its list. The first change through the list gives that holder a
// list of its own, with copies of the elements, so no change of one holder reaches another.
// Elements read from a shared list are the same objects for every holder: they are read, never
// changed in place (a setter of the item gives it its own).
#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>
#include "foundation/Ref.h"

template <class T> class EKSharedList {
public:
    using List = std::vector<Ref<T>>;

    EKSharedList() = default;
    EKSharedList(List list) { *this = std::move(list); }
    EKSharedList& operator=(List list) {
        release();
        if (!list.empty()) list_ = new Rep{{1}, std::move(list)};
        return *this;
    }
    EKSharedList(const EKSharedList& o) noexcept : list_(o.list_) {
        if (list_) list_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    EKSharedList(EKSharedList&& o) noexcept : list_(std::exchange(o.list_, nullptr)) {}
    EKSharedList& operator=(const EKSharedList& o) noexcept {
        EKSharedList copy(o);
        std::swap(list_, copy.list_);
        return *this;
    }
    EKSharedList& operator=(EKSharedList&& o) noexcept {
        std::swap(list_, o.list_);
        return *this;
    }
    ~EKSharedList() { release(); }

    const List& list() const { return list_ ? list_->list : none(); }
    operator const List&() const { return list(); }
    typename List::const_iterator begin() const { return list().begin(); }
    typename List::const_iterator end() const { return list().end(); }
    size_t size() const { return list().size(); }
    bool empty() const { return list().empty(); }
    const Ref<T>& operator[](size_t i) const { return list()[i]; }
    const Ref<T>& front() const { return list().front(); }
    const Ref<T>& back() const { return list().back(); }

    // The list to change, this holder's own.
    List& edit() {
        if (!list_) list_ = new Rep{{1}, {}};
        else if (list_->refs.load(std::memory_order_acquire) > 1) *this = copies(list_->list);
        if (!list_) list_ = new Rep{{1}, {}};
        return list_->list;
    }
    void clear() { release(); }
    void push_back(Ref<T> x) { edit().push_back(std::move(x)); }
    void erase(size_t index) {
        List& own = edit();
        own.erase(own.begin() + (std::ptrdiff_t)index);
    }
    // A list of this holder's own now, with copies of the elements.
    void own() {
        if (list_) *this = copies(list_->list);
    }

    static List copies(const List& from) {
        List out;
        out.reserve(from.size());
        for (auto& x : from)
            if (x) out.push_back(x->copy());
        return out;
    }

private:
    struct Rep {
        std::atomic<long> refs;
        List list;
    };
    void release() {
        if (list_ && list_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete list_;
        list_ = nullptr;
    }
    static const List& none() {
        static const List none;
        return none;
    }
    Rep* list_ = nullptr; // null: empty; else counted by its holders
};
