/* One logged message: its number, text and the objects it concerns. */
#ifndef ZDL_ERROR_H
#define ZDL_ERROR_H

#include <cstdint>

struct error_handler;
struct delivery;
struct product;
struct geo;

#define ERROR_TEXT_SIZE 1024

struct error {
    int32_t sk;
    struct error_handler *error_handler;
    struct delivery *delivery;
    struct product *product;
    struct geo *geo;
    char text[ERROR_TEXT_SIZE];
};

error *error_new(struct error_handler *handler, int number);
/* Copies the text (cut to fit) and writes it to the host log as it stands. */
void error_set_text(error *e, const char *text, int length);

int error_get_sk(const error *e);
const char *error_get_text(const error *e);
struct delivery *error_get_delivery(const error *e);
struct geo *error_get_geo(const error *e);
struct product *error_get_product(const error *e);
void error_set_delivery(error *e, struct delivery *d);
void error_set_geo(error *e, struct geo *g);
void error_set_product(error *e, struct product *p);

#endif
