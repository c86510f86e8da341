#include "attr_ref.h"

#include "base.h"

void attr_ref_read_unnamed()
{
    /* Reported as the internal check it is: the run stops, and the failed
     * check reaches RES_MESSAGE. */
    assert_fn(0, "the key of an attribute no name gives is read", ZDL_FILE, __LINE__);
}
