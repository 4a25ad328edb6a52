/*
 * Compose joins wide-string parts into a fixed buffer only when all of them and the terminator
 * fit; otherwise it returns false and leaves an empty string rather than a cut one.
 */
#include "config/compose.h"

#include <gtest/gtest.h>

TEST(Compose, JoinsPartsThatFit)
{
    wchar_t out[32] = L"poison";
    EXPECT_TRUE(Compose(out, {L"C:\\", L"Program Files", L""}));
    EXPECT_STREQ(L"C:\\Program Files", out);
}

TEST(Compose, ExactFitIncludesTerminator)
{
    wchar_t out[4];
    EXPECT_TRUE(Compose(out, {L"ab", L"c"}));
    EXPECT_STREQ(L"abc", out);
    // Four letters and the terminator need five places and out holds four, so the call fails and
    // empties out.
    EXPECT_FALSE(Compose(out, {L"ab", L"cd"}));
    EXPECT_STREQ(L"", out);
}

TEST(Compose, RefusesRatherThanCuts)
{
    // The guard words show that nothing is written past the buffer.
    struct { wchar_t out[8]; wchar_t guard[4]; } buffer;
    wmemset(buffer.guard, L'G', 4);
    EXPECT_FALSE(Compose(buffer.out, {L"C:\\Program", L" Files"}));
    EXPECT_STREQ(L"", buffer.out);
    EXPECT_EQ(0, wmemcmp(buffer.guard, L"GGGG", 4));
}

TEST(Compose, RefusesANullPart)
{
    wchar_t out[8] = L"x";
    EXPECT_FALSE(Compose(out, {L"a", nullptr}));
    EXPECT_STREQ(L"", out);
}
