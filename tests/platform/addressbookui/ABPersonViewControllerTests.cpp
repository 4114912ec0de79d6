// The person screen: rows in the displayed order with their labels, default actions asked of
// the delegate, and editing saved through the given handle.
#include "PersonScreensFixture.h"
#include "addressbookui/ABPersonViewController.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSTimeZone.h"
#include "coregraphics/CGContext.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIImage.h"
#include "uikit/UIRenderer.h"
#include "uikit/UIFont.h"
#include "uikit/UILabel.h"
#include "uikit/UIStringDrawing.h"
#include "uikit/UITableView.h"
#include "uikit/UINavigationItem.h"

namespace {

// Logs which property and value the screen asks about and returns a fixed answer, so a test can
// tell a question that was never asked from one answered with no.
class Answering : public ABPersonViewControllerDelegate {
public:
    bool answer = true;
    std::vector<std::pair<ABPropertyID, ABMultiValueIdentifier>> asked;
    bool personViewControllerShouldPerformDefaultActionForPersonPropertyIdentifier(
        ABPersonViewController&, const ABRecordRef&, ABPropertyID property, ABMultiValueIdentifier identifier) override {
        asked.push_back({property, identifier});
        return answer;
    }
};

class PersonViewer : public PersonScreensFixture {
protected:
    // A saved person with one value for each kind of default action, plus a company and a note.
    // The punctuation in the phone number and the URL without a scheme are there for the tests
    // that check what gets opened.
    ABRecordRef anna() {
        return addPerson("Anna", "Berg",
            {{kABPersonPhoneProperty, multi(kABMultiStringPropertyType, {{"+49 (30) 123-45", kABPersonPhoneMobileLabel}})},
             {kABPersonEmailProperty, multi(kABMultiStringPropertyType, {{"anna@example.org", kABWorkLabel}})},
             {kABPersonURLProperty, multi(kABMultiStringPropertyType, {{"example.org/anna", kABPersonHomePageLabel}})},
             {kABPersonAddressProperty, multi(kABMultiDictionaryPropertyType,
                 {{ABDictionary{{kABPersonAddressStreetKey, "Hof 2"}, {kABPersonAddressCityKey, "Bonn"}}, kABHomeLabel}})},
             {kABPersonOrganizationProperty, "Acme"},
             {kABPersonNoteProperty, "met at the fair"}});
    }
    // Sets the screen up without showing it, so a test can still set a delegate or allow editing
    // before show(). Editing stays at its default here.
    Ref<ABPersonViewController> viewer(const ABRecordRef& person, std::vector<ABPropertyID> properties) {
        auto v = std::make_shared<ABPersonViewController>();
        v->init();
        v->displayedPerson = person;
        v->addressBook = book;
        v->displayedProperties = std::move(properties);
        return v;
    }
    // The viewer on screen in edit mode; null when Edit could not be tapped.
    Ref<ABPersonViewController> editor(const ABRecordRef& person, std::vector<ABPropertyID> properties) {
        auto v = viewer(person, std::move(properties));
        v->allowsEditing = true;
        show(v);
        // The result is also null when the tap worked but the screen did not enter edit mode, so a
        // single ASSERT_TRUE in the test covers both.
        return UIAutomation::tapBarButton("Edit") && v->isEditing() ? v : nullptr;
    }
};

// The properties are asked for in an order of the test's own, with the note first, to show that
// the screen follows the list it is given.
TEST_F(PersonViewer, ShowsTheDisplayedPropertiesInTheGivenOrderWithTheirLabels) {
    auto v = viewer(anna(), {kABPersonNoteProperty, kABPersonPhoneProperty, kABPersonEmailProperty,
                             kABPersonBirthdayProperty});
    show(v);
    std::vector<std::string> shown;
    // Joins label and value, such as "mobile=+49 (30) 123-45", so one comparison checks the order,
    // the labels and the values together.
    for (const auto& r : v->valueRows()) shown.push_back(r.label + "=" + r.value);
    // The birthday has no value and gives no row; the company is not asked for.
    EXPECT_EQ(shown, (std::vector<std::string>{"Note=met at the fair", "mobile=+49 (30) 123-45", "work=anna@example.org"}));
    const std::string screen = UIAutomation::screenText();
    EXPECT_NE(screen.find("Anna Berg"), std::string::npos) << screen;
    // Positions in the screen's text stand for the order on screen. A missing note would give
    // npos, the largest value, and fail here too.
    EXPECT_LT(screen.find("met at the fair"), screen.find("anna@example.org")) << screen;
    EXPECT_EQ(screen.find("Acme"), std::string::npos) << screen;
}

// Creating and showing a date must use the same zone. Midnight of 1 January 2010 in Tokyo is 15:00
// on 31 December 2009 in UTC, so showing it in UTC would give the wrong day and even the wrong
// year.
TEST_F(PersonViewer, DatesShowTheDayTheyWereSavedOnInTheDevicesZone) {
    // A birthday and an anniversary saved at midnight of the device's zone show that day,
    // east and west of Greenwich alike.
    for (const char* zone : {"Europe/Berlin", "Asia/Tokyo", "America/Los_Angeles", "Pacific/Auckland"}) {
        SCOPED_TRACE(zone);
        // Set before the dates are made, because midnight() works them out with the current
        // calendar.
        NSTimeZone::setDefaultTimeZone(NSTimeZone::timeZoneWithName(zone));
        auto midnight = [](int y, int m, int d) {
            NSDateComponents c;
            c.year = y, c.month = m, c.day = d;
            return *NSCalendar::currentCalendar()->dateFromComponents(c);
        };
        // Three dates go in: a birthday, an anniversary and one in the year 1604, which marks a
        // date without a year and so appears as "04-03".
        ABRecordRef person = addPerson("Tara", "Fischer",
            {{kABPersonBirthdayProperty, midnight(1980, 5, 17)},
             {kABPersonDateProperty, multi(kABMultiDateTimePropertyType,
                                           {{midnight(2010, 1, 1), kABPersonAnniversaryLabel},
                                            {midnight(1604, 4, 3), kABOtherLabel}})}});
        auto v = viewer(person, {kABPersonBirthdayProperty, kABPersonDateProperty});
        show(v);
        std::vector<std::string> shown;
        for (const auto& r : v->valueRows()) shown.push_back(r.value);
        // A date without a year shows its month and day only.
        EXPECT_EQ(shown, (std::vector<std::string>{"1980-05-17", "2010-01-01", "04-03"}));
    }
    // Drops the zone set by the loop; otherwise Pacific/Auckland, the last one, would stay the
    // default for later tests in the same process.
    NSTimeZone::setDefaultTimeZone(nullptr);
}

// Measures each label at the smallest size it may be drawn in and compares that with the width of
// its column, so a label that would be cut fails.
TEST_F(PersonViewer, EveryLabelFitsItsColumnWhole) {
    ABRecordRef person = addPerson("Anna", "Berg", {{kABPersonOrganizationProperty, "Acme"},
                                                    {kABPersonJobTitleProperty, "Chef"},
                                                    {kABPersonDepartmentProperty, "Finance"}});
    auto v = viewer(person, {kABPersonOrganizationProperty, kABPersonJobTitleProperty, kABPersonDepartmentProperty});
    show(v);
    UITableView& table = *v->tableView();
    // The cells and their frames are only dependable after layout, so the table is laid out before
    // its cells are fetched and each cell before its label is measured.
    table.layoutIfNeeded();
    for (long row = 0; row < 3; ++row) {
        auto cell = table.cellForRowAtIndexPath({1, row});
        ASSERT_TRUE(cell) << row;
        cell->layoutIfNeeded();
        const UILabel& label = *cell->textLabel();
        ASSERT_FALSE(label.text().empty()) << row;
        // The smallest size the label may shrink to still holds the whole label.
        const Ref<UIFont> font = label.effectiveFont();
        // A label that may not shrink is measured at its full size instead.
        const CGFloat smallest = label.adjustsFontSizeToFitWidth ? label.minimumFontSize : font->pointSize();
        EXPECT_LE(sizeWithFont(label.text(), font->fontWithSize(smallest)).width, label.frame().size.width)
            << label.text();
    }
}

// Runs each kind of value with both answers. The delegate must be asked exactly once each time,
// even for the note, which has no action to run.
TEST_F(PersonViewer, ATappedValueAsksTheDelegateAndRunsTheDefaultActionOnlyOnYes) {
    ABRecordRef person = anna();
    struct Case {
        ABPropertyID property;
        std::string url;
    };
    const std::vector<Case> cases = {
        {kABPersonPhoneProperty, "tel:+493012345"},
        {kABPersonEmailProperty, "mailto:anna@example.org"},
        {kABPersonURLProperty, "http://example.org/anna"},
        {kABPersonAddressProperty, "https://www.openstreetmap.org/search?query=Hof%202%20Bonn"},
        {kABPersonNoteProperty, ""}, // nothing to open
    };
    for (const auto& c : cases) {
        for (bool answer : {false, true}) {
            // Clears the URLs opened in earlier passes, so opened() can be compared with this pass
            // alone.
            UIApplication::sharedApplication().resetForTesting();
            Answering delegate;
            delegate.answer = answer;
            // With a single displayed property its value is row 0 of section 1, which is the row
            // tapped below and also valueRows()[0].
            auto v = viewer(person, {c.property});
            v->setPersonViewDelegate(&delegate);
            show(v);
            ASSERT_TRUE(UIAutomation::tapRow(1, 0));
            ASSERT_EQ(delegate.asked.size(), 1u) << c.url;
            EXPECT_EQ(delegate.asked[0].first, c.property);
            EXPECT_EQ(delegate.asked[0].second, v->valueRows()[0].identifier);
            // A URL is expected only when the delegate said yes and the property has an action; in
            // the other cases nothing may be opened.
            if (answer && !c.url.empty()) {
                EXPECT_EQ(opened(), std::vector<std::string>{c.url});
            }
            else EXPECT_TRUE(opened().empty()) << c.url << " answer " << answer;
        }
    }
}

TEST_F(PersonViewer, SendMessageOpensTheFirstPhoneForTexting) {
    auto v = viewer(anna(), {kABPersonPhoneProperty});
    show(v);
    ASSERT_TRUE(screenShows("Send Message"));
    // The one phone number takes row 0 of the section, so "Send Message" is row 1. The number is
    // stripped as for a call, but goes into an "sms:" URL.
    ASSERT_TRUE(UIAutomation::tapRow(1, 1));
    EXPECT_EQ(opened(), std::vector<std::string>{"sms:+493012345"});
}

// The viewer is left without allowsEditing, so there must be no Edit button, and asking for edit
// mode in code must have no effect either.
TEST_F(PersonViewer, EditingIsOfferedOnlyWhenAllowed) {
    auto v = viewer(anna(), {kABPersonPhoneProperty});
    show(v);
    EXPECT_FALSE(v->navigationItem()->rightBarButtonItem());
    v->setEditing(true);
    EXPECT_FALSE(v->isEditing());
}

// Changes a name, a phone number and an e-mail address in one session, then checks the screen
// after Done and the stored record through a second handle.
TEST_F(PersonViewer, DoneSavesTheEditsThroughTheGivenHandle) {
    ABRecordRef person = anna();
    auto v = editor(person, {kABPersonPhoneProperty, kABPersonEmailProperty});
    ASSERT_TRUE(v);
    ABRecordID id = ABRecordGetRecordID(person);
    // The value rows follow the displayed properties, so row 0 is the phone and row 1 the e-mail.
    // Their identifiers pick out the fields below, as a property can have several values.
    auto phoneId = v->valueRows()[0].identifier;
    auto mailId = v->valueRows()[1].identifier;
    // A name typed into its field, a phone changed, an e-mail cleared (removed).
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    // Empties the tapped first-name field so that the typed text replaces "Anna" and is not added
    // to it.
    v->editingField(kABPersonFirstNameProperty)->setText("");
    ASSERT_TRUE(UIAutomation::typeText("Zora"));
    v->editingField(kABPersonPhoneProperty, phoneId)->setText("555 0101");
    v->editingField(kABPersonEmailProperty, mailId)->setText("");
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    EXPECT_FALSE(v->isEditing());
    EXPECT_FALSE(v->lastSaveError());
    // The name on screen must be rebuilt from the new first name and the untouched last name.
    EXPECT_TRUE(screenShows("Zora Berg"));

    // Reads through a new handle, so a change that stayed only in `book` would not be found.
    ABAddressBookRef other = ABAddressBookCreate();
    ABRecordRef stored = ABAddressBookGetPersonWithRecordID(other, id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(ABRecordCopyStringValue(stored, kABPersonFirstNameProperty), "Zora");
    ABMultiValueRef phones = ABRecordCopyMultiValue(stored, kABPersonPhoneProperty);
    EXPECT_EQ(ABMultiValueCopyStringValueAtIndex(phones, 0), "555 0101");
    // Clearing the field must remove the value itself, not leave an empty e-mail address behind.
    EXPECT_EQ(ABMultiValueGetCount(ABRecordCopyMultiValue(stored, kABPersonEmailProperty)), 0);
}

// The row offers one field for an address, the street; the other parts must come through the edit
// untouched.
TEST_F(PersonViewer, AnAddressIsEditedByItsStreetAndKeepsItsOtherParts) {
    ABRecordRef person = anna();
    auto v = editor(person, {kABPersonAddressProperty});
    ASSERT_TRUE(v);
    auto addressId = v->valueRows()[0].identifier;
    ASSERT_TRUE(v->editingField(kABPersonAddressProperty, addressId));
    EXPECT_EQ(v->editingField(kABPersonAddressProperty, addressId)->text(), "Hof 2");
    v->editingField(kABPersonAddressProperty, addressId)->setText("Markt 5");
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    EXPECT_FALSE(v->lastSaveError());
    ABRecordRef stored = ABAddressBookGetPersonWithRecordID(ABAddressBookCreate(), ABRecordGetRecordID(person));
    ASSERT_TRUE(stored);
    ABMultiValueRef addresses = ABRecordCopyMultiValue(stored, kABPersonAddressProperty);
    ASSERT_EQ(ABMultiValueGetCount(addresses), 1);
    EXPECT_EQ(ABMultiValueCopyLabelAtIndex(addresses, 0), kABHomeLabel);
    // Compares the whole dictionary, so a lost city fails and so does an extra key added by the
    // edit.
    EXPECT_EQ(*ABMultiValueCopyValueAtIndex(addresses, 0).dictionaryValue(),
              (ABDictionary{{kABPersonAddressStreetKey, "Markt 5"}, {kABPersonAddressCityKey, "Bonn"}}));
}

// Typed text must reach neither the record nor the handle's pending changes once editing is
// cancelled.
TEST_F(PersonViewer, CancelLeavesThePersonAsItWas) {
    ABRecordRef person = anna();
    auto v = editor(person, {kABPersonPhoneProperty});
    ASSERT_TRUE(v);
    v->editingField(kABPersonFirstNameProperty)->setText("Zora");
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    EXPECT_FALSE(v->isEditing());
    EXPECT_EQ(ABRecordCopyStringValue(person, kABPersonFirstNameProperty), "Anna");
    EXPECT_FALSE(ABAddressBookHasUnsavedChanges(book));
}

} // namespace

namespace {

// A square image of one colour, as PNG data.
ABData pngOf(CGFloat edge) {
    // With scale 1 a point is a pixel, so pngOf(120) gives 120 by 120 pixels. The image has to be
    // taken before the context is ended, since it comes from the current context.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(edge, edge), true, 1);
    UIColor::redColor()->setFill();
    UIRectFill(CGRectMake(0, 0, edge, edge));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return UIImagePNGRepresentation(image);
}

// A value that a row cannot show on one line keeps it all: an address gets its lines, a long note
// and a long e-mail address wrap, each in a row grown for it, while a value that fits keeps the
// standard row; each row still reads on one line of the screen's text.
TEST_F(PersonViewer, LongValuesGetTheirLinesInTallerRows) {
    // The note is far too long for one line but has blanks to wrap at; the e-mail address below
    // has none.
    const std::string note = "Allergic to nuts and to shellfish; remember for the summer party at the lake, and bring the "
                             "folding chairs from the cellar";
    const std::string mail = "amelie.wagner.fitzgerald-montgomery@nordlicht-research.example";
    ABRecordRef person = addPerson("Amelie", "Wagner",
        {{kABPersonEmailProperty, multi(kABMultiStringPropertyType, {{mail, kABWorkLabel}})},
         {kABPersonPhoneProperty, multi(kABMultiStringPropertyType, {{"+49 166 7152521", kABPersonPhoneMobileLabel}})},
         {kABPersonAddressProperty, multi(kABMultiDictionaryPropertyType,
             {{ABDictionary{{kABPersonAddressStreetKey, "Am Alten Hafen 12\nHinterhaus, 3. Stock"},
                            {kABPersonAddressCityKey, "Bremerhaven"}, {kABPersonAddressZIPKey, "27568"}}, kABHomeLabel}})},
         {kABPersonNoteProperty, note}});
    auto v = viewer(person, {kABPersonEmailProperty, kABPersonPhoneProperty, kABPersonAddressProperty, kABPersonNoteProperty});
    show(v);
    UITableView& table = *v->tableView();
    table.layoutIfNeeded();
    // Draws the window into a recording instead of pixels, so the test can look up each drawn text
    // with its rectangle, its font size and whether it was cut.
    auto rec = CGContext::createRecording(UIScreen::mainScreen().bounds().size);
    UIRenderer::renderWindow(rec.get(), *window);
    // The rows follow the displayed properties: e-mail, phone, address, note. The address needs at
    // least three lines, two for its street and one for "27568 Bremerhaven"; the phone number is
    // the one that fits a standard row.
    struct Case {
        long row;
        int lines; // at least
        bool taller;
    } cases[] = {{0, 2, true}, {1, 1, false}, {2, 3, true}, {3, 3, true}};
    for (const Case& c : cases) {
        const std::string value = v->valueRows()[(size_t)c.row].value;
        SCOPED_TRACE(value);
        // Finds the text by its full value, line breaks included. If it was drawn more than once
        // the last drawing counts, and null means it was not drawn as one text.
        const CGDrawingRecord* drawn = nullptr;
        for (const auto& r : rec->records())
            if (r.kind == CGDrawingRecord::Kind::Text && r.wholeText == value) drawn = &r;
        ASSERT_NE(drawn, nullptr);
        EXPECT_FALSE(drawn->cut) << "shown whole";
        // Checks the drawn height against whole lines of the same font size, with one point
        // allowed for rounding: three lines must measure at least three line heights less one
        // point.
        EXPECT_GE(drawn->rect.size.height + 1, c.lines * UIFont::boldSystemFontOfSize(drawn->fontSize)->lineHeight());
        // Converting to a null view gives window coordinates, the ones the recorded rectangles
        // use.
        const CGRect row = table.convertRectToView(table.rectForRowAtIndexPath({1, c.row}), nullptr);
        // 44 is the standard row height. Comparing the two truth values also makes the phone row
        // fail if it grows.
        EXPECT_EQ(row.size.height > 44, c.taller) << row.size.height;
        // The row is widened by one point above and below for rounding, but not sideways.
        EXPECT_TRUE(CGRectContainsRect(CGRectInset(row, 0, -1), drawn->rect)) << "within its row";
    }
    // The address reads on its row's line, its lines joined.
    const std::string screen = UIAutomation::screenText();
    // The street's own line break and the one after it must both read as ", ". The searched text
    // ends there, before the line with the ZIP and city.
    EXPECT_NE(screen.find("Am Alten Hafen 12, Hinterhaus, 3. Stock, "), std::string::npos) << screen;
    EXPECT_NE(screen.find(mail), std::string::npos) << screen;
}

// The screen's header shows the person's picture beside the name; a person without one, or with
// data that is no image, shows the name alone.
TEST_F(PersonViewer, TheHeaderShowsThePersonsPictureBesideTheName) {
    // addPerson has already saved the person, so a picture set afterwards needs a save of its own.
    ABRecordRef withPhoto = addPerson("Anna", "Berg");
    ASSERT_TRUE(ABPersonSetImageData(withPhoto, pngOf(120)));
    ASSERT_TRUE(ABAddressBookSave(book));
    ABRecordRef broken = addPerson("Bert", "Brandt");
    // Setting these bytes succeeds although they are no picture, so it is the screen that has to
    // cope with them when it draws the header.
    ASSERT_TRUE(ABPersonSetImageData(broken, ABData{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}));
    ASSERT_TRUE(ABAddressBookSave(book));
    ABRecordRef without = addPerson("Carl", "Dahl");
    struct Case {
        ABRecordRef person;
        const char* name;
        bool picture;
    };
    for (const Case& c : {Case{withPhoto, "Anna Berg", true}, Case{broken, "Bert Brandt", false},
                          Case{without, "Carl Dahl", false}}) {
        SCOPED_TRACE(c.name);
        auto v = viewer(c.person, {kABPersonNoteProperty});
        show(v);
        UITableView& table = *v->tableView();
        table.layoutIfNeeded();
        // The picture can't be found in the screen's text, so the test looks for an image among
        // the recorded drawings.
        auto rec = CGContext::createRecording(UIScreen::mainScreen().bounds().size);
        UIRenderer::renderWindow(rec.get(), *window);
        const CGDrawingRecord* name = nullptr;
        std::vector<CGRect> images;
        for (const auto& r : rec->records()) {
            if (r.kind == CGDrawingRecord::Kind::Text && r.text == c.name) name = &r;
            if (r.kind == CGDrawingRecord::Kind::Image) images.push_back(r.rect);
        }
        ASSERT_NE(name, nullptr);
        // Row 0 of section 0 is the header with the name, here in the window coordinates of the
        // recording.
        CGRect header = table.convertRectToView(table.rectForRowAtIndexPath({0, 0}), nullptr);
        const CGRect* picture = nullptr;
        // Only an image lying wholly inside the header row counts, with one point of slack on each
        // side; images drawn elsewhere on the screen are passed over.
        for (const CGRect& r : images)
            if (CGRectContainsRect(CGRectInset(header, -1, -1), r)) picture = &r;
        // Without a usable picture there must be no image in the header at all, not even an empty
        // frame drawn as one. The check for the name has already run by now.
        if (!c.picture) {
            EXPECT_EQ(picture, nullptr);
            continue;
        }
        ASSERT_NE(picture, nullptr) << "a picture in the header row";
        EXPECT_GE(picture->size.height, 60) << "shown at a size that can be seen";
        // The picture's right edge may touch the start of the name but not pass it.
        EXPECT_LE(CGRectGetMaxX(*picture), name->rect.origin.x) << "the name stands beside it";
    }
}

} // namespace
