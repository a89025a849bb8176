#include "support/child_process.h"

#include <windows.h>

#include <thread>

#include "platform/unique_handle.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace dj::test {

namespace {

SECURITY_ATTRIBUTES Inheritable() { return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE}; }

void DrainInto(HANDLE read, std::string* sink) {
    char buffer[8192];
    DWORD got = 0;
    while (::ReadFile(read, buffer, sizeof(buffer), &got, nullptr) && got > 0) sink->append(buffer, got);
}

struct PipePair {
    UniqueHandle read, write;
    bool Create(bool inheritRead) {
        SECURITY_ATTRIBUTES sa = Inheritable();
        HANDLE r = nullptr, w = nullptr;
        if (!::CreatePipe(&r, &w, &sa, 0)) return false;
        read.Reset(r);
        write.Reset(w);
        ::SetHandleInformation(inheritRead ? w : r, HANDLE_FLAG_INHERIT, 0);
        return true;
    }
};

}  // namespace

ChildRun RunChild(const std::wstring& commandLine, const ChildOptions& options) {
    ChildRun run;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PipePair in, out, err;
    TempFolder files(L"child");
    UniqueFile outFile, errFile;
    if (options.road == OutputRoad::None) {
        // Explicitly no standard handles, so that nothing leaks through from our own.
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = si.hStdOutput = si.hStdError = INVALID_HANDLE_VALUE;
    } else {
        if (!in.Create(true)) return run;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in.read.Get();
        if (options.road == OutputRoad::Pipe) {
            if (!out.Create(false) || !err.Create(false)) return run;
            si.hStdOutput = out.write.Get();
            si.hStdError = err.write.Get();
        } else {
            SECURITY_ATTRIBUTES sa = Inheritable();
            outFile.Reset(::CreateFileW(files.Child(L"out.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            errFile.Reset(::CreateFileW(files.Child(L"err.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            si.hStdOutput = outFile.Get();
            si.hStdError = errFile.Get();
        }
    }
    std::wstring line = commandLine;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, options.road != OutputRoad::None,
                          CREATE_NO_WINDOW, nullptr,
                          options.workingFolder.empty() ? nullptr : options.workingFolder.c_str(), &si, &pi)) {
        return run;
    }
    run.started = true;
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    // Our copies of the child's ends must go, or the readers never see the end of the stream.
    in.read.Reset();
    out.write.Reset();
    err.write.Reset();
    outFile.Reset();
    errFile.Reset();

    std::thread outReader, errReader;
    if (options.road == OutputRoad::Pipe) {
        outReader = std::thread(DrainInto, out.read.Get(), &run.out);
        errReader = std::thread(DrainInto, err.read.Get(), &run.err);
    }
    if (in.write) {
        DWORD written = 0;
        if (!options.input.empty())
            ::WriteFile(in.write.Get(), options.input.data(), static_cast<DWORD>(options.input.size()), &written,
                        nullptr);
        in.write.Reset();
    }
    if (::WaitForSingleObject(process.Get(), options.timeoutMs) != WAIT_OBJECT_0) {
        run.timedOut = true;
        ::TerminateProcess(process.Get(), 1);
        ::WaitForSingleObject(process.Get(), 5000);
    }
    ::GetExitCodeProcess(process.Get(), &run.exitCode);
    if (outReader.joinable()) outReader.join();
    if (errReader.joinable()) errReader.join();
    if (options.road == OutputRoad::File) {
        run.out = ReadFileBytes(files.Child(L"out.txt"));
        run.err = ReadFileBytes(files.Child(L"err.txt"));
    }
    return run;
}

}  // namespace dj::test
