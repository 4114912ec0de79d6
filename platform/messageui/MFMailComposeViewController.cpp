/*
 * Runs a mail draft from editing to one reported result. The composer holds the draft (entries,
 * subject, body, attachments) and the nested Form displays it, writing subject and body edits
 * straight back, while recipient text stays in its field until Return or Send turns it into an
 * entry. Setters store a value and refresh the form, which does nothing until its view is loaded.
 * Send checks the entries and Cancel asks what to do; both lead through finish, which marks the
 * composer finished so that later sends and cancels are ignored.
 */
#include "messageui/MFMailComposeViewController.h"

#include <cstdio>
#include "foundation/Device.h"
#include "foundation/NSClassFromString.h"
#include "foundation/NSLog.h"
#include "foundation/NSThread.h"
#include "messageui/MessageUILocalizedString.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UILabel.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITableViewController.h"
#include "uikit/UITextField.h"
#include "uikit/UITextView.h"

namespace {

// The composer is a class this platform offers (applications ask for it by name).
[[maybe_unused]] const bool registered = NSRegisterClass("MFMailComposeViewController");

// Attachments come last so that the section can be dropped by returning a smaller count, without
// renumbering the others.
enum Section : long { kFieldsSection, kBodySection, kAttachmentsSection };

// Indexed by Field, so the order must match ToField, CcField and BccField. The texts are also the
// keys for the localized titles.
const char* const kFieldTitles[] = {"To:", "Cc:", "Bcc:"};

// An entry as the form shows it: line breaks visible, an invalid one marked.
std::string shownEntry(const MFMailComposeViewController::Entry& e) {
    // An entry holding "a@b", a line break and "c" shows as a@b\nc on one line, so the user can
    // see why it was refused.
    std::string out;
    for (char c : e.text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if ((unsigned char)c < 0x20) out += '?';
        else out += c;
    }
    return e.valid ? out : "\u26A0\"" + out + "\"";
}

std::string sizeText(size_t bytes) {
    char buffer[32];
    // 500 gives "500 bytes", 1536 gives "1.5 KB". Units step by 1024.
    if (bytes < 1024) return std::to_string(bytes) + " " + MessageUILocalizedString("bytes");
    if (bytes < 1024 * 1024) std::snprintf(buffer, sizeof buffer, "%.1f KB", bytes / 1024.0);
    else std::snprintf(buffer, sizeof buffer, "%.1f MB", bytes / (1024.0 * 1024.0));
    return buffer;
}

std::string trimmed(const std::string& s) {
    // Line breaks are left in place on purpose of the check that follows: MFMailIsSingleAddress
    // refuses an entry that still holds one.
    const char* blanks = " \t";
    const size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

} // namespace

// The form: one row per recipient field and the subject, the body, the attachments.
class MFMailComposeViewController::Form : public UITableViewController,
                                         public UITextFieldDelegate,
                                         public UITextViewDelegate {
public:
    explicit Form(MFMailComposeViewController* composer) : composer_(composer) {}
    // The table lets its cells go after this part of the form is gone; a field that leaves the
    // keyboard then must not call back into it.
    ~Form() override {
        // The fields are null when the view was never loaded.
        for (auto& field : fields_)
            if (field) field->delegate = nullptr;
        if (body_) body_->setDelegate(nullptr);
    }

    void viewDidLoad() override {
        UITableViewController::viewDidLoad();
        // Indexes 0 to 2 are the recipient fields in Field order, and 3 is the subject. The
        // callbacks hold a plain pointer, since a counted one would make the form keep itself
        // alive through its own fields.
        Form* self = this;
        for (int f = 0; f < 4; ++f) {
            labels_[f] = std::make_shared<UILabel>(CGRectMake(10, 4, 300, 18));
            fields_[f] = std::make_shared<UITextField>(CGRectMake(10, 22, 300, 20));
            fields_[f]->autoresizingMask = UIViewAutoresizingFlexibleWidth;
            fields_[f]->delegate = this;
            fields_[f]->autocapitalizationType = f < 3 ? UITextAutocapitalizationTypeNone
                                                       : UITextAutocapitalizationTypeSentences;
            fields_[f]->keyboardType = f < 3 ? UIKeyboardTypeEmailAddress : UIKeyboardTypeDefault;
            fields_[f]->addTargetActionForControlEvents(
                this, [self, f](UIControl*) { self->typed(f); }, UIControlEventEditingChanged);
        }
        // Values set on the composer before the view loaded reach the widgets here and in the
        // refresh below.
        fields_[3]->setText(composer_->subject_);
        body_ = std::make_shared<UITextView>(CGRectMake(10, 4, 300, 160));
        body_->autoresizingMask = UIViewAutoresizingFlexibleWidth;
        body_->setText(composer_->body_);
        body_->setDelegate(this);
        refresh();
    }

    void viewWillAppear(bool animated) override {
        UITableViewController::viewWillAppear(animated);
        refresh();
    }

    void refresh() {
        // Labels, fields and body do not exist before viewDidLoad, so the setters may run earlier
        // and their values wait in the composer.
        if (!isViewLoaded()) return;
        for (int f = 0; f < 3; ++f) {
            std::string text = MessageUILocalizedString(kFieldTitles[f]);
            const auto& list = composer_->entries_[f];
            for (size_t i = 0; i < list.size(); ++i) text += (i ? ", " : " ") + shownEntry(list[i]);
            labels_[f]->setText(text);
        }
        labels_[3]->setText(MessageUILocalizedString("Subject:"));
        // Written only when different: typing has already stored the text in the composer, and the
        // field in use should not be set again to what it holds.
        if (fields_[3]->text() != composer_->subject_) fields_[3]->setText(composer_->subject_);
        if (body_->text() != composer_->body_) body_->setText(composer_->body_);
        // The number of sections and attachment rows may have changed.
        tableView()->reloadData();
    }

    // Empty before the view is loaded, so Return and Send then find nothing typed.
    std::string typedText(int f) const { return fields_[f] ? fields_[f]->text() : std::string(); }
    void clearTyped(int f) {
        if (fields_[f]) fields_[f]->setText("");
    }
    void focus(int f) {
        if (fields_[f]) fields_[f]->becomeFirstResponder();
    }
    bool anyTypedRecipient() const {
        for (int f = 0; f < 3; ++f)
            if (!trimmed(typedText(f)).empty()) return true;
        return false;
    }

    long numberOfSectionsInTableView(UITableView&) override {
        // Section numbers start at 0, so kAttachmentsSection itself is the count of the two
        // sections before it.
        return composer_->attachments_.empty() ? kAttachmentsSection : kAttachmentsSection + 1;
    }
    long tableViewNumberOfRowsInSection(UITableView&, long section) override {
        switch (section) {
        case kFieldsSection: return 4;
        case kBodySection: return 1;
        case kAttachmentsSection: return (long)composer_->attachments_.size();
        default: return 0;
        }
    }
    CGFloat tableViewHeightForRowAtIndexPath(UITableView&, NSIndexPath path) override {
        // A field row holds the label from 4 to 22 and the field from 22 to 42. The body row holds
        // 160 points of text from 4.
        return path.section == kBodySection ? 170 : 46;
    }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath path) override {
        // Each row keeps its own field, so cells are not shared between rows.
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault);
        cell->selectionStyle = UITableViewCellSelectionStyleNone;
        // Leaves 10 points on either side.
        const CGFloat width = cell->contentView()->bounds().size.width - 20;
        if (path.section == kFieldsSection && path.row < 4) {
            labels_[path.row]->setFrame(CGRectMake(10, 4, width, 18));
            fields_[path.row]->setFrame(CGRectMake(10, 22, width, 20));
            // Label and field belong to the form and are only placed in the new cell, so typed
            // text outlasts a reload.
            cell->contentView()->addSubview(labels_[path.row]);
            cell->contentView()->addSubview(fields_[path.row]);
        } else if (path.section == kBodySection) {
            body_->setFrame(CGRectMake(10, 4, width, 160));
            cell->contentView()->addSubview(body_);
        } else if (path.section == kAttachmentsSection && path.row < (long)composer_->attachments_.size()) {
            // The row is checked against the current count first, since it indexes the list
            // directly.
            const MFMailAttachment& a = composer_->attachments_[path.row];
            cell->textLabel()->setText(a.fileName + " (" + sizeText(a.data.size()) + ")");
        }
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath path) override {
        table.deselectRowAtIndexPathAnimated(path, false);
        // A tap beside the text, on the label for example, still starts editing in that row.
        if (path.section == kFieldsSection && path.row < 4) fields_[path.row]->becomeFirstResponder();
        else if (path.section == kBodySection) body_->becomeFirstResponder();
    }

    bool textFieldShouldReturn(UITextField& field) override {
        // Return in a recipient field makes an entry and stays in that field; in the subject it
        // moves on to the body.
        for (int f = 0; f < 3; ++f)
            if (&field == fields_[f].get()) {
                composer_->returnInField((Field)f);
                return false;
            }
        if (&field == fields_[3].get()) body_->becomeFirstResponder();
        return false;
    }
    // Stored without a refresh, as nothing else on the form depends on the body.
    void textViewDidChange(UITextView& view) override { composer_->body_ = view.text(); }

private:
    void typed(int f) {
        // A key in the Subject changes the title and nothing else of the form.
        if (f == 3) {
            composer_->subject_ = fields_[3]->text();
            composer_->refreshTitle();
        }
        // Recipient text is not stored here, but a first character typed, or the last one deleted,
        // can switch Send on or off.
        composer_->refreshSendButton();
    }

    // Not owned: the composer holds the form through form_, and a counted reference back would be
    // a cycle.
    MFMailComposeViewController* composer_;
    // These three stay null until viewDidLoad, which is why the helpers above test them.
    Ref<UILabel> labels_[4];
    Ref<UITextField> fields_[4];
    Ref<UITextView> body_;
};

bool MFMailComposeViewController::canSendMail() { return Device::current().hasMailAccount(); }

Ref<MFMailComposeViewController> MFMailComposeViewController::make() {
    // Callers must expect null here, on a device without a mail account.
    if (!canSendMail()) return nullptr;
    auto composer = std::make_shared<MFMailComposeViewController>();
    composer->init();
    return composer;
}

void MFMailComposeViewController::init() {
    UINavigationController::init();
    form_ = std::make_shared<Form>(this);
    form_->init();
    // The button callbacks take a plain pointer because the composer holds the buttons; a counted
    // one would keep it alive for good.
    MFMailComposeViewController* self = this;
    auto item = form_->navigationItem();
    item->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [self](UIBarButtonItem*) { self->cancel(); }, this));
    sendButton_ = UIBarButtonItem::itemWithTitle(MessageUILocalizedString("Send"), UIBarButtonItemStyleDone,
                                                 [self](UIBarButtonItem*) { self->send(); }, this);
    item->setRightBarButtonItem(sendButton_);
    setViewControllersAnimated({form_}, false);
    // Comes last, when form and button both exist, so a new composer starts with its title set and
    // Send disabled.
    refreshForm();
}

void MFMailComposeViewController::refreshForm() {
    // Before init there is no form, and a setter then just stores its value.
    if (!form_) return;
    refreshTitle();
    refreshSendButton();
    form_->refresh();
}

void MFMailComposeViewController::refreshTitle() {
    if (form_) form_->setTitle(subject_.empty() ? MessageUILocalizedString("New Message") : subject_);
}

void MFMailComposeViewController::refreshSendButton() {
    if (!sendButton_ || !form_) return;
    // Text typed without Return counts as well, because Send turns it into an entry. Validity
    // plays no part here: an invalid entry enables Send, and send then names it in an alert.
    bool any = form_->anyTypedRecipient();
    for (const auto& list : entries_) any = any || !list.empty();
    sendButton_->enabled = any;
}

void MFMailComposeViewController::setSubject(const std::string& subject) {
    subject_ = subject;
    refreshForm();
}

void MFMailComposeViewController::addEntry(Field field, const std::string& text) {
    // Validity is judged once, on adding. Invalid entries stay in the list so that the form can
    // mark them and Send can stop on them.
    entries_[field].push_back(Entry{text, MFMailIsSingleAddress(text)});
}

void MFMailComposeViewController::setRecipients(Field field, const std::vector<std::string>& recipients) {
    // Replaces the entries but leaves text being typed in the field. An empty string becomes an
    // invalid entry, not a skipped one.
    entries_[field].clear();
    for (const auto& r : recipients) addEntry(field, trimmed(r));
    refreshForm();
}

void MFMailComposeViewController::setMessageBodyIsHTML(const std::string& body, bool isHTML) {
    body_ = body;
    isHTML_ = isHTML;
    refreshForm();
}

void MFMailComposeViewController::addAttachmentDataMimeTypeFileName(const std::string& data,
                                                                    const std::string& mimeType,
                                                                    const std::string& fileName) {
    // Appended as given; adding the same file twice lists it twice.
    attachments_.push_back(MFMailAttachment{data, mimeType, fileName});
    refreshForm();
}

bool MFMailComposeViewController::returnInField(Field field) {
    const std::string text = trimmed(form_ ? form_->typedText(field) : std::string());
    if (text.empty()) return false;
    addEntry(field, text);
    form_->clearTyped(field);
    refreshForm();
    // Focus is given after the refresh, which reloads the table and builds new cells around the
    // fields.
    form_->focus(field);
    return true;
}

void MFMailComposeViewController::takeTypedText() {
    if (!form_) return;
    for (int f = 0; f < 3; ++f) {
        const std::string text = trimmed(form_->typedText(f));
        if (text.empty()) continue;
        addEntry((Field)f, text);
        // Cleared once taken, otherwise a second Send after an alert would add the same entry
        // again.
        form_->clearTyped(f);
    }
    refreshForm();
}

MFMailMessageContents MFMailComposeViewController::contents() const {
    MFMailMessageContents c;
    const Device& device = Device::current();
    c.fromName = device.mailAccountName();
    c.fromAddress = device.mailAccountAddress();
    for (int f = 0; f < 3; ++f) {
        // Picks the output list that matches the field; the entries keep their order.
        std::vector<std::string>& list = f == ToField ? c.to : f == CcField ? c.cc : c.bcc;
        // Matters for drafts and messageText, which may run with invalid entries present; send
        // stops before it gets this far.
        for (const auto& e : entries_[f])
            if (e.valid) list.push_back(e.text);
    }
    c.subject = subject_;
    c.body = body_;
    c.bodyIsHTML = isHTML_;
    c.attachments = attachments_;
    // Taken at each call, so two texts of the same draft can differ in their date.
    c.date = NSDate::date();
    return c;
}

std::optional<std::string> MFMailComposeViewController::messageText(NSError* error) const {
    return MFMailMessageText(contents(), error);
}

void MFMailComposeViewController::send() {
    if (finished_) return;
    if (!NSThread::isMainThread()) {
        NSLog("MFMailComposeViewController: send is for the main thread only");
        return;
    }
    // Must come before the check below, so that text without Return is judged like the other
    // entries.
    takeTypedText();
    // The first invalid entry in To, Cc, Bcc order is reported and nothing is written. The
    // composer is not finished, so the user can go on and send again.
    for (const auto& list : entries_)
        for (const auto& e : list)
            if (!e.valid) {
                alert_ = UIAlertView::make(MessageUILocalizedString("Invalid Address"),
                                           [&] {
                                               std::string m = MessageUILocalizedString(
                                                   "\"%@\" is not a valid e-mail address.");
                                               const size_t at = m.find("%@");
                                               // Passed as valid to get the visible line breaks
                                               // without the mark and quotes, as the message has
                                               // quotes of its own. A translation without the
                                               // placeholder is shown unchanged.
                                               if (at != std::string::npos) m.replace(at, 2, shownEntry({e.text, true}));
                                               return m;
                                           }(),
                                           this, MessageUILocalizedString("OK"));
                alert_->show();
                return;
            }
    write(false);
}

void MFMailComposeViewController::cancel() {
    if (finished_) return;
    // Nothing is decided yet: the choice arrives in actionSheetClickedButtonAtIndex, and the sheet
    // is kept to recognise it there.
    cancelSheet_ = UIActionSheet::make(std::nullopt, this, MessageUILocalizedString("Cancel"),
                                       MessageUILocalizedString("Delete Draft"),
                                       {MessageUILocalizedString("Save Draft")});
    cancelSheet_->showInView(view().get());
}

void MFMailComposeViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long index) {
    // An answer from an earlier sheet, or one that comes after the result, is ignored.
    if (&sheet != cancelSheet_.get() || finished_) return;
    // Back to editing: the draft is untouched and no result is reported.
    if (index == sheet.cancelButtonIndex || index < 0) return;
    if (index == sheet.destructiveButtonIndex) {
        finish(MFMailComposeResultCancelled, nullptr);
        return;
    }
    // Save Draft is found by its title, so this key must stay the same as the one in cancel.
    if (sheet.buttonTitleAtIndex(index) == MessageUILocalizedString("Save Draft")) write(true);
}

void MFMailComposeViewController::write(bool draft) {
    NSError error;
    std::optional<std::string> text = messageText(&error);
    std::optional<std::string> path;
    // Skipped when the text could not be built, so `error` still holds the reason from whichever
    // step failed.
    if (text) path = Device::current().writeNewOutboxFile("mail", ".eml", *text, draft ? "Drafts" : "", &error);
    if (!path) {
        NSError failure = NSError::make(MFMailComposeErrorDomain,
                                        draft ? MFMailComposeErrorCodeSaveFailed : MFMailComposeErrorCodeSendFailed,
                                        error.localizedDescription);
        // The outer error tells whether sending or saving failed; the cause goes along inside it.
        failure.detailedErrors.push_back(error);
        NSLog("MFMailComposeViewController: " + failure.localizedDescription);
        // The error lives on this stack frame, so a delegate that needs it later must copy it.
        finish(MFMailComposeResultFailed, &failure);
        return;
    }
    // Set before finish, so the delegate can already read writtenPath() during its call.
    writtenPath_ = path;
    finish(draft ? MFMailComposeResultSaved : MFMailComposeResultSent, nullptr);
}

void MFMailComposeViewController::finish(MFMailComposeResult result, const NSError* error) {
    // Set before the delegate is called, so a send or cancel from inside that call does nothing.
    finished_ = true;
    if (sendButton_) sendButton_->enabled = false;
    // The delegate usually dismisses the composer; it stays alive for the whole call.
    Ref<UIViewController> keep = weak_from_this().lock();
    if (mailComposeDelegate) mailComposeDelegate->mailComposeControllerDidFinishWithResultError(*this, result, error);
}
