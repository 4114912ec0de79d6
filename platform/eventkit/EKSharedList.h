#pragma once
// EKSharedList: the rules or the alarms of a calendar item, which copies of the item share
// until one of them changes its list. The first change through the list gives that holder a
// list of its own, with copies of the elements, so no change of one holder reaches another.
// Elements read from a shared list are the same objects for every holder: they are read, never
// changed in place (a setter of the item gives it its own).
#include <cstddef>
#include <utility>
#include <vector>
#include "eventkit/EKShared.h"
#include "foundation/Ref.h"

template <class T> class EKSharedList {
public:
    using List = std::vector<Ref<T>>;

    EKSharedList() = default;
    EKSharedList(List list) { *this = std::move(list); }
    EKSharedList& operator=(List list) {
        list_.reset();
        if (!list.empty()) list_ = EKShared<List>(std::move(list));
        return *this;
    }

    const List& list() const { return list_.get(); }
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
        if (list_.isShared()) list_ = EKShared<List>(copies(list_.get()));
        return list_.edit();
    }
    void clear() { list_.reset(); }
    void push_back(Ref<T> x) { edit().push_back(std::move(x)); }
    void erase(size_t index) {
        List& own = edit();
        own.erase(own.begin() + (std::ptrdiff_t)index);
    }
    // A list of this holder's own now, with copies of the elements.
    void own() {
        if (!list_.get().empty()) list_ = EKShared<List>(copies(list_.get()));
    }

    static List copies(const List& from) {
        List out;
        out.reserve(from.size());
        for (auto& x : from)
            if (x) out.push_back(x->copy());
        return out;
    }

private:
    EKShared<List> list_; // the empty list until one is given
};
