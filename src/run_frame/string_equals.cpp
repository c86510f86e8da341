/*
 * Measures both texts with wzstlen and returns 1 only when wzstcom gives zero.
 */
#include "string_equals.h"

#include "host/host.h"

int string_equals(const char *a, const char *b)
{
    return wzstcom(a, wzstlen(a), b, wzstlen(b)) == 0 ? 1 : 0;
}
