#pragma once
// ADBannerView: a banner for advertisements. This device has no advertising service, so a
// banner never loads an ad: it stays empty and tells its delegate nothing.
#include "uikit/UIView.h"
#include "foundation/NSError.h"

class ADBannerView;

class ADBannerViewDelegate {
public:
    virtual ~ADBannerViewDelegate() = default;
    virtual void bannerViewDidLoadAd(ADBannerView& banner) { (void)banner; }
    virtual void bannerViewDidFailToReceiveAdWithError(ADBannerView& banner, const NSError& error) {
        (void)banner; (void)error;
    }
    virtual bool bannerViewActionShouldBeginWillLeaveApplication(ADBannerView& banner, bool willLeave) {
        (void)banner; (void)willLeave;
        return true;
    }
    virtual void bannerViewActionDidFinish(ADBannerView& banner) { (void)banner; }
};

class ADBannerView : public UIView {
public:
    explicit ADBannerView(CGRect frame = CGRectZero) : UIView(frame) {}
    ADBannerViewDelegate* delegate = nullptr;
    bool isBannerLoaded() const { return false; }
};
