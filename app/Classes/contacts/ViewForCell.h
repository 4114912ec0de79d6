#pragma once
// The drawn row view of the contact, group and event lists. It draws the row's texts and
// images itself (drawRect) by its row kind and places the buttons the kind needs:
//   0  contact of the All Contacts tab: "Assign" and the contact check button at half width
//   1  contact of a contact picker: the check image marks the choice
//   2  preselected contact: the wrapper's image when contactPreSelected
//   3  member of a group: the contact check button at three quarters of the width
//   4  group of the Groups tab: "Email", and "SMS" when the device can send texts
//   5  group of the group picker
//   6  event: start date, calendar name, the event check button when showSelectEventButton
// Any other kind is set to -1 when drawn and only the common part (name, groups line, check
// image) is drawn. While `editing` nothing is drawn. The check buttons keep
// QuillbookAppDelegate's selectedContacts (record ids) and selectedEvents (events).
#include <string>
#include <vector>
#include "Classes/ContactWrapper.h"
#include "Classes/MyUtilities.h"
#include "foundation/NSDate.h"
#include "foundation/Ref.h"
#include "messageui/MFMailComposeViewController.h"
#include "messageui/MFMessageComposeViewController.h"
#include "Classes/contacts/SMSOptionTableViewController.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIButton.h"
#include "uikit/UIColor.h"
#include "uikit/UIView.h"

class EKEvent;
struct EmailOptionResult;

class ViewForCell : public UIView,
                    public UIActionSheetDelegate,
                    public MFMailComposeViewControllerDelegate,
                    public MFMessageComposeViewControllerDelegate,
                    public SMSOptionTableViewControllerDelegate {
public:
    // Opaque, white, content mode left; makes the five buttons (none is added to the view).
    explicit ViewForCell(CGRect frame = CGRectZero);

    const Ref<ContactWrapper>& theContactWrapper() const { return theContactWrapper_; }
    // Keeps a wrapper that differs from the current one, puts the kind's buttons in place
    // (as drawing does) and always asks for a redraw.
    void setContactWrapper(const Ref<ContactWrapper>& wrapper);
    bool isHighlighted() const { return highlighted_; }
    // Redraws when the value changes; while highlighted the background is clear, so the
    // cell's selection colour shows behind the white texts.
    void setHighlighted(bool highlighted);

    int typeOfCell = 0;
    bool editing = false;
    bool isEditing() const { return editing; }
    bool contactSelected = false;
    bool contactPreSelected = false;
    bool eventSelected = false;
    bool showSelectEventButton = false;
    Ref<EKEvent> theEvent;
    std::optional<NSDate> eventStartDate;
    std::optional<std::string> calendarName;
    Ref<UIColor> calendarColor;
    std::optional<std::string> eventID;
    bool groupsViewCanGoIntoDetails = false;

    Ref<UIButton> selectGroupButton;
    Ref<UIButton> sendEmailButton;
    Ref<UIButton> SMSButton;
    Ref<UIButton> selectContactButton;
    Ref<UIButton> selectEventButton;

    void drawRect(CGRect rect) override;

    // Button actions.
    void selectGroupAction();
    // "Email": the group's "Email Options" sheet, in a navigation controller of its own,
    // presented by the Groups tab's navigation controller.
    void sendEmailAction();
    // The text-message sheet is not part of the application yet: this does nothing visible.
    void sendSMSAction();

    void selectContactAction();
    void selectEventAction();
    // Lays out the event check button for eventSelected and asks for a redraw.
    void setSelectEventButtonImage();

    // ---- The group mail's last steps (ViewForCell+Mail.cpp; the e-mail options sheet hands
    // its result here) ----

    // A recipient string taken apart (MyUtilities::splitURLstring), then the composer step.
    void prepareToLaunchMailComposerAndSignature(const std::optional<std::string>& URLstring,
                                                 const std::optional<std::string>& signature);
    // The composer step: on a platform without the composer the lists go, as a percent-encoded
    // mail link, to the application's URL opener; a device that cannot send mail shows
    // nothing; otherwise the vCard attachments (when sendVcard) are read back and the composer
    // is shown.
    void prepareToLaunchMailComposerWithRecipientsAndSignature(const MailRecipients& recipients,
                                                               const std::optional<std::string>& signature);
    // Makes the composer (this view its delegate), sets each non-empty list, attaches the
    // entries as "application/vcf" when sendVcard (one file: under "vCard.vcf"), sets the body
    // (body text, two line breaks, signature) only with a signature, presents it from the
    // Groups tab's navigation controller and clears sendVcard.
    void displayComposerSheetAndCcReceipientsAndBccRecipientsAndAttachementAndBodyTextAndSignature(
        const std::vector<std::string>& to, const std::vector<std::string>& cc,
        const std::vector<std::string>& bcc, const std::optional<std::vector<MailAttachmentEntry>>& attachments,
        const std::optional<std::string>& bodyText, const std::optional<std::string>& signature);
    // The composer alone with the three lists, presented the same way.
    void displayComposerSheetAndCcReceipientsAndBccRecipients(const std::vector<std::string>& to,
                                                              const std::vector<std::string>& cc,
                                                              const std::vector<std::string>& bcc);
    // Dismisses the composer, whatever the result.
    void mailComposeControllerDidFinishWithResultError(MFMailComposeViewController& controller,
                                                       MFMailComposeResult result, const NSError* error) override;
    // No screen uses these. The group mail straight from the row: the recipients of the row's
    // group for the e-mail property with the link and label, then the composer step without a
    // signature; the common warning when the group is gone.
    void getUrlStringAndLaunchMailComposerEmailLable(const std::string& link, const std::string& label);
    // Button 0: To with the localized "All", 1: To with the home label, 2: To with the work
    // label, 3: Bcc with "All"; any other button nothing. No action sheet names the row.
    void actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) override;
    // The options sheet's worker on the row view: the recipients are built on a thread of
    // their own (the activity overlay shows meanwhile); action hides the overlay and goes
    // straight to the composer step.
    void completeEmailSendingAndLabelAndSignature(const std::optional<std::string>& link,
                                                  const std::optional<std::string>& label,
                                                  const std::optional<std::string>& signature);
    static EmailOptionResult performAction(const std::optional<std::string>& link,
                                           const std::optional<std::string>& labelString,
                                           const std::optional<std::string>& theSignature, ABRecordID groupId);
    void action(const EmailOptionResult& result);
    // Writes "testMailComposer called" to the log.
    void testMailComposer();

    // ---- The group text message (ViewForCell+SMS.cpp) ----

    // The composer step: a message composer with the recipients and the body (message and
    // signature joined with nothing between them), presented from the Groups tab; the overlay
    // goes.
    void selectSMSOptionsDidFinishRecipientMessgeSignature(SMSOptionTableViewController& controller,
                                                           const std::vector<std::string>& recipients,
                                                           const std::optional<std::string>& message,
                                                           const std::optional<std::string>& signature) override;
    // Dismisses the composer, whatever the result.
    void messageComposeViewControllerDidFinishWithResult(MFMessageComposeViewController& controller,
                                                         MessageComposeResult result) override;

    // The texts the row draws (name and groups line, or the event's date and calendar), as
    // automation reads the row; empty while editing.
    std::string accessibilityText() const override;
    // The groups line of a wrapper: a blank and the name of each group; none when there is
    // none to show.
    static std::optional<std::string> groupsLineText(const ContactWrapper& wrapper);

    // The width the name is drawn in: its 220 points, ended before the first button of the row
    // that lies to its right, so that it is cut at the tail there instead of running under it.
    CGFloat nameWidth() const;
    // On by default; benchmarks turn it off to measure what ending names at the buttons costs.
    static inline bool namesEndAtButtons = true;

    void layoutSubviews() override;

private:
    // Adds and lays out the buttons of the row kind (drawing step by kind).
    void placeButtonsForKind();
    // A row narrower than the screen (indented for editing, beside the section index) keeps its
    // buttons inside: from the right, each moves left only as far as it must.
    void keepButtonsInside(std::initializer_list<std::pair<UIButton*, CGFloat>> buttons);
    void layoutContactCheckButton(CGFloat x);
    void layoutEventCheckButton();
    void show(const Ref<UIButton>& button);
    std::string eventDateText() const;

    Ref<ContactWrapper> theContactWrapper_;
    bool highlighted_ = false;
};
