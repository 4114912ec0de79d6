/*
 * Edits an event through a draft. When the form loads, loadValues() copies the event, or a newly
 * made one, into values_; the form's fields and the pushed date and choice screens then change
 * values_ and leave the event alone. done() checks the draft, asks about the span for a stored
 * series, and saveWithSpan() writes the draft into the event and commits it to the store. Saving,
 * cancelling and deleting all end in finish(), which sets completed_ so that a second ending is
 * ignored. A failed save or removal shows an alert and leaves the editor open.
 */
#include "eventkitui/EKEventEditViewController.h"

#include "eventkitui/EKEventTexts.h"
#include "eventkitui/EventKitUILocalizedString.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSLog.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"
#include "uikit/UIDatePicker.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UISwitch.h"
#include "uikit/UITextField.h"

namespace {

// The values are the table's section indexes. kDeleteSection has to stay last, because its value
// doubles as the number of sections shown when there is nothing to delete.
enum Section : long { kTextSection, kDateSection, kRepeatSection, kCalendarSection, kMoreSection, kDeleteSection };
enum Choices : int { kRepeatChoices, kAlertChoices, kCalendarChoices };

// The frame is provisional: the form sets it again to the width of the cell each time it builds
// the field's row.
Ref<UITextField> makeField(const std::string& placeholder, const std::string& text) {
    auto field = std::make_shared<UITextField>(CGRectMake(10, 8, 280, 28));
    field->placeholder = placeholder;
    field->setText(text);
    field->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    return field;
}

std::string dayText(NSDate date, bool allDay) {
    NSDateFormatter f;
    // A timed row holds the date and the time: the short date leaves room for both.
    f.setDateStyle(allDay ? NSDateFormatterMediumStyle : NSDateFormatterShortStyle);
    f.setTimeStyle(allDay ? NSDateFormatterNoStyle : NSDateFormatterShortStyle);
    return f.stringFromDate(date);
}

// A screen of one date wheel that writes the chosen date as the wheels turn.
class DateScreen : public UIViewController {
public:
    // The callback runs on each change of the wheels, so there is no confirming step: going back
    // keeps the last date shown.
    DateScreen(NSDate date, bool dateOnly, std::function<void(NSDate)> changed)
        : date_(date), dateOnly_(dateOnly), changed_(std::move(changed)) {}
    void viewDidLoad() override {
        picker_ = std::make_shared<UIDatePicker>(CGRectMake(0, 44, view()->bounds().size.width, 216));
        picker_->datePickerMode = dateOnly_ ? UIDatePickerModeDate : UIDatePickerModeDateAndTime;
        picker_->setDate(date_);
        // The action holds a plain pointer. The screen owns the picker and the picker its action,
        // so a counted reference to the screen would form a cycle and keep all three alive.
        DateScreen* self = this;
        picker_->addTargetActionForControlEvents(
            this, [self](UIControl*) { self->changed_(self->picker_->date()); }, UIControlEventValueChanged);
        view()->backgroundColor = UIColor::groupTableViewBackgroundColor();
        view()->addSubview(picker_);
    }

private:
    NSDate date_;
    bool dateOnly_;
    std::function<void(NSDate)> changed_;
    Ref<UIDatePicker> picker_;
};

// A list of choices with a checkmark on the chosen one; a tap chooses and goes back.
class ChoiceList : public UITableViewController {
public:
    // A chosen index of -1 matches no row, so the list opens without a checkmark.
    ChoiceList(std::vector<std::string> titles, long chosen, std::function<void(long)> choose)
        : titles_(std::move(titles)), chosen_(chosen), choose_(std::move(choose)) {}
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return (long)titles_.size(); }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("EKChoice");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "EKChoice");
        cell->textLabel()->setText(titles_[path.row]);
        cell->accessoryType = path.row == chosen_ ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone;
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath path) override {
        table.deselectRowAtIndexPathAnimated(path, false);
        chosen_ = path.row;
        // The choice is written before the pop, so the form already finds the new value when it
        // reloads on its way back.
        choose_(path.row);
        if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
    }

private:
    std::vector<std::string> titles_;
    long chosen_;
    std::function<void(long)> choose_;
};

} // namespace

void EKEventEditViewController::init() {
    UINavigationController::init();
    form_ = std::make_shared<Form>(this);
    form_->initWithStyle(UITableViewStyleGrouped);
    setViewControllersAnimated({form_}, false);
    // This is the navigation controller's own delegate, needed for the will-show callback below;
    // the editor's client is told through editViewDelegate instead.
    delegate = this;
}

void EKEventEditViewController::navigationControllerWillShowViewControllerAnimated(UINavigationController&,
                                                                                   UIViewController& controller, bool) {
    // Coming back from a date or choice screen, the rows must be built again to show what that
    // screen wrote into values_. The loaded check leaves a form whose view does not exist yet
    // alone.
    if (&controller == form_.get() && form_->isViewLoaded()) form_->tableView()->reloadData();
}

void EKEventEditViewController::navigationControllerDidShowViewControllerAnimated(UINavigationController&,
                                                                                  UIViewController&, bool) {}

std::vector<Ref<EKCalendar>> EKEventEditViewController::writableCalendars() const {
    std::vector<Ref<EKCalendar>> out;
    if (!eventStore) return out;
    for (const auto& c : eventStore->calendarsForEntityType(EKEntityTypeEvent))
        if (c->allowsContentModifications()) out.push_back(c);
    return out;
}

// Runs once. A second pass would overwrite what the user has typed and append the rules and alarms
// to the draft again.
void EKEventEditViewController::loadValues() {
    if (loaded_) return;
    loaded_ = true;
    if (!event_ && eventStore) {
        event_ = EKEvent::eventWithEventStore(eventStore);
        event_->calendar = eventStore->defaultCalendarForNewEvents();
        auto calendar = NSCalendar::currentCalendar();
        // Leaving out the minutes rounds down to the full hour, and the event starts an hour after
        // that. At 14:35 the components give 14:00, so the new event runs from 15:00 to 16:00.
        NSDateComponents c = calendar->componentsFromDate(
            NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay | NSCalendarUnitHour, NSDate::date());
        NSDate hour = calendar->dateFromComponents(c).value_or(NSDate::date());
        event_->startDate = hour.dateByAddingTimeInterval(3600);
        event_->endDate = event_->startDate.dateByAddingTimeInterval(3600);
        event_->timeZone = NSTimeZone::defaultTimeZone();
    }
    // Without an event and without a store to make one, the draft keeps its defaults, and done()
    // and deleteEvent() do nothing.
    if (!event_) return;
    const EKEvent& e = *event_;
    values_.title = e.title;
    values_.location = e.location.value_or("");
    values_.allDay = e.allDay;
    values_.start = e.startDate;
    // For an all-day event the draft's end is the last day itself, while the event's end is the
    // start of the day after. applyValues() converts it back, so the two must change together.
    values_.end = e.allDay ? EKEventLastDayOfAllDayEvent(e) : e.endDate;
    // Rules and alarms are copied so that the draft does not share these objects with the event.
    for (const auto& r : e.recurrenceRules()) values_.rules.push_back(r->copy());
    for (const auto& a : e.alarms()) values_.alarms.push_back(a->copy());
    values_.calendar = e.calendar;
    values_.URL = e.URL.value_or("");
    values_.notes = e.notes.value_or("");
}

// The reverse of loadValues(): absent texts became empty strings there, and empty strings become
// absent values here. It does not check the dates; done() has done so before.
void EKEventEditViewController::applyValues(EKEvent& e) const {
    e.title = values_.title;
    e.location = values_.location.empty() ? std::nullopt : std::optional<std::string>(values_.location);
    e.URL = values_.URL.empty() ? std::nullopt : std::optional<std::string>(values_.URL);
    e.notes = values_.notes.empty() ? std::nullopt : std::optional<std::string>(values_.notes);
    e.calendar = values_.calendar;
    e.allDay = values_.allDay;
    if (values_.allDay) {
        // Whole days: from the start of the first to the start of the day after the last, by the
        // calendar, so a day with a clock change is still one day.
        auto calendar = NSCalendar::currentCalendar();
        // The times of day in the draft are dropped. A draft from 3 May 15:00 to 4 May 16:00 is
        // written as 3 May 00:00 to 5 May 00:00, two whole days.
        e.startDate = calendar->startOfDayForDate(values_.start);
        NSDate last = calendar->startOfDayForDate(values_.end);
        e.endDate = calendar->dateByAddingUnitValueToDateOptions(NSCalendarUnitDay, 1, last)
                        .value_or(last.dateByAddingTimeInterval(86400));
    } else {
        e.startDate = values_.start;
        e.endDate = values_.end;
    }
    e.setRecurrenceRules(values_.rules);
    e.setAlarms(values_.alarms);
}

// Looks at the event as it stands, not at the draft. Giving a stored single event its first repeat
// therefore asks nothing, while removing the repeat from a stored series in the draft still asks
// which events are meant.
bool EKEventEditViewController::isStoredSeries() const {
    return event_ && event_->eventIdentifier() && event_->repeats();
}

void EKEventEditViewController::done() {
    if (completed_ || !event_) return;
    // All-day drafts are compared by day, so 3 May 15:00 to 3 May 09:00 passes, while the same
    // timed draft is refused. Equal start and end pass in both cases.
    const bool inverted = values_.allDay
                              ? NSCalendar::currentCalendar()->startOfDayForDate(values_.end) <
                                    NSCalendar::currentCalendar()->startOfDayForDate(values_.start)
                              : values_.end < values_.start;
    if (inverted) {
        alert_ = UIAlertView::make(EventKitUILocalizedString("Cannot Save Event"),
                                   EventKitUILocalizedString("The start date must be before the end date."), this,
                                   EventKitUILocalizedString("OK"));
        alert_->show();
        return;
    }
    if (isStoredSeries()) {
        // Nothing is saved yet: the answer arrives in actionSheetClickedButtonAtIndex(), which
        // recognises the sheet by comparing it with spanSheet_. Cancelling the sheet leads back to
        // the form with the draft intact.
        spanSheet_ = UIActionSheet::make(EventKitUILocalizedString("This is a repeating event."), this,
                                         EventKitUILocalizedString("Cancel"), std::nullopt,
                                         {EventKitUILocalizedString("Save for this event only"),
                                          EventKitUILocalizedString("Save for future events")});
        spanSheet_->showInView(view().get());
        return;
    }
    saveWithSpan(EKSpanThisEvent);
}

void EKEventEditViewController::saveWithSpan(EKSpan span) {
    lastError_.reset();
    // Keep the event's own values, to put back when the store refuses the change.
    EKEvent before = *event_;
    // The store saves the event object itself, so the draft has to be written into it before the
    // store can accept or refuse it. Each property that applyValues() sets needs its counterpart
    // in the restoring lines below; a new one must be added in both places.
    applyValues(*event_);
    NSError error;
    if (!eventStore || !eventStore->saveEventSpanCommitError(event_, span, true, &error)) {
        event_->title = before.title;
        event_->location = before.location;
        event_->URL = before.URL;
        event_->notes = before.notes;
        event_->calendar = before.calendar;
        event_->allDay = before.allDay;
        event_->startDate = before.startDate;
        event_->endDate = before.endDate;
        event_->setRecurrenceRules(before.recurrenceRules());
        event_->setAlarms(before.alarms());
        // With no store the error was not filled in, so one is made here to give the alert and the
        // log a text.
        if (error.localizedDescription.empty()) error = NSError::make(EKErrorDomain, EKErrorObjectNotFound, "no event store");
        showError(EventKitUILocalizedString("Cannot Save Event"), error);
        // completed_ is still false and values_ still holds the edits, so the user can correct
        // them and press Done again.
        return;
    }
    finish(EKEventEditViewActionSaved);
}

void EKEventEditViewController::cancelEditing() {
    if (completed_) return;
    // The event needs no undoing, because the edits went into values_ only.
    finish(EKEventEditViewActionCanceled);
}

void EKEventEditViewController::deleteEvent() {
    // An event without an identifier has not been stored, so there is nothing to remove; the form
    // hides the delete row by the same test.
    if (completed_ || !event_ || !event_->eventIdentifier()) return;
    deleteSheet_ = EKEventDeleteSheet(this, isStoredSeries());
    deleteSheet_->showInView(view().get());
}

// The draft is not applied first: unsaved edits are dropped along with the event. On failure the
// editor stays open, as after a failed save.
void EKEventEditViewController::removeWithSpan(EKSpan span) {
    lastError_.reset();
    NSError error;
    if (!eventStore || !eventStore->removeEventSpanCommitError(event_, span, true, &error)) {
        if (error.localizedDescription.empty()) error = NSError::make(EKErrorDomain, EKErrorObjectNotFound, "no event store");
        showError(EventKitUILocalizedString("Cannot Delete Event"), error);
        return;
    }
    finish(EKEventEditViewActionDeleted);
}

void EKEventEditViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long index) {
    // Cancel is handled first, so that its index is not turned into a span and acted on.
    if (index == sheet.cancelButtonIndex) return;
    const EKSpan span = EKEventSpanForSheetButton(sheet, index);
    if (&sheet == spanSheet_.get()) saveWithSpan(span);
    else if (&sheet == deleteSheet_.get()) removeWithSpan(span);
}

// Keeps the error in lastError_ until the next save or removal starts. The alert for inverted
// dates in done() does not come through here and leaves lastError_ as it was.
void EKEventEditViewController::showError(const std::string& title, const NSError& error) {
    NSLog(title + ": " + error.localizedDescription);
    lastError_ = error;
    alert_ = UIAlertView::make(title, error.localizedDescription, this, EventKitUILocalizedString("OK"));
    alert_->show();
}

void EKEventEditViewController::finish(EKEventEditViewAction action) {
    // Set before the delegate is called, so that a cancel, delete or Done arriving during that
    // call returns at once.
    completed_ = true;
    if (isViewLoaded()) view()->endEditing(true);
    // With a delegate, closing the editor is left to it. Without one, the editor dismisses itself
    // if it was presented.
    if (editViewDelegate) editViewDelegate->eventEditViewControllerDidCompleteWithAction(*this, action);
    else if (presentingViewController()) dismissViewControllerAnimatedCompletion(true);
}

// The mode of the wheels is fixed when the screen is made: whole days if the draft is all-day at
// that moment, date and time otherwise.
void EKEventEditViewController::pushDateScreen(bool start) {
    EKEventEditViewController* self = this;
    auto screen = std::make_shared<DateScreen>(start ? values_.start : values_.end, values_.allDay,
                                               [self, start](NSDate date) {
                                                   Values& v = self->values_;
                                                   if (start) {
                                                       // The end keeps the event's length.
                                                       NSTimeInterval length = v.end.timeIntervalSinceDate(v.start);
                                                       // The length has to be taken before the start is
                                                       // overwritten. Moving the start of 10:00 to 11:30 to
                                                       // 14:00 gives a length of 90 minutes and a new end
                                                       // of 15:30.
                                                       v.start = date;
                                                       v.end = date.dateByAddingTimeInterval(length);
                                                   } else {
                                                       // The end may be set before the start here; done()
                                                       // refuses such a draft when the user tries to save.
                                                       v.end = date;
                                                   }
                                               });
    screen->init();
    screen->setTitle(EventKitUILocalizedString(start ? "Starts" : "Ends"));
    pushViewControllerAnimated(screen, true);
}

// Builds one list screen for three uses. Each branch supplies the titles, the checked row and a
// function that writes the tapped row into values_, so the row numbers of titles and function must
// match.
void EKEventEditViewController::pushChoices(int which) {
    std::vector<std::string> titles;
    long chosen = -1;
    EKEventEditViewController* self = this;
    std::function<void(long)> choose;
    std::string title;
    if (which == kRepeatChoices) {
        title = "Repeat";
        for (const auto& c : EKRepeatChoices()) titles.push_back(EventKitUILocalizedString(c.title));
        auto current = EKRepeatChoiceForRules(values_.rules);
        // A rule of its own stays offered, as "Custom", so choosing it keeps it.
        if (!current) titles.push_back(EventKitUILocalizedString("Custom"));
        // "Custom", when offered, is the last row and lies one past the table of choices. If that
        // table had six entries, it would be row 6, and the size check in the function below
        // returns without touching the rules.
        chosen = current ? (long)*current : (long)titles.size() - 1;
        choose = [self](long row) {
            const auto& choices = EKRepeatChoices();
            if (row >= (long)choices.size()) return;
            self->values_.rules.clear();
            // Row 0 stands for no repetition: the rules have been cleared and none is added.
            if (row > 0)
                self->values_.rules.push_back(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                    choices[row].frequency, choices[row].interval, std::nullopt));
        };
    } else if (which == kAlertChoices) {
        title = "Alert";
        for (const auto& c : EKAlertChoices()) titles.push_back(EventKitUILocalizedString(c.title));
        auto current = EKAlertChoiceForAlarms(values_.alarms);
        if (!current) titles.push_back(EventKitUILocalizedString("Custom"));
        chosen = current ? (long)*current : (long)titles.size() - 1;
        choose = [self](long row) {
            const auto& choices = EKAlertChoices();
            if (row >= (long)choices.size()) return;
            self->values_.alarms.clear();
            // A choice without an offset means no alert, so the alarms stay cleared.
            if (choices[row].offset) self->values_.alarms.push_back(EKAlarm::alarmWithRelativeOffset(*choices[row].offset));
        };
    } else {
        title = "Calendar";
        const auto calendars = writableCalendars();
        for (size_t i = 0; i < calendars.size(); ++i) {
            titles.push_back(calendars[i]->title);
            // If the draft's calendar is not among the writable ones, chosen stays -1 and no row
            // is checked.
            if (calendars[i] == values_.calendar) chosen = (long)i;
        }
        // The list is captured by value, so a row still points to the calendar whose title was
        // shown, even if the store's calendars change while the screen is open.
        choose = [self, calendars](long row) { self->values_.calendar = calendars[row]; };
    }
    auto list = std::make_shared<ChoiceList>(titles, chosen, choose);
    list->initWithStyle(UITableViewStyleGrouped);
    list->setTitle(EventKitUILocalizedString(title));
    pushViewControllerAnimated(list, true);
}

// --- The form ---

void EKEventEditViewController::Form::viewDidLoad() {
    UITableViewController::viewDidLoad();
    EKEventEditViewController* editor = editor_;
    // Has to come before the title and the fields below, which are filled from the event and the
    // draft.
    editor->loadValues();
    setTitle(EventKitUILocalizedString(editor->event_ && editor->event_->eventIdentifier() ? "Edit Event" : "New Event"));
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [editor](UIBarButtonItem*) { editor->cancelEditing(); }, this));
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemDone, [editor](UIBarButtonItem*) { editor->done(); }, this));
    const Values& v = editor->values_;
    title_ = makeField(EventKitUILocalizedString("Title"), v.title);
    location_ = makeField(EventKitUILocalizedString("Location"), v.location);
    url_ = makeField(EventKitUILocalizedString("URL"), v.URL);
    notes_ = makeField(EventKitUILocalizedString("Notes"), v.notes);
    allDay_ = std::make_shared<UISwitch>();
    allDay_->setOn(v.allDay);
    Form* self = this;
    allDay_->addTargetActionForControlEvents(
        this,
        [self](UIControl*) {
            Values& values = self->editor_->values_;
            values.allDay = self->allDay_->isOn();
            // An all-day draft may have its end at or before its start in time of day. If both are
            // 3 May 00:00, switching all-day off gives 00:00 to 01:00 instead of an event without
            // length.
            if (!values.allDay && values.end <= values.start) values.end = values.start.dateByAddingTimeInterval(3600);
            // The date rows change their format with the switch, so they are built again.
            self->tableView()->reloadData();
        },
        UIControlEventValueChanged);
    // Each field writes its text into the values as it is typed.
    const std::pair<Ref<UITextField>, std::string Values::*> fields[] = {
        {title_, &Values::title}, {location_, &Values::location}, {url_, &Values::URL}, {notes_, &Values::notes}};
    for (const auto& [field, member] : fields) {
        // The names bound by the loop belong to one pass, and before C++20 a lambda cannot capture
        // them, so both are copied to locals. The plain pointer also keeps the field from owning
        // itself through its own action.
        UITextField* f = field.get();
        auto m = member;
        field->addTargetActionForControlEvents(
            this, [self, f, m](UIControl*) { self->editor_->values_.*m = f->text(); }, UIControlEventEditingChanged);
    }
}

void EKEventEditViewController::Form::viewDidAppear(bool animated) {
    UITableViewController::viewDidAppear(animated);
    // The keyboard opens for the title on the first appearance only, not again on each return from
    // a date or choice screen.
    if (!focused_) {
        focused_ = true;
        title_->becomeFirstResponder();
    }
}

void EKEventEditViewController::Form::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    tableView()->reloadData();
}

// Copies the text of all four fields into the draft at once, which also picks up text set by code,
// for which no editing event is sent. Before viewDidLoad() there are no fields and the draft stays
// as it is.
void EKEventEditViewController::Form::readFields() {
    if (!title_) return;
    Values& v = editor_->values_;
    v.title = title_->text();
    v.location = location_->text();
    v.URL = url_->text();
    v.notes = notes_->text();
}

long EKEventEditViewController::Form::numberOfSectionsInTableView(UITableView&) {
    const bool stored = editor_->event_ && editor_->event_->eventIdentifier();
    // Gives 6 sections for a stored event and 5 for a new one, which leaves out the delete row.
    return stored ? kDeleteSection + 1 : kDeleteSection;
}

// These counts, the cell method and the tap method all rely on the same row order, so adding or
// moving a row means changing all three.
long EKEventEditViewController::Form::tableViewNumberOfRowsInSection(UITableView&, long section) {
    switch (section) {
    case kTextSection: return 2;
    case kDateSection: return 3;
    case kRepeatSection: return 2;
    case kCalendarSection: return 1;
    case kMoreSection: return 2;
    case kDeleteSection: return 1;
    default: return 0;
    }
}

Ref<UITableViewCell> EKEventEditViewController::Form::tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath path) {
    // Each row keeps its own field or value, so cells are not shared between rows.
    const Values& v = editor_->values_;
    if (path.section == kTextSection || path.section == kMoreSection) {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault);
        cell->selectionStyle = UITableViewCellSelectionStyleNone;
        const Ref<UITextField>& field =
            path.section == kTextSection ? (path.row == 0 ? title_ : location_) : (path.row == 0 ? url_ : notes_);
        // Ten points stay free on each side: a content width of 320 gives a field of 300.
        field->setFrame(CGRectMake(10, 8, cell->contentView()->bounds().size.width - 20, 28));
        // The field belongs to the form, not to the cell. Adding it here takes it out of the cell
        // of an earlier load, so its text survives a reload.
        cell->contentView()->addSubview(field);
        return cell;
    }
    if (path.section == kDeleteSection) return EKEventDeleteCell();
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleValue1);
    if (path.section == kDateSection && path.row == 0) {
        cell->textLabel()->setText(EventKitUILocalizedString("All-day"));
        cell->selectionStyle = UITableViewCellSelectionStyleNone;
        // The same switch is handed to each new cell, so its state and its action outlast the
        // reload that it triggers itself.
        cell->setAccessoryView(allDay_);
        return cell;
    }
    cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
    if (path.section == kDateSection) {
        cell->textLabel()->setText(EventKitUILocalizedString(path.row == 1 ? "Starts" : "Ends"));
        cell->detailTextLabel()->setText(dayText(path.row == 1 ? v.start : v.end, v.allDay));
    } else if (path.section == kRepeatSection) {
        cell->textLabel()->setText(EventKitUILocalizedString(path.row == 0 ? "Repeat" : "Alert"));
        cell->detailTextLabel()->setText(path.row == 0 ? EKRepeatText(v.rules) : EKAlertText(v.alarms));
    } else {
        cell->textLabel()->setText(EventKitUILocalizedString("Calendar"));
        cell->detailTextLabel()->setText(v.calendar ? v.calendar->title : "");
    }
    return cell;
}

void EKEventEditViewController::Form::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, false);
    switch (path.section) {
    // A tap beside the text field, but still in its row, starts editing too.
    case kTextSection: (path.row == 0 ? title_ : location_)->becomeFirstResponder(); break;
    case kMoreSection: (path.row == 0 ? url_ : notes_)->becomeFirstResponder(); break;
    case kDateSection:
        // Row 0 holds the all-day switch, which handles its own taps; row 1 is the start and row 2
        // the end.
        if (path.row > 0) editor_->pushDateScreen(path.row == 1);
        break;
    case kRepeatSection: editor_->pushChoices(path.row == 0 ? kRepeatChoices : kAlertChoices); break;
    case kCalendarSection: editor_->pushChoices(kCalendarChoices); break;
    case kDeleteSection: editor_->deleteEvent(); break;
    default: break;
    }
}
