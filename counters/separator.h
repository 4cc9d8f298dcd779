// The separator option of the frequency tables and the field listing: s a
// blank, t a TAB, c a comma. The reports print the letter.
#pragma once

inline bool isSeparatorLetter(char letter)
{
    return letter == 's' || letter == 't' || letter == 'c';
}

// Any other letter gives a TAB: the field listing takes every letter, the
// tables refuse the others first.
inline char separatorFor(char letter)
{
    return letter == 's' ? ' ' : letter == 'c' ? ',' : '\t';
}
