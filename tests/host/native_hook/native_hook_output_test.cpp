// The hook's answer copy: whole answers or a short valid failure, never a cut one.
#include <gtest/gtest.h>

#include <string>

#include "host/native_hook/native_hook_text.h"

namespace dj {
namespace {

struct Copied {
    int code;
    std::wstring text;
    bool guardKept;
};

// Copies into a buffer of the given capacity with a guard unit behind it.
Copied Copy(std::wstring_view answer, int code, int capacity) {
    std::wstring buffer(static_cast<size_t>(capacity) + 1, L'#');
    Copied c;
    c.code = CopyHookAnswer(answer, code, buffer.data(), capacity);
    c.text = buffer.c_str();
    c.guardKept = buffer.back() == L'#';
    return c;
}

TEST(HookOutput, AnswerThatFitsIsCopiedWhole) {
    const std::wstring answer = L"{\"ok\":true,\"count\":0}";
    const int exact = static_cast<int>(answer.size()) + 1;
    for (int capacity : {exact, exact + 1, 262144}) {
        const Copied c = Copy(answer, 0, capacity);
        EXPECT_EQ(c.code, 0) << capacity;
        EXPECT_EQ(c.text, answer) << capacity;
        EXPECT_TRUE(c.guardKept) << capacity;
    }
    EXPECT_EQ(Copy(L"{\"ok\":false}", 2, 13).code, 2);
}

TEST(HookOutput, AnswerOneUnitTooLongBecomesTooLarge) {
    const std::wstring answer(200, L'x');
    for (int capacity : {200, 150, static_cast<int>(kHookTooLargeAnswer.size()) + 1}) {
        const Copied c = Copy(answer, 0, capacity);
        EXPECT_EQ(c.code, 2) << capacity;
        EXPECT_EQ(c.text, kHookTooLargeAnswer) << capacity;
        EXPECT_TRUE(c.guardKept) << capacity;
    }
}

TEST(HookOutput, SmallBuffersGetTheShortestValidFailureOrNothing) {
    const std::wstring answer(200, L'x');
    const int tooLargeNeeds = static_cast<int>(kHookTooLargeAnswer.size()) + 1;
    const int bareNeeds = static_cast<int>(kHookBareFailure.size()) + 1;
    EXPECT_EQ(Copy(answer, 0, tooLargeNeeds - 1).text, kHookBareFailure);
    EXPECT_EQ(Copy(answer, 0, bareNeeds).text, kHookBareFailure);
    for (int capacity : {1, 2, bareNeeds - 1}) {
        const Copied c = Copy(answer, 0, capacity);
        EXPECT_EQ(c.code, 2) << capacity;
        EXPECT_EQ(c.text, L"") << capacity;
        EXPECT_TRUE(c.guardKept) << capacity;
    }
    // An empty answer fits even a one-unit buffer.
    EXPECT_EQ(Copy(L"", 0, 1).code, 0);
}

TEST(HookOutput, NoBufferOnlyReturnsTheCode) {
    EXPECT_EQ(CopyHookAnswer(L"{\"ok\":true}", 0, nullptr, 100), 0);
    EXPECT_EQ(CopyHookAnswer(L"{\"ok\":false}", 2, nullptr, 0), 2);
    wchar_t untouched[4] = {L'a', L'b', L'c', L'\0'};
    EXPECT_EQ(CopyHookAnswer(L"{\"ok\":true}", 0, untouched, 0), 0);
    EXPECT_EQ(CopyHookAnswer(L"{\"ok\":true}", 0, untouched, -5), 0);
    EXPECT_EQ(std::wstring(untouched), L"abc");
}

}  // namespace
}  // namespace dj
