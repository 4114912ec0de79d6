// Writes a help document as a PDF from its text source: A5 pages, the first line as the
// title, an empty line between paragraphs, the text set with Pango and flowed onto as many
// pages as it needs.
//
//   quillbook_help_pdf SOURCE.txt OUT.pdf
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <cstdio>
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE.txt OUT.pdf\n", argv[0]);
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

    cairo_surface_t* surface = cairo_pdf_surface_create(argv[2], kPageWidth, kPageHeight);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        cairo_surface_destroy(surface);
        return 1;
    }
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_width(layout, int((kPageWidth - 2 * kMargin) * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    PangoFontDescription* title = pango_font_description_from_string("Sans Bold 16");
    PangoFontDescription* body = pango_font_description_from_string("Sans 11");

    double y = kMargin;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        pango_layout_set_font_description(layout, i == 0 ? title : body);
        pango_layout_set_text(layout, paragraphs[i].c_str(), -1);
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
    pango_font_description_free(body);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok) std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return ok ? 0 : 1;
}
