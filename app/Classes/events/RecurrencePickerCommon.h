#pragma once
// What the repeat editor's picker screens share: the rule they change, and the number-field
// rule of the interval and count screens.
#include <string>
#include "Classes/events/RecurrenceRuleEditor.h"
#include "foundation/Ref.h"

class UITextField;

// The number a number field commits: its digits (at most 999), or the placeholder's number
// when that is 0 or the field is empty.
int RecurrenceFieldNumber(const UITextField& field);
// The number field takes digits only.
bool RecurrenceFieldAcceptsText(const std::string& text);
