#pragma once
// Starts a program as a user's script would, with its standard output sent to a file, a pipe or nowhere.
#include <string>

namespace dj::test {

enum class OutputRoad { File, Pipe, None };

struct ChildRun {
    bool started = false;
    bool timedOut = false;
    unsigned long exitCode = 0;
    std::string out;  // standard output bytes
    std::string err;  // standard error bytes (same road as out)
};

struct ChildOptions {
    OutputRoad road = OutputRoad::Pipe;
    std::wstring workingFolder;  // empty: the test's own
    std::string input;           // written to standard input, then closed (Pipe and File roads)
    unsigned timeoutMs = 30000;
};

// commandLine is the full line, program path quoted as needed.
ChildRun RunChild(const std::wstring& commandLine, const ChildOptions& options = {});

}  // namespace dj::test
