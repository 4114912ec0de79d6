#!/usr/bin/python3
"""Reads a calendar exported from a seeded device and the demo file it was seeded from with
python3-icalendar, and checks that the export holds the same events.

    compare_demo_export.py EXPORTED.ics GENERATED.ics

Events are compared by title, start, end, all-day, repeat rule, exception dates, the start of
the occurrence they replace and their number of alarms. Exits 0 when both hold the same
events; otherwise prints the differences and exits 1.
"""
import collections
import datetime
import sys

import icalendar


def instant(value):
    """Local dates stay dates; times become UTC (floating ones stay as they are)."""
    v = value.dt
    if isinstance(v, datetime.datetime) and v.tzinfo is not None:
        return v.astimezone(datetime.timezone.utc).replace(tzinfo=None)
    return v


def events(path):
    with open(path, "rb") as f:
        cal = icalendar.Calendar.from_ical(f.read())
    out = collections.Counter()
    for e in cal.walk("VEVENT"):
        rule = e.get("RRULE")
        exdates = e.get("EXDATE", [])
        if not isinstance(exdates, list):
            exdates = [exdates]
        out[(str(e["SUMMARY"]), instant(e["DTSTART"]),
             instant(e["DTEND"]) if "DTEND" in e else None,
             not isinstance(e["DTSTART"].dt, datetime.datetime),
             tuple(sorted((k, tuple(str(x) for x in v)) for k, v in rule.items())) if rule else None,
             tuple(sorted(instant(d) for x in exdates for d in [x.dts[i] for i in range(len(x.dts))])),
             instant(e["RECURRENCE-ID"]) if "RECURRENCE-ID" in e else None,
             len(e.walk("VALARM")))] += 1
    return out


exported, generated = events(sys.argv[1]), events(sys.argv[2])
missing, extra = generated - exported, exported - generated
for k in list(missing)[:10]:
    print("not exported:", k)
for k in list(extra)[:10]:
    print("exported but not in the demo file:", k)
print("%d events exported, %d in the demo file" % (sum(exported.values()), sum(generated.values())))
sys.exit(1 if missing or extra else 0)
