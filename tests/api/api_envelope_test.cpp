// Request envelopes in both directions and the response envelope around a command's result.
#include <gtest/gtest.h>

#include <string>

#include "api/api_envelope.h"
#include "json_describe.h"
#include "platform/process_id.h"

namespace dj {
namespace {

using test::Describe;

// Pins down the exact JSON text of requests and responses. ParseApiRequest turns a text into an
// envelope of cmd, requestId and args; WriteApiRequest writes such an envelope back, and
// WriteApiResponse combines its two fields with a CommandResult. Most checks compare whole
// strings, so member order, omitted members and quoting are part of what is fixed. A change to the
// format has to be made here as well.
TEST(ApiRequestParse, CmdAndRequestId) {
    // Scalars other than text are taken as they are written: 12.5 becomes "12.5" and true becomes
    // "true". Member names match in any case, and of two cmd members the last one wins, so "a"
    // then "b" gives "b". A requestId that is null, empty or absent ends up as the same empty
    // string.
    const struct {
        const char* input;
        const char* cmd;
        const char* requestId;
    } cases[] = {
        {R"({"cmd":"status"})", "status", ""},
        {R"({"cmd":true})", "true", ""},
        {R"({"cmd":false})", "false", ""},
        {R"({"cmd":12.5})", "12.5", ""},
        {R"({"CMD":"list","RequestID":"r9"})", "list", "r9"},
        {R"({"requestId":7,"cmd":"get"})", "get", "7"},
        {R"({"requestId":null,"cmd":"get"})", "get", ""},
        {R"({"requestId":true,"cmd":"get"})", "get", "true"},
        {R"({"requestId":"","cmd":"get"})", "get", ""},
        {R"({"cmd":"a","cmd":"b"})", "b", ""},
    };
    for (const auto& c : cases) {
        ApiEnvelope envelope;
        std::string error;
        ASSERT_TRUE(ParseApiRequest(c.input, envelope, error)) << c.input << ": " << error;
        EXPECT_EQ(envelope.cmd, c.cmd) << c.input;
        EXPECT_EQ(envelope.requestId, c.requestId) << c.input;
        // Because args keeps this member, WriteApiRequest has to skip it there, or cmd would be
        // written twice.
        EXPECT_TRUE(envelope.args.Has("cmd")) << c.input << ": cmd stays in args";
    }
}

TEST(ApiRequestParse, StatusHasOneMember) {
    ApiEnvelope envelope;
    std::string error;
    ASSERT_TRUE(ParseApiRequest(R"({"cmd":"status"})", envelope, error));
    EXPECT_EQ(Describe(envelope.args), R"(cmd="status")");
    // An untouched result is a success with no time spent and no data, which the writer shows as
    // "data":{}.
    CommandResult result;
    EXPECT_EQ(WriteApiResponse("Deskjotter.Api.v1", envelope, result, 1),
              R"({"api":"Deskjotter.Api.v1","cmd":"status","ok":true,"pid":1,"elapsedMs":0,"data":{}})")
        << "no requestId member";
}

TEST(ApiRequestParse, Refusals) {
    // A cmd that is absent, null or empty gets the same message. Texts that are not a flat JSON
    // object are refused with the parser's own message.
    const struct {
        std::string input;
        const char* message;
    } cases[] = {
        {R"({"requestId":"a","cmd":""})", "missing cmd"},
        {R"({"cmd":null})", "missing cmd"},
        {"{}", "missing cmd"},
        {R"({"requestId":"a"})", "missing cmd"},
        {R"({"command":"status"})", "missing cmd"},
        {"", "request must be a JSON object"},
        {R"({"cmd" "x"})", "expected colon"},
        {R"({"cmd":["x"]})", "nested values are not supported"},
    };
    for (const auto& c : cases) {
        ApiEnvelope envelope;
        // Old values must not outlive a refusal. The first case goes further: its requestId "a" is
        // readable, yet the envelope ends up with none because cmd is empty.
        envelope.cmd = "stale";
        envelope.requestId = "stale";
        std::string error;
        EXPECT_FALSE(ParseApiRequest(c.input, envelope, error)) << c.input;
        EXPECT_EQ(error, c.message) << c.input;
        EXPECT_EQ(envelope.cmd, "") << c.input;
        EXPECT_EQ(envelope.requestId, "") << c.input;
    }
}

TEST(ApiRequestWrite, Forms) {
    // The envelope's own fields win over members of the same name in args, whatever their case.
    // Numbers are cut to the integer they start with: 12.9 gives 12, 1e3 gives 1 because reading
    // stops at the e, a lone minus gives 0, and a value too large for 64 bits becomes
    // 9223372036854775807.
    const struct {
        const char* name;
        // Empty means the member is left out of the written request.
        const char* requestId;
        // Unlike requestId, an empty cmd is still written, as "cmd":"".
        const char* cmd;
        const char* argsJson;
        const char* written;
    } cases[] = {
        {"example", "r1", "list", R"({"limit":5,"trash":true})",
         R"({"requestId":"r1","cmd":"list","limit":5,"trash":true})"},
        {"no requestId", "", "status", "{}", R"({"cmd":"status"})"},
        {"cmd and requestId members skipped in any case", "r", "get",
         R"({"CMD":"other","id":"x","REQUESTID":"q","requestid":"z"})",
         R"({"requestId":"r","cmd":"get","id":"x"})"},
        {"number written as its integer", "", "c", R"({"a":12.9,"b":1e3,"c1":-,"d":99999999999999999999})",
         R"({"cmd":"c","a":12,"b":1,"c1":0,"d":9223372036854775807})"},
        {"every kind", "", "c", R"({"s":"t\"\n","f":false,"z":null})",
         R"({"cmd":"c","s":"t\"\n","f":false,"z":null})"},
        {"keys quoted", "", "c", R"({"k\"\\":1})", R"({"cmd":"c","k\"\\":1})"},
        {"fields quoted", "a\"b", "x\\y", "{}", R"({"requestId":"a\"b","cmd":"x\\y"})"},
        {"empty cmd still written", "", "", "{}", R"({"cmd":""})"},
    };
    for (const auto& c : cases) {
        ApiEnvelope envelope;
        envelope.requestId = c.requestId;
        envelope.cmd = c.cmd;
        std::string error;
        // Filling args through the parser lets number texts such as 1e3 or a lone minus reach the
        // writer just as they were typed.
        ASSERT_TRUE(ParseFlatJsonObject(c.argsJson, envelope.args, error)) << c.name;
        EXPECT_EQ(WriteApiRequest(envelope), c.written) << c.name;
    }
}

TEST(ApiRequestWrite, ParsedRequestWrittenBack) {
    ApiEnvelope envelope;
    std::string error;
    ASSERT_TRUE(
        ParseApiRequest(R"({"limit":5,"cmd":"list","requestId":"r1","trash":true})", envelope, error));
    // requestId and cmd move to the front; the other members keep their order, limit before trash.
    EXPECT_EQ(WriteApiRequest(envelope), R"({"requestId":"r1","cmd":"list","limit":5,"trash":true})");
}

ApiEnvelope Request(const char* requestId, const char* cmd) {
    ApiEnvelope envelope;
    envelope.requestId = requestId;
    envelope.cmd = cmd;
    return envelope;
}

CommandResult Result(bool ok, const char* code, const char* message, const char* data, uint32_t elapsedMs) {
    CommandResult result;
    result.ok = ok;
    result.code = code;
    result.message = message;
    // This is ready JSON text, not a string to be quoted. The writer inserts it as it is, so
    // whoever fills it answers for its being valid.
    result.data = data;
    result.elapsedMs = elapsedMs;
    return result;
}

TEST(ApiResponseWrite, Forms) {
    // The ok flag chooses the form. A success ignores code and message and writes {} when there is
    // no data. A failure writes an error object, puts "error" in place of an empty code, and adds
    // data after it if there is some. The elapsed time is written unsigned, so 4294967295 does not
    // turn into -1.
    const struct {
        const char* name;
        ApiEnvelope request;
        CommandResult result;
        const char* written;
    } cases[] = {
        {"ping example", Request("r1", "ping"), Result(true, "", "", R"({"pong":true})", 0),
         R"({"api":"Deskjotter.Api.v1","requestId":"r1","cmd":"ping","ok":true,"pid":4242,"elapsedMs":0,)"
         R"("data":{"pong":true}})"},
        {"unparsable request example", Request("", ""), Result(false, "bad_request", "expected colon", "", 0),
         R"({"api":"Deskjotter.Api.v1","cmd":"","ok":false,"pid":4242,"elapsedMs":0,)"
         R"("error":{"code":"bad_request","message":"expected colon"}})"},
        {"success with empty data", Request("", "status"), Result(true, "", "", "", 17),
         R"({"api":"Deskjotter.Api.v1","cmd":"status","ok":true,"pid":4242,"elapsedMs":17,"data":{}})"},
        {"failure with empty code and message", Request("q", "get"), Result(false, "", "", "", 4294967295u),
         R"({"api":"Deskjotter.Api.v1","requestId":"q","cmd":"get","ok":false,"pid":4242,)"
         R"("elapsedMs":4294967295,"error":{"code":"error","message":""}})"},
        {"failure with data has both", Request("", "get"),
         Result(false, "not_found", "note not found", "[1]", 3),
         R"({"api":"Deskjotter.Api.v1","cmd":"get","ok":false,"pid":4242,"elapsedMs":3,)"
         R"("error":{"code":"not_found","message":"note not found"},"data":[1]})"},
        {"data copied verbatim, unchecked", Request("", "x"),
         Result(true, "ignored", "ignored", "not json", 0),
         R"({"api":"Deskjotter.Api.v1","cmd":"x","ok":true,"pid":4242,"elapsedMs":0,"data":not json})"},
        {"texts quoted", Request("a\"", "b\\"), Result(false, "c\n", "m\x01", "", 0),
         R"({"api":"Deskjotter.Api.v1","requestId":"a\"","cmd":"b\\","ok":false,"pid":4242,"elapsedMs":0,)"
         R"("error":{"code":"c\n","message":"m\u0001"}})"},
    };
    for (const auto& c : cases) {
        // A fixed process identifier makes the whole text predictable, so it can be compared in
        // one piece.
        EXPECT_EQ(WriteApiResponse("Deskjotter.Api.v1", c.request, c.result, 4242), c.written) << c.name;
    }
}

// The two examples once more, written without a given identifier: they carry this process's own.
TEST(ApiResponseWrite, SignedWithTheWritersProcessId) {
    const std::string pid = std::to_string(CurrentProcessId());
    // Rules out that the comparisons below agree merely because both sides hold an identifier that
    // was not filled in.
    EXPECT_NE(CurrentProcessId(), 0u);
    EXPECT_EQ(WriteApiResponse("Deskjotter.Api.v1", Request("r1", "ping"),
                               Result(true, "", "", R"({"pong":true})", 0)),
              test::Cat(R"({"api":"Deskjotter.Api.v1","requestId":"r1","cmd":"ping","ok":true,"pid":)", pid,
                        R"(,"elapsedMs":0,"data":{"pong":true}})"));
    EXPECT_EQ(WriteApiResponse("Deskjotter.Api.v1", Request("", ""),
                               Result(false, "bad_request", "expected colon", "", 0)),
              test::Cat(R"({"api":"Deskjotter.Api.v1","cmd":"","ok":false,"pid":)", pid,
                        R"(,"elapsedMs":0,"error":{"code":"bad_request","message":"expected colon"}})"));
}

TEST(ApiResponseWrite, LocalEnvelope) {
    const std::string pid = std::to_string(CurrentProcessId());
    // This envelope is made without a request: cmd is the fixed word cli and there is no
    // requestId. It also ends with a line break, which WriteApiResponse does not add.
    EXPECT_EQ(WriteLocalApiEnvelope("unavailable", "app is not running"),
              test::Cat(R"({"api":"Deskjotter.Api.v1","cmd":"cli","ok":false,"pid":)", pid,
                        R"(,"elapsedMs":0,"error":{"code":"unavailable","message":"app is not running"}})",
                        "\r\n"));
    // An empty code is replaced by "error" here too, as in a response to a request.
    EXPECT_EQ(WriteLocalApiEnvelope("", "m"),
              test::Cat(R"({"api":"Deskjotter.Api.v1","cmd":"cli","ok":false,"pid":)", pid,
                        R"(,"elapsedMs":0,"error":{"code":"error","message":"m"}})", "\r\n"));
}

}  // namespace
}  // namespace dj
