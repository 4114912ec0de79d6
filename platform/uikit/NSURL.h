#pragma once
// NSURL and NSURLRequest: an address and a request for it, as the web view and the
// application's openURL take them.
#include <optional>
#include <string>

class NSURL {
public:
    NSURL() = default;
    // Absent when the text is no address (empty, or a character an address may not hold).
    static std::optional<NSURL> URLWithString(const std::string& text);
    // A file address for an absolute path ("file:///path", with characters escaped).
    static NSURL fileURLWithPath(const std::string& path);

    const std::string& absoluteString() const { return text_; }
    std::string scheme() const;            // "http", "file", "mailto"; lower case
    bool isFileURL() const { return scheme() == "file"; }
    // The path part, unescaped ("/a b.html" for "file:///a%20b.html").
    std::string path() const;
    bool operator==(const NSURL& o) const { return text_ == o.text_; }

private:
    explicit NSURL(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

class NSURLRequest {
public:
    NSURLRequest() = default;
    static NSURLRequest requestWithURL(const NSURL& url) { NSURLRequest r; r.url_ = url; return r; }
    const NSURL& URL() const { return url_; }

private:
    NSURL url_;
};

// Percent-escapes every byte outside the unreserved set (letters, digits, - . _ ~ and the
// given extra characters) as the platform's stringByAddingPercentEscapesUsingEncoding does
// for UTF-8.
std::string NSURLPercentEscape(const std::string& text, const std::string& keep = "/:");
std::string NSURLPercentUnescape(const std::string& text);
