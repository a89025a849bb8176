/*
 * Runs a child process to its end and collects its output, exit code and whether it timed out.
 * RunChild prepares pipes or files according to the chosen road, launches the child, closes its
 * own copies of the child's ends and writes the input. It then polls both pipes until the child
 * has ended and they are drained. Output sent to files is read only after that.
 */
#include "support/child_process.h"

#include <windows.h>

#include "platform/unique_handle.h"
#include "support/child_launch.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace dj::test {

namespace {

SECURITY_ATTRIBUTES Inheritable() {
    return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
}

}  // namespace

ChildRun RunChild(const std::wstring& commandLine, const ChildOptions& options) {
    // Every early return below hands back this result with started not yet set, which tells the
    // caller that no child ran.
    ChildRun run;
    ChildPipe in, out, err;
    TempFolder files(L"child");
    UniqueFile outFile, errFile;
    ChildHandles handles;
    if (options.road != OutputRoad::None) {
        // Room for all the input at once: the write below never waits for the child to read.
        if (!in.Create(true, static_cast<DWORD>(options.input.size() + 4096))) return run;
        handles.input = in.read.Get();
        if (options.road == OutputRoad::Pipe) {
            if (!out.Create(false) || !err.Create(false)) return run;
            handles.output = out.write.Get();
            handles.error = err.write.Get();
        } else {
            SECURITY_ATTRIBUTES sa = Inheritable();
            outFile.Reset(::CreateFileW(files.Child(L"out.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            errFile.Reset(::CreateFileW(files.Child(L"err.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            handles.output = outFile.Get();
            handles.error = errFile.Get();
        }
    }
    LaunchedChild child;
    if (!LaunchChild(commandLine, options.workingFolder, handles, child)) return run;
    run.started = true;
    const UniqueHandle& process = child.process;
    // Our copies of the child's ends must go, or the pipes never end.
    in.read.Reset();
    out.write.Reset();
    err.write.Reset();
    outFile.Reset();
    errFile.Reset();

    if (in.write) {
        DWORD written = 0;
        if (!options.input.empty())
            ::WriteFile(in.write.Get(), options.input.data(), static_cast<DWORD>(options.input.size()),
                        &written, nullptr);
        // Closing the write end is what gives the child the end of its input; a child that reads
        // to the end would otherwise wait until the timeout.
        in.write.Reset();
    }

    // One loop reads both pipes while the child runs (a full pipe would stall it) and bounds every wait.
    const bool piped = options.road == OutputRoad::Pipe;
    // On the other roads both start as false, so the loop below only waits for the process.
    bool outOpen = piped, errOpen = piped;
    const ULONGLONG start = ::GetTickCount64();
    // Zero means that the child is still running; afterwards it marks the start of the drain
    // period.
    ULONGLONG exitedAt = 0;
    for (;;) {
        if (outOpen) outOpen = ReadAvailable(out.read.Get(), &run.out);
        if (errOpen) errOpen = ReadAvailable(err.read.Get(), &run.err);
        const ULONGLONG now = ::GetTickCount64();
        if (!exitedAt) {
            // While a pipe is open this wait also paces the polling. With both closed it only
            // looks, and the long wait further down takes over.
            if (::WaitForSingleObject(process.Get(), (outOpen || errOpen) ? kChildPollMs : 0) ==
                WAIT_OBJECT_0) {
                exitedAt = ::GetTickCount64();
            } else if (now - start >= options.timeoutMs) {
                run.timedOut = true;
                ::TerminateProcess(process.Get(), 1);
                ::WaitForSingleObject(process.Get(), 5000);
                // TerminateProcess returns before the process is gone, hence the bounded wait
                // before this time is taken.
                exitedAt = ::GetTickCount64();
            } else if (!outOpen && !errOpen) {
                ::WaitForSingleObject(process.Get(), static_cast<DWORD>(options.timeoutMs - (now - start)));
                // With nothing left to read, one wait covers the remaining time: after 4000 of
                // 10000 ms it lasts at most 6000. The branch before it keeps the subtraction above
                // zero.
                continue;
            }
            // Going round once more after the exit reads what the child wrote between the last
            // read and its end.
            continue;
        }
        if ((!outOpen && !errOpen) || now - exitedAt >= kChildDrainAfterExitMs) break;
        ::Sleep(kChildPollMs);
    }
    ::GetExitCodeProcess(process.Get(), &run.exitCode);
    if (options.road == OutputRoad::File) {
        run.out = ReadFileBytes(files.Child(L"out.txt"));
        run.err = ReadFileBytes(files.Child(L"err.txt"));
    }
    return run;
}

}  // namespace dj::test
