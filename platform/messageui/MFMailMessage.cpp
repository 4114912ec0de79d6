/*
 * Decides what counts as a single mail address and builds the text of a message with GMime.
 * MFMailMessageText fills a message object with headers, body and attachments, serialises it into
 * memory and returns a copy of the bytes. Addresses are checked again on the way in, and names,
 * subjects and file names lose their control characters. GMime objects are reference counted: a
 * container takes its own reference, so the code here releases its own after handing an object
 * over.
 */
#include "messageui/MFMailMessage.h"

#include <gmime/gmime.h>
#include <algorithm>
#include <cctype>
#include "foundation/Device.h"
#include "foundation/Dispatch.h"
#include "foundation/NSThread.h"

namespace {

void setUpGMime() {
    // GMime must be initialised before its other calls, and once is enough for the process.
    static dispatch_once_t once;
    dispatch_once(&once, [] { g_mime_init(); });
}

bool isLocalChar(unsigned char c) {
    // Bytes from 0x80 up are parts of UTF-8 characters, so addresses beyond ASCII pass. The
    // unsigned type matters, as isalnum is undefined for negative values.
    if (c >= 0x80 || std::isalnum(c)) return true;
    // The dot is accepted at this level; where it may stand is checked in MFMailIsSingleAddress.
    return std::string_view("!#$%&'*+-/=?^_`{|}~.").find((char)c) != std::string_view::npos;
}

bool isDomainChar(unsigned char c) { return c >= 0x80 || std::isalnum(c) || c == '-'; }

std::string lowered(const std::string& s) {
    std::string out = s;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return out;
}

// Header texts are one line: a line break or another control character becomes a blank.
std::string oneLine(const std::string& text) {
    // Replaced byte for byte, so CR LF gives two blanks. UTF-8 sequences consist of bytes from
    // 0x80 up and stay whole.
    std::string out = text;
    for (char& c : out)
        if ((unsigned char)c < 0x20 || c == 0x7f) c = ' ';
    return out;
}

// A file name as a parameter: control characters become "_".
std::string safeFileName(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if ((unsigned char)c < 0x20 || c == 0x7f) c = '_';
    // An attachment without a name still gets one.
    return out.empty() ? std::string("attachment") : out;
}

std::string domainOf(const std::string& address) {
    const size_t at = address.rfind('@');
    return at == std::string::npos || at + 1 >= address.size() ? std::string("device.example") : address.substr(at + 1);
}

GDateTime* dateTimeOf(NSDate date) {
    // The caller owns the result and must release it. Fractions of a second are dropped, and a
    // time outside GLib's range gives null.
    GDateTime* utc = g_date_time_new_from_unix_utc((gint64)date.timeIntervalSince1970());
    if (!utc) return nullptr;
    GTimeZone* zone = g_time_zone_new_identifier(Device::current().timeZoneName().c_str());
    // Without a usable time zone the same instant is returned in UTC.
    if (!zone) return utc;
    GDateTime* local = g_date_time_to_timezone(utc, zone);
    g_time_zone_unref(zone);
    if (!local) return utc;
    g_date_time_unref(utc);
    return local;
}

void addMailboxes(GMimeMessage* message, GMimeAddressType type, const std::vector<std::string>& addresses) {
    // The list belongs to the message and is not released here.
    InternetAddressList* list = g_mime_message_get_addresses(message, type);
    for (const auto& address : addresses) {
        // An address that fails the check is left out silently, so callers who want to report it
        // must check first.
        if (!MFMailIsSingleAddress(address)) continue;
        InternetAddress* mailbox = internet_address_mailbox_new(nullptr, address.c_str());
        internet_address_list_add(list, mailbox);
        g_object_unref(mailbox);
    }
}

void setContent(GMimePart* part, const std::string& bytes, GMimeContentEncoding encoding) {
    // The stream copies the bytes, so the caller's string need not outlive this call.
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    GMimeDataWrapper* wrapper = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(part, wrapper);
    g_object_unref(wrapper);
    g_object_unref(stream);
    // DEFAULT here means choose one: GMime scans the content for an encoding that fits 7-bit
    // transport, which is why the content has to be set first.
    if (encoding != GMIME_CONTENT_ENCODING_DEFAULT) g_mime_part_set_content_encoding(part, encoding);
    else g_mime_part_set_content_encoding(part, g_mime_part_get_best_content_encoding(part, GMIME_ENCODING_CONSTRAINT_7BIT));
}

// "type/subtype"; application/octet-stream for anything else.
std::pair<std::string, std::string> splitType(const std::string& mimeType) {
    const size_t slash = mimeType.find('/');
    // Neither "/" nor ";" nor a blank is allowed, so "text/plain; charset=x" and "a/b/c" both fall
    // back to application/octet-stream.
    auto token = [](const std::string& s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
            return std::isalnum(c) || std::string_view("!#$&-^_.+").find((char)c) != std::string_view::npos;
        });
    };
    if (slash != std::string::npos) {
        std::string type = mimeType.substr(0, slash), subtype = mimeType.substr(slash + 1);
        if (token(type) && token(subtype)) return {type, subtype};
    }
    return {"application", "octet-stream"};
}

} // namespace

bool MFMailIsSingleAddress(const std::string& text) {
    const size_t at = text.find('@');
    // Exactly one "@", with something on both sides.
    if (at == std::string::npos || at == 0 || at + 1 >= text.size() || text.find('@', at + 1) != std::string::npos)
        return false;
    const std::string low = lowered(text);
    for (const char* marker : {"?cc=", "?bcc=", "&cc=", "&bcc="})
        if (low.find(marker) != std::string::npos) return false;
    const std::string local = text.substr(0, at), domain = text.substr(at + 1);
    // No dot at either end and no two in a row.
    if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string::npos) return false;
    if (!std::all_of(local.begin(), local.end(), [](unsigned char c) { return isLocalChar(c); })) return false;
    size_t start = 0;
    // Walks the labels between dots: "mail.b.org" gives "mail", "b" and "org". A double or
    // trailing dot yields an empty label and fails, while a domain of one label is accepted.
    for (;;) {
        const size_t dot = domain.find('.', start);
        const std::string label = domain.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (label.empty() || label.front() == '-' || label.back() == '-') return false;
        if (!std::all_of(label.begin(), label.end(), [](unsigned char c) { return isDomainChar(c); })) return false;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return true;
}

std::optional<std::string> MFMailMessageText(const MFMailMessageContents& contents, NSError* error) {
    if (!NSThread::isMainThread()) {
        NSErrorSet(error, MFMailComposeErrorDomain, MFMailComposeErrorCodeSendFailed,
                   "Mail is composed on the main thread only.");
        return std::nullopt;
    }
    setUpGMime();

    // TRUE asks GMime to put the common headers in a customary order.
    GMimeMessage* message = g_mime_message_new(TRUE);
    InternetAddress* from = internet_address_mailbox_new(
        contents.fromName.empty() ? nullptr : oneLine(contents.fromName).c_str(), contents.fromAddress.c_str());
    internet_address_list_add(g_mime_message_get_from(message), from);
    g_object_unref(from);
    addMailboxes(message, GMIME_ADDRESS_TYPE_TO, contents.to);
    addMailboxes(message, GMIME_ADDRESS_TYPE_CC, contents.cc);
    addMailboxes(message, GMIME_ADDRESS_TYPE_BCC, contents.bcc);
    g_mime_message_set_subject(message, oneLine(contents.subject).c_str(), "utf-8");
    // If the date cannot be made, the message is built without setting one.
    if (GDateTime* date = dateTimeOf(contents.date)) {
        g_mime_message_set_date(message, date);
        g_date_time_unref(date);
    }
    char* id = g_mime_utils_generate_message_id(domainOf(contents.fromAddress).c_str());
    g_mime_message_set_message_id(message, id);
    // The id was allocated by GLib and copied by the message.
    g_free(id);

    // The body's bytes are UTF-8 as they stand; the charset is named, never guessed.
    GMimeTextPart* body = g_mime_text_part_new_with_subtype(contents.bodyIsHTML ? "html" : "plain");
    setContent(GMIME_PART(body), contents.body, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(body), "charset", "utf-8");

    if (contents.attachments.empty()) {
        g_mime_message_set_mime_part(message, GMIME_OBJECT(body));
    } else {
        // The body goes in first, so readers show it ahead of the attachments.
        GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
        g_mime_multipart_add(mixed, GMIME_OBJECT(body));
        for (const auto& a : contents.attachments) {
            auto [type, subtype] = splitType(a.mimeType);
            GMimePart* part = g_mime_part_new_with_type(type.c_str(), subtype.c_str());
            // Base64 carries arbitrary bytes unchanged, with no line ending conversion.
            setContent(part, a.data, GMIME_CONTENT_ENCODING_BASE64);
            g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
            g_mime_part_set_filename(part, safeFileName(a.fileName).c_str());
            g_mime_multipart_add(mixed, GMIME_OBJECT(part));
            g_object_unref(part);
        }
        g_mime_message_set_mime_part(message, GMIME_OBJECT(mixed));
        g_object_unref(mixed);
    }
    // Releases the reference from creation in both cases; by now the message or the multipart
    // holds its own.
    g_object_unref(body);

    GMimeFormatOptions* options = g_mime_format_options_new();
    // Lines end in CR LF, as the mail format asks.
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    // Lets file names outside ASCII be written as encoded parameters.
    g_mime_format_options_set_param_encoding_method(options, GMIME_PARAM_ENCODING_METHOD_RFC2231);
    GMimeStream* out = g_mime_stream_mem_new();
    const ssize_t written = g_mime_object_write_to_stream(GMIME_OBJECT(message), options, out);
    std::optional<std::string> text;
    if (written >= 0) {
        GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
        // Copied by length, so zero bytes do not cut it short, and copied before the stream that
        // owns the array is released.
        text = std::string((const char*)bytes->data, bytes->len);
    } else {
        NSErrorSet(error, MFMailComposeErrorDomain, MFMailComposeErrorCodeSendFailed, "The message could not be built.");
    }
    // Success and failure both pass through here, so the stream, options and message are released
    // either way.
    g_object_unref(out);
    g_mime_format_options_free(options);
    g_object_unref(message);
    return text;
}
