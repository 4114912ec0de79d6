#include "uikit/PangoThread.h"

#include <pango/pangocairo.h>

namespace {
cairo_font_options_t* unhintedOptions() {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    return o;
}

struct ThreadPango {
    PangoFontMap* map = nullptr;
    PangoContext* measure = nullptr;
    PangoContext* draw = nullptr;
    ThreadPango() {
        map = pango_cairo_font_map_new();
        measure = makeContext();
        draw = makeContext();
    }
    PangoContext* makeContext() const {
        PangoContext* c = pango_font_map_create_context(map);
        cairo_font_options_t* o = unhintedOptions();
        pango_cairo_context_set_font_options(c, o);
        cairo_font_options_destroy(o);
        pango_context_set_round_glyph_positions(c, FALSE);
        return c;
    }
    ~ThreadPango() {
        g_object_unref(draw);
        g_object_unref(measure);
        g_object_unref(map);
    }
};

ThreadPango& thread() {
    thread_local ThreadPango t;
    return t;
}
} // namespace

namespace qb_pango {
PangoContext* measuringContext() { return thread().measure; }

// Text is laid out in the user space of `cr`, not in device pixels: glyph advances taken at the
// device size differ slightly from those at the point size, so a text drawn at scale 2 would
// wrap into other lines than it measured. Cairo still renders the glyphs through cr's transform.
PangoContext* drawingContext(cairo_t*) { return thread().draw; }
} // namespace qb_pango
