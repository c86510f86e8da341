#include "error_handler.h"

#include "base.h"
#include "options.h"

error_handler *error_handler_new(pool_handle pool, struct options *const *options)
{
    error_handler *h = BASE_NEW(pool, error_handler);
    h->options = options;
    NEW_ARRAY_LIST(h->errors, 50, error *, 0, pool);
    /* A plain table of counters indexed by message number; the zero-filled
     * pool gives every counter 0 and the list's size stays 0. */
    NEW_ARRAY_LIST(h->msg_counts, MAX_MESSAGE_NUMBER, int32_t, 1, pool);
    NEW_ARRAY_LIST(h->suppressed_msgs, 50, int32_t, 1, pool);
    return h;
}

void error_handler_add_error(error_handler *h, error *e) { ADD_ARRAY_LIST(h->errors, e); }

static int is_suppressed(const error_handler *h, int number)
{
    int32_t n = number;
    return INDEX_ARRAY_LIST(h->suppressed_msgs, &n) >= 0;
}

static void log_error(error_handler *h, int number, struct product *p, struct geo *g, struct delivery *d,
                      int fatal, const char *text, int length)
{
    ZDL_ASSERT(number >= 0 && number < MAX_MESSAGE_NUMBER);
    options *o = *h->options;
    int32_t *counts = static_cast<int32_t *>(h->msg_counts);
    int32_t count = counts[number];
    /* A limit below 0 is the default once the options are validated; a
     * message logged before that (a setting's own warning, in the rows
     * after a NUM_OF_MESSAGES_PER_TYPE of -1) is counted against the
     * default too, never dropped without even the note that says so. */
    int32_t limit = o->max_msgs < 0 ? MAX_MSGS_DEFAULT : o->max_msgs;

    int keep;
    if (o->display_all_warning_msgs == 1)
        keep = 1;
    else if (!is_suppressed(h, number))
        keep = 1;
    else
        keep = fatal == 1 ? 1 : 0;

    if (count < limit) {
        error *e = error_new(h, number);
        error_set_text(e, text, length);
        if (p) error_set_product(e, p);
        if (g) error_set_geo(e, g);
        if (d) error_set_delivery(e, d);
        if (keep) error_handler_add_error(h, e);
        count = count + 1;
        counts[number] = count;
    }
    if (count == limit) {
        /* The message that reaches the limit is followed once by a note that
         * later ones of its number are not shown. */
        error *e = error_new(h, 492);
        char buffer[ERROR_TEXT_SIZE];
        int n = xpmstr(buffer, sizeof(buffer), MESSAGE_SET, 492, {number, limit});
        error_set_text(e, buffer, n);
        if (keep) error_handler_add_error(h, e);
        counts[number] = count + 1;
    }

    if (fatal) {
        terminate_flg = 1;
        /* A fatal message never lowers a code that is already higher. */
        base_raise_rc(RC_FATAL);
    } else {
        base_raise_rc(RC_WARNING);
    }
}

void log_new_error(error_handler *h, int number, int fatal, const char *text, int length)
{
    log_error(h, number, nullptr, nullptr, nullptr, fatal, text, length);
}

void log_new_detailed_error(error_handler *h, int number, struct product *p, struct geo *g,
                            struct delivery *d, int fatal, const char *text, int length)
{
    log_error(h, number, p, g, d, fatal, text, length);
}

error *error_handler_get_error(error_handler *h, int number, struct product *p, struct geo *g,
                               struct delivery *d)
{
    for (int i = 0; i < h->errors_size; ++i) {
        error *e = GET_ARRAY_LIST(h->errors, error *, i);
        if (e->sk == number && e->product == p && e->geo == g && e->delivery == d) return e;
    }
    return nullptr;
}

void log_message(error_handler *h, int number, int fatal, std::initializer_list<msg_arg> args)
{
    char buffer[ERROR_TEXT_SIZE];
    int n = xpmstr(buffer, sizeof(buffer), MESSAGE_SET, number, args);
    log_new_error(h, number, fatal, buffer, n);
}

void log_detailed_message(error_handler *h, int number, struct product *p, struct geo *g,
                          struct delivery *d, int fatal, std::initializer_list<msg_arg> args)
{
    char buffer[ERROR_TEXT_SIZE];
    int n = xpmstr(buffer, sizeof(buffer), MESSAGE_SET, number, args);
    log_new_detailed_error(h, number, p, g, d, fatal, buffer, n);
}
