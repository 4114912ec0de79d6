#pragma once
// The yardstick of the calendar readers and writer: python3-icalendar (Debian's /usr/bin/python3
// only).
#include <cstdio>
#include <string>

// Seconds of the best of three runs of `timed` (Python, with the file's bytes in `d`, after
// `setup`), timed in Python (the interpreter's start is not counted); -1 when it cannot be run.
inline double pythonIcalendarSeconds(const std::string& path, const std::string& setup, const std::string& timed) {
    std::string cmd = "/usr/bin/python3 -c \"import sys,time,icalendar\n"
                      "d=open(sys.argv[1],'rb').read()\n" + setup + "\nbest=1e9\n"
                      "for i in range(3):\n  t=time.perf_counter(); " + timed + "; "
                      "best=min(best,time.perf_counter()-t)\n"
                      "print(best)\" " + path + " 2>/dev/null";
    double s = -1;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        if (std::fscanf(p, "%lf", &s) != 1) s = -1;
        pclose(p);
    }
    return s;
}

// Seconds python3-icalendar takes for Calendar.from_ical of the file.
inline double pythonFromIcalSeconds(const std::string& path) {
    return pythonIcalendarSeconds(path, "", "icalendar.Calendar.from_ical(d)");
}

// Seconds python3-icalendar takes for to_ical of the file's calendar (read once beforehand).
inline double pythonToIcalSeconds(const std::string& path) {
    return pythonIcalendarSeconds(path, "c=icalendar.Calendar.from_ical(d)", "c.to_ical()");
}
