#include "uikit/UIView.h"

namespace {

// The latest calls; a long run keeps only the most recent ones.
constexpr size_t kKeptCalls = 256;

std::vector<UIViewAnimationCall>& calls() {
    static std::vector<UIViewAnimationCall> recorded;
    return recorded;
}

void record(UIViewAnimationCall call) {
    auto& recorded = calls();
    if (recorded.size() >= kKeptCalls) recorded.erase(recorded.begin(), recorded.begin() + kKeptCalls / 2);
    recorded.push_back(std::move(call));
}

} // namespace

void UIView::beginAnimationsContext(const std::string& animationID, void*) {
    UIViewAnimationCall call;
    call.name = "beginAnimationsContext";
    call.animationID = animationID;
    record(call);
}

void UIView::setAnimationDuration(double seconds) {
    UIViewAnimationCall call;
    call.name = "setAnimationDuration";
    call.duration = seconds;
    record(call);
}

void UIView::setAnimationTransitionForViewCache(UIViewAnimationTransition transition, UIView* view, bool cache) {
    UIViewAnimationCall call;
    call.name = "setAnimationTransitionForViewCache";
    call.transition = transition;
    call.view = view;
    call.cache = cache;
    record(call);
    // The transition turns the view over once; whatever it shows afterwards is drawn anew.
    if (view) view->setNeedsDisplay();
}

void UIView::commitAnimations() {
    UIViewAnimationCall call;
    call.name = "commitAnimations";
    record(call);
}

const std::vector<UIViewAnimationCall>& UIView::recordedAnimations() { return calls(); }

void UIView::clearRecordedAnimations() { calls().clear(); }
