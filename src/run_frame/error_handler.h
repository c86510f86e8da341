/*
 * The request's message log: every numbered message the user must see is
 * written to the host log when logged, counted per number, limited, kept
 * for RES_MESSAGE unless suppressed, and turned into the return code.
 */
#ifndef ZDL_ERROR_HANDLER_H
#define ZDL_ERROR_HANDLER_H

#include <cstdint>
#include <initializer_list>

#include "array_list.h"
#include "error.h"
#include "host/host.h"

struct options;

/* Every message number the module logs lies below this: the counters are a
 * plain table of this many, indexed by number. */
#define MAX_MESSAGE_NUMBER 700
/* The catalogue set of the module's messages. */
#define MESSAGE_SET 959
/* The set of a message's text where the run logs that number as fatal and
 * elsewhere as a warning, so that each text tells what happens then. */
#define MESSAGE_SET_STOPS 960

struct error_handler {
    /* The request's options slot rather than the record: the limits are read
     * when a message is logged, from whatever record the request holds then.
     * Messages are kept in the pool of the errors list (the request's). */
    struct options *const *options;
    ARRAY_LIST_FIELDS(errors);
    ARRAY_LIST_FIELDS(msg_counts);
    ARRAY_LIST_FIELDS(suppressed_msgs);
};

error_handler *error_handler_new(pool_handle pool, struct options *const *options);
void log_new_error(error_handler *h, int number, int fatal, const char *text, int length);
void log_new_detailed_error(error_handler *h, int number, struct product *p, struct geo *g,
                            struct delivery *d, int fatal, const char *text, int length);
error *error_handler_get_error(error_handler *h, int number, struct product *p, struct geo *g,
                               struct delivery *d);
void error_handler_add_error(error_handler *h, error *e);

/* Fetches the catalogue text of `number` (set 959) with its arguments and
 * logs it; the form every reader and step uses. */
void log_message(error_handler *h, int number, int fatal, std::initializer_list<msg_arg> args = {});
void log_detailed_message(error_handler *h, int number, struct product *p, struct geo *g,
                          struct delivery *d, int fatal, std::initializer_list<msg_arg> args = {});

enum { MSG_WARNING = 0, MSG_FATAL = 1 };

#endif
