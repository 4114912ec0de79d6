#pragma once
// The yardstick of the calendar readers: python3-icalendar (Debian's /usr/bin/python3 only).
#include <cstdio>
#include <string>

// Seconds python3-icalendar takes for Calendar.from_ical of the file, timed in Python (the
// best of three; the interpreter's start is not counted); -1 when it cannot be run.
inline double pythonFromIcalSeconds(const std::string& path) {
    std::string cmd = "/usr/bin/python3 -c \"import sys,time,icalendar\n"
                      "d=open(sys.argv[1],'rb').read()\nbest=1e9\n"
                      "for i in range(3):\n  t=time.perf_counter(); icalendar.Calendar.from_ical(d); "
                      "best=min(best,time.perf_counter()-t)\n"
                      "print(best)\" " + path + " 2>/dev/null";
    double s = -1;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        if (std::fscanf(p, "%lf", &s) != 1) s = -1;
        pclose(p);
    }
    return s;
}
