#pragma once
// Pango objects for the calling thread. A PangoContext must not be shared between threads, so
// each thread that measures or draws text gets its own font map and contexts, made on first
// use and freed when the thread ends. Hinting is off in both, so that a text measures the same
// whether it is measured alone or drawn into a scaled context.
typedef struct _PangoContext PangoContext;
typedef struct _cairo cairo_t;

namespace qb_pango {
// For measuring (no target).
PangoContext* measuringContext();
// For drawing into `cr`: the thread's drawing context, laying text out in cr's user space as
// measuring does, so that drawn lines break where measured ones do.
PangoContext* drawingContext(cairo_t* cr);
} // namespace qb_pango
