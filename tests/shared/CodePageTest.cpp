#include "shared/CodePage.h"

#include <gtest/gtest.h>

TEST(CodePage, BytesAndCharactersOfTheGamesCodePage) {
    struct Case {
        unsigned char byte;
        char32_t character;
    };
    // ASCII, the code page's own 80..9F characters, an undefined byte (a C1 control) and Latin-1 above.
    const Case cases[] = {{'A', U'A'},       {0x80, U'\u20AC'}, {0x92, U'\u2019'},
                          {0x9F, U'\u0178'}, {0x81, U'\u0081'}, {0xE9, U'\u00E9'}};
    for (const auto& c : cases) {
        EXPECT_EQ(shared::Cp1252ToUnicode(c.byte), c.character) << int(c.byte);
        if (c.byte == 0x81) continue;
        EXPECT_EQ(static_cast<unsigned char>(shared::UnicodeToCp1252(c.character)), c.byte) << int(c.byte);
    }
    // What the code page cannot say becomes "?", a bare C1 control among it.
    EXPECT_EQ(shared::UnicodeToCp1252(U'\u0081'), '?');
    EXPECT_EQ(shared::UnicodeToCp1252(U'\u4E2D'), '?');
}
