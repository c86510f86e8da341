#include "error.h"

#include <cstring>

#include "base.h"
#include "error_handler.h"

error *error_new(struct error_handler *handler, int number)
{
    error *e = BASE_NEW(handler->errors_pool, error);
    e->sk = number;
    e->error_handler = handler;
    return e;
}

void error_set_text(error *e, const char *text, int length)
{
    int n = length;
    if (n < 0) n = 0;
    /* A longer text is cut between two characters: RES_MESSAGE is read as
     * UTF-8, and half a character would make the row unreadable. */
    if (n > ERROR_TEXT_SIZE - 1 && text) n = static_cast<int>(host_text_cut_length(text, n, ERROR_TEXT_SIZE - 1));
    if (n > ERROR_TEXT_SIZE - 1) n = ERROR_TEXT_SIZE - 1;
    if (text && n > 0) {
        /* Stop at a terminator inside the given length. */
        const void *nul = std::memchr(text, 0, static_cast<size_t>(n));
        if (nul) n = static_cast<int>(static_cast<const char *>(nul) - text);
        std::memcpy(e->text, text, static_cast<size_t>(n));
    }
    e->text[n] = 0;
    /* The text goes out as data: a percent sign in an id must not be read as a directive. */
    xpslog("%s", e->text);
}

int error_get_sk(const error *e) { return e->sk; }
const char *error_get_text(const error *e) { return e->text; }
struct delivery *error_get_delivery(const error *e) { return e->delivery; }
struct geo *error_get_geo(const error *e) { return e->geo; }
struct product *error_get_product(const error *e) { return e->product; }
void error_set_delivery(error *e, struct delivery *d) { e->delivery = d; }
void error_set_geo(error *e, struct geo *g) { e->geo = g; }
void error_set_product(error *e, struct product *p) { e->product = p; }
