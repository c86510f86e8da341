/*
 * The root of one run: the run's memory pool, the options, the message log
 * and every collection of the planning model. Every other part of the
 * module finds products, geographies, SKUs, styles, stores, DCs, packs,
 * deliveries, delivery types, size translations, profiles and pack types
 * through it.
 */
#ifndef ZDL_REQUEST_H
#define ZDL_REQUEST_H

#include <cstdint>

#include "array_list.h"
#include "attr_ref.h"
#include "hash_map.h"
#include "record_slab.h"
#include "host/host.h"

struct workflow_manager;
struct options;
struct error_handler;
struct product;
struct geo;
struct sku;
struct style;
struct store;
struct dc;
struct pack;
struct optimization_unit;
struct pack_rec_delivery;
struct delivery;
struct delivery_type;
struct size_translation;
struct profile;
struct vendor;
struct pack_rec;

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
    ARRAY_LIST_FIELDS(products);          /* every product node, in the order added */
    HASH_MAP_FIELDS(products_by_sk);      /* PROD_HIER_SK -> product */
    HASH_MAP_FIELDS(products_by_id);      /* id text -> product */
    ARRAY_LIST_FIELDS(geos);              /* every geography node, in the order added */
    HASH_MAP_FIELDS(geos_by_sk);          /* GEO_HIER_SK -> geo */
    HASH_MAP_FIELDS(geos_by_id);          /* id text -> geo */
    ARRAY_LIST_FIELDS(skus);              /* actual and virtual */
    HASH_MAP_FIELDS(skus_by_sk);          /* the sk of the SKU's node -> sku */
    ARRAY_LIST_FIELDS(dcs);
    ARRAY_LIST_FIELDS(stores);
    ARRAY_LIST_FIELDS(packs);
    HASH_MAP_FIELDS(packs_by_id);         /* id text -> pack */
    ARRAY_LIST_FIELDS(styles);
    ARRAY_LIST_FIELDS(deliveries);        /* in REQ_DELIVERY row order; never sorted */
    HASH_MAP_FIELDS(deliveries_by_id);    /* DELIVERY_ID -> delivery */
    HASH_MAP_FIELDS(size_translations);   /* source size code -> array_list of size_translation */
    HASH_MAP_FIELDS(profiles);            /* PROFILE_ID -> profile */
    ARRAY_LIST_FIELDS(pack_types);        /* int ids, by value; never 0 or -1, each once */
    ARRAY_LIST_FIELDS(delivery_types);    /* ascending by id */
    HASH_MAP_FIELDS(delivery_types_by_delivery); /* delivery -> delivery_type */
    struct vendor *vendor;
    struct pack_rec *pack_rec;
    uint32_t last_serial;                 /* the last record serial handed out */
    int32_t deliveries_made;              /* deliveries made so far: the next one's position */
    int64_t penalties_unset;              /* store SKU delivery penalties at -1 (two a record), kept by their setters */
    int64_t pack_costs_unset;             /* store pack delivery handling costs at -1 (two a record), likewise */
    /* The default breakpoints made last, for the rate mode and scales
     * below: store SKUs priced with the same ones share them read-only
     * (the SKUs of one DC or vendor limit come one after another). */
    struct cost_setting *default_cost_settings;
    int32_t default_cost_settings_size;
    int32_t default_cost_settings_mode;
    double default_cost_settings_under_scale;
    double default_cost_settings_over_scale;
    /* The records made once per store and SKU or pack and delivery come
     * from slabs, without the pool's rounding of each record. */
    record_slab store_sku_delivery_slab;
    record_slab store_pack_delivery_slab;
};

/* Creates the run's pool and the request with its options, collections,
 * vendor and message log; a pool that cannot be made ends the procedure
 * with 1016. */
request *request_new(struct workflow_manager *wm);
void request_set_id(request *r, int id);
struct vendor *request_get_vendor(request *r);
struct pack_rec *request_add_pack_rec(request *r);
struct pack_rec *request_get_pack_rec(request *r);
void request_dump(request *r);

/* 1 when an id text names a record. An empty id (an empty cell, '' or
 * blanks, which the readers keep as the empty text) names none, whatever
 * ids the records hold: a node read without an id is reached by its key
 * alone, and a row whose id is empty meets what an id no record has meets.
 * Every lookup by id asks this first; an ordinary id costs one byte test. */
inline int request_id_names(const char *id)
{
    if (!id) return 0;
    while (*id == ' ') ++id;
    return *id != 0;
}

/* ---- products, styles and SKUs ---- */
product *request_add_product(request *r, const char *id, int sk, int level);
void request_add_sku(request *r, struct sku *s);
void request_add_style(request *r, struct style *s);
void request_remove_sku(request *r, struct sku *s);
product *request_get_product_by_sk(request *r, int sk);
product *request_get_product(request *r, const char *id);
struct sku *request_get_sku_by_sk(request *r, int product_sk);
struct style *request_get_style(request *r, product *p);
struct sku *request_get_sku(request *r, product *p);
struct sku *request_create_virtual_sku(request *r, struct style *st, int64_t src_size_cd, int64_t std_size_cd);
int request_get_virtual_prod_sk(request *r);
/* The vendor for a pack of these SKUs, or null. */
char *request_get_common_vendor(request *r, struct sku **skus, int n);

/* ---- geography ---- */
geo *request_add_geo(request *r, const char *id, int sk, int level, int facility_type);
void request_add_dc(request *r, struct dc *d);
geo *request_get_geo_by_sk(request *r, int sk);
geo *request_get_geo(request *r, const char *id);
struct store *request_get_store(request *r, geo *g);
struct dc *request_get_dc(request *r, geo *g);

/* ---- packs and pack types ---- */
struct pack *request_add_pack(request *r, const char *id);
void request_add_existing_pack(request *r, struct pack *p);
void request_delete_pack(request *r, struct pack *p);
/* Gives the pack a new id (cut to the id length); a pack of the request
 * is found by the new id afterwards and no longer by the old one. */
void request_rename_pack(request *r, struct pack *p, const char *id);
struct pack *request_get_pack_by_id(request *r, const char *id);
struct pack *request_get_pack_by_sk(request *r, int sk);
struct pack *request_get_pack_by_child_sk(request *r, int sk);
struct pack *request_get_pack(request *r, const char *id, int pack_type);
/* mode 0: recommended packs only; 1: an input pack counts only when every
 * DC offers it in the delivery; other modes: any pack. */
struct pack *request_get_duplicate_pack(request *r, struct pack *p, int mode, delivery *d);
/* Takes an unused pack out of one delivery (its offer, limits and orders
 * there, and the unit's references to them); 1 when the pack was then
 * offered nowhere and left the request, else 0. Input packs stay unless the
 * settings limit the number of configurations; bulk input packs always stay;
 * a recommended pack stays unless its settings are among the unit's. */
int request_delete_pack_from_delivery(request *r, struct pack *p, delivery *d, struct optimization_unit *unit,
                                      struct pack_rec_delivery *prd);
int request_add_pack_type(request *r, int type);
int request_get_pack_type(request *r, int type);
int request_get_pack_type_has_constr(request *r, int type, delivery *d);
int request_has_pack_type_constr(request *r);
int request_get_style_has_store_constr(request *r, struct style *st, delivery *d);
int request_is_sku_used_this_delivery_type(request *r, delivery_type *t, struct sku *s);

/* ---- deliveries and delivery types ---- */
delivery *request_add_delivery(request *r, int id, int date, int eligibility_check_flg);
delivery *request_get_delivery(request *r, int id);
delivery *request_get_first_delivery(request *r);
delivery *request_get_next_delivery(request *r, delivery *d);
delivery *request_get_last_delivery(request *r);
delivery *request_get_next_delivery_by_date(request *r, int date);
void request_add_delivery_type(request *r, delivery_type *t);
delivery_type *request_get_delivery_type_by_id(request *r, int id);
delivery_type *request_get_delivery_type_by_delivery(request *r, delivery *d);

/* ---- size translations ---- */
size_translation *request_add_size_translation(request *r, product *p, int64_t src_size_cd, int64_t std_size_cd);
int64_t request_get_size_translation(request *r, product *p, int64_t src_size_cd);
int64_t request_get_any_src_size_cd(request *r, product *p, int64_t std_size_cd);

/* ---- settings read through the request ---- */
int request_use_store_cat(request *r);
int request_use_adapter(request *r);
int request_use_gross_needs(request *r);
int request_get_enforce_total_qty_method(request *r);
int request_get_scenario_cd(request *r);
int request_get_opt_geo_result_cd(request *r);
int request_get_average_cluster(request *r);
int request_get_include_all_skus(request *r);
int request_get_mismatch_rate_default_setting(request *r);
int request_get_default_store_cat(request *r);
const char *request_get_store_cat_nm(request *r, int id);
int request_get_store_cat_by_name(request *r, const char *name);
/* The attribute ATTRIBUTE_KEYS lists under the name, or none (attr_ref.h). */
attr_ref request_get_attr_ref(request *r, const char *name);
/* The attributes SRC_SIZE_CD_ATTR and VENDOR_ATTR name. */
attr_ref request_get_size_attribute(request *r);
attr_ref request_get_vendor_attribute(request *r);
const char *request_get_attr_nm_by_sk(request *r, int sk);

/*
 * The next record serial of the run: 1, 2, 3, ... in the order records are
 * made. Maps keyed by a record hash its serial rather than its address, and
 * dumps tell records apart by it, so that iteration orders and logs are the
 * same from run to run whatever addresses the pool hands out.
 */
uint32_t request_next_serial(request *r);

#endif
