// Writes a help document from its text source, in the form the output's extension names:
//
//   quillbook_help_pdf SOURCE.txt OUT.pdf         A5 pages, the text set with Pango and
//                                                 flowed onto as many pages as it needs
//   quillbook_help_pdf SOURCE.txt OUT.html        an HTML page
//   quillbook_help_pdf SOURCE.txt OUT.webarchive  that page in a web archive: a binary
//                                                 property list whose WebMainResource holds
//                                                 the page as UTF-8 text/html data
//
// The source: the first paragraph is the title, an empty line ends a paragraph, and a
// paragraph that begins with "## " is a heading. The source is plain text: in HTML every
// character that markup gives a meaning to is escaped.
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <plist/plist.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kPageWidth = 420, kPageHeight = 595; // A5 in points
constexpr double kMargin = 36;

// The lines of one paragraph joined with blanks; paragraphs end at an empty line.
std::vector<std::string> paragraphsOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line, current;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) {
            if (!current.empty()) out.push_back(current);
            current.clear();
        } else {
            current += current.empty() ? line : " " + line;
        }
    }
    if (!current.empty()) out.push_back(current);
    return out;
}

constexpr const char* kHeadingMark = "## ";

bool isHeading(const std::string& paragraph) { return paragraph.rfind(kHeadingMark, 0) == 0; }
std::string headingText(const std::string& paragraph) { return paragraph.substr(std::string(kHeadingMark).size()); }

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The file name of a path without its folder.
std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string escapedHTML(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Percent-escapes every byte outside the unreserved characters of an address.
std::string escapedURLPath(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string pageHTML(const std::vector<std::string>& paragraphs) {
    const std::string title = paragraphs.empty() ? std::string() : escapedHTML(paragraphs[0]);
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head>\n<body>\n";
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i == 0) html += "<h1>" + title + "</h1>\n";
        else if (isHeading(paragraphs[i])) html += "<h2>" + escapedHTML(headingText(paragraphs[i])) + "</h2>\n";
        else html += "<p>" + escapedHTML(paragraphs[i]) + "</p>\n";
    }
    html += "</body></html>\n";
    return html;
}

// Writes `bytes` to `path` through a temporary file beside it, so that a failed run leaves no
// half-written document behind.
bool writeWhole(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// The page as the main resource of a web archive, as binary property-list bytes.
std::string webArchive(const std::string& html, const std::string& outputPath) {
    std::string name = baseName(outputPath);
    name = name.substr(0, name.size() - std::string(".webarchive").size());
    plist_t resource = plist_new_dict();
    plist_dict_set_item(resource, "WebResourceData", plist_new_data(html.data(), uint64_t(html.size())));
    plist_dict_set_item(resource, "WebResourceMIMEType", plist_new_string("text/html"));
    plist_dict_set_item(resource, "WebResourceTextEncodingName", plist_new_string("UTF-8"));
    plist_dict_set_item(resource, "WebResourceURL", plist_new_string(("file:///" + escapedURLPath(name) + ".html").c_str()));
    plist_t archive = plist_new_dict();
    plist_dict_set_item(archive, "WebMainResource", resource);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(archive, &bytes, &length);
    std::string out = bytes ? std::string(bytes, length) : std::string();
    std::free(bytes);
    plist_free(archive);
    return out;
}

int writePDF(const char* tool, const std::vector<std::string>& paragraphs, const char* outputPath) {
    cairo_surface_t* surface = cairo_pdf_surface_create(outputPath, kPageWidth, kPageHeight);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, outputPath);
        cairo_surface_destroy(surface);
        return 1;
    }
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_width(layout, int((kPageWidth - 2 * kMargin) * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    PangoFontDescription* title = pango_font_description_from_string("Sans Bold 16");
    PangoFontDescription* heading = pango_font_description_from_string("Sans Bold 12");
    PangoFontDescription* body = pango_font_description_from_string("Sans 11");

    double y = kMargin;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        const bool headed = i > 0 && isHeading(paragraphs[i]);
        pango_layout_set_font_description(layout, i == 0 ? title : headed ? heading : body);
        pango_layout_set_text(layout, headed ? headingText(paragraphs[i]).c_str() : paragraphs[i].c_str(), -1);
        int width = 0, height = 0;
        pango_layout_get_size(layout, &width, &height);
        const double h = double(height) / PANGO_SCALE;
        if (y + h > kPageHeight - kMargin && y > kMargin) {
            cairo_show_page(cr);
            y = kMargin;
        }
        cairo_move_to(cr, kMargin, y);
        pango_cairo_show_layout(cr, layout);
        y += h + (i == 0 ? 14 : 8);
    }
    cairo_show_page(cr);

    pango_font_description_free(title);
    pango_font_description_free(heading);
    pango_font_description_free(body);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok) std::fprintf(stderr, "%s: cannot write %s\n", tool, outputPath);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE.txt OUT.pdf|OUT.html|OUT.webarchive\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::vector<std::string> paragraphs = paragraphsOf(buffer.str());
    const std::string output = argv[2];

    if (endsWith(output, ".pdf")) return writePDF(argv[0], paragraphs, argv[2]);
    std::string bytes;
    if (endsWith(output, ".html")) {
        bytes = pageHTML(paragraphs);
    } else if (endsWith(output, ".webarchive")) {
        bytes = webArchive(pageHTML(paragraphs), output);
        if (bytes.empty()) {
            std::fprintf(stderr, "%s: cannot encode the web archive %s\n", argv[0], argv[2]);
            return 1;
        }
    } else {
        std::fprintf(stderr, "%s: %s is neither .pdf, .html nor .webarchive\n", argv[0], argv[2]);
        return 2;
    }
    if (!writeWhole(output, bytes)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
