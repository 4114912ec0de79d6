#include "Classes/QuillbookAppDelegate.h"

#include "Classes/MyUtilities.h"

namespace {
std::atomic<QuillbookAppDelegate*> sharedDelegate{nullptr};
}

QuillbookAppDelegate::QuillbookAppDelegate() : theUtilities(std::make_shared<MyUtilities>()) {}

QuillbookAppDelegate::~QuillbookAppDelegate() {
    QuillbookAppDelegate* self = this;
    sharedDelegate.compare_exchange_strong(self, nullptr);
}

QuillbookAppDelegate* QuillbookAppDelegate::shared() { return sharedDelegate.load(); }

void QuillbookAppDelegate::setShared(QuillbookAppDelegate* delegate) { sharedDelegate = delegate; }
