#pragma once

// Writes value as fixed six-decimal text into buffer (at most size characters
// including the terminating zero) and returns buffer: "0.0" for zero (and for
// a value that is not a number), otherwise an optional '-', the integer part,
// '.' and six decimals of the fraction, cut off rather than rounded. Before the
// cut one thousandth of the last decimal is added (carrying into the integer
// part), so that a text read back as a double prints as the same text again.
// Magnitudes from 2^32 on saturate both parts at 4294967295. A buffer of fewer
// than 17 characters receives the empty text.
char* formatFixed6(char* buffer, unsigned size, double value);
