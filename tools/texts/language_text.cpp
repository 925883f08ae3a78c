#include "tools/texts/language_text.h"

char16_t Current_Language = u'D';

std::u16string Language_Text(std::u16string_view Text) {
    struct Alternative {
        size_t start = 0;
        size_t length = 0;
    };
    Alternative alternatives[4];
    int current = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == u'~') {
            if (current == 3) break; // a fourth "~" ends the Russian alternative
            ++current;
            alternatives[current].start = i + 1;
        } else {
            ++alternatives[current].length;
        }
    }

    int wanted = 0;
    switch (Current_Language) {
    case u'D':
        wanted = 1;
        break;
    case u'F':
        wanted = 2;
        break;
    case u'R':
        wanted = 3;
        break;
    default:
        wanted = 0;
        break;
    }
    // A missing alternative and an empty one are alike: both fall back to English.
    if (alternatives[wanted].length == 0) wanted = 0;
    const Alternative& chosen = alternatives[wanted];
    return std::u16string(Text.substr(chosen.start, chosen.length));
}
