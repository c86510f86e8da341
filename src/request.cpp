/*
 * Holds the text codes of the request types and builds the request at the root of a run. The
 * request lives in a host pool registered with the base layer, together with its options and
 * message log.
 */
#include "request.h"

#include "base.h"
#include "error_handler.h"
#include "options.h"

const char *const REQ_TYPE_PSS = "PSS";
const char *const REQ_TYPE_PLK = "PLK";
const char *const REQ_TYPE_LKD = "LKD";
const char *const REQ_TYPE_LDO = "LDO";
const char *const REQ_TYPE_OPT = "OPT";
const char *const REQ_TYPE_LDRO = "LDRO";
const char *const REQ_TYPE_RECO = "RECO";
const char *const REQ_TYPE_REC = "REC";
const char *const REQ_TYPE_LDR = "LDR";

request *request_new(struct workflow_manager *wm)
{
    pool_handle pool = nullptr;
    // A failed call or a null pool raises the out-of-memory code and ends through xexit with rc.
    if (wmtpc(&pool, 0, 1024, 6, 1) != 0 || !pool) {
        base_raise_rc(RC_NO_MEMORY);
        xexit(rc, 0);
    }
    base_register_run_pool(pool);
    request *r = BASE_NEW(pool, request);
    r->pool = pool;
    r->workflow_manager = wm;
    r->options = options_new(r);
    r->error_handler = error_handler_new(r);
    return r;
}

void request_set_id(request *r, int id) { r->id = id; }

void request_dump(request *r)
{
    if (!dump) return;
    xpslog("REQUEST: ");
    options_dump(r->options);
    xpslog("    REQUEST: id: %d", r->id);
    xpslog("    REQUEST: req_type: %d", r->req_type);
}
