#pragma once
// An empty view class of the older information screen: it draws nothing.
#include "uikit/UIView.h"

class FlippedInfoView : public UIView {
public:
    explicit FlippedInfoView(CGRect frame = CGRectZero);
    void drawRect(CGRect rect) override;
};
