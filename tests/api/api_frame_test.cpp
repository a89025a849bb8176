// Frames over a real named pipe: both ends in this process, the far end driven by a second thread
// where a write could block on the pipe's buffer.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <string>

#include "api/api_frame.h"
#include "platform/unique_handle.h"

namespace dj {
namespace {

// One connected pair of ends of a byte-mode pipe whose name is this test's own.
struct PipePair {
    // Each end owns its handle, so resetting one closes that end alone. Tests use this to play a
    // partner that has gone away.
    UniqueFile server;
    UniqueFile client;
};

// The process identifier keeps test programs running side by side apart, and the serial number
// separates the pipes within one program. The counter has no lock, so call this from one thread at
// a time.
PipePair ConnectedPipe() {
    static int serial = 0;
    const std::wstring name = L"\\\\.\\pipe\\DeskjotterTest.Frames." +
                              std::to_wstring(::GetCurrentProcessId()) + L"." + std::to_wstring(++serial);
    PipePair pair;
    // Without the overlapped flag, reads and writes on this end block until they finish. Buffers
    // of 65536 bytes let a test write a small frame and read it back on the same thread.
    pair.server.Reset(
        ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX,
                           PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                           65536, 65536, 0, nullptr));
    EXPECT_TRUE(pair.server.Valid()) << ::GetLastError();
    pair.client.Reset(
        ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(pair.client.Valid()) << ::GetLastError();
    // The client has already opened the pipe, so this call normally fails with
    // ERROR_PIPE_CONNECTED. That means the connection stands and counts as success.
    const BOOL connected = ::ConnectNamedPipe(pair.server.Get(), nullptr);
    EXPECT_TRUE(connected || ::GetLastError() == ERROR_PIPE_CONNECTED);
    return pair;
}

// Goes around WriteFrame so that a test can send cut or false frames. A write that took fewer
// bytes than given counts as a failure.
bool WriteRaw(HANDLE pipe, const std::string& bytes) {
    DWORD written = 0;
    return ::WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// Puts the lowest byte first: 200000 is 0x00030D40 and becomes 40 0D 03 00.
std::string Header(uint32_t length) {
    return std::string{static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
                       static_cast<char>((length >> 16) & 0xFF), static_cast<char>(length >> 24)};
}

// Bytes waiting in the pipe for the reader, without taking them.
DWORD Pending(HANDLE pipe) {
    DWORD available = 0;
    EXPECT_TRUE(::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) << ::GetLastError();
    return available;
}

std::string PatternedBody(size_t size) {
    std::string body(size, '\0');
    // The first term alone would repeat after 256 bytes. Adding i / 251 shifts the pattern, so
    // byte 0 is 0 but byte 256 is 1, and a lost or swapped block shows up.
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return body;
}

TEST(ApiFrame, LargestBodyPasses) {
    PipePair pipe = ConnectedPipe();
    const std::string body = PatternedBody(kMaxFrameBody);
    auto writer = std::async(std::launch::async, [&] { return WriteFrame(pipe.client.Get(), body); });
    std::string received;
    EXPECT_TRUE(ReadFrame(pipe.server.Get(), received));
    EXPECT_TRUE(writer.get());
    EXPECT_EQ(received.size(), body.size());
    // Compared as a plain condition so that a failure does not print both bodies in full.
    EXPECT_TRUE(received == body);
}

TEST(ApiFrame, WireFormatIsLittleEndianLengthThenBody) {
    PipePair pipe = ConnectedPipe();
    ASSERT_TRUE(WriteFrame(pipe.client.Get(), "{\"cmd\":\"ping\"}"));
    char bytes[32] = {};
    DWORD read = 0;
    ASSERT_TRUE(::ReadFile(pipe.server.Get(), bytes, sizeof bytes, &read, nullptr));
    // The body has 14 bytes, hence 0E in front and 18 bytes in all. The length is passed
    // explicitly because the literal contains NUL characters, at which the string would otherwise
    // end.
    EXPECT_EQ(std::string(bytes, read), std::string("\x0E\0\0\0{\"cmd\":\"ping\"}", 18));

    // Checks the Header helper itself against known bytes, since later tests build their frames
    // with it.
    ASSERT_TRUE(WriteRaw(pipe.client.Get(), Header(0x00030201)));
    EXPECT_EQ(Pending(pipe.server.Get()), 4u);
    ASSERT_TRUE(::ReadFile(pipe.server.Get(), bytes, 4, &read, nullptr));
    EXPECT_EQ(std::string(bytes, 4), std::string("\x01\x02\x03\x00", 4));
}

TEST(ApiFrame, OversizedBodyIsNotWritten) {
    PipePair pipe = ConnectedPipe();
    EXPECT_FALSE(WriteFrame(pipe.client.Get(), std::string(kMaxFrameBody + 1, 'x')));
    EXPECT_EQ(Pending(pipe.server.Get()), 0u) << "nothing of the refused frame went out";
}

TEST(ApiFrame, OversizedLengthIsRefusedBeforeTheBody) {
    // The first value is just past the limit. The other two would be negative if the length were
    // read as a signed number, and so could slip under a simple upper bound.
    const uint32_t lengths[] = {kMaxFrameBody + 1, 0x80000000u, 0xFFFFFFFFu};
    for (uint32_t length : lengths) {
        // Each length gets a new pipe, because the unread body would be taken for the next header.
        PipePair pipe = ConnectedPipe();
        const std::string bodyStart(100, 'b');
        ASSERT_TRUE(WriteRaw(pipe.client.Get(), Header(length) + bodyStart));
        std::string received;
        EXPECT_FALSE(ReadFrame(pipe.server.Get(), received)) << length;
        // Exactly 100 bytes are left, so the reader took the four bytes of the length and nothing
        // more.
        EXPECT_EQ(Pending(pipe.server.Get()), bodyStart.size()) << length << ": the body stays unread";
    }
}

TEST(ApiFrame, ZeroLengthFrame) {
    PipePair pipe = ConnectedPipe();
    ASSERT_TRUE(WriteFrame(pipe.client.Get(), ""));
    EXPECT_EQ(Pending(pipe.server.Get()), 4u) << "only the length goes out";
    ASSERT_TRUE(WriteFrame(pipe.client.Get(), "next"));
    // The old text shows that a zero length empties the output instead of leaving it alone.
    std::string received = "stale";
    EXPECT_TRUE(ReadFrame(pipe.server.Get(), received));
    EXPECT_EQ(received, "");
    EXPECT_TRUE(ReadFrame(pipe.server.Get(), received));
    EXPECT_EQ(received, "next") << "the empty frame took nothing of the next one";
}

// The far end writes a frame in pieces; the reader keeps reading until each part is complete.
TEST(ApiFrame, FrameArrivingInPieces) {
    PipePair pipe = ConnectedPipe();
    const std::string body = PatternedBody(200000);
    const std::string frame = Header(static_cast<uint32_t>(body.size())) + body;
    auto writer = std::async(std::launch::async, [&] {
        // These are end positions in the frame, not sizes. The first four send the length one byte
        // at a time, the next sends one byte of the body, and the last piece runs from 70000 to
        // 200004.
        const size_t cuts[] = {1, 2, 3, 4, 5, 4096, 70000, frame.size()};
        size_t at = 0;
        for (size_t cut : cuts) {
            if (!WriteRaw(pipe.client.Get(), frame.substr(at, cut - at))) return false;
            at = cut;
            ::Sleep(5);
        }
        return true;
    });
    std::string received;
    EXPECT_TRUE(ReadFrame(pipe.server.Get(), received));
    EXPECT_TRUE(writer.get());
    EXPECT_TRUE(received == body);
}

TEST(ApiFrame, ShortReadFails) {
    const struct {
        const char* name;
        std::string sent;
    } cases[] = {
        {"nothing at all", ""},
        {"part of the length", std::string("\x05\x00", 2)},
        {"part of the body", Header(100) + std::string(50, 'x')},
        {"length only", Header(1)},
    };
    for (const auto& c : cases) {
        PipePair pipe = ConnectedPipe();
        if (!c.sent.empty()) {
            ASSERT_TRUE(WriteRaw(pipe.client.Get(), c.sent)) << c.name;
        }
        // Bytes already sent can still be read after the client closes; after them the read fails.
        // The reader thus meets the end at the point each case names, and an end before any byte
        // is a failure as well.
        pipe.client.Reset();
        std::string received;
        EXPECT_FALSE(ReadFrame(pipe.server.Get(), received)) << c.name;
    }
}

TEST(ApiFrame, BrokenPipe) {
    PipePair pipe = ConnectedPipe();
    pipe.server.Reset();
    EXPECT_FALSE(WriteFrame(pipe.client.Get(), "{\"cmd\":\"status\"}"));
    // Even an empty frame has its four length bytes to write, so it notices the missing partner
    // too.
    EXPECT_FALSE(WriteFrame(pipe.client.Get(), ""));
    std::string received;
    EXPECT_FALSE(ReadFrame(pipe.client.Get(), received));
}

// The reader gives up when the writer goes away in the middle of a large body.
TEST(ApiFrame, WriterVanishingMidBody) {
    PipePair pipe = ConnectedPipe();
    auto writer = std::async(std::launch::async, [&] {
        // The header promises the largest body but only 300000 bytes follow. They exceed the
        // pipe's buffer, so this write needs the reader to be taking bytes at the same time.
        const bool sent = WriteRaw(pipe.client.Get(), Header(kMaxFrameBody) + std::string(300000, 'y'));
        pipe.client.Reset();
        return sent;
    });
    std::string received;
    EXPECT_FALSE(ReadFrame(pipe.server.Get(), received));
    // True means that all the bytes were handed over, so the reader failed on the missing rest and
    // not on the header.
    EXPECT_TRUE(writer.get());
}

}  // namespace
}  // namespace dj
