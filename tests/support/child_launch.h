#pragma once
// Starting a child process whose only inherited handles are its three standard handles, and reading its
// pipes without ever blocking: shared by the run-to-end launcher (child_process.h) and the long-running
// one (server_child.h).
#include <windows.h>

#include <string>

#include "platform/unique_handle.h"

namespace dj::test {

// After a child ended, what is left in its pipes is read; a descendant that holds a copy of a pipe (Wine's
// desktop process, started by the child's first window, inherits its standard handles) may keep it open
// for the rest of the run, so the end of the stream is awaited only this long.
constexpr DWORD kChildDrainAfterExitMs = 3000;
// How often a pipe is looked at while a child runs.
constexpr DWORD kChildPollMs = 10;

// An anonymous pipe of which the child inherits one end; ours is not inheritable.
struct ChildPipe {
    UniqueHandle read, write;
    bool Create(bool childReads, DWORD size = 0);
};

// Appends what the pipe holds to sink without waiting: false once the pipe has ended (every writer closed
// it).
bool ReadAvailable(HANDLE read, std::string* sink);

// The child's standard handles; INVALID_HANDLE_VALUE for none. Each valid one must be inheritable.
struct ChildHandles {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;
    HANDLE error = INVALID_HANDLE_VALUE;
};

struct LaunchedChild {
    UniqueHandle process;
    DWORD processId = 0;
};

// Starts commandLine (program path quoted as needed) without a console window, in workingFolder (empty:
// ours). Only the given standard handles are inherited, so that nothing else of ours (another case's pipes
// in a parallel run) reaches it or the processes it starts. False when it did not start.
bool LaunchChild(const std::wstring& commandLine, const std::wstring& workingFolder,
                 const ChildHandles& handles, LaunchedChild& child);

}  // namespace dj::test
