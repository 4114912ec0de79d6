#include "Classes/events/RecurrencePickerCommon.h"

#include <algorithm>
#include "foundation/NSString.h"
#include "uikit/UITextField.h"

namespace {
constexpr int kLargestNumber = 999;
}

bool RecurrenceFieldAcceptsText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int RecurrenceFieldNumber(const UITextField& field) {
    // Digits only reach the field, but a text set from outside may hold anything: only its
    // leading digits count, and the number saturates before it is clamped.
    auto number = [](const std::string& text) {
        return int(std::min<NSInteger>(NSString::integerValue(text), kLargestNumber));
    };
    const int typed = number(field.text());
    return typed > 0 ? typed : number(field.placeholder);
}
