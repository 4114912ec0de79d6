#pragma once
// The button titles of an alert or an action sheet, numbered in the order they were added.
#include <string>
#include <vector>

class UIButtonTitles {
public:
    // Returns the new button's index.
    long add(const std::string& title) {
        titles_.push_back(title);
        return (long)titles_.size() - 1;
    }
    long count() const { return (long)titles_.size(); }
    bool contains(long index) const { return index >= 0 && index < count(); }
    // Empty for an index that is not a button.
    std::string at(long index) const { return contains(index) ? titles_[(size_t)index] : std::string(); }
    // The first index that is none of the given ones, or -1.
    long firstExcept(long a, long b = -1) const {
        for (long i = 0; i < count(); ++i)
            if (i != a && i != b) return i;
        return -1;
    }

private:
    std::vector<std::string> titles_;
};
