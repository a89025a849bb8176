// Media answers against real files: every case of a table compared byte for byte (status, reason, header
// text, body), large files from a file stream, a 100 MiB file whole and in ranges, and a file that cannot
// be read.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "host/media/media_server.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "webview/webview.h"

namespace dj::media {
namespace {

using webview::WebResourceRequestedArgs;
using webview::WebResourceResponse;

// The environment's one call that media serving makes (making a response) is the layer's own; nothing
// else of an environment is used.
class ResponseEnvironment : public webview::Environment {
  public:
    // Fails if called, so a test would not obtain a controller by accident.
    HRESULT CreateController(HWND, webview::ControllerCreatedHandler, void*) override { return E_NOTIMPL; }
    std::wstring BrowserVersion() const override { return L""; }
};

// Reads until a call fails or gives no bytes, since one call may return less than was asked. A
// null stream and an empty one both give an empty string, which is why Answer records separately
// whether there was a body. A failed read is not reported; it shows as missing bytes in the
// caller's comparison.
std::string ReadAll(IStream* stream) {
    std::string bytes;
    if (!stream) return bytes;
    char buffer[65536];
    for (;;) {
        ULONG read = 0;
        const HRESULT hr = stream->Read(buffer, sizeof buffer, &read);
        if (FAILED(hr) || read == 0) break;
        bytes.append(buffer, read);
    }
    return bytes;
}

// Gives the same bytes for the same size and seed, so expected content can be made again without
// keeping a copy. The 32-bit arithmetic is meant to wrap. The top byte of each state is taken
// because the low bits of such a generator repeat after short cycles, which could make two
// different offsets look alike.
std::string Pattern(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}

// Cuts each wide character to one byte, so it suits only text for failure messages; U+4F60 does
// not survive it. Comparisons are made on the wide strings.
std::string WideToAscii(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// A copy of what a response held, so it outlives the request arguments. When answered is false the
// other fields keep their defaults, and a status of 0 then means that no response was set.
struct Answer {
    bool answered = false;
    int status = 0;
    std::wstring reason;
    std::wstring headers;
    bool hasBody = false;
    std::string body;
};

// Google Test makes a new fixture object for each test, so the folder tree, the mapping and the
// environment start fresh and a test may change them freely.
class MediaServing : public ::testing::Test {
  protected:
    // Builds the tree that the URLs in the tests name. A failed ASSERT here ends the setup and
    // keeps the test body from running on a half-built tree.
    void SetUp() override {
        // The served folder lies one level below the temporary folder, which leaves room for a
        // file beside it that must stay out of reach.
        media_ = folder_.Child(L"media");
        ASSERT_TRUE(::CreateDirectoryW(media_.c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryW((media_ + L"\\sub").c_str(), nullptr));
        // A folder with a dot in its name, holding a file without an extension, shows that the
        // content type does not come from the folder part and that a folder itself is not served.
        ASSERT_TRUE(::CreateDirectoryW((media_ + L"\\folder.d").c_str(), nullptr));
        // A size of 1000 keeps the range numbers in the tables easy to check by hand: the last
        // byte is at 999.
        data_ = Pattern(1000, 1);
        ASSERT_TRUE(dj::test::WriteFileBytes(media_ + L"\\data.bin", data_));
        ASSERT_TRUE(dj::test::WriteFileBytes(media_ + L"\\empty.bin", ""));
        ASSERT_TRUE(dj::test::WriteFileBytes(media_ + L"\\\x4F60.png", "png bytes"));
        ASSERT_TRUE(dj::test::WriteFileBytes(media_ + L"\\photo.JPG", "jpeg bytes"));
        ASSERT_TRUE(dj::test::WriteFileBytes(media_ + L"\\a+b c.mp3", "mp3 bytes"));
        ASSERT_TRUE(dj::test::WriteFileBytes(media_ + L"\\a..b.txt", "dots"));
        ASSERT_TRUE(dj::test::WriteFileBytes(media_ + L"\\sub\\inner.wav", "wav bytes"));
        ASSERT_TRUE(dj::test::WriteFileBytes(media_ + L"\\folder.d\\noext", "no extension"));
        // This file really exists above the served folder, so a path that climbed out would come
        // back as 200 with its bytes. Without it, a 404 would prove nothing.
        ASSERT_TRUE(dj::test::WriteFileBytes(folder_.Child(L"secret.txt"), "secret"));
        folders_[L"1"] = media_;
        folders_[L"2"] = media_ + L"\\sub\\";  // a folder kept with its trailing backslash
    }

    // Sends one GET through ServeMediaRequest with the fixture's current mapping and copies out
    // the response. S_OK is expected in every case, also when the address is not a media address;
    // the missing response is the only sign of that.
    Answer Request(const std::wstring& uri, const wchar_t* range = nullptr) {
        WebResourceRequestedArgs args;
        args.request.uri = uri;
        args.request.method = L"GET";
        // An unrelated header goes first so that the range has to be found by name and not by
        // position.
        args.request.headers.push_back({L"Accept", L"*/*"});
        // The lower-case name, beside the "Range" used in the 100 MiB test, shows that header
        // names are matched without regard to case. A null range sends no such header.
        if (range) args.request.headers.push_back({L"range", range});
        args.resourceContext = webview::WebResourceContext::Media;
        const HRESULT hr = ServeMediaRequest(folders_, L"media.local", &environment_, &args);
        EXPECT_EQ(hr, S_OK) << WideToAscii(uri);
        Answer answer;
        if (!args.response) return answer;
        answer.answered = true;
        answer.status = args.response->statusCode;
        answer.reason = args.response->reasonPhrase;
        answer.headers = args.response->headers;
        answer.hasBody = static_cast<bool>(args.response->content);
        // Reading moves the stream to its end, so the body is taken once and kept as a string.
        answer.body = ReadAll(args.response->content.Get());
        return answer;
    }

    dj::test::TempFolder folder_{L"djmedia"};
    std::wstring media_;
    std::string data_;
    // Passed anew with each request; tests add and remove keys here to change what is served.
    MediaFolders folders_;
    ResponseEnvironment environment_;
};

const wchar_t kNotFoundHeaders[] =
    L"Content-Type: text/plain\r\nContent-Length: 9\r\nAccess-Control-Allow-Origin: *\r\n";

// Builds the exact header text of a 200 or, when a range is given, of a 206. The range is passed
// without its unit, as in "100-999/1000", and its line goes between the length and Accept-Ranges.
// The length is that of the body sent, not of the file: 900 in that example.
std::wstring FileHeaders(const std::wstring& type, std::uint64_t length, const std::wstring& range = L"") {
    return L"Content-Type: " + type + L"\r\nContent-Length: " + std::to_wstring(length) + L"\r\n" +
           (range.empty() ? L"" : L"Content-Range: bytes " + range + L"\r\n") +
           L"Accept-Ranges: bytes\r\nAccess-Control-Allow-Origin: *\r\nCache-Control: no-cache\r\n";
}

// Covers the whole path from URL to bytes. Range rows take their expected body from data_, so
// "bytes=2-5" must give data_.substr(2, 4), both ends included. Unusable ranges such as
// "items=0-5" fall back to the whole file, whereas a start at or past the end is a 416. Refused
// paths and absent files get the same 404, so the page cannot tell them apart. That also goes for
// the key "%31", which is looked up undecoded and so does not match "1".
TEST_F(MediaServing, AnswersEveryCaseExactly) {
    const std::wstring octets = L"application/octet-stream";
    // A null range means that the request has no Range header, which is not the same as a header
    // that cannot be used, though both end in a 200.
    struct Case {
        const wchar_t* uri;
        const wchar_t* range;
        int status;
        const wchar_t* reason;
        std::wstring headers;
        std::string body;
    } const cases[] = {
        {L"https://media.local/1/data.bin", nullptr, 200, L"OK", FileHeaders(octets, 1000), data_},
        {L"HTTPS://MEDIA.LOCAL/1/data.bin", nullptr, 200, L"OK", FileHeaders(octets, 1000), data_},
        {L"https://media.local/1/data.bin", L"bytes=100-", 206, L"Partial Content",
         FileHeaders(octets, 900, L"100-999/1000"), data_.substr(100)},
        {L"https://media.local/1/data.bin", L"bytes=2-5", 206, L"Partial Content",
         FileHeaders(octets, 4, L"2-5/1000"), data_.substr(2, 4)},
        {L"https://media.local/1/data.bin", L"bytes=100-50", 206, L"Partial Content",
         FileHeaders(octets, 1, L"100-100/1000"), data_.substr(100, 1)},
        {L"https://media.local/1/data.bin", L"bytes=990-5000", 206, L"Partial Content",
         FileHeaders(octets, 10, L"990-999/1000"), data_.substr(990)},
        {L"https://media.local/1/data.bin", L"bytes=0-9,20-29", 206, L"Partial Content",
         FileHeaders(octets, 10, L"0-9/1000"), data_.substr(0, 10)},
        {L"https://media.local/1/data.bin", L"bytes=1000-", 416, L"Range Not Satisfiable",
         L"Content-Range: bytes */1000\r\nContent-Length: 0\r\nAccess-Control-Allow-Origin: *\r\n", ""},
        {L"https://media.local/1/data.bin", L"bytes=-500", 200, L"OK", FileHeaders(octets, 1000), data_},
        {L"https://media.local/1/data.bin", L"items=0-5", 200, L"OK", FileHeaders(octets, 1000), data_},
        {L"https://media.local/1/empty.bin", L"bytes=0-", 416, L"Range Not Satisfiable",
         L"Content-Range: bytes */0\r\nContent-Length: 0\r\nAccess-Control-Allow-Origin: *\r\n", ""},
        {L"https://media.local/1/empty.bin", L"bytes=0-0", 416, L"Range Not Satisfiable",
         L"Content-Range: bytes */0\r\nContent-Length: 0\r\nAccess-Control-Allow-Origin: *\r\n", ""},
        {L"https://media.local/1/empty.bin", nullptr, 200, L"OK", FileHeaders(octets, 0), ""},
        {L"https://media.local/1/%E4%BD%A0.png", nullptr, 200, L"OK", FileHeaders(L"image/png", 9),
         "png bytes"},
        {L"https://media.local/1/\x4F60.png", nullptr, 200, L"OK", FileHeaders(L"image/png", 9), "png bytes"},
        {L"https://media.local/1/photo.JPG", nullptr, 200, L"OK", FileHeaders(L"image/jpeg", 10),
         "jpeg bytes"},
        {L"https://media.local/1/a+b%20c.mp3", nullptr, 200, L"OK", FileHeaders(L"audio/mpeg", 9),
         "mp3 bytes"},
        {L"https://media.local/1/a..b.txt", nullptr, 200, L"OK", FileHeaders(octets, 4), "dots"},
        {L"https://media.local/1/sub/inner.wav", nullptr, 200, L"OK", FileHeaders(L"audio/wav", 9),
         "wav bytes"},
        {L"https://media.local/1/sub%2Finner.wav", nullptr, 200, L"OK", FileHeaders(L"audio/wav", 9),
         "wav bytes"},
        {L"https://media.local/2/inner.wav", nullptr, 200, L"OK", FileHeaders(L"audio/wav", 9), "wav bytes"},
        {L"https://media.local/1/folder.d/noext", nullptr, 200, L"OK", FileHeaders(octets, 12),
         "no extension"},
        // Refused or missing: 404 with "not found".
        {L"https://media.local/1/data.bin?t=5", nullptr, 404, L"Not Found", kNotFoundHeaders, "not found"},
        {L"https://media.local/1/%2E%2E/secret.txt", nullptr, 404, L"Not Found", kNotFoundHeaders,
         "not found"},
        {L"https://media.local/1/..%5Csecret.txt", nullptr, 404, L"Not Found", kNotFoundHeaders, "not found"},
        {L"https://media.local/1/%2e%2e%5csecret.txt", nullptr, 404, L"Not Found", kNotFoundHeaders,
         "not found"},
        {L"https://media.local/1/sub/%2E%2E/%2E%2E/secret.txt", nullptr, 404, L"Not Found", kNotFoundHeaders,
         "not found"},
        {L"https://media.local/2/..", nullptr, 404, L"Not Found", kNotFoundHeaders, "not found"},
        {L"https://media.local/1/C:%5Cwindows%5Cwin.ini", nullptr, 404, L"Not Found", kNotFoundHeaders,
         "not found"},
        {L"https://media.local/1/C%3A/windows/win.ini", nullptr, 404, L"Not Found", kNotFoundHeaders,
         "not found"},
        {L"https://media.local/1/data.bin:stream", nullptr, 404, L"Not Found", kNotFoundHeaders, "not found"},
        {L"https://media.local/1/data.bin::$DATA", nullptr, 404, L"Not Found", kNotFoundHeaders, "not found"},
        {L"https://media.local/1/data.bin%00.png", nullptr, 404, L"Not Found", kNotFoundHeaders, "not found"},
        {L"https://media.local/1/", nullptr, 404, L"Not Found", kNotFoundHeaders, "not found"},
        {L"https://media.local/1", nullptr, 404, L"Not Found", kNotFoundHeaders, "not found"},
        {L"https://media.local/3/data.bin", nullptr, 404, L"Not Found", kNotFoundHeaders, "not found"},
        {L"https://media.local/%31/data.bin", nullptr, 404, L"Not Found", kNotFoundHeaders, "not found"},
        {L"https://media.local/1/missing.bin", nullptr, 404, L"Not Found", kNotFoundHeaders, "not found"},
        {L"https://media.local/1/sub", nullptr, 404, L"Not Found", kNotFoundHeaders, "not found"},
        {L"https://media.local/1/sub/", nullptr, 404, L"Not Found", kNotFoundHeaders, "not found"},
        {L"https://media.local/1/folder.d", L"bytes=0-", 404, L"Not Found", kNotFoundHeaders, "not found"},
    };
    for (const Case& c : cases) {
        std::string label = WideToAscii(c.uri);
        if (c.range) label += " (" + WideToAscii(c.range) + ")";
        const Answer answer = Request(c.uri, c.range);
        // Stops at an unanswered request, since the remaining checks would only compare default
        // values.
        ASSERT_TRUE(answer.answered) << label;
        EXPECT_EQ(answer.status, c.status) << label;
        EXPECT_EQ(answer.reason, c.reason) << label;
        EXPECT_EQ(answer.headers, c.headers) << label;
        // Holds for every row, including the 416 answers and the empty file: their content is a
        // stream with no bytes and not a null one. The body comparison below could not show this,
        // because ReadAll gives an empty string for both.
        EXPECT_TRUE(answer.hasBody) << label;
        EXPECT_EQ(answer.body, c.body) << label;
    }
}

// An address outside the media host, or one with nothing after the host, must get no response at
// all instead of a 404. The second half covers missing arguments and a different host name.
TEST_F(MediaServing, LeavesOtherAddressesUnanswered) {
    for (const wchar_t* uri :
         {L"https://media.local/", L"https://media.local", L"http://media.local/1/data.bin",
          L"https://app.local/1/data.bin", L"https://media.localhost/1/data.bin", L""}) {
        EXPECT_FALSE(Request(uri).answered) << WideToAscii(uri);
    }
    WebResourceRequestedArgs args;
    args.request.uri = L"https://media.local/1/data.bin";
    // Without an environment no response can be made, so even a valid address of an existing file
    // is left unanswered, still with S_OK.
    EXPECT_EQ(ServeMediaRequest(folders_, L"media.local", nullptr, &args), S_OK);
    EXPECT_FALSE(args.response);
    EXPECT_EQ(ServeMediaRequest(folders_, L"media.local", &environment_, nullptr), S_OK);
    // Another media host name is served under its own name only.
    EXPECT_EQ(ServeMediaRequest(folders_, L"pictures.test", &environment_, &args), S_OK);
    // The arguments still hold the media.local address, which is foreign once the host name is
    // pictures.test.
    EXPECT_FALSE(args.response);
    // The same arguments are used again. Their response was just seen to be empty, so the one
    // found below must come from the next call.
    args.request.uri = L"https://pictures.test/1/data.bin";
    EXPECT_EQ(ServeMediaRequest(folders_, L"pictures.test", &environment_, &args), S_OK);
    ASSERT_TRUE(args.response);
    EXPECT_EQ(args.response->statusCode, 200);
}

// The same URL goes from 404 to 200 and back as its key is added and erased, so neither a found
// folder nor an earlier 404 may be remembered between requests.
TEST_F(MediaServing, MappingsChangeBetweenRequests) {
    EXPECT_EQ(Request(L"https://media.local/7/data.bin").status, 404);
    folders_[L"7"] = media_;
    EXPECT_EQ(Request(L"https://media.local/7/data.bin").status, 200);
    folders_.erase(L"7");
    EXPECT_EQ(Request(L"https://media.local/7/data.bin").status, 404);
}

// The answer must be a 500 and not the 404 of a missing file, for the whole file as well as for a
// range. The range 10-20 is valid for the 1000 bytes, so a 416 cannot get in first.
TEST_F(MediaServing, FileThatCannotBeReadAnswers500) {
    // The attributes can be read, but another program holds the file without sharing it.
    HANDLE held = ::CreateFileW((media_ + L"\\data.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The cast gives both list entries the same type; a bare nullptr beside a string literal would
    // leave the loop's list without a type to deduce.
    for (const wchar_t* range : {static_cast<const wchar_t*>(nullptr), L"bytes=10-20"}) {
        const Answer answer = Request(L"https://media.local/1/data.bin", range);
        EXPECT_EQ(answer.status, 500);
        EXPECT_EQ(answer.reason, L"Internal Server Error");
        EXPECT_EQ(answer.headers, L"Content-Length: 0\r\nAccess-Control-Allow-Origin: *\r\n");
        EXPECT_TRUE(answer.hasBody);
        EXPECT_EQ(answer.body, "");
    }
    ::CloseHandle(held);
    // The same request succeeds once the handle is closed, which ties the 500 to the lock and
    // shows that the failure is not remembered.
    EXPECT_EQ(Request(L"https://media.local/1/data.bin").status, 200);
}

// 10485760 bytes lie above the 8 MiB limit for reading a whole file into memory, so the request
// without a range takes the stream path, while the ranges are cut to at most 4 MiB.
TEST_F(MediaServing, TenMebibyteFileWholeFromStreamAndFirstRangeCapped) {
    const std::string big = Pattern(10485760, 7);
    ASSERT_TRUE(dj::test::WriteFileBytes(media_ + L"\\big.mp4", big));
    const Answer whole = Request(L"https://media.local/1/big.mp4");
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.headers, FileHeaders(L"video/mp4", 10485760));
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary text.
    EXPECT_TRUE(whole.body == big);
    const Answer first = Request(L"https://media.local/1/big.mp4", L"bytes=0-");
    EXPECT_EQ(first.status, 206);
    // The open range would reach 10485759, but the cap ends it at 4194303. Content-Range states
    // the shortened end with the full size, from which the reader knows where to go on.
    EXPECT_EQ(first.headers, FileHeaders(L"video/mp4", 4194304, L"0-4194303/10485760"));
    EXPECT_TRUE(first.body == big.substr(0, 4194304));
    // From 8388608 only 2097152 bytes are left, less than the cap, so this answer runs to the end
    // of the file.
    const Answer tail = Request(L"https://media.local/1/big.mp4", L"bytes=8388608-");
    EXPECT_EQ(tail.headers, FileHeaders(L"video/mp4", 2097152, L"8388608-10485759/10485760"));
    EXPECT_TRUE(tail.body == big.substr(8388608));
    // The largest file still read into memory, and the smallest one streamed.
    ASSERT_TRUE(dj::test::WriteFileBytes(media_ + L"\\edge.bin", big.substr(0, 8388608)));
    EXPECT_TRUE(Request(L"https://media.local/1/edge.bin").body == big.substr(0, 8388608));
    ASSERT_TRUE(dj::test::WriteFileBytes(media_ + L"\\edge.bin", big.substr(0, 8388609)));
    EXPECT_TRUE(Request(L"https://media.local/1/edge.bin").body == big.substr(0, 8388609));
}

// FNV-1a over everything the stream gives, read in pieces as a reader would.
std::uint64_t HashStream(IStream* stream, std::uint64_t* length) {
    // The start value must equal the one that the expected hash begins with in the test below, or
    // equal bytes would give different hashes.
    std::uint64_t hash = 1469598103934665603ull;
    *length = 0;
    // A missing stream leaves the start value and a length of 0, so it fails the caller's
    // comparison instead of crashing.
    if (!stream) return hash;
    // One piece of 1 MiB is held at a time, so the size of the body does not matter; as a string
    // it lies on the heap and not on the stack.
    std::string buffer(1 << 20, '\0');
    for (;;) {
        ULONG read = 0;
        const HRESULT hr = stream->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &read);
        if (FAILED(hr) || read == 0) break;
        // Only the bytes just read are hashed, because a short read leaves older bytes in the rest
        // of the buffer.
        for (ULONG i = 0; i < read; ++i)
            hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
        *length += read;
    }
    return hash;
}

// Continues from the hash it is given, so hashing pieces in order gives the same value as hashing
// them joined, and the same as HashStream over the whole.
std::uint64_t HashBytes(std::uint64_t hash, const std::string& bytes) {
    // The cast to unsigned char matters where char is signed: a byte of 0x80 or above would be
    // sign-extended and change the upper bits of the hash.
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}

// Compares by hash, so the 100 MiB are not held in memory at once. One hash is taken while the
// file is written, one from the whole answer, and one over the ranges in order; all three must
// agree.
TEST_F(MediaServing, HundredMebibyteFileWholeAndInRangesHasTheFilesBytes) {
    constexpr std::uint64_t kSize = 100ull << 20;
    // Written in pieces of a pattern that differs per piece, so that a misplaced range shows.
    std::uint64_t expected = 1469598103934665603ull;
    {
        // Opened without sharing, so it has to be closed before the first request; a file held
        // like this is answered with 500, as the test above shows.
        HANDLE file = ::CreateFileW((media_ + L"\\large.webm").c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // Makes 100 pieces of 1 MiB with the seeds 100 to 199. With one repeated piece, a range
        // shifted by a whole MiB would have the same bytes and go unnoticed.
        for (unsigned piece = 0; piece < kSize / (1 << 20); ++piece) {
            const std::string bytes = Pattern(1 << 20, piece + 100);
            expected = HashBytes(expected, bytes);
            DWORD written = 0;
            ASSERT_TRUE(::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        }
        ::CloseHandle(file);
    }
    // Calls the server directly and not through Request, which would collect the whole body in one
    // string before it could be hashed.
    WebResourceRequestedArgs whole;
    whole.request.uri = L"https://media.local/1/large.webm";
    ASSERT_EQ(ServeMediaRequest(folders_, L"media.local", &environment_, &whole), S_OK);
    ASSERT_TRUE(whole.response);
    EXPECT_EQ(whole.response->statusCode, 200);
    EXPECT_EQ(whole.response->headers, FileHeaders(L"video/webm", kSize));
    std::uint64_t length = 0;
    EXPECT_EQ(HashStream(whole.response->content.Get(), &length), expected);
    // Has to come after the hash, since HashStream fills in the length. It tells a cut-off stream
    // from one with wrong bytes.
    EXPECT_EQ(length, kSize);

    // As a media element reads it: open ranges from where the last answer ended, 4 MiB at a time.
    std::uint64_t hash = 1469598103934665603ull, next = 0;
    int requests = 0;
    // The limit of 100 requests is a backstop against an endless loop; the expected number is far
    // below it.
    while (next < kSize && requests < 100) {
        WebResourceRequestedArgs part;
        part.request.uri = whole.request.uri;
        part.request.headers.push_back({L"Range", L"bytes=" + std::to_wstring(next) + L"-"});
        ASSERT_EQ(ServeMediaRequest(folders_, L"media.local", &environment_, &part), S_OK);
        ASSERT_TRUE(part.response);
        ASSERT_EQ(part.response->statusCode, 206);
        // Worked out here from the position alone, not taken from the answer, so the headers and
        // the body are both checked against an independent number.
        const std::uint64_t count = std::min<std::uint64_t>(kSize - next, 4194304);
        EXPECT_EQ(part.response->headers,
                  FileHeaders(L"video/webm", count,
                              std::to_wstring(next) + L"-" + std::to_wstring(next + count - 1) + L"/" +
                                  std::to_wstring(kSize)));
        const std::string bytes = ReadAll(part.response->content.Get());
        // Fatal on a mismatch, because the next offset is built from this size and later ranges
        // would otherwise fail only as a consequence.
        ASSERT_EQ(bytes.size(), count);
        hash = HashBytes(hash, bytes);
        next += bytes.size();
        ++requests;
    }
    // 104857600 / 4194304 is exactly 25, so the last range is a full one as well and no empty
    // request follows it.
    EXPECT_EQ(requests, 25);
    // A gap, an overlap or a swapped range would change the hash, since it depends on the order of
    // the bytes.
    EXPECT_EQ(hash, expected);
    // Asks from the position where the loop ended, one past the last byte at 104857599. That is a
    // 416 whose Content-Range still tells the size.
    WebResourceRequestedArgs past;
    past.request.uri = whole.request.uri;
    past.request.headers.push_back({L"Range", L"bytes=" + std::to_wstring(kSize) + L"-"});
    ASSERT_EQ(ServeMediaRequest(folders_, L"media.local", &environment_, &past), S_OK);
    ASSERT_TRUE(past.response);
    EXPECT_EQ(past.response->statusCode, 416);
    EXPECT_EQ(past.response->headers,
              L"Content-Range: bytes */104857600\r\nContent-Length: 0\r\n"
              L"Access-Control-Allow-Origin: *\r\n");
}

}  // namespace
}  // namespace dj::media
