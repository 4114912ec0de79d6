/*
 * Keeps a log of animation calls and of committed animation blocks; nothing here animates. Each
 * begin, duration, transition or commit call is appended to a bounded log. Blocks form a stack
 * alongside it: begin pushes, a duration changes the innermost, and commit moves the innermost to
 * the committed list. All of this state is shared by every view.
 */
#include "uikit/UIView.h"

namespace {

// The latest calls; a long run keeps only the most recent ones.
constexpr size_t kKeptCalls = 256;

std::vector<UIViewAnimationCall>& calls() {
    static std::vector<UIViewAnimationCall> recorded;
    return recorded;
}

template <typename T> void keep(std::vector<T>& recorded, T item) {
    // A full list drops its oldest half at once, not one entry per call: at 256 entries, 128 go
    // and the new one makes 129.
    if (recorded.size() >= kKeptCalls) recorded.erase(recorded.begin(), recorded.begin() + kKeptCalls / 2);
    recorded.push_back(std::move(item));
}

void record(UIViewAnimationCall call) { keep(calls(), std::move(call)); }

struct Blocks {
    std::vector<UIView::AnimationRecord> open; // begun, not committed
    std::vector<UIView::AnimationRecord> committed;
};

Blocks& blocks() {
    static Blocks b;
    return b;
}

bool animationsEnabled = true;

} // namespace

void UIView::beginAnimationsContext(const std::optional<std::string>& animationID, void*) {
    UIViewAnimationCall call;
    call.name = "beginAnimationsContext";
    call.animationID = animationID.value_or("");
    record(call);
    // A block lasts 0.2 seconds unless a duration is set before its commit.
    blocks().open.push_back(AnimationRecord{animationID, 0.2});
}

void UIView::setAnimationDuration(double seconds) {
    UIViewAnimationCall call;
    call.name = "setAnimationDuration";
    call.duration = seconds;
    record(call);
    // Outside a block the call is logged but changes no duration.
    if (!blocks().open.empty()) blocks().open.back().duration = seconds;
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
    auto& b = blocks();
    // An unmatched commit is still logged, but adds no block.
    if (b.open.empty()) return;
    // Inner blocks finish first: begin A, begin B and two commits record B, then A.
    keep(b.committed, b.open.back());
    b.open.pop_back();
}

const std::vector<UIViewAnimationCall>& UIView::recordedAnimations() { return calls(); }

const std::vector<UIView::AnimationRecord>& UIView::recordedAnimationBlocks() { return blocks().committed; }

void UIView::clearRecordedAnimations() {
    calls().clear();
    // Open blocks stay, so one begun before the clearing can still be committed and recorded after
    // it.
    blocks().committed.clear();
}

// The flag is only stored and reported; recording goes on whatever its value.
void UIView::setAnimationsEnabled(bool enabled) { animationsEnabled = enabled; }

bool UIView::areAnimationsEnabled() { return animationsEnabled; }
