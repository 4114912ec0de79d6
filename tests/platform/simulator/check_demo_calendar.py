#!/usr/bin/python3
"""Reads the demo calendars of scripts/make-demo-calendar with python3-icalendar and checks
that they hold what the duplicate tools and the event screens need.

    check_demo_calendar.py DIR YYYY-MM-DD

Exits 0 when every check holds; otherwise prints the failed checks and exits 1.
"""
import datetime
import sys

import icalendar

folder, today = sys.argv[1], datetime.date.fromisoformat(sys.argv[2])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def read(name):
    with open("%s/%s" % (folder, name), "rb") as f:
        data = f.read()
    check(b"\n" not in data.replace(b"\r\n", b""), name + ": every line ends in CRLF")
    check(all(len(l) <= 75 for l in data.split(b"\r\n")), name + ": lines folded at 75 octets")
    cal = icalendar.Calendar.from_ical(data)
    check(cal.get("VERSION") == "2.0" and "PRODID" in cal, name + ": VERSION and PRODID")
    for c in cal.walk():
        check(not getattr(c, "errors", None), "%s: %s parses without errors" % (name, c.name))
    return cal


def items(cal, kind):
    return [c for c in cal.walk() if c.name == kind]


def day_of(value):
    v = value.dt
    return v.date() if isinstance(v, datetime.datetime) else v


def key(e, normalize):
    title = str(e["SUMMARY"])
    if normalize:
        title = " ".join(title.split()).lower()
    return (title, e["DTSTART"].dt, e["DTEND"].dt if "DTEND" in e else None)


events = {}
for name, cal_name in [("Home.ics", "Home"), ("Work.ics", "Work"), ("Holidays.ics", "Holidays")]:
    cal = read(name)
    check(cal.get("X-WR-CALNAME") == cal_name, name + ": calendar name " + cal_name)
    events[cal_name] = items(cal, "VEVENT")
    uids = [str(e["UID"]) for e in events[cal_name] if "RECURRENCE-ID" not in e]
    check(len(uids) == len(set(uids)), name + ": one UID per series or event")
    for e in events[cal_name]:
        check("DTSTAMP" in e and "DTSTART" in e, name + ": DTSTAMP and DTSTART in every event")
        if "DTEND" in e:
            check(e["DTEND"].dt > e["DTSTART"].dt, name + ": every event ends after its start")

total = sum(len(v) for v in events.values())
check(1300 <= total <= 1700, "about 1,500 events (%d)" % total)
first, last = today - datetime.timedelta(days=100), today + datetime.timedelta(days=280)
for cal_name in ("Home", "Work"):
    evs = events[cal_name]
    single = [e for e in evs if "RRULE" not in e and "RECURRENCE-ID" not in e]
    check(all(first <= day_of(e["DTSTART"]) <= last for e in single),
          cal_name + ": single events lie in the year around today")
    check(any(day_of(e["DTSTART"]) == today for e in single), cal_name + ": events today")
    exact = [key(e, False) for e in single]
    loose = [key(e, True) for e in single]
    check(len(exact) - len(set(exact)) >= 5, cal_name + ": exact duplicates")
    check(len(set(exact)) - len(set(loose)) >= 5,
          cal_name + ": duplicates that differ in title case or blanks")
    rules = [str(e["RRULE"].to_ical(), "ascii") for e in evs if "RRULE" in e]
    for freq in ("WEEKLY", "MONTHLY", "YEARLY"):
        check(any("FREQ=" + freq in r for r in rules), "%s: a %s series" % (cal_name, freq))
    series = {str(e["UID"]) for e in evs if "RRULE" in e and "EXDATE" in e}
    detached = {str(e["UID"]) for e in evs if "RECURRENCE-ID" in e}
    check(series & detached, cal_name + ": a series with an exception and a detached occurrence")
    check(sum(1 for e in evs if items(e, "VALARM")) >= 50, cal_name + ": events with alarms")

home = events["Home"]
birthdays = [e for e in home if "birthday" in str(e["SUMMARY"])]
check(len(birthdays) >= 20 and all(not isinstance(e["DTSTART"].dt, datetime.datetime) and
                                   "FREQ=YEARLY" in str(e["RRULE"].to_ical(), "ascii")
                                   for e in birthdays), "Home: yearly all-day birthdays")
check(any(e.walk("VALARM") and "VALUE=DATE-TIME" in e.walk("VALARM")[0].to_ical().decode()
          for e in home), "Home: an alarm at a fixed time")
holidays = events["Holidays"]
check(len(holidays) >= 8 and all(not isinstance(e["DTSTART"].dt, datetime.datetime)
                                 for e in holidays), "Holidays: all-day holidays")

for name, list_name in [("Errands.ics", "Errands"), ("WorkReminders.ics", "Work")]:
    cal = read(name)
    check(cal.get("X-WR-CALNAME") == list_name, name + ": list name " + list_name)
    todos = items(cal, "VTODO")
    check(not items(cal, "VEVENT"), name + ": reminders only")
    due = [day_of(t["DUE"]) for t in todos if "DUE" in t]
    check(any(d < today for d in due) and any(d == today for d in due) and
          any(d > today for d in due), name + ": past, today's and later due dates")
    done = [t for t in todos if t.get("STATUS") == "COMPLETED"]
    check(done and all("COMPLETED" in t for t in done), name + ": completed reminders")
    titles = [" ".join(str(t["SUMMARY"]).split()).lower() for t in todos]
    check(len(titles) > len(set(titles)), name + ": duplicate reminders")
errands = items(read("Errands.ics"), "VTODO")
check(any(a.get("X-QUILLBOOK-PROXIMITY") == "ENTER" for t in errands for a in t.walk("VALARM")),
      "Errands: a location alarm")

for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
