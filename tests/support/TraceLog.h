#pragma once
// What the stand-in trace library (tests/helpers/tracelib, loaded as
// QXTRAC32.DLL by a test program in C:\qxtest) received, read back from
// QXTRAC32.log beside the program. The log is emptied when the object is made.
#include <windows.h>
#include <sstream>
#include <string>
#include <vector>
#include "TestSupport.h"

namespace qxtest {

class TraceLog {
public:
    TraceLog() { DeleteFileW(Path().c_str()); }
    static std::wstring Path() { return TestBinFile(L"QXTRAC32.log"); }
    std::string Text() const { return ReadTextFile(Path()); }
    // One entry per call: "register|...", "trace|<module>|<level name>|<level>|<text>", "cleanup".
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(Text());
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line[line.size() - 1] == '\r')
                line.erase(line.size() - 1);
            lines.push_back(line);
        }
        return lines;
    }
};

} // namespace qxtest
