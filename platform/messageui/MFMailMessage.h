#pragma once
// The RFC 5322 text of a mail, built with GMime: From, To, Cc, Bcc (one mailbox per address),
// Subject (RFC 2047 when not plain ASCII), Date, Message-ID and MIME-Version headers, a UTF-8
// text/plain (or text/html) body, and with attachments a multipart/mixed message whose
// attachments are base64 parts named by RFC 2231 file-name parameters. Lines end with CRLF.
// GMime is set up once, on the main thread; building runs on the main thread only.
#include <optional>
#include <string>
#include <vector>
#include "foundation/NSDate.h"
#include "foundation/NSError.h"

inline constexpr const char* MFMailComposeErrorDomain = "MFMailComposeErrorDomain";
enum MFMailComposeErrorCode : long {
    MFMailComposeErrorCodeSaveFailed = 0,
    MFMailComposeErrorCodeSendFailed = 1,
};

struct MFMailAttachment {
    std::string data; // the bytes as they are
    std::string mimeType;
    std::string fileName;
};

struct MFMailMessageContents {
    std::string fromName;
    std::string fromAddress;
    std::vector<std::string> to, cc, bcc; // each one bare address (MFMailIsSingleAddress)
    std::string subject;
    std::string body;
    bool bodyIsHTML = false;
    std::vector<MFMailAttachment> attachments;
    NSDate date;
};

// Whether the text is exactly one bare address: one "@" between a non-empty local part of
// address characters and a domain of dot-separated labels; no blank, line break or other
// control character, no ",", ";", angle brackets, quotes or parentheses, and none of the mail
// link's markers ("?cc=", "?bcc=", "&cc=", "&bcc=").
bool MFMailIsSingleAddress(const std::string& text);

// The message text; none (and the error) off the main thread or when GMime fails. Addresses
// that are not single addresses are left out.
std::optional<std::string> MFMailMessageText(const MFMailMessageContents& contents, NSError* error = nullptr);
