#pragma once
// The alerts and action sheets on screen, newest on top. A shown alert or sheet is kept here
// (and in the key window) until it is dismissed.
#include <vector>
#include "foundation/Ref.h"
#include "uikit/UIView.h"

class UIOverlayStack {
public:
    static void push(const Ref<UIView>& overlay);
    static void remove(const UIView* overlay);
    static Ref<UIView> top();
    static const std::vector<Ref<UIView>>& all();
    // Drops everything without any delegate calls (between tests).
    static void clear();
};
