/* The split of a delivery into optimization units. */
#ifndef ZDL_CALC_REQUEST_OPTIMIZATION_UNITS_H
#define ZDL_CALC_REQUEST_OPTIMIZATION_UNITS_H

struct request;
struct delivery;

void calc_request_optimization_units(request *r, delivery *d, int algo);

#endif
