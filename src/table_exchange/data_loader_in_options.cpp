/* GLOBAL_SETTING, DATA_LVL, ATTRIBUTE_KEYS, STORE_CATEGORY and their validation. */
#include <cmath>
#include <cstring>

#include "base.h"
#include "data_loader_in.h"
#include "error_handler.h"
#include "hash_map.h"
#include "options.h"
#include "request.h"

/* A GLOBAL_SETTING value that is not a number where one belongs. */
#define MSG_SETTING_NOT_A_NUMBER 364
/* The bytes a setting's name and a number's value are read in. */
#define SETTING_NAME_LENGTH 33
#define SETTING_VALUE_LENGTH 101

static const io_table_info imp_global_setting_template = {
    "GLOBAL_SETTING", 2, {"SPEC_NM", "SPEC_VALUE"}, imp_global_setting, {0}};
static const io_table_info imp_data_lvl_template = {
    "DATA_LVL", 3, {"DATA_LVL_ID", "PROD_LVL", "GEO_LVL"}, imp_data_lvl, {0}};
static const io_table_info imp_attributes_template = {
    "ATTRIBUTE_KEYS", 3, {"ATTR_SK", "ATTR_NM", "ATTR_TYPE"}, imp_attributes, {0}};
static const io_table_info imp_store_cats_template = {
    "STORE_CATEGORY", 2, {"STORE_CATEGORY_ID", "STORE_CATEGORY_NM"}, imp_store_cats, {0}};

IO_TABLE_INFO_INIT(init_imp_global_setting, imp_global_setting_template)
IO_TABLE_INFO_INIT(init_imp_data_lvl, imp_data_lvl_template)
IO_TABLE_INFO_INIT(init_imp_attributes, imp_attributes_template)
IO_TABLE_INFO_INIT(init_imp_store_cats, imp_store_cats_template)

double qenatof(const char *text)
{
    int64_t length = wzstlen(text);
    if (length == 0) return -1.0;
    double value = -1.0;
    if (wzifmn(text, length, &value) != 0) return -1.0;
    return value;
}

/* KIND_NAME: a text that names an attribute, read as the attribute names
 * are, so that the two compare alike. */
enum setting_kind { KIND_INT, KIND_REAL, KIND_NAME };

struct global_setting_key {
    const char *key;
    setting_kind kind;
    size_t offset; /* of the field in options */
};

#define INT_KEY(k, f) {k, KIND_INT, offsetof(options, f)}
#define REAL_KEY(k, f) {k, KIND_REAL, offsetof(options, f)}
#define NAME_KEY(k, f) {k, KIND_NAME, offsetof(options, f)}

static const global_setting_key global_setting_keys[] = {
    INT_KEY("ALLOCATION_PROD_LVL", style_level),
    INT_KEY("USE_PROFILE_ATTRIBUTES", use_profile_attrs),
    INT_KEY("ALLOW_STORE_CATEGORY", allow_store_cat),
    INT_KEY("ALLOW_MULTI_STYLE_PACK_REC", allow_multi_style_pack_rec),
    INT_KEY("ALLOW_NEAR_MATCH", allow_near_match),
    INT_KEY("GEO_PROD_LOW_DATA_LVL_SIZE", low_data_lvl_id),
    INT_KEY("SIZE_TRANSLATION_PROD_LVL", size_trans_prod_lvl),
    INT_KEY("DEFAULT_STORE_CATEGORY", default_store_cat),
    INT_KEY("ENFORCE_TOTAL_QTY_METHOD", enforce_total_qty_method),
    INT_KEY("NUM_OF_MESSAGES_PER_TYPE", max_msgs),
    INT_KEY("MILP_HEURISTICS", milp_heuristics),
    INT_KEY("MISMATCH_RATE_DEFAULT", mismatch_rate_default),
    INT_KEY("CORRECT_OPT_MISMATCH", correct_opt_mismatch),
    REAL_KEY("MAX_TIME_OPTIMIZE", max_time_optimize),
    REAL_KEY("MAX_OPT_GAP", rel_obj_gap),
    REAL_KEY("MISMATCH_PENALTY_FACTOR", mismatch_penalty_factor),
    REAL_KEY("HANDLING_COST_FACTOR", handling_cost_factor),
    REAL_KEY("OVER_PENALTY_FACTOR", over_penalty_factor),
    REAL_KEY("UNDER_PENALTY_FACTOR", under_penalty_factor),
    REAL_KEY("PACK_INCLUDE_SKU_THRESHOLD", include_sku_threshold),
    INT_KEY("REC_PACKS_CONTAIN_ALL_SKUS", rec_packs_contain_all_skus),
    INT_KEY("ADJUST_ORDER_QTY_MIN_FLG", adjust_order_qty_min),
    INT_KEY("ADJUST_ORDER_QTY_MAX_FLG", adjust_order_qty_max),
    INT_KEY("ENFORCE_FAIR_SHARING", enforce_fair_sharing),
    INT_KEY("FORCE_ALLOCATION_QTY", force_allocation_qty),
    INT_KEY("ALLOW_UNREQUESTED_SKUS", allow_unrequested_skus),
    INT_KEY("ENFORCE_ORDER_CONSTR_BY_COST", enforce_order_constr_by_cost),
    INT_KEY("ALLOW_ADDITIONAL_REPAIR_STEP", allow_additional_repair_step),
    INT_KEY("ENFORCE_CONSTRAINTS_IN_PACK_REC", enforce_constraints_in_pack_rec),
    INT_KEY("ALLOW_UNITS_FOR_ZERO_NEED", allow_units_for_zero_need),
    INT_KEY("MUST_MEET_SKU_MIN", must_meet_sku_min),
    INT_KEY("DEDUPE_MULTIPLE_BULK_PACKS", dedupe_multiple_bulk_packs),
    INT_KEY("DISPLAY_ALL_WARNING_MSGS", display_all_warning_msgs),
    INT_KEY("ALLOW_ADDITIONAL_CONFIGS", allow_additional_configs),
    INT_KEY("IGNORE_DC_IN_REPAIR", ignore_dc_in_repair),
    INT_KEY("PREFER_BULK_PACKS", prefer_bulk_packs),
    INT_KEY("FORCE_MIN_SKU_STORE_PACK", force_min_sku_store_packs),
    NAME_KEY("SRC_SIZE_CD_ATTR", src_size_attr),
    NAME_KEY("VENDOR_ATTR", vendor_attr),
};

/* The integer a whole-number setting's text gives; 0 when it gives none.
 * Every value of the 32-bit range is read as itself: a setting may name a
 * record keyed -2147483648 (GEO_PROD_LOW_DATA_LVL_SIZE a data level, say).
 * A value computed elsewhere may come a hair from whole
 * ('30.000000000000004'): it is that whole number, as it is in a table's
 * number cell. A true fraction ('24.5') converts to no integer, and neither
 * does a number beyond the range: held at the range's end it would name
 * the record keyed there, or set a limit nobody typed, so the setting
 * keeps what it had, as a key cell beyond its range names nothing. */
static int setting_whole_number(const char *value, int32_t *v)
{
    double real = 0.0, whole = 0.0;
    int64_t integer = 0;
    if (wzrlchr(value, wzstlen(value), 0, &real, &integer) == 0)
        whole = static_cast<double>(integer);
    else if (wzifmn(value, wzstlen(value), &real) != 0 || !std::isfinite(real) || !io_whole_number(real, &whole))
        return 0;
    if (whole > 2147483647.0 || whole < -2147483648.0) return 0;
    *v = static_cast<int32_t>(whole);
    return 1;
}

/* A setting whose value is no number of its kind is left out as the table
 * says (an integer keeps what it had, a real is not given); the planner
 * hears which one, or the setting would vanish without a word. A value
 * longer than it is read in is shown whole: its start alone may look like
 * a number. */
static void setting_not_a_number(options *o, zdl_table *handle, io_table_info *info, const char *key,
                                 const char *value, int whole_value)
{
    if (whole_value) {
        log_message(o->request->error_handler, MSG_SETTING_NOT_A_NUMBER, MSG_WARNING, {key, value, info->row});
        return;
    }
    io_whole_text shown = io_cell_whole_shown(handle, info, 1);
    log_message(o->request->error_handler, MSG_SETTING_NOT_A_NUMBER, MSG_WARNING, {key, shown.text, info->row});
}

/* The name a setting's rows are noted under. */
static void setting_row_name(char *name, size_t size, const char *key) { xpsstr(name, size, "SPEC_NM %s", key); }

/* A key given in several rows with other values is settled as the reader
 * always has (the last row that set the field counts; for MAX_TIME_OPTIMIZE
 * the first usable one), and the planner hears of it. A row that set
 * nothing (a value that is no number of its kind) is no value in force. Rows
 * are compared by the value they set, not by its text: '.02' and '0.02'
 * set one gap. */
static void note_setting(io_table_info *info, const char *key, const char *value, int counts, int only_if_known)
{
    char name[64];
    setting_row_name(name, sizeof name, key);
    io_note_row_if_set(info, name, value, counts, !only_if_known);
}

static void note_number(io_table_info *info, const char *key, double number, int counts, int only_if_known)
{
    char value[32];
    xpsstr(value, sizeof value, "%.15g", number);
    note_setting(info, key, value, counts, only_if_known);
}

void imp_global_setting(void *context, zdl_table *handle, io_table_info *info)
{
    options *o = static_cast<options *>(context);
    int whole_key;
    char *key = io_get_word(handle, info, 0, o->pool, SETTING_NAME_LENGTH, &whole_key);
    /* A name longer than any setting's names none, however it begins; the
     * planner hears of it, since its start may be a setting's whole name
     * (an unknown name that fits is no mistake of the reader's and stays
     * silent). */
    if (!whole_key) {
        io_word_cut_named(handle, info, 0, key, SETTING_NAME_LENGTH,
                          "a setting's name read cut names no setting, so the row is not used");
        return;
    }
    wzstrup(key, wzstlen(key));
    char *base = reinterpret_cast<char *>(o);
    for (const global_setting_key &k : global_setting_keys) {
        if (!string_equals(key, k.key)) continue;
        char *value;
        /* A number's value is read whole or not at all: cut to the width,
         * or at a NUL byte, its start would be taken for the number
         * ('0000...01' for 0, '3   ...   7' for 3), where the whole text is
         * none. */
        int whole_value = 1;
        if (k.kind == KIND_NAME) {
            char what[64];
            xpsstr(what, sizeof what, "SPEC_VALUE of %s", k.key);
            value = io_get_name_of(handle, info, 1, o->pool, what);
        } else {
            value = io_get_word(handle, info, 1, o->pool, SETTING_VALUE_LENGTH, &whole_value);
        }
        switch (k.kind) {
        case KIND_INT: {
            if (trace) xpslog("Global Setting %s = %s", key, value);
            int32_t v;
            /* An unconvertible value leaves the field as it was. */
            if (whole_value && setting_whole_number(value, &v)) {
                std::memcpy(base + k.offset, &v, sizeof(v));
                note_number(info, key, v, IO_LAST_ROW_COUNTS, 0);
            } else if (!whole_value || wzstlen(value) > 0) {
                setting_not_a_number(o, handle, info, key, value, whole_value);
            }
            break;
        }
        case KIND_REAL: {
            double *field = reinterpret_cast<double *>(base + k.offset);
            /* A value that is no number is no row of its key: it is named,
             * and what an earlier row (or the statement) gave stays in
             * force, as it does for a whole-number setting. Taken as "not
             * given", it would undo a good row above it, while 364 says the
             * value is not used. An empty value is no such mistake: it is
             * "not given", as ever. */
            double number;
            const bool refused =
                !whole_value || (wzstlen(value) > 0 && wzifmn(value, wzstlen(value), &number) != 0);
            /* MAX_TIME_OPTIMIZE only fills a time the statement did not give,
             * and only the first usable row counts. */
            if (field == &o->max_time_optimize && o->max_time_optimize != -1.0) {
                /* Too late to count: said only beside a row that counted,
                 * not beside the statement's MAXTIME, which the setting does
                 * not reach. */
                if (!refused)
                    note_number(info, key, qenatof(value), IO_FIRST_ROW_COUNTS, 1);
                else if (o->max_time_from_setting)
                    setting_not_a_number(o, handle, info, key, value, whole_value);
                break;
            }
            if (trace) xpslog("Global Setting %s = %s", key, value);
            if (refused) {
                setting_not_a_number(o, handle, info, key, value, whole_value);
                break;
            }
            *field = qenatof(value);
            if (field != &o->max_time_optimize)
                note_number(info, key, *field, IO_LAST_ROW_COUNTS, 0);
            else if (*field != -1.0) {
                o->max_time_from_setting = 1;
                note_number(info, key, *field, IO_FIRST_ROW_COUNTS, 0);
            }
            break;
        }
        case KIND_NAME:
            std::memcpy(base + k.offset, &value, sizeof(value));
            note_setting(info, key, value, IO_LAST_ROW_COUNTS, 0);
            break;
        }
        return;
    }
}

void imp_data_lvl(void *context, zdl_table *handle, io_table_info *info)
{
    options *o = static_cast<options *>(context);
    /* A row whose id names no data level sets none. */
    io_key id = io_get_key(handle, info, 0);
    if (!id.names) return;
    /* A level that names none is none, as a missing one, which the checks
     * of the options refuse. */
    io_key prod_lvl_key = io_get_code(handle, info, 1);
    io_key geo_lvl_key = io_get_code(handle, info, 2);
    int prod_lvl = io_key_or(prod_lvl_key, -1);
    int geo_lvl = io_key_or(geo_lvl_key, -1);
    if (id.sk() == o->low_data_lvl_id) {
        o->sku_level = prod_lvl;
        o->store_level = geo_lvl;
        /* Of several rows for the low data level the last one stands. */
        char key[32];
        char values[2 * IO_SHOWN_LENGTH + 2];
        xpsstr(key, sizeof key, "DATA_LVL_ID %d", id.sk());
        xpsstr(values, sizeof values, "%s|%s", io_code_shown(info, prod_lvl_key, -1).text,
               io_code_shown(info, geo_lvl_key, -1).text);
        io_note_row(info, key, values, IO_LAST_ROW_COUNTS);
    }
}

void imp_attributes(void *context, zdl_table *handle, io_table_info *info)
{
    options *o = static_cast<options *>(context);
    /* A key that names nothing lists no attribute: the tables that name the
     * attribute then meet an unknown attribute name. */
    io_key key_cell = io_get_key(handle, info, 0);
    if (!key_cell.names) return;
    int32_t sk = key_cell.sk();
    char *name = io_get_name(handle, info, 1, o->request->pool);
    wzstrup(name, wzstlen(name));
    ADD_HASH_MAP(o->attr_sk_by_nm, name, static_cast<intptr_t>(sk));
    /* A name given again takes the later key. */
    char key[64];
    char values[16];
    xpsstr(key, sizeof key, "ATTR_NM %s", name);
    xpsstr(values, sizeof values, "%d", sk);
    io_note_row(info, key, values, IO_LAST_ROW_COUNTS);
}

void imp_store_cats(void *context, zdl_table *handle, io_table_info *info)
{
    options *o = static_cast<options *>(context);
    /* An id that names nothing lists no category: its name is then an
     * unknown one. */
    io_key id_cell = io_get_key(handle, info, 0);
    if (!id_cell.names) return;
    int32_t id = id_cell.sk();
    char *name = io_get_name(handle, info, 1, o->request->pool);
    ADD_HASH_MAP(o->store_cat_nm_by_id, static_cast<intptr_t>(id), name);
    /* An id given again takes the later name. */
    char key[40];
    xpsstr(key, sizeof key, "STORE_CATEGORY_ID %d", id);
    io_note_row(info, key, name, IO_LAST_ROW_COUNTS);
}

/* ---- validation ---- */

static error_handler *log_of(options *o) { return o->request->error_handler; }

static void warn_default(options *o, int set, const char *key, int value)
{
    char buffer[ERROR_TEXT_SIZE];
    int n = xpmstr(buffer, sizeof(buffer), set, 171, {key, "GLOBAL_SETTING", value});
    log_new_error(log_of(o), 171, MSG_WARNING, buffer, n);
}

static void warn_missing(options *o, const char *key)
{
    log_message(log_of(o), 160, MSG_WARNING, {key, "GLOBAL_SETTING"});
}

static void fatal_missing(options *o, const char *key, const char *table)
{
    log_message(log_of(o), 166, MSG_FATAL, {key, table});
}

static bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

/* A flag that accepts -1, 0 and 1; anything else becomes `dflt` with 171
 * carrying `shown` (which is not always the value stored). */
static void check_flag(options *o, int32_t *field, const char *key, int dflt, int set, int shown)
{
    if (!in(*field, -1, 1)) {
        *field = dflt;
        warn_default(o, set, key, shown);
    }
}

/* -1, 0 or 1 accepted; anything else becomes -1 with 160. */
static void check_optional_flag(options *o, int32_t *field, const char *key)
{
    if (!in(*field, -1, 1)) {
        *field = -1;
        warn_missing(o, key);
    }
}

/* -1.0 (not given) or 0.0 and more accepted; anything else becomes -1.0 with 160. */
static void check_factor(options *o, double *field, const char *key)
{
    if (!(*field == -1.0 || *field >= 0.0)) {
        *field = -1.0;
        warn_missing(o, key);
    }
}

void validate_options(options *o)
{
    if (o->max_msgs < 0) o->max_msgs = MAX_MSGS_DEFAULT;
    if (!in(o->display_all_warning_msgs, 0, 1)) {
        o->display_all_warning_msgs = 1;
        warn_default(o, 147, "DISPLAY_ALL_WARNING_MSGS", 1);
    }
    if (!in(o->allow_store_cat, 0, 1)) o->allow_store_cat = 0;
    if (o->default_store_cat < -1) {
        o->default_store_cat = -1;
        warn_default(o, MESSAGE_SET, "DEFAULT_STORE_CATEGORY", -1);
    }
    if (!in(o->enforce_total_qty_method, 0, 1)) {
        o->enforce_total_qty_method = 0;
        warn_default(o, MESSAGE_SET, "ENFORCE_TOTAL_QTY_METHOD", 0);
    }
    if (o->low_data_lvl_id == -1) fatal_missing(o, "GEO_PROD_LOW_DATA_LVL_SIZE", "GLOBAL_SETTING");
    if (!in(o->mismatch_rate_default, 0, 2)) {
        o->mismatch_rate_default = 1;
        warn_default(o, MESSAGE_SET, "MISMATCH_RATE_DEFAULT", 1);
    }
    if (o->size_trans_prod_lvl == -1) fatal_missing(o, "SIZE_TRANSLATION_PROD_LVL", "GLOBAL_SETTING");
    if (o->style_level == -1) fatal_missing(o, "ALLOCATION_PROD_LVL", "GLOBAL_SETTING");
    if (!in(o->rec_packs_contain_all_skus, 0, 1)) {
        o->rec_packs_contain_all_skus = 0;
        warn_default(o, MESSAGE_SET, "REC_PACKS_CONTAIN_ALL_SKUS", 0);
    }
    if (wzstlen(o->src_size_attr) == 0) fatal_missing(o, "SRC_SIZE_CD_ATTR", "GLOBAL_SETTING");
    if (wzstlen(o->vendor_attr) == 0) {
        o->vendor_attr = nullptr;
        warn_missing(o, "VENDOR_ATTR");
    }
    check_flag(o, &o->enforce_fair_sharing, "ENFORCE_FAIR_SHARING", 1, MESSAGE_SET, 1);
    check_flag(o, &o->force_allocation_qty, "FORCE_ALLOCATION_QTY", 0, MESSAGE_SET, 0);
    check_flag(o, &o->allow_unrequested_skus, "ALLOW_UNREQUESTED_SKUS", 1, MESSAGE_SET, 1);
    check_flag(o, &o->enforce_order_constr_by_cost, "ENFORCE_ORDER_CONSTR_BY_COST", 1, 147, 1);
    check_flag(o, &o->allow_additional_repair_step, "ALLOW_ADDITIONAL_REPAIR_STEP", 1, 147, 1);
    check_flag(o, &o->enforce_constraints_in_pack_rec, "ENFORCE_CONSTRAINTS_IN_PACK_REC", 0, 147, 1);
    check_flag(o, &o->allow_units_for_zero_need, "ALLOW_UNITS_FOR_ZERO_NEED", 1, 147, 1);
    /* Without units for a zero need there can be no units of an unrequested SKU either. */
    if (o->allow_units_for_zero_need == 0) o->allow_unrequested_skus = 0;
    check_flag(o, &o->must_meet_sku_min, "MUST_MEET_SKU_MIN", 0, 147, 0);
    check_flag(o, &o->dedupe_multiple_bulk_packs, "DEDUPE_MULTIPLE_BULK_PACKS", 0, 147, 0);
    check_flag(o, &o->prefer_bulk_packs, "PREFER_BULK_PACKS", 0, MESSAGE_SET, 0);
    check_flag(o, &o->force_min_sku_store_packs, "FORCE_MIN_SKU_STORE_PACK", 1, MESSAGE_SET, 0);
    check_optional_flag(o, &o->allow_near_match, "ALLOW_NEAR_MATCH");
    check_factor(o, &o->handling_cost_factor, "HANDLING_COST_FACTOR");
    check_factor(o, &o->mismatch_penalty_factor, "MISMATCH_PENALTY_FACTOR");
    check_factor(o, &o->over_penalty_factor, "OVER_PENALTY_FACTOR");
    check_factor(o, &o->under_penalty_factor, "UNDER_PENALTY_FACTOR");
    check_optional_flag(o, &o->use_profile_attrs, "USE_PROFILE_ATTRIBUTES");
    if (!in(o->allow_multi_style_pack_rec, 0, 1)) {
        o->allow_multi_style_pack_rec = -1;
        warn_missing(o, "ALLOW_MULTI_STYLE_PACK_REC");
    }
    check_optional_flag(o, &o->adjust_order_qty_min, "ADJUST_ORDER_QTY_MIN_FLG");
    check_optional_flag(o, &o->adjust_order_qty_max, "ADJUST_ORDER_QTY_MAX_FLG");
    if (!in(o->allow_additional_configs, 0, 1)) {
        bool was_absent = o->allow_additional_configs == -1;
        o->allow_additional_configs = 0;
        if (!was_absent) warn_missing(o, "ALLOW_ADDITIONAL_CONFIGS");
    }
    if (!in(o->correct_opt_mismatch, 0, 1)) o->correct_opt_mismatch = 0;
    if (!(o->include_sku_threshold == -1.0 ||
          (o->include_sku_threshold >= 0.0 && o->include_sku_threshold <= 1.0))) {
        o->include_sku_threshold = -1.0;
        warn_missing(o, "PACK_INCLUDE_SKU_THRESHOLD");
    }
    if (!(o->max_time_optimize >= 0.0)) o->max_time_optimize = OPTION_DEFAULT_MAXTIME;
    if (!(o->rel_obj_gap > 0.0)) o->rel_obj_gap = 0.05;
    if (o->sku_level == -1) fatal_missing(o, "PROD_LVL", "DATA_LVL");
    if (o->store_level == -1) fatal_missing(o, "GEO_LVL", "DATA_LVL");
}
