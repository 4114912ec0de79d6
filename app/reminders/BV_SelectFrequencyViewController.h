#pragma once
// The reminder repeat editor's frequency wheel: the events' screen on the textured background,
// loaded from "BV_SelectFrequencyViewController".
#include "Classes/events/SelectFrequencyViewController.h"

class SelectFrequencyViewControllerDelegate {
public:
    virtual ~SelectFrequencyViewControllerDelegate() = default;
    virtual void selectFrequencyDidFinishSelectedFrequency(UIViewController& sender, int frequency) {
        (void)sender;
        (void)frequency;
    }
};

class BV_SelectFrequencyViewController : public SelectFrequencyViewController {
public:
    void viewDidLoad() override;

    // Declared for the reminder editor's protocol; no one sets it.
    Ref<SelectFrequencyViewControllerDelegate> theDelegate;
};
