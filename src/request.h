/*
 * The root of one run: the run's memory pool, the options, the message log
 * and every collection of the planning model.
 */
#ifndef ZDL_REQUEST_H
#define ZDL_REQUEST_H

#include <cstdint>

#include "host/host.h"

struct workflow_manager;
struct options;
struct error_handler;

/* Request type codes, in the order of the texts below. */
enum {
    REQ_PSS = 0, REQ_PLK, REQ_LKD, REQ_LDO, REQ_OPT, REQ_LDRO, REQ_RECO, REQ_REC, REQ_LDR, REQ_TYPE_COUNT
};
extern const char *const REQ_TYPE_PSS;
extern const char *const REQ_TYPE_PLK;
extern const char *const REQ_TYPE_LKD;
extern const char *const REQ_TYPE_LDO;
extern const char *const REQ_TYPE_OPT;
extern const char *const REQ_TYPE_LDRO;
extern const char *const REQ_TYPE_RECO;
extern const char *const REQ_TYPE_REC;
extern const char *const REQ_TYPE_LDR;

struct request {
    struct workflow_manager *workflow_manager;
    struct options *options;
    int32_t id;
    pool_handle pool;
    int32_t req_type;
    struct error_handler *error_handler;
};

/* Creates the run's pool and the request with its options and message log;
 * a pool that cannot be made ends the procedure with 1016. */
request *request_new(struct workflow_manager *wm);
void request_set_id(request *r, int id);
void request_dump(request *r);

#endif
