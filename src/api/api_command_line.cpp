/*
 * Runs the command-line client from arguments to exit code. The overload without parameters splits
 * the process command line and derives the pipe name; the other gets a plan from
 * PlanApiCommandLine, answers the local outcomes itself and passes a real call to CallApi. Its
 * exit code 2 covers rejected lines and oversized requests.
 */
#include "api/api_command_line.h"

#include <string>

#include "api/api_cli_plan.h"
#include "api/api_client.h"
#include "api/api_pipe_name.h"
#include "api/std_output.h"
#include "platform/command_line_split.h"
#include "platform/text_convert.h"

namespace dj {

namespace {
constexpr wchar_t kAppName[] = L"Deskjotter";
}  // namespace

int RunApiCommandLine(const std::vector<std::wstring>& args, const ApiConnectOptions& connect) {
    const ApiCliPlan plan = PlanApiCommandLine(args);
    switch (plan.action) {
        case ApiCliAction::NoRequest:
            return -1;
        case ApiCliAction::PrintUsage:
            WriteStd(StdStream::Output, kApiUsageText);
            return 0;
        case ApiCliAction::PrintPipeName:
            WriteStd(StdStream::Output, WideToUtf8(connect.pipeName) + "\r\n");
            return 0;
        case ApiCliAction::Reject:
            WriteStd(StdStream::Error, WriteLocalApiEnvelope("bad_arguments", plan.rejectMessage));
            return 2;
        case ApiCliAction::Call:
            break;
    }
    // The server cannot take a longer frame and would close the connection unanswered.
    if (WriteApiRequest(plan.request).size() > kMaxFrameBody) {
        // Refused before connecting, so an oversized request does not start the program. A request
        // of exactly 4194304 bytes still passes.
        WriteStd(StdStream::Error,
                 WriteLocalApiEnvelope("too_large", "request exceeds the 4 MiB frame limit"));
        return 2;
    }
    // A copy, because connect is const; the pipe name and launcher are kept from it.
    ApiConnectOptions options = connect;
    options.timeoutMs = plan.timeoutMs;
    options.mayLaunch = !plan.noLaunch;
    return CallApi(options, plan.request);
}

int RunApiCommandLine() {
    const auto args = SplitProcessCommandLine();
    // A command line that cannot be split is treated like one without an API request.
    if (!args) return -1;
    ApiConnectOptions connect;
    connect.pipeName = PipeNameFor(kAppName);
    return RunApiCommandLine(*args, connect);
}

}  // namespace dj
