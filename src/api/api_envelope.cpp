#include "api/api_envelope.h"

#include "api/json_append.h"
#include "platform/ascii_case.h"
#include "platform/process_id.h"
#include "platform/utf8_text.h"

namespace dj {

bool ParseApiRequest(std::string_view text, ApiEnvelope& out, std::string& error) {
    out.requestId.clear();
    out.cmd.clear();
    if (!ParseFlatJsonObject(text, out.args, error)) return false;
    // A Null or missing member reads as empty text; a Boolean as "true"/"false"; a Number as written.
    out.cmd = out.args.GetString("cmd");
    if (out.cmd.empty()) {
        error = "missing cmd";
        return false;
    }
    // Taken after the cmd check: when cmd is missing, requestId stays empty and a response made
    // from this envelope carries none.
    out.requestId = out.args.GetString("requestId");
    return true;
}

std::string WriteApiRequest(const ApiEnvelope& request) {
    std::string text;
    text.reserve(64 + request.cmd.size() + request.requestId.size());
    text.push_back('{');
    if (!request.requestId.empty()) {
        text.append("\"requestId\":");
        AppendJsonString(text, request.requestId);
        text.push_back(',');
    }
    text.append("\"cmd\":");
    AppendJsonString(text, request.cmd);
    for (const FlatJsonMember& member : request.args.Members()) {
        // Both were written above from their own fields. A parsed request also has them in args,
        // so without this test they would appear twice. Case is ignored, so a member named CMD is
        // dropped too.
        if (AsciiEqualsIgnoreCase(member.key, "cmd") || AsciiEqualsIgnoreCase(member.key, "requestId"))
            continue;
        text.push_back(',');
        AppendJsonString(text, member.key);
        text.push_back(':');
        switch (member.kind) {
            case FlatJsonKind::String:
                AppendJsonString(text, member.text);
                break;
            // The integer, not the written form: 12.9 goes out as 12.
            case FlatJsonKind::Number:
                AppendInt64(text, member.integer);
                break;
            case FlatJsonKind::Boolean:
                text.append(member.boolean ? "true" : "false");
                break;
            case FlatJsonKind::Null:
                text.append("null");
                break;
        }
    }
    text.push_back('}');
    return text;
}

std::string WriteApiResponse(std::string_view apiName, const ApiEnvelope& request,
                             const CommandResult& result) {
    return WriteApiResponse(apiName, request, result, CurrentProcessId());
}

std::string WriteApiResponse(std::string_view apiName, const ApiEnvelope& request,
                             const CommandResult& result, uint32_t processId) {
    std::string text;
    // An estimate to save reallocations; escaping may make the text longer, and the string then
    // grows as usual.
    text.reserve(128 + apiName.size() + request.requestId.size() + request.cmd.size() + result.code.size() +
                 result.message.size() + result.data.size());
    text.append("{\"api\":");
    AppendJsonString(text, apiName);
    if (!request.requestId.empty()) {
        text.append(",\"requestId\":");
        // Echoed texts come from the caller and may be any bytes: the answer stays valid JSON.
        AppendJsonString(text, ValidUtf8(request.requestId));
    }
    text.append(",\"cmd\":");
    AppendJsonString(text, ValidUtf8(request.cmd));
    // CallApi searches for this text literally, so a blank after the colon would change its exit
    // code.
    text.append(result.ok ? ",\"ok\":true" : ",\"ok\":false");
    text.append(",\"pid\":");
    AppendUInt64(text, processId);
    text.append(",\"elapsedMs\":");
    AppendUInt64(text, result.elapsedMs);
    if (!result.ok) {
        text.append(",\"error\":{\"code\":");
        // A failure without a code still gets one, so the error object has a non-empty code.
        AppendJsonString(text,
                         result.code.empty() ? std::string_view("error") : std::string_view(result.code));
        text.append(",\"message\":");
        AppendJsonString(text, ValidUtf8(result.message));  // may quote the caller's command name
        text.push_back('}');
    }
    // Data is the command's own JSON and goes out unchecked.
    if (!result.data.empty()) {
        // Data is written for failures as well when there is any. Without it a success gets an
        // empty object and a failure has no data member.
        text.append(",\"data\":");
        text.append(result.data);
    } else if (result.ok) {
        text.append(",\"data\":{}");
    }
    text.push_back('}');
    return text;
}

// Code "bad_arguments" gives
// {"api":"Deskjotter.Api.v1","cmd":"cli","ok":false,"pid":N,"elapsedMs":0,"error":{"code":"bad_arguments","message":"..."}},
// where N is this client's own process. The request id is left empty and therefore omitted, even
// if the user gave one.
std::string WriteLocalApiEnvelope(std::string_view code, std::string_view message) {
    ApiEnvelope request;
    request.cmd = "cli";
    CommandResult result;
    result.ok = false;
    result.code.assign(code);
    result.message.assign(message);
    std::string text = WriteApiResponse(kDeskjotterApiName, request, result);
    text.append("\r\n");
    return text;
}

}  // namespace dj
