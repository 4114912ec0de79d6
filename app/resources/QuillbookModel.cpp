// The model of the message database ("Quillbook"): templates, signatures and scheduled
// messages, each with a record class of its name. Every attribute is optional, so that a later
// version can add one and still open the stores of this one in place.
#include "Classes/contacts/MyMessage.h"
#include "Classes/contacts/ScheduledMessage.h"
#include "Classes/contacts/Signature.h"
#include "coredata/NSManagedObjectModel.h"

namespace {

NSAttributeDescription attribute(const char* name, NSAttributeType type) {
    return NSAttributeDescription{name, type, true, {}};
}

NSManagedObjectModel quillbookModel() {
    NSManagedObjectModel model;
    NSEntityDescription message;
    message.name = message.managedObjectClassName = "MyMessage";
    message.properties = {attribute("messageBody", NSStringAttributeType), attribute("frequency", NSInteger32AttributeType)};
    NSEntityDescription signature;
    signature.name = signature.managedObjectClassName = "Signature";
    signature.properties = {attribute("signatureString", NSStringAttributeType)};
    NSEntityDescription scheduled;
    scheduled.name = scheduled.managedObjectClassName = "ScheduledMessage";
    for (const char* text : {"fromAddress", "toAddress", "ccAddress", "bccAddress", "subjectString", "emailMessageBody",
                             "smsMessageBody", "phoneNumbers", "attachments"})
        scheduled.properties.push_back(attribute(text, NSStringAttributeType));
    scheduled.properties.push_back(attribute("scheduledDate", NSDateAttributeType));
    scheduled.properties.push_back(attribute("messageID", NSInteger32AttributeType));
    model.entities = {message, signature, scheduled};
    return model;
}

const NSManagedObjectModelRegistration registration("Quillbook", quillbookModel);
const NSManagedObjectClassRegistration messageClass("MyMessage", [] { return std::make_shared<MyMessage>(); });
const NSManagedObjectClassRegistration signatureClass("Signature", [] { return std::make_shared<Signature>(); });
const NSManagedObjectClassRegistration scheduledClass("ScheduledMessage",
                                                      [] { return std::make_shared<ScheduledMessage>(); });

} // namespace
