/* The text comparison of model records, readers and containers. */
#ifndef ZDL_STRING_EQUALS_H
#define ZDL_STRING_EQUALS_H

/* 1 when the texts are equal, the shorter padded with blanks; case matters.
 * A null text compares as the empty text. */
int string_equals(const char *a, const char *b);

#endif
