// The separator option of the frequency tables: s a blank, t a TAB, c a
// comma. The reports print the letter.
#pragma once

inline bool isSeparatorLetter(char letter)
{
    return letter == 's' || letter == 't' || letter == 'c';
}

inline char separatorFor(char letter)
{
    return letter == 't' ? '\t' : letter == 'c' ? ',' : ' ';
}
