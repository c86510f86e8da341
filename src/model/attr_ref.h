/*
 * An attribute as a name gives it. Any number may be an attribute's key in
 * ATTRIBUTE_KEYS, 0 and -1 among them (a warehouse's "unknown" member), so
 * no key stands for "no attribute": a name the table does not list, an
 * empty one or an option left unset gives `names` 0, and every user tests
 * that, never the key.
 */
#ifndef ZDL_ATTR_REF_H
#define ZDL_ATTR_REF_H

#include <cstdint>

/* An attribute's key asked of a ref that names none: an internal fault. */
[[gnu::noinline]] void attr_ref_read_unnamed();

class attr_ref {
public:
    uint8_t names = 0; /* 1: ATTRIBUTE_KEYS lists the name */

    /* No attribute: what a record holds until a listed name gives one
     * (zero-filled memory is such a ref). */
    attr_ref() = default;
    /* The attribute ATTRIBUTE_KEYS lists under `sk`. */
    explicit attr_ref(int32_t sk) : names(1), key(sk) {}
    /* The attribute's key. Asked only of a ref that names one: a key no name
     * gave would take the SKUs' values of an attribute nobody asked for, so
     * asking otherwise is an internal fault, which stops the run. */
    int32_t sk() const
    {
        if (!names) attr_ref_read_unnamed();
        return key;
    }

private:
    int32_t key = 0; /* reached through sk() and attr_ref_is, which ask `names` first */
};

/* 1 when the key value is that of the attribute ref names. */
inline int attr_ref_is(attr_ref ref, int32_t sk) { return ref.names && ref.sk() == sk; }

#endif
